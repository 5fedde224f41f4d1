#!/usr/bin/env bash
# Builds QUORAL with its tests (warnings are errors) and runs the whole suite through CTest.
# Needs the packages of scripts/install-dependencies.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Line tables only (-g1) instead of full debug information: a failing test's stack still names
# every function, file and line, and the build compiles a third faster (the files that include
# JUCE spend much of their time writing the debug information of its templates).
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DQUORAL_BUILD_TESTS=ON -DQUORAL_BUILD_BENCH=ON -DQUORAL_WARNINGS_AS_ERRORS=ON "${launcher[@]}"
cmake --build build/tests
ctest --test-dir build/tests --output-on-failure --timeout 600 -j "$(nproc)"
