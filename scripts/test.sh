#!/usr/bin/env bash
# Installs what is missing, builds every configuration and runs every test:
#  - the program and all its tests under AddressSanitizer and
#    UndefinedBehaviorSanitizer (clang);
#  - the core with double intermediates, as where long double is a double;
#  - the fuzz target over the core for FUZZ_SECONDS (default 60);
#  - the Windows builds (MinGW-w64), tested under Wine: scripts/test-windows.sh;
#  - the whole program and all its tests (last, so its summary closes the run).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
# Every program the tests call is there, or the run ends here naming it.
scripts/deps.sh check test
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-60}

step() { printf '\n==== %s\n' "$*"; }

step "program and all tests under sanitizers"
CXX=clang++ cmake -S . -B build/sanitize -G Ninja -DVOLTRANE_SANITIZE=ON >/dev/null
cmake --build build/sanitize --parallel "$jobs"
ctest --test-dir build/sanitize --output-on-failure --parallel "$jobs"

step "core with double intermediates"
cmake -S . -B build/double -G Ninja -DVOLTRANE_CORE_ONLY=ON -DVOLTRANE_WIDE_IS_DOUBLE=ON >/dev/null
cmake --build build/double --parallel "$jobs"
ctest --test-dir build/double --output-on-failure --parallel "$jobs"

step "fuzzing the core for ${fuzz_seconds} s"
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DVOLTRANE_CORE_ONLY=ON -DVOLTRANE_FUZZ=ON \
    -DVOLTRANE_SANITIZE=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz --parallel "$jobs"
corpus=build/fuzz/corpus
mkdir -p "$corpus"
build/fuzz/tests/fuzz/calc_fuzz -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/ "$corpus" tests/fuzz/seeds 2>&1 |
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|INFO: Seed)|ERROR|invariant|SUMMARY' || true
if ls build/fuzz/crash-* build/fuzz/leak-* build/fuzz/timeout-* >/dev/null 2>&1; then
    echo "the fuzzer found a failing input: see build/fuzz/" >&2
    exit 1
fi

step "Windows executables, tested under Wine"
scripts/test-windows.sh

step "program and all tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test --parallel "$jobs"
ctest --test-dir build/test --output-on-failure --parallel "$jobs"
