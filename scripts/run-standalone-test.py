#!/usr/bin/env python3
"""QUORAL's Standalone application as a user runs it: the files it keeps, JACK, and how signals end it.

Starts a private X server (Xvfb) and a private JACK server on the dummy driver, and runs the built
Standalone application eight times in them, with a home folder of its own in which
XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME point at folders of their own. The first three runs
end with a click on the window's close button, as a user ends it; the others with a signal, as
logout, shutdown, `kill`, a closed terminal or Ctrl+C end it. Every check is reported on its own
line, so one fault does not hide another:

  no-libjack  neither the Standalone nor the VST3 and LV2 plug-ins' shared libraries list libjack
              among the libraries they need when they load (`readelf -d`): JUCE opens libjack
              itself, only when the Standalone's audio settings look for JACK devices, so no
              format needs JACK installed.
  files       the first run, from an empty home folder, has written the Standalone's settings
              (window position, audio setup, the plug-in's last state) to ~/.config/QUORAL.settings
              whatever XDG_CONFIG_HOME says (JUCE's Standalone names that folder itself), and
              nothing else but the plug-in's own files in $XDG_CONFIG_HOME/halvex/QUORAL/.
  jack        the second run starts with JACK chosen in those settings, as after a user picked it
              in the audio settings: the Standalone's audio ports must appear on the private JACK
              server (it plays through it), and the settings saved when it closes still name
              JACK. Were JACK not among the Standalone's device types, JUCE would fall back to
              another one and no port would appear.
  quiet-start a run with no JACK server to be found (the usual desktop, where no one chose
              JACK) prints no message of JACK's: JUCE's audio settings probe for a server at the
              start, and libjack would report the failed probe on stderr.
  sigterm     a run started with JACK, in which "Voice Darth" is picked in the window's preset
  sighup      selector (sigterm), the bypass button is clicked and "25" typed into the Dry/Wet
  sigint      knob's entry, left open without Return (sighup), or "Voice Smurfs" is picked
              (sigint), then ended by that signal, must quit as its close button quits: exit
              status 0; its JACK client closes itself, so its ports are gone while the process
              still runs (the JACK server, verbose, logs whether a client closed itself or was
              removed after its process had died); and the settings file then holds the run's
              change in the plug-in's state (its preset index and the preset document's parameter
              values, the bypass, and the typed Dry/Wet, since the window's going ends the entry
              as a loss of focus does). The sighup run changes only the bypass and Dry/Wet: the
              preset its saved state names is the one the sigterm run saved, which it started with.
  second-signal  a quit that hangs: the JACK server is stopped (SIGSTOP, as a server that died
  time-limit  leaves its clients waiting) before the signal, so closing the audio device never
              ends. A second SIGTERM a second after the first (second-signal), or the time limit
              after a single SIGINT (time-limit), must end the process, with exit status 128 + the
              signal's number and its message saying which; the preset picked before
              ("Voice Darth", "Voice Smurfs") must be in the saved state all the same.

The settings file of each run and screenshots of the window go to --out.

Exit status: 0 when every check passes, 1 when one fails, 2 when the Standalone could not be run,
77 when a tool it needs is missing (skipped).

Needs: jackd2 (jackd, jack_lsp), xvfb, xdotool, imagemagick (import), binutils (readelf).
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass
from pathlib import Path

from editor_layout import BYPASS_BUTTON, DRY_WET_KNOB, EDITOR_SIZE, PRESET_SELECTOR, factory_preset_document, \
    factory_preset_names, preset_list_item
from private_servers import ProcessGroup, start_jack_server, start_x_server, stop_process
from scripted_checks import Check, CheckResult, run_checks

REPOSITORY = Path(__file__).resolve().parent.parent
ARTEFACTS = ["build/tests/src/Quoral_artefacts/RelWithDebInfo", "build/release/src/Quoral_artefacts/Release"]
PRODUCT = "QUORAL"
# The close button sits at the right end of the window's title bar; this far from the window's
# top-right corner, it is hit whatever the look-and-feel's exact button size.
CLOSE_BUTTON_FROM_TOP_RIGHT = (12, 12)
# The time between the two signals of a run that gets two: the second arrives while it quits.
SECOND_SIGNAL_DELAY = 1.0
# The Standalone's limit on a quit (TerminationSignalWatcher::quitTimeLimit), and how much longer a
# run that reaches it may take to end.
QUIT_TIME_LIMIT = 5.0
QUIT_TIME_MARGIN = 5.0
# What the Standalone prints when it ends a quit that hangs.
ENDED_BY_SECOND_SIGNAL = "Ended by another signal while quitting"
ENDED_BY_TIME_LIMIT = "Still quitting long after the signal to quit"
# Lines of JACK's library: the failed probe for a server.
JACK_MESSAGE = re.compile(r"jack|cannot connect to server", re.IGNORECASE)


@dataclass
class SignalRun:
    """A run that a user changes through the window and a signal then ends, and what the settings
    file must hold after it."""
    name: str
    signals: list[signal.Signals]
    picked_preset: str | None
    clicks_bypass: bool
    saved_preset: str
    saved_bypass: bool
    # Typed into the Dry/Wet knob's entry, which is still open when the signal comes; it must be
    # the saved Dry/Wet.
    typed_dry_wet: str | None = None
    # A quit that hangs: the JACK server stopped before the signals, and what must end the process
    # then (the message it prints).
    hangs_with_message: str | None = None


SIGNAL_RUNS = [
    # Logout, shutdown and `kill`: the preset picked must be saved.
    SignalRun("sigterm", [signal.SIGTERM], "Voice Darth", False, "Voice Darth", False),
    # A closed terminal: the run starts with the preset the run before saved, and its bypass click
    # must be saved with it.
    SignalRun("sighup", [signal.SIGHUP], None, True, "Voice Darth", True, typed_dry_wet="25"),
    # Ctrl+C.
    SignalRun("sigint", [signal.SIGINT], "Voice Smurfs", False, "Voice Smurfs", False),
    # A quit that hangs, ended by a second `kill`, or by the time limit after one Ctrl+C.
    SignalRun("second-signal", [signal.SIGTERM, signal.SIGTERM], "Voice Darth", False, "Voice Darth", False,
              hangs_with_message=ENDED_BY_SECOND_SIGNAL),
    SignalRun("time-limit", [signal.SIGINT], "Voice Smurfs", False, "Voice Smurfs", False,
              hangs_with_message=ENDED_BY_TIME_LIMIT),
]


class StandaloneSession:
    def __init__(self, args, work: Path, processes: ProcessGroup):
        self.jack_server: subprocess.Popen | None = None
        self.args = args
        self.work = work
        self.out = Path(args.out)
        self.processes = processes
        self.home = work / "home"
        self.config_home = work / "xdg-config"
        self.data_home = work / "xdg-data"
        self.cache_home = work / "xdg-cache"
        for folder in (self.home, self.config_home, self.data_home, self.cache_home):
            folder.mkdir(parents=True)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.cache_home),
            # Mesa takes the home folder for its shader cache from the user database, not HOME;
            # it keeps the cache in "mesa_shader_cache" inside this folder.
            "MESA_SHADER_CACHE_DIR": str(self.cache_home),
            # Nothing may reach the desktop of whoever runs this.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
        })

    @property
    def settings_file(self) -> Path:
        return self.home / ".config" / f"{PRODUCT}.settings"

    @property
    def jack_log(self) -> Path:
        return self.work / "jackd.log"

    def run_standalone(self, name: str, while_open=None, end=None, env: dict[str, str] | None = None,
                       timeout: float = 15.0) -> subprocess.Popen:
        """Starts the Standalone (in `env`, by default the session's), waits for its window, runs
        `while_open` with the window's geometry, then ends the application with `end` (given the
        process; by default a click on the window's close button) and waits up to `timeout`
        seconds for it to end. Its output goes to <name>.log in --out."""
        log = open(self.out / f"{name}.log", "w")
        process = self.processes.start([self.args.standalone], env=env or self.env, stdout=log,
                                       stderr=subprocess.STDOUT, cwd=self.work)
        try:
            _, geometry = self.wait_for_window(process)
            time.sleep(1.0)
            self.screenshot(f"{name}.png")
            if while_open is not None:
                while_open(geometry)
            if end is not None:
                end(process)
            else:
                x, y, width, _ = geometry
                self.xdotool("mousemove", str(x + width - CLOSE_BUTTON_FROM_TOP_RIGHT[0]),
                             str(y + CLOSE_BUTTON_FROM_TOP_RIGHT[1]))
                time.sleep(0.3)
                self.xdotool("click", "1")
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            stop_process(process, grace_seconds=3.0)
            raise RuntimeError(f"{name}: the Standalone did not end when asked to")
        finally:
            if process.poll() is None:
                stop_process(process, grace_seconds=3.0)
        if self.settings_file.exists():
            shutil.copy(self.settings_file, self.out / f"{name}-{PRODUCT}.settings")
        return process

    def wait_for_window(self, process: subprocess.Popen, timeout: float = 60.0) -> tuple[str, tuple[int, int, int, int]]:
        """The Standalone's top-level window and its geometry (x, y, width, height) once it has
        stayed in place for a second."""
        deadline = time.monotonic() + timeout
        last, stable_since = None, time.monotonic()
        while time.monotonic() < deadline:
            if process.poll() is not None:
                raise RuntimeError(f"the Standalone ended with status {process.returncode}")
            found = None
            search = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{PRODUCT}$"], env=self.env,
                                    capture_output=True, text=True)
            for window in search.stdout.split():
                geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                          capture_output=True, text=True).stdout
                values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
                if int(values.get("WIDTH", 0)) > 400:
                    found = (window, (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])))
            if found != last:
                last, stable_since = found, time.monotonic()
            elif found is not None and time.monotonic() - stable_since >= 1.0:
                return found
            time.sleep(0.25)
        raise RuntimeError("the Standalone's window did not appear")

    def xdotool(self, *args: str):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def click(self, geometry: tuple[int, int, int, int], editor_position: tuple[int, int], settle: float = 0.3,
              repeat: int = 1):
        """A click (`repeat` 2: a double click) at `editor_position` in the plug-in's window, which
        the Standalone shows at its design size along the bottom of its own window (under the title
        bar and the notice that the input is muted)."""
        x, y, _, height = geometry
        self.xdotool("mousemove", str(x + editor_position[0]), str(y + height - EDITOR_SIZE[1] + editor_position[1]))
        time.sleep(settle)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")

    def jack_ports(self) -> list[str]:
        listing = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True).stdout
        return [p for p in listing.split("\n") if p.startswith(f"{PRODUCT}:")]

    def wait_for_jack_ports(self, timeout: float = 20.0) -> list[str]:
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ports = self.jack_ports()
            if ports:
                return ports
            time.sleep(0.25)
        return []

    def screenshot(self, name: str):
        subprocess.run(["import", "-window", "root", str(self.out / name)], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def files_written(self) -> list[Path]:
        return sorted(p.relative_to(self.work) for p in self.work.rglob("*")
                      if p.is_file() and not p.is_relative_to(self.cache_home) and p.name != "jackd.log")

    # -- checks ---------------------------------------------------------------------------
    def check_no_libjack(self) -> CheckResult:
        artefacts = Path(self.args.standalone).resolve().parent.parent
        binaries = [Path(self.args.standalone)] + sorted(artefacts.glob("VST3/*.vst3/Contents/*/*.so")) \
            + sorted(artefacts.glob("LV2/*.lv2/*.so"))
        needing, seen = [], []
        for binary in binaries:
            dynamic = subprocess.run(["readelf", "-d", str(binary)], capture_output=True, text=True, check=True).stdout
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
            seen.append(binary.name)
            if any("jack" in library for library in needed):
                needing.append(binary.name)
        if len(binaries) < 3:
            return CheckResult("no-libjack", False, f"not every format is built: found {', '.join(seen)}")
        if needing:
            return CheckResult("no-libjack", False, f"{', '.join(needing)} need libjack when they load")
        return CheckResult("no-libjack", True, f"{', '.join(seen)}: no libjack among the libraries they need")

    def check_files(self) -> CheckResult:
        self.run_standalone("first-run")
        written = self.files_written()
        own_folder = self.config_home.relative_to(self.work) / "halvex" / PRODUCT
        standalone_file = self.settings_file.relative_to(self.work)
        others = [p for p in written if p != standalone_file and not p.is_relative_to(own_folder)]
        listing = ", ".join(str(p) for p in written) or "nothing"
        if standalone_file not in written:
            return CheckResult("files", False, f"no {standalone_file}; written: {listing}")
        keys = set(read_settings(self.settings_file))
        missing = {"windowX", "windowY", "audioSetup", "filterState"} - keys
        if missing:
            return CheckResult("files", False, f"{standalone_file} lacks {', '.join(sorted(missing))}")
        if others:
            return CheckResult("files", False, f"also written: {', '.join(str(p) for p in others)}")
        return CheckResult("files", True, f"written: {listing}; the Standalone's holds {', '.join(sorted(keys))}")

    def check_jack(self) -> CheckResult:
        choose_jack(self.settings_file)
        ports: list[str] = []

        def wait_for_ports(_geometry):
            ports.extend(self.wait_for_jack_ports())
            self.screenshot("jack-run.png")

        self.run_standalone("jack-run", while_open=wait_for_ports)
        saved = device_setup(self.settings_file)
        saved_type = saved.get("deviceType") if saved is not None else None
        if not ports:
            return CheckResult("jack", False, f"no {PRODUCT} ports on the JACK server; the saved setup names {saved_type!r}")
        if saved_type != "JACK":
            return CheckResult("jack", False, f"ports {', '.join(ports)}, but the saved setup names {saved_type!r}")
        return CheckResult("jack", True, f"ports {', '.join(ports)} on the JACK server; the saved setup names JACK")

    def check_quiet_start(self) -> CheckResult:
        # A home of its own, so the other runs' settings (JACK chosen) play no part.
        home = self.work / "quiet-home"
        home.mkdir()
        env = dict(self.env, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
                   JACK_DEFAULT_SERVER=f"quoral-no-such-server-{os.getpid()}")
        self.run_standalone("quiet-start", env=env)
        lines = (self.out / "quiet-start.log").read_text(errors="replace").splitlines()
        jack_lines = [line for line in lines if JACK_MESSAGE.search(line)]
        if jack_lines:
            return CheckResult("quiet-start", False, f"printed {len(jack_lines)} lines of JACK's: {jack_lines[:4]}")
        others = f"; it printed {len(lines)} other lines: {lines[:3]}" if lines else ", nothing at all"
        return CheckResult("quiet-start", True, f"started and closed with no JACK server: no JACK message{others}")

    def check_signal_run(self, run: SignalRun) -> CheckResult:
        ports: list[str] = []
        signal_names = " and ".join(s.name for s in run.signals)

        def change_through_the_window(geometry):
            ports.extend(self.wait_for_jack_ports())
            if run.picked_preset is not None:
                self.click(geometry, PRESET_SELECTOR)
                time.sleep(0.5)
                self.click(geometry, preset_list_item(run.picked_preset))
            if run.clicks_bypass:
                self.click(geometry, BYPASS_BUTTON)
            if run.typed_dry_wet is not None:
                self.click(geometry, DRY_WET_KNOB, repeat=2)
                time.sleep(0.3)
                self.xdotool("type", "--delay", "40", run.typed_dry_wet)
            time.sleep(0.5)
            self.screenshot(f"{run.name}-changed.png")

        def send_signals(process: subprocess.Popen):
            if run.hangs_with_message is not None:
                self.jack_server.send_signal(signal.SIGSTOP)
            # The process is not waited for until it has ended, so its id cannot go to another.
            for index, signum in enumerate(run.signals):
                if index > 0:
                    time.sleep(SECOND_SIGNAL_DELAY)
                os.kill(process.pid, signum)

        log_start = self.jack_log.stat().st_size
        try:
            process = self.run_standalone(run.name, while_open=change_through_the_window, end=send_signals,
                                          timeout=QUIT_TIME_LIMIT + QUIT_TIME_MARGIN)
        finally:
            self.jack_server.send_signal(signal.SIGCONT)
        if not ports:
            return CheckResult(run.name, False, f"no {PRODUCT} ports appeared on the JACK server before {signal_names}")

        faults = []
        expected_status = 0 if run.hangs_with_message is None else 128 + run.signals[-1]
        if process.returncode != expected_status:
            ended_by = f" (ended by {signal.Signals(-process.returncode).name})" if process.returncode < 0 else ""
            faults.append(f"exit status {process.returncode}{ended_by}, not {expected_status}")
        if run.hangs_with_message is None:
            ending = self.wait_for_jack_client_ending(log_start)
            if ending != "closed":
                faults.append({"killed": "the JACK server removed its ports after its process had died",
                               None: "its JACK client's end is not in the JACK server's log"}[ending])
            how = "exit status 0; its JACK client closed itself, ports gone before the process ended"
        else:
            output = (self.out / f"{run.name}.log").read_text(errors="replace")
            if run.hangs_with_message not in output:
                faults.append(f"its output lacks {run.hangs_with_message!r}: {output[-300:]!r}")
            how = f"the quit hung with the JACK server stopped; exit status {expected_status}, \"{run.hangs_with_message}\""
        saved_faults, saved = saved_state_faults(self.settings_file, run)
        faults += saved_faults
        if faults:
            return CheckResult(run.name, False, f"after {signal_names}: {'; '.join(faults)}")
        return CheckResult(run.name, True, f"after {signal_names}: {how}; saved: {saved}")

    def wait_for_jack_client_ending(self, log_start: int, timeout: float = 3.0) -> str | None:
        """How the Standalone's JACK client last ended, read from the JACK server's log from
        `log_start` on (see `jack_client_ending`); waits for the server to log it."""
        deadline = time.monotonic() + timeout
        while True:
            with open(self.jack_log, "rb") as log:
                log.seek(log_start)
                ending = jack_client_ending(log.read().decode(errors="replace"), PRODUCT)
            if ending is not None or time.monotonic() >= deadline:
                return ending
            time.sleep(0.1)


def jack_client_ending(log: str, client: str) -> str | None:
    """How the JACK client `client` that was last activated in a verbose JACK server's `log`
    ended: "closed" when it closed itself (the server removed its ports at its request, which the
    client waits for, so before its process ended), "killed" when the server removed it after
    finding its process gone, None when it has not ended. Clients' reference numbers are reused,
    so only the lines after its activation count."""
    reference = None
    ending = None
    for line in log.splitlines():
        activated = re.search(r"JackEngine::ClientActivate ref = (\d+) name = (\S+)", line)
        if activated is not None and activated.group(2) == client:
            reference, ending = activated.group(1), None
        elif reference is not None and re.search(rf"JackEngine::ClientKill ref = {reference}$", line):
            reference, ending = None, "killed"
        elif reference is not None and re.search(rf"JackEngine::ClientExternalClose ref = {reference}$", line):
            reference, ending = None, "closed"
    return ending


def saved_state_faults(path: Path, run: SignalRun) -> tuple[list[str], str]:
    """What in the plug-in's state saved in the Standalone's settings file differs from what `run`
    leaves (its preset index, the preset document's parameter values, the bypass), and a summary
    of what it holds."""
    stored = read_settings(path).get("filterState")
    if stored is None:
        return ["the settings file holds no plug-in state"], ""
    state = read_value_tree(decode_juce_base64(stored.get("val", "")))
    names = factory_preset_names()
    index = state.properties.get("presetIndexProperty")
    saved_preset = names[index] if isinstance(index, int) and 0 <= index < len(names) else index
    # A parameter's value is a number, or the text it was loaded as from a preset document.
    saved_values = {child.properties.get("id"): as_number(child.properties.get("value")) for child in state.children
                    if child.type == "PARAM"}
    faults = []
    if saved_preset != run.saved_preset:
        faults.append(f"the saved state names preset {saved_preset!r}, not {run.saved_preset!r}")
    document = ElementTree.parse(factory_preset_document(run.saved_preset)).getroot()
    expected = {p.get("id"): float(p.get("value")) for p in document.iter("PARAM")}
    expected["bypass"] = 1.0 if run.saved_bypass else 0.0
    if run.typed_dry_wet is not None:
        expected["dryWet"] = float(run.typed_dry_wet)
    differing = [f"{name} = {saved_values.get(name)} (expected {value:g})" for name, value in expected.items()
                 if saved_values.get(name) is None or abs(saved_values[name] - value) > 1e-4]
    if differing:
        faults.append(f"saved parameters differ: {', '.join(differing)}")
    summary = (f"preset {saved_preset!r} (index {index}) with the {len(expected)} values of its document, "
               f"bypass {'on' if run.saved_bypass else 'off'}")
    if run.typed_dry_wet is not None:
        summary += f", Dry/Wet {saved_values.get('dryWet')} as typed"
    return faults, summary


def as_number(value: object) -> float | None:
    try:
        return float(value)
    except (TypeError, ValueError):
        return None


@dataclass
class StoredTree:
    type: str
    properties: dict[str, object]
    children: list[StoredTree]


def read_value_tree(data: bytes) -> StoredTree:
    """A tree in JUCE's binary ValueTree form: the type's name, the number of properties, each as
    its name and a value, the number of children, each a tree again. Names are zero-terminated
    UTF-8, numbers JUCE's compressed integers, and a value is its byte count (a compressed
    integer), a type marker and the payload (little-endian)."""
    position = 0

    def take(count: int) -> bytes:
        nonlocal position
        if position + count > len(data):
            raise ValueError("the state ends early")
        chunk = data[position:position + count]
        position += count
        return chunk

    def name() -> str:
        nonlocal position
        end = data.index(b"\0", position)
        text = data[position:end].decode()
        position = end + 1
        return text

    def compressed_int() -> int:
        head = take(1)[0]
        number = int.from_bytes(take(head & 0x7F), "little")
        return -number if head & 0x80 else number

    def value() -> object:
        size = compressed_int()
        if size == 0:
            return None
        body = take(size)
        marker, payload = body[0], body[1:]
        return {1: lambda: struct.unpack("<i", payload)[0], 2: lambda: True, 3: lambda: False,
                4: lambda: struct.unpack("<d", payload)[0], 5: lambda: payload.rstrip(b"\0").decode(),
                6: lambda: struct.unpack("<q", payload)[0]}.get(marker, lambda: payload)()

    def tree() -> StoredTree:
        type_name = name()
        properties = {}
        for _ in range(compressed_int()):
            key = name()
            properties[key] = value()
        return StoredTree(type_name, properties, [tree() for _ in range(compressed_int())])

    return tree()


def decode_juce_base64(text: str) -> bytes:
    """The bytes of JUCE's MemoryBlock::toBase64Encoding: the byte count, ".", then six bits per
    character from the alphabet below, least significant bits first."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    count, _, digits = text.partition(".")
    bits = 0
    for place, character in enumerate(digits):
        bits |= alphabet.index(character) << (6 * place)
    size = int(count)
    return (bits & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def read_settings(path: Path) -> dict[str, ElementTree.Element]:
    """The values of a JUCE properties file, by name."""
    return {value.get("name"): value for value in ElementTree.parse(path).getroot().iter("VALUE")}


def device_setup(path: Path) -> ElementTree.Element | None:
    value = read_settings(path).get("audioSetup")
    return value.find("DEVICESETUP") if value is not None else None


def choose_jack(path: Path):
    """Sets the audio setup of the Standalone's settings file to JACK's "system" ports, as the
    audio settings would store it."""
    tree = ElementTree.parse(path)
    root = tree.getroot()
    value = next((v for v in root.iter("VALUE") if v.get("name") == "audioSetup"), None)
    if value is None:
        value = ElementTree.SubElement(root, "VALUE", name="audioSetup")
    for child in list(value):
        value.remove(child)
    ElementTree.SubElement(value, "DEVICESETUP", deviceType="JACK", audioOutputDeviceName="system",
                           audioInputDeviceName="system", audioDeviceRate="48000.0", audioDeviceBufferSize="512")
    tree.write(path, encoding="UTF-8", xml_declaration=True)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--standalone", default=next((str(REPOSITORY / a / "Standalone" / PRODUCT) for a in ARTEFACTS
                                                      if (REPOSITORY / a / "Standalone" / PRODUCT).exists()), None),
                        help="the built Standalone application")
    parser.add_argument("--out", default=str(REPOSITORY / "build/standalone"), help="folder for settings files, logs and screenshots")
    args = parser.parse_args()

    for tool in ["Xvfb", "jackd", "jack_lsp", "xdotool", "import", "readelf"]:
        if shutil.which(tool) is None:
            print(f"Standalone test skipped: {tool} is missing (scripts/install-dependencies.sh installs it)")
            return 77
    if args.standalone is None or not Path(args.standalone).is_file():
        print("Standalone test: no built Standalone (give --standalone)")
        return 2
    args.standalone = str(Path(args.standalone).resolve())
    Path(args.out).mkdir(parents=True, exist_ok=True)

    def start(processes: ProcessGroup, work: Path) -> list[Check]:
        session = StandaloneSession(args, work, processes)
        start_x_server(processes, session.env)
        # Verbose: its log tells a JACK client that closed itself from one whose process died.
        session.jack_server = start_jack_server(processes, session.env, f"quoral-standalone-{os.getpid()}",
                                                session.jack_log, verbose=True)
        # Each check needs the settings file of the one before: the jack check that of the files
        # check, the signal runs JACK chosen, the sighup run the preset that the sigterm run saved.
        # The runs whose quit hangs come last, since the JACK server finds their clients dead.
        return [("no-libjack", session.check_no_libjack), ("files", session.check_files), ("jack", session.check_jack),
                ("quiet-start", session.check_quiet_start)] \
            + [(run.name, lambda run=run: session.check_signal_run(run)) for run in SIGNAL_RUNS]

    return run_checks("Standalone test", "quoral-standalone-", start)


if __name__ == "__main__":
    sys.exit(main())
