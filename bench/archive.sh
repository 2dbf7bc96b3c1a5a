#!/usr/bin/env bash
# Times KELDROVA's archive on a caller log of about 200 MB against the run
# without it, with hyperfine: the first run into an empty archive, the next
# run when nothing is new, and the report of a year from the archive; prints
# each median and its ratio to the run without archive, the archive's size,
# and the peak memory of each kind of run on the log and on a tenth of it.
# Needs hyperfine (Debian's package).
# Usage: bench/archive.sh [BUILD_DIR] [CALLERS_FILE] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
keldrova=$build/statistics/keldrova
[ -x "$keldrova" ] || { echo "no $keldrova: build first" >&2; exit 1; }

. "$here/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keldrova_hosts "$work" "${2:-}"
runs=${3:-10}

# The year of the log's newest call and the one before it: a whole year of
# calls for the period report.
newest=$(awk 'substr($0, 1, 1) > " " && index($0, " @ ") { print; exit }' "$work/pristine")
at=$(awk -v s="$newest" 'BEGIN { print index(s, " @ ") }')
yy=${newest:$((at - 3)):2}
year=$(( (10#$yy < 80 ? 2000 : 1900) + 10#$yy - 1 ))

first="rm -f A.DB A.DB-wal A.DB-shm && $keldrova --archive A.DB REPORT.TXT"
again="$keldrova --archive A.DB REPORT.TXT"
period="$keldrova --archive A.DB --from $year-01-01 --to $year-12-31 YEAR.TXT"

cd "$work/host"
"$keldrova" REPORT.TXT >/dev/null
sh -c "$first" >/dev/null
[ "$(tr -cd '\n' < REPORT.TXT | wc -c)" -ge 122 ] || { echo "keldrova wrote no report" >&2; exit 1; }
calls=$(sqlite3 A.DB 'select count(*) from calls' 2>/dev/null || echo n/a)
"$keldrova" --archive A.DB --from "$year-01-01" --to "$year-12-31" YEAR.TXT >/dev/null
year_calls=$(sqlite3 A.DB "select count(*) from calls where date between '$year-01-01' and '$year-12-31'" \
  2>/dev/null || echo n/a)

hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$work/steady.csv" \
  -n plain "$keldrova REPORT.TXT" -n again "$again" -n period "$period" >"$work/steady.txt"
hyperfine --style basic --runs 3 --export-csv "$work/first.csv" -n first "$first" >"$work/first.txt"

peak_kb() {  # peak resident memory of the command, run in the given directory
  if [ -x /usr/bin/time ]; then
    (cd "$1" && /usr/bin/time -v sh -c "$2" 2>&1 >/dev/null |
      awk -F': ' '/Maximum resident set size/ { print $2 }')
  else
    echo "n/a"
  fi
}

printf 'caller log: %d bytes, %d lines, %s calls; archive: %d bytes\n' "$size" \
  "$(wc -l < "$work/pristine")" "$calls" "$(stat -c %s A.DB)"
printf 'cores: %s usable; load: %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
t_plain=$(median "$work/steady.csv" plain)
ratio() { awk -v a="$1" -v b="$t_plain" 'BEGIN { printf "%.2f", a / b }'; }
printf 'without archive:          %.4f s (median of %d)\n' "$t_plain" "$runs"
for name in first again period; do
  csv=$work/steady.csv
  [ "$name" = first ] && csv=$work/first.csv
  t=$(median "$csv" "$name")
  case $name in
    first) label="first run, empty archive:" ;;
    again) label="next run, nothing new:   " ;;
    period) label="report of $year ($year_calls calls):" ;;
  esac
  printf '%s %.4f s   %s x without archive\n' "$label" "$t" "$(ratio "$t")"
done
(cd "$work/small" && sh -c "$first" >/dev/null)
for name in plain first again period; do
  case $name in
    plain) command="$keldrova REPORT.TXT" ;;
    first) command=$first ;;
    again) command=$again ;;
    period) command=$period ;;
  esac
  printf 'peak memory, %-6s %s kB on the log, %s kB on a tenth of it\n' "$name:" \
    "$(peak_kb "$work/host" "$command")" "$(peak_kb "$work/small" "$command")"
done
