"""Who the first command runs as, and what it asks of root.

scripts/build-and-run.sh and scripts/install-dependencies.sh run from a copy of the scripts, with
stand-ins first on PATH for what touches the system: dpkg-query (every package missing), apt-get,
sudo (which resets the environment as the real one does), runuser and cmake, each writing down how
it was called. The cases as an ordinary user run as `nobody` when the test runs as root; the cases
as root need root and are skipped without it.
"""

from __future__ import annotations

import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
IS_ROOT = os.geteuid() == 0
UNPRIVILEGED = "nobody"

RECORDER = """#!/bin/sh
echo "$(basename "$0") $* | DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} uid=$(id -u)" >> "$CALLS"
"""

STAND_INS = {
    "dpkg-query": "#!/bin/sh\nexit 1\n",
    "apt-get": RECORDER,
    "runuser": RECORDER,
    "cmake": RECORDER,
    # sudo's env_reset: the command sees none of the caller's environment but what sudo sets.
    "sudo": RECORDER + '[ "$1" = -v ] && exit 0\nexec env -i PATH="$PATH" CALLS="$CALLS" "$@"\n',
    "refusing-sudo": RECORDER + 'echo "$(id -un) is not in the sudoers file." >&2\nexit 1\n',
}


class Run:
    def __init__(self, result: subprocess.CompletedProcess, calls: list[str]):
        self.status = result.returncode
        self.output = result.stdout + result.stderr
        self.calls = calls

    def calls_of(self, program: str) -> list[str]:
        return [c for c in self.calls if c.startswith(program + " ")]


class FirstCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quoral-first-command-"))
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.work.chmod(0o755)
        self.checkout = self.work / "QUORAL"
        shutil.copytree(SCRIPTS, self.checkout / "scripts")
        self.home = self.work / "home"
        self.home.mkdir()
        self.calls = self.work / "calls"
        self.calls.touch()
        self.calls.chmod(0o666)

    @classmethod
    def setUpClass(cls):
        """Every program of the system but sudo, in one folder, for the PATH of each case."""
        cls.shared = Path(tempfile.mkdtemp(prefix="quoral-first-command-programs-"))
        cls.shared.chmod(0o755)
        cls.system = cls.shared / "system"
        cls.system.mkdir()
        for origin in ("/usr/bin", "/bin", "/usr/sbin", "/sbin"):
            for program in Path(origin).iterdir():
                link = cls.system / program.name
                if program.name != "sudo" and not link.exists():
                    link.symlink_to(program)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, ignore_errors=True)

    def path_with(self, sudo: str | None) -> str:
        """A PATH of the stand-ins, `sudo` (the name of a sudo stand-in, or None for no sudo at
        all), and every other program of the system."""
        stand_ins = self.work / "stand-ins"
        stand_ins.mkdir(exist_ok=True)
        for name, text in STAND_INS.items():
            if name in ("sudo", "refusing-sudo"):
                if name != sudo:
                    continue
                name = "sudo"
            program = stand_ins / name
            program.write_text(text)
            program.chmod(0o755)
        return f"{stand_ins}:{self.system}"

    def run_script(self, script: str, *, as_root: bool, sudo: str | None = None,
                   sudo_user: str | None = None) -> Run:
        environment = {"PATH": self.path_with(sudo), "HOME": str(self.home), "CALLS": str(self.calls),
                       "DEBIAN_FRONTEND": ""}
        if sudo_user:
            environment["SUDO_USER"] = sudo_user
        command = [str(self.checkout / "scripts" / script)]
        if not as_root and IS_ROOT:
            user = pwd.getpwnam(UNPRIVILEGED)
            command = ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups"] + command
        result = subprocess.run(command, env=environment, capture_output=True, text=True, timeout=60)
        return Run(result, self.calls.read_text().splitlines())

    def give_checkout_to(self, user: str):
        shutil.chown(self.checkout, user)
        for folder, folders, files in os.walk(self.checkout):
            for name in folders + files:
                shutil.chown(Path(folder) / name, user)

    def test_an_ordinary_user_installs_through_sudo_and_keeps_the_install_non_interactive(self):
        run = self.run_script("install-dependencies.sh", as_root=False, sudo="sudo")
        self.assertEqual(run.status, 0, run.output)
        apt = run.calls_of("apt-get")
        self.assertEqual(len(apt), 2, run.calls)
        for call in apt:
            self.assertIn("DEBIAN_FRONTEND=noninteractive", call)
        self.assertIn("xdg-utils", apt[1])

    def test_without_a_sudo_that_installs_it_says_how_to_install_as_root_with_su(self):
        cases = [(None, "This system has no sudo"), ("refusing-sudo", "sudo does not let")]
        for sudo, reason in cases:
            with self.subTest(sudo=sudo or "none"):
                self.calls.write_text("")
                run = self.run_script("install-dependencies.sh", as_root=False, sudo=sudo)
                self.assertEqual(run.status, 1, run.output)
                self.assertIn(reason, run.output)
                self.assertIn(f"su -c {self.checkout}/scripts/install-dependencies.sh", run.output)
                self.assertEqual(run.calls_of("apt-get"), [])

    @unittest.skipUnless(IS_ROOT, "needs root")
    def test_through_sudo_it_installs_the_packages_then_builds_as_the_user_who_ran_sudo(self):
        self.give_checkout_to(UNPRIVILEGED)
        run = self.run_script("build-and-run.sh", as_root=True, sudo_user=UNPRIVILEGED)
        self.assertEqual(run.status, 0, run.output)
        self.assertEqual(len(run.calls_of("apt-get")), 2, run.calls)
        self.assertEqual(run.calls_of("runuser"),
                         [f"runuser -u {UNPRIVILEGED} -- test -w . | DEBIAN_FRONTEND= uid=0",
                          f"runuser -u {UNPRIVILEGED} -- {self.checkout}/scripts/build-and-run.sh "
                          "| DEBIAN_FRONTEND= uid=0"])
        self.assertEqual(run.calls_of("cmake"), [], "root built in the user's checkout")

    @unittest.skipUnless(IS_ROOT, "needs root")
    def test_as_root_in_another_users_checkout_it_installs_the_packages_and_stops_before_building(self):
        self.give_checkout_to(UNPRIVILEGED)
        run = self.run_script("build-and-run.sh", as_root=True)
        self.assertEqual(run.status, 1, run.output)
        self.assertEqual(len(run.calls_of("apt-get")), 2, run.calls)
        self.assertIn(f"Build and install as {UNPRIVILEGED}", run.output)
        self.assertIn("./scripts/build-and-run.sh", run.output)
        self.assertEqual(run.calls_of("cmake"), [])
        self.assertFalse((self.checkout / "build").exists())

    @unittest.skipUnless(IS_ROOT, "needs root")
    def test_as_root_in_roots_own_checkout_it_builds_for_root(self):
        run = self.run_script("build-and-run.sh", as_root=True)
        self.assertEqual(run.status, 0, run.output)
        self.assertEqual(run.calls_of("runuser"), [])
        self.assertGreater(len(run.calls_of("cmake")), 1, run.calls)
        self.assertIn(f"LV2:  {self.home}/.lv2/QUORAL.lv2", run.output)

    def test_a_build_folder_left_by_root_stops_the_user_with_how_to_remove_it(self):
        if not IS_ROOT:
            self.skipTest("needs root to leave a folder of root's")
        self.give_checkout_to(UNPRIVILEGED)
        (self.checkout / "build" / "release").mkdir(parents=True)
        (self.checkout / "build").chmod(stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        run = self.run_script("build-and-run.sh", as_root=False, sudo="sudo")
        self.assertEqual(run.status, 1, run.output)
        self.assertIn(f"sudo rm -rf {self.checkout}/build", run.output)
        self.assertEqual(run.calls_of("cmake"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
