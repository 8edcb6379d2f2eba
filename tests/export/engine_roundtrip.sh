#!/usr/bin/env bash
# The scripts of `lithodex-cli extract` run in a real Firebird 3 engine, and every table it
# restores holds exactly the rows our reader decodes from the original file.
#
#   engine_roundtrip.sh CLI [FIXTURES_DIR] [ORACLE]
#
# For every ODS 10 and 11 file of the fixtures: extract into a temporary directory with the
# target database inside it; run Database.sql, then every relation script (each must run
# without an error); then compare, per relation, the rows of the restored table (the
# engine's query) with `lithodex-cli rows RELATION --format psv` of the original file, order
# independent, value for value. Then a pump between two fixtures (three mapped columns, one
# pair crossed) runs against the restored destination, which must then hold both row sets.
# Exit status 0 when everything matched; each fault is printed with its bytes.
set -uo pipefail

CLI=${1:?usage: engine_roundtrip.sh CLI [FIXTURES_DIR] [ORACLE]}
CLI=$(cd "$(dirname "$CLI")" && pwd)/$(basename "$CLI")
HERE=$(cd "$(dirname "$0")" && pwd)
FIX=${2:-${LITHODEX_FIXTURES:-$HERE/../../../shared/fixtures}}
ORACLE=${3:-$FIX/../tools/fb3-oracle.sh}
[ -f "$FIX/MANIFEST.tsv" ] || { echo "SKIP: no fixtures at $FIX"; exit 0; }
[ -x "$ORACLE" ] || { echo "SKIP: no engine oracle at $ORACLE"; exit 0; }

