"""How the scripted tests run their checks and report them.

Each check is reported on its own line, so one fault does not hide another; every process a test
started is ended and its work folder removed whatever happens, a signal to the script included.
"""

from __future__ import annotations

import shutil
import signal
import tempfile
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from private_servers import ProcessGroup


@dataclass
class CheckResult:
    name: str
    passed: bool
    detail: str


Check = tuple[str, Callable[[], CheckResult]]


def run_checks(title: str, work_prefix: str, start: Callable[[ProcessGroup, Path], list[Check]]) -> int:
    """Calls `start` with the process group and a new work folder; it starts what the checks need
    and returns them by name. Returns the exit status: 0 when every check passed, 1 when one
    failed, 2 when `start` raised RuntimeError (what was to be tested could not be run)."""

    def end_on_signal(signum, _frame):
        raise SystemExit(128 + signum)

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, end_on_signal)

    processes = ProcessGroup()
    results: list[CheckResult] = []
    work = Path(tempfile.mkdtemp(prefix=work_prefix))
    try:
        for name, check in start(processes, work):
            try:
                result = check()
            except Exception as error:  # one broken check must not hide the others
                result = CheckResult(name, False, f"could not run: {error}")
            results.append(result)
            print(f"{'PASS' if result.passed else 'FAIL'} {result.name}: {result.detail}", flush=True)
    except RuntimeError as error:
        print(f"{title}: {error}")
        return 2
    finally:
        processes.stop_all()
        shutil.rmtree(work, ignore_errors=True)

    passed = sum(r.passed for r in results)
    print(f"{title} checks: {passed} passed, {len(results) - passed} failed")
    return 0 if passed == len(results) else 1
