"""Private X and JACK servers for the scripted tests, and the processes those tests start.

Every process runs in a session of its own and gets SIGTERM should the script die without cleaning
up; the servers are private (Xvfb picks a free display number, JACK runs under a name of its own
and no client may start or reach another JACK server), so nothing touches another X or JACK
server on the machine.
"""

from __future__ import annotations

import ctypes
import os
import signal
import subprocess
import time
from pathlib import Path


def end_with_parent():
    """In a child before it runs its program: the child gets SIGTERM should this script die
    without cleaning up (SIGKILL, a test runner's timeout)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class ProcessGroup:
    """The processes this script started; each runs in a session of its own and all are ended
    together, the newest first."""

    def __init__(self):
        self.processes: list[subprocess.Popen] = []

    def start(self, args, **kwargs) -> subprocess.Popen:
        process = subprocess.Popen(args, start_new_session=True, preexec_fn=end_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            stop_process(process, grace_seconds=3.0)
        self.processes.clear()


def stop_process(process: subprocess.Popen, grace_seconds: float, first_signal: int = signal.SIGTERM) -> float | None:
    """Ends `process` and its session: `first_signal`, then SIGKILL after `grace_seconds`.
    Returns how long it took to exit after the first signal, or None when it had to be killed."""
    if process.poll() is not None:
        return 0.0
    start = time.monotonic()
    try:
        os.killpg(process.pid, first_signal)
    except ProcessLookupError:
        return 0.0
    try:
        process.wait(timeout=grace_seconds)
        return time.monotonic() - start
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()
    return None


def start_x_server(processes: ProcessGroup, env: dict[str, str], screen_size: tuple[int, int] = (1280, 900)):
    """Starts Xvfb (one screen of `screen_size` pixels, 24 bits) on a display number it picks
    itself and points `env["DISPLAY"]` at it. The server runs in `env` too: its OpenGL keeps its
    cache in the session's home folder."""
    read_end, write_end = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen_size[0]}x{screen_size[1]}x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        raise RuntimeError("Xvfb did not start")
    env["DISPLAY"] = f":{number.decode().strip()}"


def wait_for(condition, failure: str, seconds: float = 15.0):
    """Asks `condition` five times a second until it holds; raises `failure` after `seconds`."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() >= deadline:
            raise RuntimeError(failure)
        time.sleep(0.2)


def start_window_manager(processes: ProcessGroup, env: dict[str, str]):
    """Starts openbox on the X server of `env` and returns once it manages the screen: windows
    then get frames, and the keyboard focus moves on clicks as on a desktop."""
    processes.start(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                   capture_output=True, text=True).stdout,
             "openbox did not start")


def start_jack_server(processes: ProcessGroup, env: dict[str, str], name: str, log: Path,
                      verbose: bool = False) -> subprocess.Popen:
    """Starts a JACK server on the dummy driver (48 kHz, 512 frames) under `name`, sets `env` so
    that JACK clients started with it reach that server alone, and returns its process once it
    answers.
    `verbose` has the server log each client's requests (and how each client went) to `log`;
    its clients then print their own verbose messages too."""
    env.update({
        "JACK_DEFAULT_SERVER": name,
        "JACK_NO_AUDIO_RESERVATION": "1",
        # No client may start a server of its own (the default one, say) when ours is gone.
        "JACK_NO_START_SERVER": "1",
    })
    server = processes.start(["jackd", *(["-v"] if verbose else []), "-n", name, "-d", "dummy", "-r", "48000",
                              "-p", "512"], env=env, stdout=open(log, "w"), stderr=subprocess.STDOUT)
    wait_for(lambda: subprocess.run(["jack_lsp"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL).returncode == 0,
             "the JACK dummy server did not start")
    return server