WORK=$(mktemp -d /tmp/lithodex-roundtrip.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export LITHODEX_SQL_USER=SYSDBA LITHODEX_SQL_PASSWORD=masterkey
faults=0
fault() { echo "  FAULT: $*"; faults=$((faults + 1)); }

# The script file name the extraction gives a relation name.
safe_name() { printf '%s' "$1" | LC_ALL=C sed 's#[][/\\:*?"<>|\x01-\x1f\x7f]#_#g'; }
# A name as a quoted identifier for the engine's query.
quoted() { printf '"%s"' "${1//\"/\"\"}"; }

# Both sides in one form before comparing. The engine's dump writes a binary value that happens
# to be printable text as text, the reader's psv writes binary always as \xhh: a field written
# wholly as \xhh is re-encoded the engine's way. An array column cannot be written by an INSERT
# (its contents live in the array's own pages), so the restored column is NULL: "** array **"
# of the reader compares as <null>, and each one is counted.
cat >"$WORK/normalize.py" <<'PY'
import re, sys
HEX = re.compile(r"^(\\x[0-9a-f]{2})+$")
FIELD = re.compile(r"(?<!\\)\|")
def esc(b):
    if all(0x20 <= c <= 0x7e and c not in (0x5c, 0x7c) for c in b):
        return b.decode()
    try:
        t = b.decode("utf-8")
    except UnicodeDecodeError:
        t = None
    if t is None or any(c < 0x20 and c not in (9, 10, 13) or c == 0x7f for c in b):
        return "".join("\\x%02x" % c for c in b)
    return (t.replace("\\", "\\\\").replace("|", "\\|").replace("\n", "\\n")
             .replace("\r", "\\r").replace("\t", "\\t"))
# The psv writes some doubles in exponent form where the dump writes "%.15g" first (1e+05 and
# 100000 are one value): such a field is written the dump's way.
# A record of an older format keeps the number of that format (a double where the column is now
# NUMERIC(10,2)): the psv writes 91 where the dump of the restored column writes 91.00. Decimal
# numbers are compared by value: trailing zeros of the fraction dropped on both sides.
DECIMAL = re.compile(r"^-?[0-9]+\.[0-9]+$")
FLOAT_E = re.compile(r"^-?[0-9]+(\.[0-9]+)?e[-+][0-9]+$")
def shortest(v):
    for p in (15, 16, 17):
        t = "%.*g" % (p, v)
        if float(t) == v:
            return t
    return t
arrays = 0
out = open(sys.argv[2], "w", encoding="utf-8", errors="surrogateescape")
for line in open(sys.argv[1], encoding="utf-8", errors="surrogateescape"):
    fields = FIELD.split(line.rstrip("\n"))
    for i, f in enumerate(fields):
        if f == "** array **":
            fields[i] = "<null>"; arrays += 1
        elif DECIMAL.match(f):
            fields[i] = f.rstrip("0").rstrip(".")
        elif FLOAT_E.match(f):
            fields[i] = shortest(float(f))
        elif HEX.match(f):
            fields[i] = esc(bytes(int(h, 16) for h in f[2:].split("\\x")))
    out.write("|".join(fields) + "\n")
if arrays:
    print("  %s: %d array values compared as <null> (an INSERT cannot write them)" % (sys.argv[3], arrays))
PY

# compare_rows LABEL EXPECTED ACTUAL: both without header, sorted bytewise.
compare_rows() {
  python3 "$WORK/normalize.py" "$2" "$2.norm" "$1"; python3 "$WORK/normalize.py" "$3" "$3.norm" "$1"
  LC_ALL=C sort "$2.norm" -o "$2.sorted"; LC_ALL=C sort "$3.norm" -o "$3.sorted"
  if ! cmp -s "$2.sorted" "$3.sorted"; then
    fault "$1: restored rows differ (< reader, > engine)"
    diff "$2.sorted" "$3.sorted" | head -20 | sed 's/^/    /'
    return 1
  fi
}

# roundtrip FIXTURE: extract, restore, compare. Leaves the restored database in $WORK/<stem>.
roundtrip() {
  local db=$1 stem; stem=$(basename "$db")
  local dir=$WORK/$stem; mkdir -p "$dir"
  local target=$dir/restored.fdb
  echo "== $stem"
  if ! "$CLI" extract "$db" "$dir/sql" --target "$target" 2>"$dir/extract.log"; then
    fault "$stem: extract failed: $(tail -3 "$dir/extract.log")"; return
  fi
  grep -E '^rel [0-9]+ page' "$dir/extract.log" | head -5 | sed 's/^/  extract log: /'
  if ! "$ORACLE" exec "$dir/sql/Database.sql" 2>"$dir/db.err"; then
    fault "$stem: Database.sql: $(cat "$dir/db.err")"; return
  fi
  local tables=0 rows=0 matched=0
  "$CLI" relations "$db" --format tsv | tail -n +2 | while IFS=$'\t' read -r id name _; do
    [ "$id" -ge 128 ] && [ -n "$name" ] && [ "$name" != "$id" ] && printf '%s\t%s\n' "$id" "$name"
  done >"$dir/relations.tsv"
  while IFS=$'\t' read -r id name; do
    local script; script="$dir/sql/$(safe_name "$name").sql"
    [ -f "$script" ] || continue
    tables=$((tables + 1))
    if ! "$ORACLE" exec "$script" >/dev/null 2>"$dir/run.err"; then
      fault "$stem: $name: the engine refused the script: $(head -5 "$dir/run.err")"
      continue
    fi
    "$CLI" rows "$db" "$id" --format psv 2>/dev/null >"$dir/expected.psv"
    local header cols=""
    header=$(head -1 "$dir/expected.psv")
    tail -n +2 "$dir/expected.psv" >"$dir/expected.rows"
    IFS='|' read -r -a names <<<"$header"
    # CHAR columns are read trimmed as VARCHAR: the dump reads CHAR through a UTF-8
    # concatenation, which refuses NONE text that is not UTF-8; it drops the trailing blanks
    # of CHAR anyway.
    local chars
    chars=$("$ORACLE" query "$target" "SELECT TRIM(RF.RDB\$FIELD_NAME) FROM RDB\$RELATION_FIELDS RF
      JOIN RDB\$FIELDS F ON F.RDB\$FIELD_NAME = RF.RDB\$FIELD_SOURCE
      WHERE RF.RDB\$RELATION_NAME = '${name//\'/\'\'}' AND F.RDB\$FIELD_TYPE = 14" 2>/dev/null)
    for c in "${names[@]}"; do
      if grep -qxF -- "$c" <<<"$chars"; then
        cols+="${cols:+, }TRIM(TRAILING FROM $(quoted "$c"))"
      else
        cols+="${cols:+, }$(quoted "$c")"
      fi
    done
    if ! "$ORACLE" query "$target" "SELECT $cols FROM $(quoted "$name")" >"$dir/actual.rows" 2>"$dir/q.err"; then
      fault "$stem: $name: query failed: $(cat "$dir/q.err")"; continue
    fi
    rows=$((rows + $(wc -l <"$dir/expected.rows")))
    compare_rows "$stem: $name" "$dir/expected.rows" "$dir/actual.rows" && matched=$((matched + 1))
  done <"$dir/relations.tsv"
  echo "  $tables table scripts, $matched tables matched, $rows rows"
}

while IFS=$'\t' read -r file ods _; do
  case "$ods" in 10.*|11.*) ;; *) continue ;; esac
  [ -n "${ROUNDTRIP_ONLY:-}" ] && [[ "$file" != *$ROUNDTRIP_ONLY* ]] && continue
  [ -f "$FIX/$file" ] && roundtrip "$FIX/$file"
