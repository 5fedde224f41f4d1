#!/usr/bin/env bash
# Builds QUORAL with its tests (warnings are errors) and runs the whole suite through CTest.
# Needs the packages of scripts/install-dependencies.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUORAL_BUILD_TESTS=ON -DQUORAL_BUILD_BENCH=ON -DQUORAL_WARNINGS_AS_ERRORS=ON "${launcher[@]}"
cmake --build build/tests
ctest --test-dir build/tests --output-on-failure --timeout 600 -j "$(nproc)"
