#!/usr/bin/env bash
# Times KELDROVA in file mode on a caller log of about 200 MB against wc -l
# of the same file in one hyperfine run (warm-up, at least 10 runs each) and
# prints the ratio of the medians and the cores used; then the speed-up of
# each thread count over QUORIN_THREADS=1, and the peak memory on that log
# and on a log a tenth of its size. Needs hyperfine (Debian's package).
# Usage: bench/keldrova.sh [BUILD_DIR] [CALLERS_FILE] [RUNS]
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

peak_kb() {  # peak resident memory of KELDROVA in the given host directory
  if [ -x /usr/bin/time ]; then
    (cd "$1" && /usr/bin/time -v "$keldrova" REPORT.TXT 2>&1 >/dev/null |
      awk -F': ' '/Maximum resident set size/ { print $2 }')
  else
    echo "n/a (no /usr/bin/time)"
  fi
}

cd "$work/host"
"$keldrova" REPORT.TXT >"$work/out"
pages=$(tr -cd '\n' < REPORT.TXT | wc -c)
[ "$pages" -ge 122 ] || { echo "keldrova wrote no report:" >&2; cat "$work/out" >&2; exit 1; }
# The threads the default run takes (test builds report their scan).
QUORIN_SCAN_COUNTS="$work/counters" "$keldrova" REPORT.TXT >/dev/null
used=$(awk '{ print $4 }' "$work/counters" 2>/dev/null || true)

hyperfine --style basic --warmup 3 --runs "$runs" --export-csv "$work/peer.csv" \
  -n wc "wc -l $work/pristine" -n keldrova "$keldrova REPORT.TXT" >"$work/peer.txt"
hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$work/threads.csv" \
  -L threads 1,2,4,8,15 -n 'threads {threads}' "QUORIN_THREADS={threads} $keldrova REPORT.TXT" \
  >"$work/threads.txt"

printf 'caller log: %d bytes, %d lines\n' "$size" "$(wc -l < "$work/pristine")"
printf 'cores: %s usable, %s online; scan threads by default: %s; load: %s\n' "$(nproc)" \
  "$(getconf _NPROCESSORS_ONLN)" "${used:-n/a}" "$(cut -d' ' -f1-3 /proc/loadavg)"
t_wc=$(median "$work/peer.csv" wc)
t_keldrova=$(median "$work/peer.csv" keldrova)
printf 'wc -l:       %.4f s (median of %d)\n' "$t_wc" "$runs"
printf 'keldrova:    %.4f s (median of %d)   %.2f x wc -l\n' "$t_keldrova" "$runs" \
  "$(awk -v a="$t_keldrova" -v b="$t_wc" 'BEGIN { print a / b }')"
print_speedups "$work/threads.csv"
printf 'peak memory: %s kB on the log, %s kB on a tenth of it\n' \
  "$(peak_kb "$work/host")" "$(peak_kb "$work/small")"
