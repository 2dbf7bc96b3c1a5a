#!/usr/bin/env bash
# Times KELDROVA in file mode on a caller log of about 200 MB against wc -l
# of the same file, and compares its peak memory on that log and on a log a
# tenth of its size.
# Usage: bench/keldrova.sh [BUILD_DIR] [CALLERS_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
keldrova=$build/statistics/keldrova
[ -x "$keldrova" ] || { echo "no $keldrova: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then cp "$2" "$work/pristine"; else "$here/make-callers" "$work/pristine" 200; fi
mkdir "$work/host" "$work/small"
for i in $(seq 1 120); do
  case $i in 14) echo 7 ;; 15) echo 1 ;; 116) echo 4 ;; 117) echo 15 ;; *) echo ;; esac
done | sed 's/$/\r/' > "$work/host/KARDUN.CFG"
cp "$work/host/KARDUN.CFG" "$work/small/KARDUN.CFG"
ln "$work/pristine" "$work/host/CALLERS"
size=$(stat -c %s "$work/pristine")
head -c $((size / 10)) "$work/pristine" > "$work/small/CALLERS"

seconds() {  # runs "$@" in the current directory and prints its wall time
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

peak_kb() {  # peak resident memory of KELDROVA in the given host directory
  if [ -x /usr/bin/time ]; then
    (cd "$1" && /usr/bin/time -v "$keldrova" REPORT.TXT 2>&1 >/dev/null |
      awk -F': ' '/Maximum resident set size/ { print $2 }')
  else
    echo "n/a (no /usr/bin/time)"
  fi
}

cat "$work/pristine" > /dev/null  # both runs start from a warm cache
t_wc=$(seconds wc -l "$work/pristine")
t_keldrova=$(cd "$work/host" && seconds "$keldrova" REPORT.TXT)
t_wc2=$(seconds wc -l "$work/pristine")
pages=$(tr -cd '\n' < "$work/host/REPORT.TXT" | wc -c)
[ "$pages" -ge 122 ] || { echo "keldrova wrote no report:" >&2; cat "$work/out" >&2; exit 1; }

printf 'caller log: %d bytes, %d lines\n' "$size" "$(wc -l < "$work/pristine")"
printf 'wc -l:       %6.2f s (again %.2f s)\n' "$t_wc" "$t_wc2"
printf 'keldrova:    %6.2f s   %.2f x wc -l\n' "$t_keldrova" \
  "$(awk -v a="$t_keldrova" -v b="$t_wc" -v c="$t_wc2" 'BEGIN { if (c < b) b = c; print a / b }')"
printf 'peak memory: %s kB on the log, %s kB on a tenth of it\n' \
  "$(peak_kb "$work/host")" "$(peak_kb "$work/small")"
