#!/usr/bin/env bash
# What every Linux benchmark runs first: the packages, the program's release
# build (build/release) and the benchmark's own programs (build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bench
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build/release --parallel >/dev/null
cmake -S bench -B build/bench -G Ninja >/dev/null
cmake --build build/bench --parallel >/dev/null
