#!/usr/bin/env bash
# Builds QUORAL's test suites with sanitizers in a folder of their own and runs them; any report
# fails the run.
#
#   ./scripts/run-sanitized-tests.sh <sanitizers> <build folder>
#
# <sanitizers> is `thread` or `address,undefined` (leak checking comes with address). Each
# sanitizer runs the suites listed for it below; a suite is a CTest label and the targets that its
# tests need. A new suite joins by adding a line to `suite_targets` and its name to the lists of
# the sanitizers that should run it. Needs the packages of scripts/install-dependencies.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 2 ]; then
  echo "usage: $0 thread|address,undefined <build folder>" >&2
  exit 2
fi

sanitizers="$1"
build_dir="$2"

# Suite (CTest label) -> the targets its tests need.
declare -A suite_targets=(
  [algorithms]="algorithms_tests"
  [plugin]="plugin_tests"
  [lv2]="lv2host_tests"
  [gui]="gui_tests"
)

# Suites per sanitizer (the README gives the time this takes). The DSP library's suite is left out
# of the ThreadSanitizer run: apart from one test of its FFT planner it runs on one thread, and
# its memory and arithmetic are checked under AddressSanitizer and UndefinedBehaviorSanitizer.
# The GUI suite is left out of it too, for CI's time. On two cores it added 458 s (its build 126 s,
# its tests 332 s), and even only its 23 cases on more than one thread added about 270 s: CI took
# 37 minutes with them, against a budget of 35. The VST3 suite (it compiles JUCE a second time) and
# the real-host test stay out of both.
case "$sanitizers" in
  thread) suites=(plugin lv2) ;;
  address,undefined) suites=(algorithms plugin lv2 gui) ;;
  *) echo "unknown sanitizers '$sanitizers': use thread or address,undefined" >&2; exit 2 ;;
esac

# A report ends the process with an error (ThreadSanitizer and AddressSanitizer do so anyway; the
# undefined-behaviour checks would otherwise print and go on). Set for the build too: JUCE's LV2
# description helper runs the instrumented plug-in while the bundle is made.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="detect_leaks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions='$(pwd)/tests/sanitizers/undefined-behaviour.supp' ${UBSAN_OPTIONS:-}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# -O1, as the sanitizers' own guides suggest, and line tables only (-g1) instead of full debug
# information: reports still name every function, file and line of their stacks, and without a
# compiler cache CI compiles about half as long (measured on JUCE's largest files). No manual: the
# test command's run checks it, and without it the GUI suite needs no VST3 bundle built here.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DQUORAL_SANITIZE="$sanitizers" -DQUORAL_BUILD_TESTS=ON -DQUORAL_BUILD_BENCH=OFF -DQUORAL_BUILD_MANUAL=OFF \
      -DQUORAL_TEST_CASES_AS_TESTS=OFF -DQUORAL_WARNINGS_AS_ERRORS=ON "${launcher[@]}"

targets=()
for suite in "${suites[@]}"; do
  read -r -a suite_target_list <<< "${suite_targets[$suite]}"
  targets+=("${suite_target_list[@]}")
done

# As many compile jobs as cores, as in the test command.
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]}"

labels="$(IFS='|'; echo "${suites[*]}")"
# Each suite is one test here (the GUI suite two halves). A sanitized suite can take minutes on a
# busy machine (the GUI suite once took over nine under ThreadSanitizer), so the limit, which is
# there for a hang, leaves room for a slow runner.
ctest --test-dir "$build_dir" --label-regex "^(${labels})\$" --output-on-failure --timeout 2400 -j "$(nproc)"
