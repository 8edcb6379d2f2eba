#!/usr/bin/env bash
# Builds the program and shows the bundled demo database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLITHODEX_TESTS=ON >/dev/null
cmake --build build/release --target lithodex-cli lithodex-demo-db
./build/release/tests/lithodex-demo-db build/release/demo.fdb
./build/release/lithodex-cli info build/release/demo.fdb
./build/release/lithodex-cli pages build/release/demo.fdb --all
