#!/usr/bin/env bash
# The picker's ranking micro-benchmark: the form layer built for speed in
# build/microbench, then ranked for one design a few hundred times.
# Usage: bench/picker.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/microbench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOLTRANE_CORE_ONLY=ON \
      -DBUILD_TESTING=OFF -DVOLTRANE_MICROBENCH=ON >/dev/null
cmake --build build/microbench --target picker_rank_bench --parallel 6 >/dev/null
build/microbench/bench/micro/picker_rank_bench "${1:-200}"
