#!/usr/bin/env python3
"""QUORAL's LV2 bundle in a real third-party LV2 UI host, driven as a user would drive it.

Starts a private X server (Xvfb), a private JACK server on the dummy driver and jalv's GTK host
(`jalv.gtk3 -d`) with the plug-in's own window, then clicks, drags and types in that window with
xdotool and reads what the host received from jalv's message dump (`patch:Set` with
`patch:property` and `patch:value`). Every check is reported on its own line, so one fault does
not hide another:

  clicks        12 clicks on the bands' power and solo buttons; a click counts as handled at
                once when the plug-in's `patch:Set` of the button's parameter reaches the host
                before the pointer moves again, within --at-once-ms (a late one typically
                arrives with the next pointer move). JUCE's window changes the parameters in
                the plug-in itself; the host learns of each change from the plug-in.
  knob-drag     a drag on the low band's shift knob: its values reach the host while the drag
                goes on, and nothing of it is left for the next pointer move.
  bypass-rate   "bypass" messages a second between plug-in and window while nothing changes.
  bypass-button the window's bypass button changes "bypass", and it stays changed.
  preset-marker a factory preset picked from the preset list shows unmarked (no "*"); the
                selector is read from a screenshot.
  state-changed the plug-in tells the host that the user changed its state (`state:StateChanged`,
                which hosts count as an edit of the session and ask to save before they quit):
                none while the window is open and nothing is touched, one after each click in
                the window.
  typed-split   "abc" and "o.5" typed into the split-frequency label leave the split alone (no
                "splitFreq" reaches the host); "50" sets it to 50 Hz.
  nan-close     "nan" typed into the split-frequency label, then the host is told to quit
                (SIGTERM, as a desktop session's logout would): the time it takes to exit, or
                "hung" when it has not exited after --close-timeout seconds (it is then killed).
  fits-screen   a second jalv on a screen of 1920 x 1080 with the preferences' default window
                height at 1300, taller than the screen: the plug-in's window, which jalv shows
                below its menu bar, is drawn whole on the screen (its width is 1.52 times the
                height that shows, so its bottom edge and corner grip are on the screen). The
                drawn size is read from a screenshot: where jalv's window is larger than the
                plug-in's, jalv fills the rest in black.

With --window-manager, openbox manages the X server's windows, as a desktop's window manager does:
it moves the keyboard focus on clicks, which is where keys typed into the plug-in's text entries
can go astray (the typed-split check shows it).

Screenshots of the screen and jalv's complete dump are written to --out. Every process the
script starts runs in a session of its own and is ended when the script ends, whatever happens
(should the script itself be killed, the kernel ends them);
the servers are private (Xvfb picks a free display number, JACK runs under a unique name and no
client may start or reach another JACK server), so nothing touches another X or JACK server.

Exit status: 0 when every check passes, 1 when one fails, 2 when the host could not be run, 77 when a tool it needs is missing (skipped).

Needs: jalv, jackd2, xvfb, xdotool, x11-utils (xwininfo; xprop with --window-manager), imagemagick
(import), sox, openbox with --window-manager; and for audio through the plug-in (so that the spectra
draw) sndfile-tools (sndfile-jackplay).
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from dataclasses import dataclass
from pathlib import Path

from editor_layout import BYPASS_BUTTON, EDITOR_SIZE, PRESET_SELECTOR, preset_list_item
from private_servers import ProcessGroup, start_jack_server, start_window_manager, start_x_server, stop_process
from scripted_checks import Check, CheckResult, run_checks

REPOSITORY = Path(__file__).resolve().parent.parent
PLUGIN_URI = "https://quoral.example.org/plugins/quoral"
DEFAULT_BUNDLES = [
    REPOSITORY / "build/tests/src/Quoral_artefacts/RelWithDebInfo/LV2/QUORAL.lv2",
    REPOSITORY / "build/release/src/Quoral_artefacts/Release/LV2/QUORAL.lv2",
    REPOSITORY / "build/rel/src/Quoral_artefacts/Release/LV2/QUORAL.lv2",
]

# Places in the editor at its design size (912 x 600), in window pixels from its top-left
# corner: the centres of the controls, measured on the window as jalv shows it (the ones the
# Standalone test uses too are in editor_layout.py).
LOW_POWER = (274, 422)
LOW_SOLO = (302, 422)
HIGH_POWER = (633, 422)
HIGH_SOLO = (606, 422)
LOW_SHIFT_KNOB = (360, 490)
PRESET_SELECTOR_TEXT_AREA = (590, 24, 200, 24)  # x, y, width, height
PICKED_PRESET_NAME = "Voice Darth"
# The split marker's handle (and its label, level with it) near the display's bottom, the label's
# centre this far beside the marker, and a row where nothing but the marker is drawn.
SPLIT_HANDLE_Y = 366
SPLIT_LABEL_OFFSET = 40
SPLIT_MARKER_SEARCH_Y = 120
# The fits-screen check: a common screen, and a default window height that it cannot show.
TALL_SCREEN = (1920, 1080)
TALL_DEFAULT_HEIGHT = 1300
EDITOR_RATIO = 1.52
EDITOR_MINIMUM_WIDTH = 729


@dataclass
class Message:
    """One message of jalv's dump: its direction, when it arrived, and what it set."""

    time: float
    direction: str  # "ui->plugin" or "plugin->ui"
    property: str | None = None
    value: str | None = None
    is_state_changed: bool = False


