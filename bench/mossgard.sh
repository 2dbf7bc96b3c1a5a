#!/usr/bin/env bash
# Times MOSSGARD on a caller log of about 200 MB against its peer, a copy to
# the backup and a grep -v of the remark lines back into the log
#   cp CALLERS CALLERS.BAK && grep -v <remark lines> CALLERS.BAK > CALLERS
# in one hyperfine run (warm-up, at least 10 runs each), and prints the
# ratio of the medians and the cores used; then the speed-up of each thread
# count over QUORIN_THREADS=1, a run with a 30-day window, and the peak
# memory on the log and on a tenth of it. Needs hyperfine (Debian's package).
#
# The runs are in the steady state of a nightly job: last night's run left
# the log without remark lines and its backup beside it, and the host has
# appended a night's calls since (the last 1/200 of the log, with their
# remark lines). Before each run the log and last night's backup are put
# back and written out (sync), so no run pays for the one before.
# Usage: bench/mossgard.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
mossgard=$build/pruner/mossgard
[ -x "$mossgard" ] || { echo "no $mossgard: build first" >&2; exit 1; }
runs=${2:-10}
. "$here/common.sh"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
remark=$(printf '^..\x9D')  # the remark lines: third byte 0x9D
"$here/make-callers" "$work/raw" 200
lines=$(wc -l < "$work/raw")
night=$((lines / 200))
{
  head -n $((lines - night)) "$work/raw" | grep -a -v "$remark"
  tail -n "$night" "$work/raw"
} > "$work/pristine"
rm "$work/raw"
mkdir "$work/host" "$work/small"
for i in $(seq 1 120); do
  case $i in 14) echo 7 ;; 15) echo 1 ;; 30) echo ;; 116) echo 4 ;; 117) echo 15 ;; *) echo 0 ;; esac
done | sed 's/$/\r/' > "$work/host/KARDUN.CFG"
cp "$work/host/KARDUN.CFG" "$work/small/KARDUN.CFG"
head -n $(($(wc -l < "$work/pristine") / 10)) "$work/pristine" > "$work/small/pristine"

prepare="cp $work/pristine CALLERS && cp $work/pristine CALLERS.BAK && sync"
# hyperfine takes UTF-8 commands only: the shell it starts makes the byte.
peer="cp CALLERS CALLERS.BAK && grep -a -v \"\$(printf '^..\\235')\" CALLERS.BAK > CALLERS"

peak_kb() {  # peak resident memory of MOSSGARD in directory $1 on the log $2
  if [ -x /usr/bin/time ]; then
    (cd "$1" && cp "$2" CALLERS &&
      /usr/bin/time -v "$mossgard" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }')
  else
    echo "n/a (no /usr/bin/time)"
  fi
}

cd "$work/host"
# Both leave the same log; the threads the default run takes (test builds
# report their scan).
eval "$prepare"
QUORIN_SCAN_COUNTS="$work/counters" "$mossgard" >"$work/out"
cp CALLERS "$work/by-mossgard"
eval "$prepare"
eval "$peer"
cmp -s CALLERS "$work/by-mossgard" || { echo "mossgard and grep -v left different logs" >&2; exit 1; }
used=$(awk '{ print $4 }' "$work/counters" 2>/dev/null || true)

hyperfine --style basic --warmup 2 --runs "$runs" --export-csv "$work/peer.csv" \
  --prepare "$prepare" -n mossgard "$mossgard" -n 'cp + grep -v' "$peer" >"$work/peer.txt"
hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/threads.csv" \
  --prepare "$prepare" -L threads 1,2,4,8,15 -n 'threads {threads}' \
  "QUORIN_THREADS={threads} $mossgard" >"$work/threads.txt"
hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/window.csv" \
  --prepare "$prepare" -n 'mossgard 30' "$mossgard 30" >"$work/window.txt"

printf 'caller log: %d bytes, %d lines, %d of them remark lines\n' "$(stat -c %s "$work/pristine")" \
  "$(wc -l < "$work/pristine")" "$(grep -a -c "$remark" "$work/pristine")"
printf 'cores: %s usable, %s online; scan threads by default: %s; load before: %s, after: %s\n' \
  "$(nproc)" "$(getconf _NPROCESSORS_ONLN)" "${used:-n/a}" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
t_peer=$(median "$work/peer.csv" 'cp + grep -v')
t_mossgard=$(median "$work/peer.csv" mossgard)
printf 'cp + grep -v: %.4f s (median of %d)\n' "$t_peer" "$runs"
printf 'mossgard:     %.4f s (median of %d)   %.2f x cp + grep -v\n' "$t_mossgard" "$runs" \
  "$(awk -v a="$t_mossgard" -v b="$t_peer" 'BEGIN { print a / b }')"
printf 'mossgard 30:  %.4f s (median of %d), a 30-day window\n' \
  "$(median "$work/window.csv" 'mossgard 30')" "$runs"
print_speedups "$work/threads.csv"
printf 'peak memory: %s kB on the log, %s kB on a tenth of it\n' \
  "$(peak_kb "$work/host" "$work/pristine")" "$(peak_kb "$work/small" "$work/small/pristine")"
