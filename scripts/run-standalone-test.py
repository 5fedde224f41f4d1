#!/usr/bin/env python3
"""QUORAL's Standalone application as a user runs it: the files it keeps, and JACK.

Starts a private X server (Xvfb) and a private JACK server on the dummy driver, and runs the built
Standalone application twice in them, with a home folder of its own in which
XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME point at folders of their own. Each run ends
with a click on the window's close button, as a user ends it. Every check is reported on its own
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
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from private_servers import ProcessGroup, start_jack_server, start_x_server, stop_process
from scripted_checks import Check, CheckResult, run_checks

REPOSITORY = Path(__file__).resolve().parent.parent
ARTEFACTS = ["build/tests/src/Quoral_artefacts/RelWithDebInfo", "build/release/src/Quoral_artefacts/Release"]
PRODUCT = "QUORAL"
# The close button sits at the right end of the window's title bar; this far from the window's
# top-right corner, it is hit whatever the look-and-feel's exact button size.
CLOSE_BUTTON_FROM_TOP_RIGHT = (12, 12)


class StandaloneSession:
    def __init__(self, args, work: Path, processes: ProcessGroup):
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

    def run_standalone(self, name: str, while_open=None) -> subprocess.Popen:
        """Starts the Standalone, waits for its window, runs `while_open`, then closes the window
        with its close button and waits for the application to end."""
        log = open(self.out / f"{name}.log", "w")
        process = self.processes.start([self.args.standalone], env=self.env, stdout=log, stderr=subprocess.STDOUT,
                                       cwd=self.work)
        try:
            _, geometry = self.wait_for_window(process)
            time.sleep(1.0)
            self.screenshot(f"{name}.png")
            if while_open is not None:
                while_open()
            x, y, width, _ = geometry
            self.xdotool("mousemove", str(x + width - CLOSE_BUTTON_FROM_TOP_RIGHT[0]), str(y + CLOSE_BUTTON_FROM_TOP_RIGHT[1]))
            time.sleep(0.3)
            self.xdotool("click", "1")
            process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            stop_process(process, grace_seconds=3.0)
            raise RuntimeError(f"{name}: the Standalone did not end after its close button was clicked")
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

        def wait_for_ports():
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not ports:
                listing = subprocess.run(["jack_lsp"], env=self.env, capture_output=True, text=True).stdout
                ports.extend(p for p in listing.split("\n") if p.startswith(f"{PRODUCT}:"))
                time.sleep(0.25)
            self.screenshot("jack-run.png")

        self.run_standalone("jack-run", while_open=wait_for_ports)
        saved = device_setup(self.settings_file)
        saved_type = saved.get("deviceType") if saved is not None else None
        if not ports:
            return CheckResult("jack", False, f"no {PRODUCT} ports on the JACK server; the saved setup names {saved_type!r}")
        if saved_type != "JACK":
            return CheckResult("jack", False, f"ports {', '.join(ports)}, but the saved setup names {saved_type!r}")
        return CheckResult("jack", True, f"ports {', '.join(ports)} on the JACK server; the saved setup names JACK")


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
        start_jack_server(processes, session.env, f"quoral-standalone-{os.getpid()}", work / "jackd.log")
        # The jack check needs the settings file of the files check.
        return [("no-libjack", session.check_no_libjack), ("files", session.check_files), ("jack", session.check_jack)]

    return run_checks("Standalone test", "quoral-standalone-", start)


if __name__ == "__main__":
    sys.exit(main())
