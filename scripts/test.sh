#!/usr/bin/env bash
# Builds and runs every test: the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# a short fuzzing run of the reader, and (with the real engine) the SQL script round trips.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLITHODEX_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LITHODEX_ENGINE_TESTS=${LITHODEX_ENGINE_TESTS:-1}
ctest --test-dir build/asan --output-on-failure -j "$jobs"

bash fuzz/run.sh "${LITHODEX_FUZZ_SECONDS:-60}"
