#!/usr/bin/env bash
# Load speed against a sequential read of the same file, warm cache.
# Usage: bench/run.sh [GIB]   (default 1; the database is kept in build/bench/)
set -euo pipefail
cd "$(dirname "$0")/.."
gib=${1:-1}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLITHODEX_BENCH=ON >/dev/null
cmake --build "$build" --target lithodex-bench-db lithodex-bench-load lithodex-cli
db="$build/bench-${gib}g.fdb"
[ -f "$db" ] || "$build/bench/lithodex-bench-db" "$db" "$gib"
ls -l "$db"
cat "$db" > /dev/null; cat "$db" > /dev/null   # warm the page cache

best() {  # best wall time of 3 runs of a command, in seconds
  local b=999999 t s e
  for _ in 1 2 3; do
    s=$EPOCHREALTIME; "$@" > /dev/null; e=$EPOCHREALTIME
    b=$(awk -v s="$s" -v e="$e" -v b="$b" 'BEGIN { t = e - s; print (t < b ? t : b) }')
  done
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
cat_s=$(best cat "$db")
load_s=$(best "$build/bench/lithodex-bench-load" "$db" 1)
info_s=$(best "$build/lithodex-cli" info "$db")
printf 'sequential read (cat)  %8.3f s\n' "$cat_s"
printf 'LoadDatabase           %8.3f s   ratio %.2f (goal <= 2)\n' "$load_s" "$(ratio "$load_s" "$cat_s")"
printf 'lithodex-cli info      %8.3f s   ratio %.2f (goal <= 2)\n' "$info_s" "$(ratio "$info_s" "$cat_s")"
