#!/usr/bin/env bash
# Times PIRKELD on a generated file listing of about 50 MB against wc -l of
# the same file in one hyperfine run (warm-up, at least 10 runs each) and
# prints the ratio of the medians; then PIRKELD's speed-up over
# QUORIN_THREADS=1 for each thread count, and its peak memory on the listing
# and on a tenth of it.
# Usage: bench/pirkeld.sh [BUILD_DIR] [LISTING_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
pirkeld=$build/tester/pirkeld
[ -x "$pirkeld" ] || { echo "no $pirkeld: build first" >&2; exit 1; }
. "$here/common.sh"
runs=${RUNS:-20}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/host" "$work/small"
if [ -n "${2:-}" ]; then cp "$2" "$work/host/DIR"; else "$here/make-listing" "$work/host/DIR" 50; fi
for i in $(seq 1 145); do
  case $i in 14) echo 7 ;; 15) echo 1 ;; 46) echo 6 ;; 47) echo 7 ;; 81) echo Z ;;
    116) echo 4 ;; 117) echo 15 ;; 145) echo DIR ;; *) echo 0 ;; esac
done | sed 's/$/\r/' > "$work/host/KARDUN.CFG"
cp "$work/host/KARDUN.CFG" "$work/small/"
size=$(stat -c %s "$work/host/DIR")
head -c $((size / 10)) "$work/host/DIR" > "$work/small/DIR"

# The median of each command from hyperfine's CSV export, in its order.
medians() { awk -F, 'NR > 1 { print $4 }' "$1"; }

cores=$(nproc)
echo "machine: $cores cores usable; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'listing: %d bytes, %d lines\n' "$size" "$(wc -l < "$work/host/DIR")"
cd "$work/host"
# Standard input empty: the viewer question is answered at once (no LIST.COM
# on the PATH).
PATH=/usr/bin:/bin hyperfine -N --style basic --warmup 3 --runs "$runs" \
  --export-csv "$work/peer.csv" -n pirkeld "$pirkeld" -n "wc -l" "wc -l DIR" >&2
ratio=$(medians "$work/peer.csv" | paste -sd' ' | awk '{ printf "%.2f", $1 / $2 }')
echo "pirkeld / wc -l (medians): $ratio   (target <= 1.5)"

hyperfine -N --style basic --warmup 2 --runs "$runs" --export-csv "$work/threads.csv" \
  -L threads "1,2,4,8,$cores" -n 'threads {threads}' "env QUORIN_THREADS={threads} $pirkeld" >&2
print_speedups "$work/threads.csv"

peak_kb() { (cd "$1" && /usr/bin/time -f %M "$pirkeld" </dev/null 2>&1 >/dev/null | tail -n 1); }
echo "peak memory: $(peak_kb "$work/host") kB on the listing, $(peak_kb "$work/small") kB on a tenth"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
