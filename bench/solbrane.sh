#!/usr/bin/env bash
# Times SOLBRANE on a generated transfer log of 1,000,000 records with about
# 4,000 distinct file names against the pipeline a sysop would write instead
# (the name field, field 5, cut out, sorted, counted, sorted by count), in
# one hyperfine run (warm-up, at least 10 runs each), and prints the ratio of
# the medians; then SOLBRANE's speed-up over QUORIN_THREADS=1 for each thread
# count, and its peak memory on the log and on a tenth of it.
#
# Usage: bench/solbrane.sh [path of solbrane] [records]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh

solbrane=${1:-}
if [[ -z $solbrane ]]; then
  for candidate in build/release/popularity/solbrane build/solbrane/popularity/solbrane \
                   build/stage/bin/solbrane; do
    if [[ -x $candidate ]]; then solbrane=$candidate; break; fi
  done
fi
if [[ -z $solbrane || ! -x $solbrane ]]; then
  echo "solbrane not found; build it first or name it: $0 path/to/solbrane" >&2
  exit 1
fi
solbrane=$(realpath "$solbrane")
records=${2:-1000000}
names=4000

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/IDX" "$work/OUT"

# Settings: index prefix on line 32, mask list on line 112, title colours.
awk 'BEGIN { for (i = 1; i <= 117; i++) {
  v = "0"; if (i == 32) v = "IDX\\"; if (i == 112) v = "FREE.LST";
  if (i == 116) v = "1"; if (i == 117) v = "14"; printf "%s\r\n", v } }' > "$work/KARDUN.CFG"
printf '*.ZIP\r\nREADME\r\n' > "$work/FREE.LST"

# The log (skewed towards the first names) and the DIR.IND of its names.
bench/make-transfers "$work/XFER.LOG" "$records" "$names" skewed "$work/IDX/DIR.IND"

runs=${RUNS:-20}
cores=$(nproc)
parameter="1/XFER.LOG/OUT\\/Bench/7/0/1"
pipeline="LC_ALL=C cut -d, -f5 XFER.LOG | LC_ALL=C sort | uniq -c | LC_ALL=C sort -rn > pipeline.txt"

cd "$work"
head -n $((records / 10)) XFER.LOG > SMALL.LOG
echo "machine: $cores cores usable; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --style basic --warmup 3 --runs "$runs" --export-csv peer.csv \
  -n solbrane "'$solbrane' '$parameter'" -n pipeline "$pipeline" >&2

listed=$(( $(stat -c %s IDX/TOPTEN.IND) / 23 ))
distinct=$(wc -l < pipeline.txt)
printf 'records: %d, names in the log: %d, listed by solbrane: %d\n' "$records" "$distinct" "$listed"
awk -F, 'NR == 2 { s = $4 } NR == 3 { p = $4 } END {
  printf "solbrane: median %.1f ms; cut | sort | uniq -c | sort -rn: median %.1f ms\n", s * 1000, p * 1000
  printf "ratio (pipeline / solbrane, medians): %.2f   (target >= 10)\n", p / s }' peer.csv

hyperfine -N --style basic --warmup 2 --runs "$runs" --export-csv threads.csv \
  -L threads "1,2,4,8,$cores" -n 'threads {threads}' \
  "env QUORIN_THREADS={threads} $solbrane $parameter" >&2
print_speedups threads.csv

peak_kb() { /usr/bin/time -f %M "$solbrane" "1/$1/OUT\\/Bench/7/0/1" 2>&1 >/dev/null | tail -n 1; }
echo "peak memory: $(peak_kb XFER.LOG) kB on the log, $(peak_kb SMALL.LOG) kB on a tenth"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
