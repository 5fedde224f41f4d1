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
#
# Each suite's binary runs as one process (the GUI suite as two GoogleTest shards) rather than one
# process per case: a process of the plug-in's tests spends about half a second making its first FFT
# plans, and each GUI test process starts an X server, so the 888 processes spent more than half of
# the run starting up (233 s against 86 s on two cores). A failure still names its case; configure
# with -DQUORAL_TEST_CASES_AS_TESTS=ON to pick cases with `ctest -R`.
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DQUORAL_BUILD_TESTS=ON -DQUORAL_BUILD_BENCH=ON -DQUORAL_TEST_CASES_AS_TESTS=OFF -DQUORAL_WARNINGS_AS_ERRORS=ON "${launcher[@]}"
# As many compile jobs as cores: Ninja runs more by default (three on two cores), and three took 8 %
# longer than two (each maps the ~400 MB precompiled headers, and the system time grows with the jobs).
cmake --build build/tests --parallel "$(nproc)"
ctest --test-dir build/tests --output-on-failure --timeout 600 -j "$(nproc)"
