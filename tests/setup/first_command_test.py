"""Who the first command runs as, and what it asks of root.

scripts/build-and-run.sh and scripts/install-dependencies.sh run from a copy of the scripts, with
stand-ins first on PATH for what touches the system, each writing down how it was called:
dpkg-query (every package missing until apt-get has run), apt-get, cmake (which makes the folders the
real one and ccache make), ccache, getent (which gives root a home in the test's folder), runuser
(which really runs the command as the user, with that user's home folder) and sudo in the ways real
sudo is set up (it resets the environment as the real one does). The cases as an ordinary user run
as `nobody` when the test runs as root; the cases as root need root and are skipped without it.
"""

from __future__ import annotations

import os
import pwd
import shlex
import shutil
import stat
import subprocess
import tempfile
import unittest
from pathlib import Path

SCRIPTS = Path(__file__).resolve().parents[2] / "scripts"
IS_ROOT = os.geteuid() == 0
UNPRIVILEGED = "nobody"
# Whom the cases as an ordinary user run as: `nobody` under root, else whoever runs the test.
ORDINARY_USER = UNPRIVILEGED if IS_ROOT else pwd.getpwuid(os.geteuid()).pw_name

# Each call as: the program, its arguments | HOME and any XDG_ or CCACHE_ variable | DEBIAN_FRONTEND
# and who ran it.
RECORD = ('echo "$(basename "$0") $* | $(env | grep -E \'^(HOME|XDG_|CCACHE_)\' | sort | tr \'\\n\' \' \')| '
          'DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} uid=$(id -u)" >> "$CALLS"\n')

# sudo as each kind of machine sets it up, with no terminal (as in CI): a password it wants is
# typed by the user where the kind says so. A password once typed is remembered, as sudo's
# timestamp does. The command runs with sudo's environment reset.
SUDO = """#!/bin/sh
{record}kind={kind}
stamp="$(dirname "$CALLS")/sudo-remembers-the-password"
if [ "$1" = -n ]; then non_interactive=yes; shift; else non_interactive=no; fi
if [ "$1" = -v ]; then validate=yes; shift; else validate=no; fi
# nopasswd: a NOPASSWD: ALL line beside group sudo's line, and no password (a cloud image's user):
# commands need none, but -v wants every matching line to be NOPASSWD.
needs_password=yes
if [ "$kind" = nopasswd ] && [ "$validate" = no ]; then needs_password=no; fi
if [ "$kind" = password ] && [ -e "$stamp" ]; then needs_password=no; fi
if [ "$needs_password" = yes ]; then
  if [ "$non_interactive" = yes ]; then echo "sudo: a password is required" >&2; exit 1; fi
  echo "password asked | uid=$(id -u)" >> "$CALLS"
  echo "[sudo] password for $(id -un): " >&2
  case "$kind" in
    password) touch "$stamp" ;;
    refusing) echo "$(id -un) is not in the sudoers file." >&2; exit 1 ;;
    mistyped) echo "Sorry, try again." >&2; echo "sudo: 3 incorrect password attempts" >&2; exit 1 ;;
    *) echo "sudo: no password was provided" >&2; exit 1 ;;
  esac
fi
[ "$validate" = yes ] && exit 0
exec env -i PATH="$PATH" CALLS="$CALLS" "$@"
"""

SUDO_KINDS = ("nopasswd", "password", "refusing", "unanswered", "mistyped")