done < <(tail -n +2 "$FIX/MANIFEST.tsv")

# The pump: JOB of one employee database into JOB of another, restored from its extraction.
SRC=$FIX/ods11.1_8k_fmxbook_EMPLOYEE.GDB
DST=$FIX/ods11.2_4k_fbtqa_core_6023-ods-11_2.fdb
DSTDIR=$WORK/$(basename "$DST")
if [ -f "$SRC" ] && [ -f "$DSTDIR/restored.fdb" ]; then
  echo "== pump JOB -> JOB"
  MAP="JOB_CODE:JOB_CODE,JOB_GRADE:JOB_GRADE,JOB_COUNTRY:JOB_COUNTRY,JOB_TITLE:JOB_TITLE,MIN_SALARY:MAX_SALARY,MAX_SALARY:MIN_SALARY"
  COLS='"JOB_CODE", "JOB_GRADE", "JOB_COUNTRY", "JOB_TITLE", "MAX_SALARY", "MIN_SALARY"'
  "$ORACLE" query "$DSTDIR/restored.fdb" "SELECT $COLS FROM JOB" >"$WORK/pump.before" 2>/dev/null
  if ! "$CLI" pump "$SRC" "$DST" --from JOB --to JOB --map "$MAP" --output "$WORK/pump.sql" 2>"$WORK/pump.log"; then
    fault "pump failed: $(cat "$WORK/pump.log")"
  elif ! "$ORACLE" run "$DSTDIR/restored.fdb" "$WORK/pump.sql" 2>"$WORK/pump.err"; then
    fault "the engine refused the pump script: $(head -5 "$WORK/pump.err")"
  else
    # Expected: the rows there before, plus the source's rows with the two salaries crossed.
    "$CLI" rows "$SRC" JOB --format psv 2>/dev/null | python3 -c '
import sys, re
rows = sys.stdin.read().split("\n")
head = re.split(r"(?<!\\)\|", rows[0])
want = ["JOB_CODE", "JOB_GRADE", "JOB_COUNTRY", "JOB_TITLE", "MIN_SALARY", "MAX_SALARY"]
idx = [head.index(c) for c in want]
for r in rows[1:]:
    if r:
        f = re.split(r"(?<!\\)\|", r)
        print("|".join(f[i] for i in idx))' >"$WORK/pump.source"
    cat "$WORK/pump.before" "$WORK/pump.source" >"$WORK/pump.expected"
    "$ORACLE" query "$DSTDIR/restored.fdb" "SELECT $COLS FROM JOB" >"$WORK/pump.after"
    compare_rows "pump JOB" "$WORK/pump.expected" "$WORK/pump.after" &&
      echo "  $(wc -l <"$WORK/pump.source") rows pumped, $(wc -l <"$WORK/pump.after") rows in the destination, all matched"
  fi
fi

echo "faults: $faults"
[ "$faults" -eq 0 ]
