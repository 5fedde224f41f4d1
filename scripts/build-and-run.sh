#!/usr/bin/env bash
# Installs the dependencies, builds every plug-in format of QUORAL in Release and installs the LV2
# and VST3 bundles into the user's plug-in folders, ~/.lv2 and ~/.vst3, where Linux hosts look,
# and the user manual into the user's data folder, where the Standalone's About panel finds it.
# With --bench it also builds and runs the benchmarks.
#
# Run it as yourself: it asks sudo for the packages only. As root it goes by who owns the checkout:
# root's own checkout is built for root, into root's own home from the password database and the
# XDG and ccache folders under it, whatever HOME and XDG folders `sudo -E` kept; a checkout of the
# user who ran sudo (`sudo` before the command, or a root shell that sudo opened) is built as that
# user; in another user's checkout it installs the packages and stops, saying what that user runs
# next. Each time it says which it does. No file of root's is left in a user's checkout or home
# folder, and the plug-ins land where the hosts of the user they were built for look.
set -euo pipefail
cd "$(dirname "$0")/.."

run_benchmarks=OFF
for argument in "$@"; do
  case "$argument" in
    --bench) run_benchmarks=ON ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
  esac
done

# Prints each argument as a line of its own.
say() {
  printf '%s\n' "$@"
}

# Prints each argument as a line of its own after a blank line, and stops.
stop() {
  printf '\n' >&2
  printf '%s\n' "$@" >&2
  exit 1
}

# Gives root its own home from the password database, and its own XDG and ccache folders, the
# defaults there; not_roots lists the settings that it drops. `sudo -E` (or sudoers keeping HOME)
# hands root the user's HOME and XDG folders, and root's files there would lock the user out:
# ccache's cache, and its temporary files in XDG_RUNTIME_DIR, would refuse the user's own builds,
# and the plug-in folders the user's own installs.
use_roots_own_folders() {
  local root_home variable
  root_home="$(getent passwd root | cut -d: -f6)"
  not_roots=()
  [ "${HOME:-}" = "$root_home" ] || not_roots+=("HOME=${HOME:-}")
  for variable in XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME XDG_STATE_HOME XDG_RUNTIME_DIR \
                  $(compgen -e CCACHE_ || true); do
    if [ -n "${!variable+set}" ]; then
      not_roots+=("$variable=${!variable}")
      unset "$variable"
    fi
  done
  export HOME="$root_home"
}

# Root checked the packages before handing the build to the user who ran sudo: the user's run checks
# them again, and installs what is missing, but does not say a second time that all are installed.
dependency_options=()
[ -z "${QUORAL_PACKAGES_CHECKED:-}" ] || dependency_options=(--quiet)
if [ "$(id -u)" -eq 0 ]; then
  # The packages' install scripts run as root, so with root's own folders.
  (use_roots_own_folders && ./scripts/install-dependencies.sh "${dependency_options[@]}")
else
  ./scripts/install-dependencies.sh "${dependency_options[@]}"
fi

# As root, whom to build for is decided by who owns the checkout and who ran sudo (`sudo
# ./scripts/build-and-run.sh`, or a root shell that sudo opened: `sudo -i`, `sudo su`, `sudo bash`).
if [ "$(id -u)" -eq 0 ]; then
  checkout_owner="$(stat -c %U .)"
  sudo_user="${SUDO_USER:-}"
  [ "$sudo_user" != root ] || sudo_user=""
  if [ "$checkout_owner" = root ]; then
    say "This checkout belongs to root, so QUORAL is built and installed for root, into root's plug-in" \
        "folders, where only root's hosts look."
    if [ -n "$sudo_user" ]; then
      say "Not for $sudo_user, who ran sudo: for $sudo_user, clone QUORAL as $sudo_user and run" \
          "./scripts/build-and-run.sh there."
    fi
    use_roots_own_folders
    if [ ${#not_roots[@]} -gt 0 ]; then
      from="the environment"
      [ -z "$sudo_user" ] || from="$sudo_user's environment, which sudo kept"
      say "Root's own home, $HOME, and root's own folders under it are used, not these from" "$from:" \
          "${not_roots[@]/#/  }"
    fi
  elif [ -n "$sudo_user" ] && runuser -u "$sudo_user" -- test -w .; then
    if [ "$sudo_user" = "$checkout_owner" ]; then
      say "Building and installing QUORAL as $sudo_user, who ran sudo and owns this checkout: the plug-ins" \
          "go into $sudo_user's own plug-in folders, where $sudo_user's hosts look, and no file in the" \
          "checkout becomes root's."
    else
      say "Building and installing QUORAL as $sudo_user, who ran sudo and can write to this checkout" \
          "(it belongs to $checkout_owner): the plug-ins go into $sudo_user's own plug-in folders."
    fi
    exec runuser -u "$sudo_user" -- env QUORAL_PACKAGES_CHECKED=1 "$(pwd)/scripts/build-and-run.sh" "$@"
  else
    stop "The packages are installed. Build and install as $checkout_owner, who owns this checkout, not" \
         "as root: the plug-ins go into the home folder of whoever builds them, where only that" \
         "user's hosts look, and the build folder would belong to root. As $checkout_owner, run:" \
         "" "  ./scripts/build-and-run.sh"
  fi
fi

[ -w . ] || stop "$(id -un) cannot write to this checkout (it belongs to $(stat -c %U .)). Clone QUORAL as" \
                "$(id -un) and run ./scripts/build-and-run.sh there."

# A build folder left by an earlier run as root would stop the build half-way.
for folder in build build/release; do
  if [ -e "$folder" ] && [ ! -w "$folder" ]; then
    stop "$(realpath "$folder") belongs to $(stat -c %U "$folder"), and $(id -un) cannot write to it" \
         "(an earlier run as root made it). Remove it as root, then run this again:" \
         "" "  sudo rm -rf $(printf '%q' "$(realpath "$folder")")" \
         "" "(without sudo: su -c $(printf '%q' "rm -rf $(printf '%q' "$(realpath "$folder")")"))"
  fi
done

# The user's data folder by the XDG rules: a relative XDG_DATA_HOME counts as unset, as the plug-in
# reads it.
data_home="${XDG_DATA_HOME:-}"
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
manual_dir="$data_home/halvex/QUORAL"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUORAL_BUILD_TESTS=OFF -DQUORAL_BUILD_BENCH="$run_benchmarks" \
      -DQUORAL_LV2_INSTALL_DIR="$HOME/.lv2" -DQUORAL_VST3_INSTALL_DIR="$HOME/.vst3" \
      -DQUORAL_MANUAL_INSTALL_DIR="$manual_dir" "${launcher[@]}"
cmake --build build/release

# A bundle left by an earlier install could keep files this build no longer makes.
rm -rf "$HOME/.lv2/QUORAL.lv2" "$HOME/.vst3/QUORAL.vst3"
cmake --install build/release --component lv2
cmake --install build/release --component vst3
cmake --install build/release --component manual

if [ "$run_benchmarks" = ON ]; then
  for bench in build/release/bench/*_bench; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
  done
fi

standalone="$(pwd)/build/release/src/Quoral_artefacts/Release/Standalone/QUORAL"
cat <<EOF

QUORAL is installed:
  LV2:  $HOME/.lv2/QUORAL.lv2
  VST3: $HOME/.vst3/QUORAL.vst3
  User manual: $manual_dir/QUORAL User Manual.pdf (also inside each bundle)
Rescan plug-ins in your host to find it. To start the Standalone application (audio and MIDI
settings under its Options button):
  $standalone
EOF
