#!/usr/bin/env bash
# Times SOLBRANE on a generated transfer log of 1,000,000 records with about
# 4,000 distinct file names against the pipeline a sysop would write instead
# (the name field cut out, sorted, counted, sorted by count), in the same run,
# and prints the ratio.
#
# Usage: bench/solbrane.sh [path of solbrane] [records]
set -euo pipefail
cd "$(dirname "$0")/.."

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

# The log: a fixed multiplicative congruential sequence (exact in awk's
# doubles) picks skewed file numbers,
# one record in ten an upload.
awk -v records="$records" -v names="$names" 'BEGIN {
  seed = 12345; split("ZIP ARC LZH TXT", ext, " ")
  for (i = 0; i < records; i++) {
    seed = (seed * 16807) % 2147483647; a = seed % names
    seed = (seed * 16807) % 2147483647; b = seed % names
    n = a < b ? a : b
    seed = (seed * 16807) % 2147483647
    type = (seed % 10 == 0) ? "UU" : "UD"
    printf "%s,28800,%02d-%02d-1993,%02d:%02d,F%05d.%s,Caller %d,Somewhere\r\n",
      type, 1 + i % 12, 1 + i % 28, i % 24, i % 60, n, ext[1 + n % 4], i % 500
  }
}' > "$work/XFER.LOG"

# DIR.IND: one 18-byte record per file, keys in ascending order.
awk -v names="$names" 'BEGIN {
  split("ZIP ARC LZH TXT", ext, " ")
  for (n = 0; n < names; n++) printf "%-9s%-3sabcdef", sprintf("F%05d", n), ext[1 + n % 4]
}' > "$work/IDX/DIR.IND"

now() { date +%s.%N; }

cd "$work"
start=$(now)
"$solbrane" "1/XFER.LOG/OUT\\/Bench/7/0/1" > /dev/null
middle=$(now)
LC_ALL=C cut -d, -f5 XFER.LOG | LC_ALL=C sort | uniq -c | LC_ALL=C sort -rn > pipeline.txt
end=$(now)

listed=$(( $(stat -c %s IDX/TOPTEN.IND) / 23 ))
distinct=$(wc -l < pipeline.txt)
awk -v s="$start" -v m="$middle" -v e="$end" -v records="$records" -v listed="$listed" \
    -v distinct="$distinct" 'BEGIN {
  solbrane = m - s; pipeline = e - m
  printf "records: %d, names in the log: %d, listed by solbrane: %d\n", records, distinct, listed
  printf "solbrane: %.3f s\n", solbrane
  printf "cut | sort | uniq -c | sort -rn: %.3f s\n", pipeline
  printf "ratio (pipeline / solbrane): %.2f\n", pipeline / solbrane
}'
