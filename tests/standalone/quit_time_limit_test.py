"""The Standalone's time limit on a quit after a signal: it ends a quit that hangs and a message
thread that never answers the signal, and never cuts a save short.

Each case runs quit_on_signal_probe (the Standalone's signal handling with a save and a quit of
given lengths) and reads its exit status, what it printed and how long it took. The cases run side
by side; the limit is 5 seconds.
"""

from __future__ import annotations

import subprocess
import sys
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass

PROBE = sys.argv.pop(1) if len(sys.argv) > 1 else "quit_on_signal_probe"
LIMIT = 5.0


@dataclass
class Case:
    name: str
    arguments: list[str]
    status: int
    printed: list[str]
    not_printed: list[str]
    # When it ends, in seconds after the signal: at least, and less than.
    ends_after: float
    ends_before: float


# 143: 128 + SIGTERM, as a shell reports a program that the signal ended.
CASES = [
    Case("a save longer than the limit goes on to its end, then the quit ends the process",
         ["6.5", "0"], 0, ["save begun", "save done", "quit"], ["Still quitting", "not answered"], 6.5, 6.5 + LIMIT),
    Case("a quit that hangs after such a save has the whole limit again from the save's end",
         ["6", "60"], 143, ["save done", "Still quitting long after the signal to quit"], ["quit\n"],
         6 + LIMIT - 0.5, 6 + LIMIT + 3),
    Case("a quit that hangs after a quick save ends at the limit", ["0", "60"], 143,
         ["save done", "Still quitting long after the signal to quit"], ["quit\n"], LIMIT - 0.5, LIMIT + 3),
    Case("a message thread that never answers the signal ends at the limit, unsaved", ["unanswered"], 143,
         ["The signal to quit was not answered in time"], ["save begun"], LIMIT - 0.5, LIMIT + 3),
]


def run(case: Case) -> tuple[int, str, float]:
    start = time.monotonic()
    result = subprocess.run([PROBE, *case.arguments], capture_output=True, text=True, timeout=60,
                            env={"DISPLAY": ":65535", "PATH": "/usr/bin:/bin"})
    return result.returncode, result.stdout + result.stderr, time.monotonic() - start


class QuitTimeLimitTest(unittest.TestCase):
    def test_the_limit_ends_a_hung_quit_but_never_a_save(self):
        with ThreadPoolExecutor(len(CASES)) as pool:
            results = list(pool.map(run, CASES))

        for case, (status, output, seconds) in zip(CASES, results):
            with self.subTest(case.name):
                self.assertEqual(status, case.status, output)
                for text in case.printed:
                    self.assertIn(text, output)
                for text in case.not_printed:
                    self.assertNotIn(text, output)
                self.assertGreaterEqual(seconds, case.ends_after, output)
                self.assertLess(seconds, case.ends_before, output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