class DumpReader:
    """Reads jalv's dump on a thread of its own and parses it into messages as they arrive."""

    header = re.compile(r"^## (UI|Plugin) => (UI|Plugin)")
    # JUCE names a parameter <plug-in URI>:<parameter ID>.
    property_line = re.compile(r"patch:property\s+<[^>]*[:#]([^:#>]+)>")
    value_line = re.compile(r"patch:value\s+(\"?[^\s;\"]+\"?)")
    state_changed_line = re.compile(r"state:StateChanged|ext/state#StateChanged")

    def __init__(self, stream, log_path: Path):
        self.messages: list[Message] = []
        self.lock = threading.Lock()
        self.log = open(log_path, "w", encoding="utf-8", errors="replace")
        self.thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self.thread.start()

    def _read(self, stream):
        current: Message | None = None
        for raw in iter(stream.readline, b""):
            now = time.monotonic()
            line = raw.decode("utf-8", errors="replace")
            self.log.write(f"{now:.4f} {line}")
            found = self.header.match(line)
            if found:
                current = Message(now, "ui->plugin" if found.group(1) == "UI" else "plugin->ui")
                with self.lock:
                    self.messages.append(current)
                continue
            if current is None:
                continue
            if self.state_changed_line.search(line):
                current.is_state_changed = True
            prop = self.property_line.search(line)
            if prop:
                current.property = prop.group(1)
            value = self.value_line.search(line)
            if value:
                current.value = value.group(1).strip('"')
        self.log.flush()

    def since(self, start: float, direction: str | None = None, prop: str | None = None) -> list[Message]:
        with self.lock:
            found = [m for m in self.messages if m.time >= start]
        return [m for m in found
                if (direction is None or m.direction == direction)
                and (prop is None or m.property == prop)
                and m.property is not None]

    def state_changes_since(self, start: float, end: float | None = None) -> list[Message]:
        """The plug-in's notices of a changed state between `start` and `end` (now)."""
        with self.lock:
            return [m for m in self.messages if m.is_state_changed and m.direction == "plugin->ui"
                    and m.time >= start and (end is None or m.time < end)]

    def wait_for(self, start: float, timeout: float, direction: str, prop: str | None = None) -> Message | None:
        """The first message after `start` that matches, waiting up to `timeout` from `start`."""
        while True:
            found = self.since(start, direction, prop)
            if found:
                return found[0]
            if time.monotonic() - start > timeout:
                return None
            time.sleep(0.005)


