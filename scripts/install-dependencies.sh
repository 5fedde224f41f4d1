#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking QUORAL needs.
# Idempotent; run as root (or through sudo). When a package is missing it first updates the
# package lists (a fresh Debian 12 has none, and apt would find no package); with everything
# installed it touches neither the network nor apt.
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

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
