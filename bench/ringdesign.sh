#!/usr/bin/env bash
# The ring picker's budget: how long designing every stock ring for one design
# takes (the goal: the whole ranking under 2 ms). Usage: bench/ringdesign.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --target ringdesign_bench >/dev/null
build/release/ringdesign_bench "$@"
