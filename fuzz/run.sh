#!/usr/bin/env bash
# Fuzzes the reader for SECONDS (default 60), seeded with the real databases and the builder's.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLITHODEX_FUZZ=ON -DLITHODEX_SANITIZE=ON -DLITHODEX_CLI=OFF -DLITHODEX_TESTS=ON >/dev/null
cmake --build "$build" --target lithodex_fuzz_load lithodex-seed-dbs
corpus="$build/corpus"
seeds="$build/seeds"
mkdir -p "$corpus" "$seeds"
"$build/tests/lithodex-seed-dbs" "$seeds"
# The real databases are read in place as seeds (libFuzzer writes only into the first folder);
# inputs are capped at 256 KiB so that each run stays fast: the header, the inventory and the
# first catalogue pages of every seed still fit.
fixtures=${LITHODEX_FIXTURES:-../shared/fixtures}
extra=()
[ -d "$fixtures" ] && extra+=("$fixtures")
ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/lithodex_fuzz_load" "$corpus" "$seeds" "${extra[@]}" \
  -max_total_time="$seconds" -max_len=262144 -timeout=25 -rss_limit_mb=4096 -print_final_stats=1
