#!/usr/bin/env bash
# Our extraction of a builder database against the Firebird 3 engine exporting the same rows.
# The rows get into the engine through our own scripts; then the engine's exports are timed:
# isql selecting every row to /dev/null, and gbak -b.
# Usage: bench/engine_export.sh [GIB]   (default 1; needs ../shared/tools/fb3-oracle.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
gib=${1:-1}
oracle=${FB3_ORACLE:-../shared/tools/fb3-oracle.sh}
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLITHODEX_BENCH=ON >/dev/null
cmake --build "$build" --target lithodex-bench-db lithodex-cli
db="$build/bench-${gib}g.fdb"
[ -f "$db" ] || "$build/bench/lithodex-bench-db" "$db" "$gib"
"$oracle" install

work=$(mktemp -d /tmp/lithodex-engine-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cat "$db" > /dev/null
secs() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }

s=$EPOCHREALTIME
"$build/lithodex-cli" extract "$db" "$work/sql" --target "$work/restored.fdb"
e=$EPOCHREALTIME
ours=$(secs "$s" "$e")

s=$EPOCHREALTIME
(cd "$work/sql" && "$OLDPWD/$oracle" exec Database.sql)
for f in "$work"/sql/*.sql; do
  case "$(basename "$f")" in Database.sql|ExtFunc.sql) continue ;; esac
  "$oracle" exec "$f"
done
e=$EPOCHREALTIME
restore=$(secs "$s" "$e")

rows=$("$oracle" query "$work/restored.fdb" 'SELECT COUNT(*) FROM WIDE')
cat > "$work/select.sql" <<SQL
SET HEADING OFF;
SELECT * FROM WIDE;
SELECT * FROM NOTES;
SQL
s=$EPOCHREALTIME
"$oracle" isql -q -i "$work/select.sql" "$work/restored.fdb" > /dev/null
e=$EPOCHREALTIME
isql=$(secs "$s" "$e")

s=$EPOCHREALTIME
gbak -b "$work/restored.fdb" "$work/restored.fbk" -user SYSDBA > /dev/null
e=$EPOCHREALTIME
gbak=$(secs "$s" "$e")

printf 'rows in WIDE                     %s\n' "$rows"
printf 'lithodex-cli extract             %8s s\n' "$ours"
printf 'engine: restore from our scripts %8s s (not part of the comparison)\n' "$restore"
printf 'engine: isql SELECT to /dev/null %8s s   ratio %s (goal >= 5)\n' "$isql" "$(awk -v a="$isql" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')"
printf 'engine: gbak -b                  %8s s   ratio %s\n' "$gbak" "$(awk -v a="$gbak" -v b="$ours" 'BEGIN { printf "%.1f", a / b }')"
