#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking QUORAL needs.
# Idempotent. Run it as yourself: it asks sudo for the installation only (run as root, it installs
# directly); on a system without sudo it says how to install them as root with `su -c`. When a
# package is missing it first updates the package lists (a fresh Debian 12 has none, and apt would
# find no package); with everything installed it touches neither the network nor apt.
set -euo pipefail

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
  # The user manual: groff's PDF output (gropdf, in the full groff package).
  groff perl
  # The real-host test: jalv's GTK host on a private JACK dummy server, driven with xdotool.
  python3 jalv jackd2 xdotool x11-utils imagemagick sndfile-tools
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build and test dependencies are installed."
  exit 0
fi

# jackd2 asks at installation whether JACK may run with realtime priority; the non-interactive
# front end takes the default answer instead of stopping the install with a dialog. sudo resets the
# environment, so the setting goes through `env`, which sudo runs as root.
as_root=(env DEBIAN_FRONTEND=noninteractive)

# Without a sudo that lets the user install, says how to install as root, and stops.
stop_with_su_hint() {
  local this_script
  this_script="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
  cat >&2 <<EOF

QUORAL needs these Debian packages: ${missing[*]}

$1 Install them as root (su asks for root's password), then run your command again as yourself:

  su -c $(printf '%q' "$(printf '%q' "$this_script")")
EOF
  exit 1
}

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || stop_with_su_hint "This system has no sudo, and only root can install packages."
  # Asks for the password once, before anything is installed.
  sudo -v || stop_with_su_hint "sudo does not let $(id -un) install packages."
  as_root=(sudo "${as_root[@]}")
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
