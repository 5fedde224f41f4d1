#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking QUORAL needs.
# Idempotent. Run it as yourself: it asks sudo for the installation only, and for a password only
# where sudo wants one (run as root, it installs directly); without sudo, or where sudo refuses or
# gets no password, it says how to install them as root with `su -c`. When a package is missing it
# first updates the package lists (a fresh Debian 12 has none, and apt would find no package); with
# everything installed it touches neither the network nor apt, and with --quiet it says nothing.
set -euo pipefail

quiet=no
for argument in "$@"; do
  case "$argument" in
    --quiet) quiet=yes ;;
    *) echo "usage: $0 [--quiet]" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config ccache
  # Applies the build's patch to a copy of JUCE's VST3 wrapper (build-essential brings it too).
  patch
  juce-modules-source juce-tools
  # JACK's headers for the Standalone's JACK audio; JUCE loads the library itself at run time.
  libjack-jackd2-dev
  libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librubberband-dev
  liblilv-dev lv2-dev sordi
  xvfb xauth libgl1-mesa-dri libx11-dev libxtst-dev
  sox
  # The About panel's buttons open the manual and the web page with xdg-open.
  xdg-utils
  # The user manual: groff's PDF output (gropdf, in the full groff package), and the fonts it
  # embeds in the PDF.
  groff perl fonts-urw-base35
  # The real-host test: jalv's GTK host on a private JACK dummy server, driven with xdotool.
  python3 jalv jackd2 xdotool x11-utils imagemagick sndfile-tools
  # The real-host test with a window manager, where the keyboard focus moves on clicks.
  openbox
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  [ "$quiet" = yes ] || echo "All build and test dependencies are installed."
  exit 0
fi

# jackd2 asks at installation whether JACK may run with realtime priority; the non-interactive
# front end takes the default answer instead of stopping the install with a dialog. sudo resets the
# environment, so the setting goes through `env`, which sudo runs as root.
as_root=(env DEBIAN_FRONTEND=noninteractive)
user="$(id -un)"

# Says why the packages cannot be installed from here ($1), how to install them as root (the
# sentence led by $2, "Install" unless given), and stops.
stop_with_su_hint() {
  local this_script
  this_script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
  cat >&2 <<EOF

QUORAL needs these Debian packages: ${missing[*]}

$1 ${2:-Install} them as root (su asks for root's password), then run your command again as yourself:

  su -c $(printf '%q' "$(printf '%q' "$this_script")")
EOF
  exit 1
}

# Asks sudo whether it runs the install's own command (`env` as root) for this user. sudo speaks
# English here, since its answer is read below.
sudo_runs_the_install() {
  LC_ALL=C sudo "$@" "${as_root[@]}" true
}

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || stop_with_su_hint "This system has no sudo, and only root can install packages."
  # A user whom sudo lets run commands without a password (a cloud image's default user, with a
  # NOPASSWD line) goes straight on. `sudo -v` would ask such a user for a password they may not
  # have: it wants one unless every sudoers line of the user is NOPASSWD.
  if ! sudo_runs_the_install -n 2>/dev/null; then
    # Asks for the password once, before anything is installed; sudo then remembers it for the
    # install's commands. Its messages reach the terminal as they come, and are kept to tell a
    # refusal from a password not given.
    sudo_messages="$(mktemp)"
    trap 'rm -f "$sudo_messages"' EXIT
    sudo_status=0
    sudo_runs_the_install 2> >(tee "$sudo_messages" >&2) || sudo_status=$?
    wait $! 2>/dev/null || true
    if [ "$sudo_status" -ne 0 ]; then
      if grep -qE "not in the sudoers|not allowed to (run|execute)|may not run sudo" "$sudo_messages"; then
        stop_with_su_hint "sudo does not let $user install packages."
      fi
      if grep -q "incorrect password attempt" "$sudo_messages"; then
        stop_with_su_hint "sudo did not accept the password typed for $user: run your command again and type $user's password when sudo asks for it." "Or install"
      fi
      stop_with_su_hint "sudo needs $user's password to install them and did not get it: sudo asks only on a terminal, which \`ssh host command\` and \`su -c\` do not give it. Run your command again on one (\`ssh -t host command\`, or a login shell: \`su - $user\`, then the command) and type the password when sudo asks." "Or install"
    fi
  fi
  as_root=(sudo "${as_root[@]}")
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
