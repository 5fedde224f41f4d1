#!/usr/bin/env bash
# Installs the dependencies, builds QUORAL in Release and runs the DSP library's benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-dependencies.sh

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUORAL_BUILD_TESTS=OFF -DQUORAL_BUILD_BENCH=ON "${launcher[@]}"
cmake --build build/release

for bench in build/release/bench/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