# cmake makes folders where the real one does, as whoever runs it: configuring remembers the -D
# settings in the build folder, a build through ccache makes ccache's cache folder and its folder of
# temporary files where ccache 4 puts them (`man ccache`: cache_dir, temporary_dir), and an install
# makes the folder that the component goes into.
CMAKE = """#!/bin/sh
{record}while [ $# -gt 0 ]; do
  case "$1" in
    -B) build="$2"; shift ;;
    --build) build="$2"; action=build; shift ;;
    --install) build="$2"; action=install; shift ;;
    --component) component="$2"; shift ;;
    -D*) mkdir -p "$build"; echo "${{1#-D}}" >> "$build/settings" ;;
  esac
  shift
done
setting() {{ sed -n "s/^$1=//p" "$build/settings" | tail -n 1; }}
case "${{action:-}}" in
  build)
    [ "$(setting CMAKE_CXX_COMPILER_LAUNCHER)" = ccache ] || exit 0
    cache="${{CCACHE_DIR:-${{XDG_CACHE_HOME:-$HOME/.cache}}/ccache}}"
    if [ -n "${{CCACHE_TEMPDIR:-}}" ]; then temporary="$CCACHE_TEMPDIR"
    elif [ -n "${{XDG_RUNTIME_DIR:-}}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then temporary="$XDG_RUNTIME_DIR/ccache-tmp"
    else temporary="$cache/tmp"
    fi
    mkdir -p "$cache" "$temporary" ;;
  install)
    mkdir -p "$(setting "QUORAL_$(echo "$component" | tr a-z A-Z)_INSTALL_DIR")" ;;
esac
"""

# getent as the password database answers, but with root's home in the test's folder.
GETENT = """#!/bin/sh
[ "$*" = "passwd root" ] || exec /usr/bin/getent "$@"
echo "root:x:0:0:root:{root_home}:/bin/bash"
"""

STAND_INS = {
    "dpkg-query": '#!/bin/sh\n[ -e "$(dirname "$CALLS")/installed" ] && echo "install ok installed" && exit 0\nexit 1\n',
    "apt-get": "#!/bin/sh\n" + RECORD + 'touch "$(dirname "$CALLS")/installed"\n',
    "cmake": CMAKE.format(record=RECORD),
    # Found on PATH, the build's compiler launcher: cmake's stand-in makes its folders.
    "ccache": "#!/bin/sh\n" + RECORD,
    # As `runuser -u <user> -- <command>`: the command runs as that user, with the user's home
    # folder (USER_HOME here) in HOME and the rest of the environment kept.
    "runuser": "#!/bin/sh\n" + RECORD + '[ "$1" = -u ] || exit 2\nuser="$2"\nshift 2\n[ "$1" = -- ] && shift\n'
               'exec setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups env HOME="$USER_HOME" "$@"\n',
}