class RealHostSession:
    def __init__(self, args, work: Path, processes: ProcessGroup):
        self.args = args
        self.work = work
        self.out = Path(args.out)
        self.processes = processes
        self.env = dict(os.environ)
        self.env.update(self.private_home_environment())
        self.jalv: subprocess.Popen | None = None
        self.dump: DumpReader | None = None
        self.origin = (0, 0)

    def private_home_environment(self, home: Path | None = None) -> dict[str, str]:
        """Every process of the session (the X server's OpenGL included) keeps its settings and
        caches in the session's own home folder, never in the user's."""
        home = home or self.work / "home"
        (home / ".config").mkdir(parents=True, exist_ok=True)
        return {
            "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_DATA_HOME": str(home / ".local/share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            # Mesa takes the home folder for its shader cache from the user database, not HOME;
            # it keeps the cache in "mesa_shader_cache" inside this folder.
            "MESA_SHADER_CACHE_DIR": str(home / ".cache"),
        }

    # -- servers --------------------------------------------------------------------------
    def start_x_server(self):
        start_x_server(self.processes, self.env)

    def start_jack_server(self):
        start_jack_server(self.processes, self.env, f"quoral-realhost-{os.getpid()}", self.work / "jackd.log")

    # -- the host -------------------------------------------------------------------------
    def start_jalv(self):
        bundle = Path(self.args.bundle).resolve()
        self.env.update({
            "LV2_PATH": str(bundle.parent),
            # Keep GTK off any session bus and accessibility bus: nothing may reach the desktop
            # of whoever runs this, nor start a bus daemon that outlives the run.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
            "NO_AT_BRIDGE": "1",
            "GSETTINGS_BACKEND": "memory",
        })
        command = ["stdbuf", "-oL", "-eL", "jalv.gtk3", "-d", "--jack-name", "quoral", PLUGIN_URI]
        self.jalv = self.processes.start(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.dump = DumpReader(self.jalv.stdout, self.out / "jalv-dump.txt")
        self.origin = self.wait_for_editor_window()

    def wait_for_editor_window(self) -> tuple[int, int]:
        """The screen position of the plug-in's window at the editor's design size, once jalv has
        put it in place and it has stayed there for a second."""
        found = wait_for_plugin_window(self.env, self.jalv, EDITOR_SIZE)
        if found is None:
            if self.jalv.poll() is not None:
                raise RuntimeError(f"jalv ended with status {self.jalv.returncode} (see jalv-dump.txt)")
            raise RuntimeError("the plug-in's window did not appear in jalv")
        window, tree = found
        (self.out / "window-tree.txt").write_text(tree)
        return window[0], window[1]

    def feed_audio(self):
        if self.args.no_audio or shutil.which("sndfile-jackplay") is None:
            return False
        sound = self.work / "voice-like.wav"
        # A buzzy tone with a few formant-like resonances, so both spectra draw.
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", str(sound), "synth", "4", "sawtooth", "110",
                        "bandreject", "2000", "4q", "vol", "0.3"], check=True, stderr=subprocess.DEVNULL)
        self.processes.start(["sndfile-jackplay", "-l", "0", str(sound)], env=self.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            ports = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True).stdout.split("\n")
            players = [p for p in ports if p.split(":")[0] in ("jackplay", "sndfile-jackplay")]
            # The main input's two channels; the sidechain's follow them.
            inputs = [p for p in ports if p in ("quoral:audio_in_1", "quoral:audio_in_2")]
            if len(players) == 2 and len(inputs) == 2:
                for player, target in zip(players, inputs):
                    subprocess.run(["jack_connect", player, target], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                return True
            time.sleep(0.2)
        return False

    # -- input ----------------------------------------------------------------------------
    def xdotool(self, *args: str):
        subprocess.run(["xdotool", *args], env=self.env, check=True)

    def screen_position(self, editor_position: tuple[int, int]) -> tuple[int, int]:
        return self.origin[0] + editor_position[0], self.origin[1] + editor_position[1]

    def move_to(self, editor_position: tuple[int, int], settle: float = 0.35):
        x, y = self.screen_position(editor_position)
        self.xdotool("mousemove", str(x), str(y))
        time.sleep(settle)

    def nudge_pointer(self):
        """A pointer move of one pixel and back: what the user's next interaction starts with."""
        self.xdotool("mousemove_relative", "--", "1", "0")
        time.sleep(0.05)
        self.xdotool("mousemove_relative", "--", "-1", "0")

    def screenshot(self, name: str, area: tuple[int, int, int, int] | None = None) -> Path:
        path = self.out / name
        command = ["import", "-window", "root"]
        if area is not None:
            x, y, w, h = area
            command += ["-crop", f"{w}x{h}+{self.origin[0] + x}+{self.origin[1] + y}", "+repage"]
        subprocess.run(command + [str(path)], env=self.env, check=True)
        return path

    # -- checks ---------------------------------------------------------------------------
    def check_bypass_rate(self) -> CheckResult:
        seconds = 4.0
        start = time.monotonic()
        time.sleep(seconds)
        bypass = [m for m in self.dump.since(start, prop="bypass") if m.time < start + seconds]
        rate = len(bypass) / seconds
        values = sorted({m.value for m in bypass})
        return CheckResult("bypass-rate", rate < 1.0,
                           f"{rate:.1f} \"bypass\" messages a second with nothing changing"
                           + (f" (values {', '.join(v or '?' for v in values)})" if bypass else ""))

    def click_and_time(self, target: tuple[int, int], prop: str) -> tuple[str, float | None]:
        """Clicks at `target` with the pointer resting there; whether the plug-in reported the
        change of `prop` at once, late (with the next pointer move) or never, and the delay."""
        self.move_to(target)
        start = time.monotonic()
        self.xdotool("click", "1")
        at_once = self.dump.wait_for(start, self.args.at_once_ms / 1000.0, "plugin->ui", prop)
        if at_once is not None:
            return "at once", at_once.time - start
        self.nudge_pointer()
        late = self.dump.wait_for(start, self.args.at_once_ms / 1000.0 + 0.5, "plugin->ui", prop)
        if late is not None:
            return "late", late.time - start
        return "never", None

    def check_clicks(self) -> CheckResult:
        buttons = [(LOW_POWER, "lowBandOnOff"), (LOW_SOLO, "soloBand"),
                   (HIGH_POWER, "highBandOnOff"), (HIGH_SOLO, "soloBand")]
        # Each button twice in a row (so every click changes something and the state comes back),
        # as when solo is pressed twice.
        clicks = [button for button in buttons + buttons[:2] for _ in range(2)][: self.args.clicks]
        outcomes = []
        for index, (target, prop) in enumerate(clicks):
            outcome, delay = self.click_and_time(target, prop)
            outcomes.append(outcome)
            delay_text = f"{delay * 1000:.0f} ms" if delay is not None else "-"
            print(f"    click {index + 1:2d} on {prop:13s}: {outcome:7s} {delay_text:>7s}", flush=True)
            time.sleep(0.2)
        at_once = outcomes.count("at once")
        return CheckResult("clicks", at_once == len(clicks),
                           f"{at_once} of {len(clicks)} clicks handled at once "
                           f"({outcomes.count('late')} late, {outcomes.count('never')} never)")

    def check_knob_drag(self) -> CheckResult:
        self.move_to(LOW_SHIFT_KNOB)
        x, y = self.screen_position(LOW_SHIFT_KNOB)
        start = time.monotonic()
        self.xdotool("mousedown", "1")
        for step in range(1, 9):
            self.xdotool("mousemove", str(x), str(y - 4 * step))
            time.sleep(0.03)
        release = time.monotonic()
        self.xdotool("mouseup", "1")
        time.sleep(self.args.at_once_ms / 1000.0)
        during = self.dump.since(start, "plugin->ui", "lowBandShift")
        first = during[0].time - start if during else None
        nudge = time.monotonic()
        self.nudge_pointer()
        time.sleep(0.5)
        after = self.dump.since(nudge, "plugin->ui", "lowBandShift")
        # Put the knob back for the checks that follow (a double click resets it).
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        self.nudge_pointer()
        time.sleep(0.5)
        # Values must come while the drag goes on, however long the machine's load makes it.
        passed = first is not None and start + first < release and not after
        detail = (f"first value {first * 1000:.0f} ms after the press (the release {(release - start) * 1000:.0f} ms), "
                  if first is not None else "no value during the drag, ")
        detail += f"{len(during)} values by {self.args.at_once_ms} ms after the release"
        detail += f" (last {during[-1].value})" if during else ""
        detail += f", {len(after)} more at the next pointer move"
        return CheckResult("knob-drag", passed, detail)

    def check_bypass_button(self) -> CheckResult:
        self.move_to(BYPASS_BUTTON)
        start = time.monotonic()
        self.xdotool("click", "1")
        self.nudge_pointer()
        time.sleep(1.5)
        reported = self.dump.since(start, "plugin->ui", "bypass")
        later = [m for m in reported if m.time >= start + 0.5]
        switched = [m for m in reported if is_true(m.value)]
        # Once on, every later report must say on (a host that reports changes only may say
        # nothing more).
        stayed = bool(switched) and all(is_true(m.value) for m in reported[reported.index(switched[0]):])
        # Undo the click for what follows, whether it held or not.
        if switched:
            self.move_to(BYPASS_BUTTON)
            self.xdotool("click", "1")
            self.nudge_pointer()
            time.sleep(0.5)
        last = later[-1].value if later else "nothing"
        return CheckResult("bypass-button", stayed,
                           f"after the click the plug-in reported bypass = 1 {len(switched)} times; "
                           f"from 0.5 s to 1.5 s after it, {len(later)} reports, the last = {last}")

    def check_state_changed(self) -> CheckResult:
        self.move_to(LOW_POWER)
        idle_start = time.monotonic()
        time.sleep(3.0)
        idle = self.dump.state_changes_since(idle_start)
        # Twice, so the band ends as it began.
        after_clicks = []
        for _ in range(2):
            start = time.monotonic()
            self.xdotool("click", "1")
            self.nudge_pointer()
            time.sleep(1.0)
            after_clicks.append(len(self.dump.state_changes_since(start)))
        return CheckResult("state-changed", not idle and after_clicks == [1, 1],
                           f"{len(idle)} notices of a changed state in 3 s with nothing touched, "
                           f"{' and '.join(map(str, after_clicks))} after each of two clicks on the low band's power button")

    def check_preset_marker(self) -> CheckResult:
        self.screenshot("before-preset.png")
        self.move_to(PRESET_SELECTOR)
        self.xdotool("click", "1")
        self.nudge_pointer()
        time.sleep(0.8)
        self.nudge_pointer()
        time.sleep(0.3)
        self.screenshot("preset-list-open.png")
        item = self.find_preset_item(PICKED_PRESET_NAME)
        if item is None:
            self.xdotool("key", "Escape")
            return CheckResult("preset-marker", False, f"\"{PICKED_PRESET_NAME}\" not found in the preset list "
                                                       "(see preset-list-open.png)")
        self.xdotool("mousemove", str(item[0]), str(item[1]))
        time.sleep(0.35)
        picked = time.monotonic()
        self.xdotool("click", "1")
        # Small pointer moves until the pick shows in the parameters (where clicks are handled
        # late, the next move brings it), then time for the marker to follow.
        applied: set[str | None] = set()
        while not applied and time.monotonic() - picked < 3.0:
            self.nudge_pointer()
            time.sleep(0.3)
            applied = {m.property for m in self.dump.since(picked, "plugin->ui") if m.property != "bypass"}
        time.sleep(1.0)
        path = self.screenshot("preset-picked.png")
        self.screenshot("preset-selector.png", PRESET_SELECTOR_TEXT_AREA)
        marked = name_ends_with_marker(path, self.origin, PRESET_SELECTOR_TEXT_AREA)
        if not applied:
            self.xdotool("key", "Escape")
            return CheckResult("preset-marker", False, f"\"{PICKED_PRESET_NAME}\" was not picked: no parameter "
                                                       "changed within 3 s (see preset-picked.png)")
        applied_text = f"{len(applied)} parameters changed by the pick"
        if marked is None:
            return CheckResult("preset-marker", False, f"could not read the preset selector ({applied_text}; "
                                                       "see preset-picked.png)")
        return CheckResult("preset-marker", not marked,
                           f"\"{PICKED_PRESET_NAME}\" shows {'with' if marked else 'without'} the modified "
                           f"marker \"*\" after it was picked ({applied_text}; preset-selector.png)")

    def find_preset_item(self, name: str) -> tuple[int, int] | None:
        """The screen position of `name` in the open preset list."""
        item = preset_list_item(name)
        return self.screen_position(item) if item is not None else None

    def find_split_marker_x(self) -> int | None:
        """The split marker's x in the editor: the one bright vertical line across the empty
        upper part of the display (the presets move it)."""
        path = self.screenshot("find-split-marker.png")
        row = grey_pixels(path, (self.origin[0], self.origin[1] + SPLIT_MARKER_SEARCH_Y, EDITOR_SIZE[0], 1))[0]
        background = sorted(row)[len(row) // 2]
        bright = [x for x, value in enumerate(row) if value > background + 60]
        return round(sum(bright) / len(bright)) if bright else None

    def type_into_split_label(self, text: str, picture: str) -> bool:
        """Double-clicks the split marker's label, types `text` over what it holds and presses
        Return, as a user does; False when the marker was not found."""
        marker_x = self.find_split_marker_x()
        if marker_x is None:
            return False
        # Over the marker's handle its label shows, beside it on the side with more room.
        self.move_to((marker_x, SPLIT_HANDLE_Y), settle=0.3)
        self.nudge_pointer()
        time.sleep(0.4)
        self.screenshot(f"split-label-shown-{picture}.png")
        side = -1 if marker_x > EDITOR_SIZE[0] // 2 else 1
        self.move_to((marker_x + side * SPLIT_LABEL_OFFSET, SPLIT_HANDLE_Y), settle=0.3)
        self.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        # Each step ends with a small pointer move, as a user's hand makes: the steps then reach
        # the window even where clicks and keys are handled late.
        self.nudge_pointer()
        time.sleep(0.5)
        self.screenshot(f"split-label-editing-{picture}.png")
        self.xdotool("key", "ctrl+a")
        self.xdotool("type", "--delay", "40", text)
        self.xdotool("key", "Return")
        self.nudge_pointer()
        return True

    def check_typed_split(self) -> CheckResult:
        """Text that holds no number leaves the split alone; a number sets it."""
        seen = []
        for text, expected in (("abc", None), ("o.5", None), ("50", 50.0)):
            typed = time.monotonic()
            if not self.type_into_split_label(text, text):
                return CheckResult("typed-split", False, "the split marker was not found (see find-split-marker.png)")
            time.sleep(1.0)
            self.screenshot(f"after-{text}.png")
            sent = [m.value for m in self.dump.since(typed, "plugin->ui", "splitFreq")]
            seen.append(f'"{text}": {", ".join(v or "?" for v in sent) or "nothing"}')
            if expected is None and sent:
                return CheckResult("typed-split", False, f"splitFreq changed ({'; '.join(seen)})")
            if expected is not None and not any(v is not None and abs(float(v) - expected) < 0.01 for v in sent):
                return CheckResult("typed-split", False, f"splitFreq {expected:g} never reached the host ({'; '.join(seen)})")
        return CheckResult("typed-split", True, f"splitFreq reported to the host after {'; '.join(seen)}")

    def check_nan_close(self) -> CheckResult:
        typed = time.monotonic()
        if not self.type_into_split_label("nan", "nan"):
            return CheckResult("nan-close", False, "the split marker was not found (see find-split-marker.png)")
        time.sleep(1.0)
        reported = [m.value for m in self.dump.since(typed, "plugin->ui", "splitFreq")]
        try:
            self.screenshot("after-nan.png")
        except subprocess.CalledProcessError:
            pass
        took = stop_process(self.jalv, grace_seconds=self.args.close_timeout)
        values = f"splitFreq reported after typing: {', '.join(v or '?' for v in reported) or 'nothing'}"
        if took is None:
            return CheckResult("nan-close", False, f"hung, killed after {self.args.close_timeout:.0f} s ({values})")
        return CheckResult("nan-close", took < 5.0,
                           f"closed {took:.2f} s after SIGTERM, exit status {self.jalv.returncode} ({values})")

    def check_fits_screen(self) -> CheckResult:
        env = dict(self.env)
        home = self.work / "tall-home"
        env.update(self.private_home_environment(home))
        write_default_height(home / ".config", TALL_DEFAULT_HEIGHT)
        start_x_server(self.processes, env, TALL_SCREEN)
        jalv = self.processes.start(["jalv.gtk3", "--jack-name", "quoral-tall", PLUGIN_URI], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            found = wait_for_plugin_window(env, jalv)
            if found is None:
                return CheckResult("fits-screen", False, "the plug-in's window did not appear in the second jalv")
            window = found[0]
            # Time for the window to notice where jalv placed it (it looks four times a second)
            # and for jalv's answer to its new size.
            time.sleep(2.0)
            path = self.out / "fits-screen.png"
            subprocess.run(["import", "-window", "root", str(path)], env=env, check=True)
        finally:
            stop_process(jalv, grace_seconds=self.args.close_timeout)
        x, y, window_width, window_height = window
        width, height = drawn_editor_size(path, (x, y), TALL_SCREEN)
        whole = abs(width - height * EDITOR_RATIO) <= 2 and x + width <= TALL_SCREEN[0]
        return CheckResult("fits-screen", whole,
                           f"jalv holds the plug-in's window at ({x}, {y}), {window_width} x {window_height}; it draws "
                           f"{width} x {height} there on the {TALL_SCREEN[0]} x {TALL_SCREEN[1]} screen (drawn whole, it "
                           f"would be {height * EDITOR_RATIO:.0f} wide), its bottom edge at {y + height} "
                           f"(fits-screen.png)")


def write_default_height(config_home: Path, height: int):
    """The plug-in's settings file with the preferences' default window height (JUCE reads its
    settings files as XML too)."""
    folder = config_home / "halvex/QUORAL"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "QUORAL.settings").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n'
        '  <VALUE name="QUORAL-settings-version" val="1"/>\n'
        f'  <VALUE name="defaultHeight" val="{height}"/>\n</PROPERTIES>\n', encoding="utf-8")


def wait_for_plugin_window(env: dict[str, str], jalv: subprocess.Popen, size: tuple[int, int] | None = None,
                           timeout: float = 60.0) -> tuple[tuple[int, int, int, int], str] | None:
    """The plug-in's own window in jalv (x, y, width, height on the screen) once it has stayed
    the same for a second, with the window tree it was found in: the unnamed window at the
    top-left of the window jalv embeds it in (it first appears in a window of its own, which jalv
    then embeds), of `size`, or at least as large as the plug-in's smallest window. None when it
    did not appear, or jalv ended."""
    pattern = re.compile(r"\(has no name\): \(\)\s+(\d+)x(\d+)\+0\+0\s+\+(-?\d+)\+(-?\d+)")
    deadline = time.monotonic() + timeout
    last, stable_since = None, time.monotonic()
    while time.monotonic() < deadline and jalv.poll() is None:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
        found = [(int(m.group(3)), int(m.group(4)), int(m.group(1)), int(m.group(2))) for m in pattern.finditer(tree)]
        window = next((w for w in found if (w[2], w[3]) == size or (size is None and w[2] >= EDITOR_MINIMUM_WIDTH)), None)
        if window != last:
            last, stable_since = window, time.monotonic()
        elif window is not None and time.monotonic() - stable_since >= 1.0:
            return window, tree
        time.sleep(0.25)
    return None


def drawn_editor_size(screenshot: Path, origin: tuple[int, int], screen: tuple[int, int]) -> tuple[int, int]:
    """The size of the plug-in's window as the screen shows it: from its top-left corner to the
    last pixel that is not black, along a row through the header and along a column through
    the tiles (what lies beyond it is jalv's black filler or the screen's edge)."""
    x, y = origin
    row = grey_pixels(screenshot, (x, y + 100, screen[0] - x, 1))[0]
    column = [line[0] for line in grey_pixels(screenshot, (x + 100, y, 1, screen[1] - y))]
    return (max(i for i, value in enumerate(row) if value > 4) + 1,
            max(i for i, value in enumerate(column) if value > 4) + 1)


def is_true(value: str | None) -> bool:
    try:
        return value is not None and float(value) >= 0.5
    except ValueError:
        return value.lower() == "true"


def grey_pixels(screenshot: Path, area: tuple[int, int, int, int]) -> list[list[int]]:
    """The grey levels (0 to 255) of `area` (x, y, width, height in screen pixels) of a screenshot,
    row by row."""
    x, y, w, h = area
    data = subprocess.run(["convert", str(screenshot), "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                           "-colorspace", "Gray", "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    return [list(data[row * w:(row + 1) * w]) for row in range(h)]


def name_ends_with_marker(screenshot: Path, origin: tuple[int, int], area: tuple[int, int, int, int]) -> bool | None:
    """Whether the preset name in `area` (editor pixels) ends with "*": the glyph before the
    selector's chevron stays in the upper part of the text, where every letter of a preset name
    reaches the baseline. None when the text cannot be read."""
    x, y, w, h = area
    pixels = grey_pixels(screenshot, (origin[0] + x, origin[1] + y, w, h))
    background = sorted(v for line in pixels for v in line)[w * h // 2]
    ink = [[abs(v - background) > 20 for v in line] for line in pixels]
    columns = [any(ink[row][column] for row in range(h)) for column in range(w)]
    glyphs: list[tuple[int, int]] = []  # column runs with ink, left to right
    for column, has_ink in enumerate(columns):
        if has_ink and (column == 0 or not columns[column - 1]):
            glyphs.append((column, column))
        elif has_ink:
            glyphs[-1] = (glyphs[-1][0], column)
    if len(glyphs) < 3:
        return None
    rows = [row for row in range(h) if any(ink[row])]
    first, last = glyphs[-2]  # the last glyph of the name, before the chevron
    glyph_rows = [row for row in range(h) if any(ink[row][first:last + 1])]
    return max(glyph_rows) < rows[0] + (rows[-1] - rows[0]) * 0.6


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bundle", default=next((str(b) for b in DEFAULT_BUNDLES if b.exists()), None),
                        help="the built QUORAL.lv2 bundle")
    parser.add_argument("--out", default=str(REPOSITORY / "build/real-host"), help="folder for screenshots and logs")
    parser.add_argument("--clicks", type=int, default=12)
    parser.add_argument("--at-once-ms", type=int, default=300)
    parser.add_argument("--close-timeout", type=float, default=10.0)
    parser.add_argument("--no-audio", action="store_true", help="do not play sound through the plug-in")
    parser.add_argument("--only", default="", help="comma-separated checks to run (default: all)")
    parser.add_argument("--window-manager", action="store_true", help="run openbox on the X server")
    args = parser.parse_args()

    tools = ["Xvfb", "jackd", "jack_lsp", "jalv.gtk3", "xdotool", "xwininfo", "import", "convert", "sox", "stdbuf"]
    for tool in tools + (["openbox", "xprop"] if args.window_manager else []):
        if shutil.which(tool) is None:
            print(f"real-host test skipped: {tool} is missing (scripts/install-dependencies.sh installs it)")
            return 77
    if args.bundle is None or not Path(args.bundle, "manifest.ttl").exists():
        print("real-host test: no built LV2 bundle (give --bundle)")
        return 2
    Path(args.out).mkdir(parents=True, exist_ok=True)

    def start(processes: ProcessGroup, work: Path) -> list[Check]:
        session = RealHostSession(args, work, processes)
        session.start_x_server()
        if args.window_manager:
            start_window_manager(processes, session.env)
        session.start_jack_server()
        session.start_jalv()
        audio = session.feed_audio()
        print(f"jalv {session.env['DISPLAY']}, editor at {session.origin}, audio {'on' if audio else 'off'}, "
              f"bundle {args.bundle}", flush=True)
        time.sleep(1.5)
        session.screenshot("window.png")
        checks = [("bypass-rate", session.check_bypass_rate),
                  ("state-changed", session.check_state_changed),
                  ("clicks", session.check_clicks),
                  ("knob-drag", session.check_knob_drag),
                  ("bypass-button", session.check_bypass_button),
                  ("preset-marker", session.check_preset_marker),
                  ("typed-split", session.check_typed_split),
                  ("nan-close", session.check_nan_close),
                  ("fits-screen", session.check_fits_screen)]
        wanted = {name for name in args.only.split(",") if name}
        return [(name, check) for name, check in checks if not wanted or name in wanted]

    return run_checks("real-host test", "quoral-real-host-", start)


if __name__ == "__main__":
    sys.exit(main())