def files_of_root(*folders: Path) -> list[Path]:
    """Whatever inside `folders` belongs to root."""
    return [path for folder in folders for path in folder.rglob("*") if path.stat().st_uid == 0]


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
        # Root's home (getent's answer), and HOME where a case gives none of its own.
        self.home = self.work / "home"
        self.home.mkdir()
        self.user_home = self.work / "user-home"
        self.user_home.mkdir()
        if IS_ROOT:
            shutil.chown(self.user_home, UNPRIVILEGED)
        # The stand-ins of every user write here.
        record = self.work / "record"
        record.mkdir()
        record.chmod(0o777)
        self.calls = record / "calls"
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
        """A PATH of the stand-ins, sudo (one of SUDO_KINDS, or None for no sudo at all), and every
        other program of the system."""
        stand_ins = self.work / "stand-ins"
        stand_ins.mkdir(exist_ok=True)
        programs = dict(STAND_INS, getent=GETENT.format(root_home=self.home))
        if sudo:
            programs["sudo"] = SUDO.format(record=RECORD, kind=sudo)
        for name, text in programs.items():
            program = stand_ins / name
            program.write_text(text)
            program.chmod(0o755)
        return f"{stand_ins}:{self.system}"

    def run_script(self, script: str, *arguments: str, as_root: bool, sudo: str | None = None,
                   sudo_user: str | None = None, environment: dict[str, str] | None = None) -> Run:
        environment = {"PATH": self.path_with(sudo), "HOME": str(self.home), "CALLS": str(self.calls),
                       "USER_HOME": str(self.user_home), "DEBIAN_FRONTEND": "", **(environment or {})}
        if sudo_user:
            environment["SUDO_USER"] = sudo_user
        command = [str(self.checkout / "scripts" / script), *arguments]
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

    def test_an_ordinary_user_installs_through_sudo_asked_for_a_password_only_where_sudo_wants_one(self):
        # --quiet, which the build's run as the user who ran sudo passes, installs what is missing all the same.
        for sudo, passwords_asked, arguments in (("nopasswd", 0, ()), ("password", 1, ()),
                                                 ("nopasswd", 0, ("--quiet",))):
            with self.subTest(sudo=sudo, arguments=arguments):
                self.calls.write_text("")
                run = self.run_script("install-dependencies.sh", *arguments, as_root=False, sudo=sudo)
                self.assertEqual(run.status, 0, run.output)
                self.assertEqual(len(run.calls_of("password asked |")), passwords_asked, run.calls)
                apt = run.calls_of("apt-get")
                self.assertEqual(len(apt), 2, run.calls)
                for call in apt:
                    self.assertIn("DEBIAN_FRONTEND=noninteractive", call)
                self.assertIn("xdg-utils", apt[1])
                (self.calls.parent / "installed").unlink()

    def test_without_a_sudo_that_installs_it_says_why_and_how_to_install_as_root_with_su(self):
        cases = [(None, "This system has no sudo"), ("refusing", "sudo does not let"),
                 ("unanswered", f"sudo needs {ORDINARY_USER}'s password to install them and did not get it"),
                 ("mistyped", f"sudo did not accept the password typed for {ORDINARY_USER}")]
        for sudo, reason in cases:
            with self.subTest(sudo=sudo or "none"):
                self.calls.write_text("")
                run = self.run_script("install-dependencies.sh", as_root=False, sudo=sudo)
                self.assertEqual(run.status, 1, run.output)
                self.assertIn(reason, run.output)
                self.assertIn(f"su -c {self.checkout}/scripts/install-dependencies.sh", run.output)
                self.assertEqual(run.calls_of("apt-get"), [])
                if sudo in ("unanswered", "mistyped"):
                    self.assertNotIn("does not let", run.output)

    def assert_built_as(self, run: Run, user: str, home: Path):
        """Every cmake call ran as `user`, and the plug-ins went into `home`."""
        uid = pwd.getpwnam(user).pw_uid
        cmake = run.calls_of("cmake")
        self.assertGreater(len(cmake), 1, run.calls)
        for call in cmake:
            self.assertTrue(call.endswith(f"uid={uid}"), call)
        self.assertIn(f"-DQUORAL_LV2_INSTALL_DIR={home}/.lv2", cmake[0])
        self.assertIn(f"LV2:  {home}/.lv2/QUORAL.lv2", run.output)

    @unittest.skipUnless(IS_ROOT, "needs root")
    def test_through_sudo_in_the_users_checkout_it_installs_the_packages_then_builds_as_that_user(self):
        # `sudo ./scripts/build-and-run.sh`, and the same from a root shell that sudo opened. Root
        # checks the packages and the user's run checks them again: what was found is said once.
        self.give_checkout_to(UNPRIVILEGED)
        for installed_before in (False, True):
            with self.subTest(installed_before=installed_before):
                self.calls.write_text("")
                installed = self.calls.parent / "installed"
                if installed_before:
                    installed.touch()
                else:
                    installed.unlink(missing_ok=True)
                run = self.run_script("build-and-run.sh", as_root=True, sudo_user=UNPRIVILEGED)
                self.assertEqual(run.status, 0, run.output)
                apt = run.calls_of("apt-get")
                self.assertEqual(len(apt), 0 if installed_before else 2, run.calls)
                self.assertTrue(all(call.endswith("uid=0") for call in apt), apt)
                self.assertEqual(run.output.count("Installing:"), 0 if installed_before else 1, run.output)
                self.assertEqual(run.output.count("All build and test dependencies are installed."),
                                 1 if installed_before else 0, run.output)
                self.assertIn(f"Building and installing QUORAL as {UNPRIVILEGED}, who ran sudo and owns this checkout",
                              run.output)
                self.assert_built_as(run, UNPRIVILEGED, self.user_home)
                self.assertEqual(files_of_root(self.checkout), [], "root left files in the user's checkout")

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
    def test_as_root_in_roots_own_checkout_it_builds_for_root_also_in_a_root_shell_that_sudo_opened(self):
        for sudo_user in (None, UNPRIVILEGED):
            with self.subTest(sudo_user=sudo_user):
                self.calls.write_text("")
                run = self.run_script("build-and-run.sh", as_root=True, sudo_user=sudo_user)
                self.assertEqual(run.status, 0, run.output)
                self.assertEqual(run.calls_of("runuser"), [])
                self.assert_built_as(run, "root", self.home)
                self.assertIn("This checkout belongs to root, so QUORAL is built and installed for root", run.output)
                if sudo_user:
                    self.assertIn(f"Not for {sudo_user}, who ran sudo", run.output)

    @unittest.skipUnless(IS_ROOT, "needs root")
    def test_as_root_in_roots_own_checkout_with_the_users_home_from_sudo_e_it_builds_in_roots_own_folders(self):
        # `sudo -E ./scripts/build-and-run.sh` in a checkout cloned with `sudo git clone`: sudo keeps
        # the user's HOME and XDG folders. The user's home holds the user's own install of QUORAL,
        # and the user's runtime folder is where ccache would put its temporary files.
        runtime = self.work / "run-user"
        runtime.mkdir(mode=0o700)
        users_own = [self.user_home / ".cache", self.user_home / ".local" / "share",
                     self.user_home / ".lv2" / "QUORAL.lv2"]
        for folder in users_own:
            folder.mkdir(parents=True)
        for folder in [runtime, *self.user_home.rglob("*")]:
            shutil.chown(folder, UNPRIVILEGED)
        users = {"HOME": str(self.user_home), "XDG_DATA_HOME": str(self.user_home / ".local" / "share"),
                 "XDG_CACHE_HOME": str(self.user_home / ".cache"), "XDG_RUNTIME_DIR": str(runtime),
                 "CCACHE_DIR": str(self.user_home / ".cache" / "ccache")}
        run = self.run_script("build-and-run.sh", as_root=True, sudo_user=UNPRIVILEGED, environment=users)
        self.assertEqual(run.status, 0, run.output)
        self.assert_built_as(run, "root", self.home)
        self.assertIn(f"Root's own home, {self.home}, and root's own folders under it are used", run.output)
        for variable, value in users.items():
            self.assertIn(f"  {variable}={value}", run.output)

        for call in run.calls:
            if call.endswith("uid=0"):
                self.assertNotIn(str(self.user_home), call)
                self.assertNotIn(str(runtime), call)
        self.assertEqual(files_of_root(self.user_home, runtime), [], "root left files in the user's home or runtime folder")
        self.assertTrue((self.user_home / ".lv2" / "QUORAL.lv2").is_dir(), "root removed the user's own install")
        self.assertTrue((self.home / ".cache" / "ccache" / "tmp").is_dir(), "ccache had no folders of root's")

    def test_a_build_folder_left_by_root_stops_the_user_with_how_to_remove_it(self):
        if not IS_ROOT:
            self.skipTest("needs root to leave a folder of root's")
        # A path that a shell must be given quoted, with a quote of its own.
        self.checkout = self.checkout.rename(self.work / "Bob's QUORAL")
        self.give_checkout_to(UNPRIVILEGED)
        build = self.checkout / "build"
        (build / "release").mkdir(parents=True)
        build.chmod(stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        run = self.run_script("build-and-run.sh", as_root=False, sudo="nopasswd")
        self.assertEqual(run.status, 1, run.output)
        self.assertEqual(run.calls_of("cmake"), [])

        lines = run.output.splitlines()
        with_sudo = next(line for line in lines if line.strip().startswith("sudo rm -rf"))
        self.assertEqual(shlex.split(with_sudo), ["sudo", "rm", "-rf", str(build)])
        with_su = next(line for line in lines if "su -c" in line)
        su_command = shlex.split(with_su[with_su.index("su -c"):].removesuffix(")"))
        self.assertEqual(su_command[:2], ["su", "-c"], with_su)
        self.assertEqual(shlex.split(su_command[2]), ["rm", "-rf", str(build)], with_su)


if __name__ == "__main__":
    unittest.main(verbosity=2)
