#!/usr/bin/env bash
# The four scanning programs on their benchmark inputs, each pinned to one
# core (taskset -c 0), to two (taskset -c 0,1) and on all cores, each time in
# one hyperfine run with its peer:
#   KELDROVA  caller log of about 200 MB (bench/make-callers)   wc -l CALLERS
#   PIRKELD   file listing of about 50 MB (bench/make-listing)  wc -l DIR
#   SOLBRANE  1,000,000 transfers of 4,000 names, skewed        cut | sort | uniq -c | sort -rn
#   MOSSGARD  the caller log, remark lines of the last night    cp + grep -v
# Printed per program and cores: the medians, the ratio to the peer (for
# SOLBRANE the pipeline's time over its own, a speed-up), the target for
# that ratio, the CPU time (user + system, mean) and its ratio to the run on
# one core (one thread: the default threads are the usable cores; target at
# most 1.2), beside it the same ratio for the line scan alone on the same
# input (bench/scan_floor: every line read and counted, no other work; what
# the machine itself adds per line when every core reads), and the peak
# memory of one run (target at most 32 MiB); with the machine's load before
# and after.
#
# Usage: bench/cores.sh [BUILD_DIR] [RUNS]
# Environment: PROGRAMS (default "keldrova pirkeld solbrane mossgard"), CPUS
# (default "0 0,1 all"). Needs hyperfine and /usr/bin/time (apt-get install
# hyperfine time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
runs=${2:-10}
programs=${PROGRAMS:-keldrova pirkeld solbrane mossgard}
cpu_sets=${CPUS:-0 0,1 all}
. "$here/common.sh"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
[ -x "$build/bench/scan_floor" ] || { echo "no $build/bench/scan_floor: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# Makes the program's host directory $work/$1; prints its command, peer,
# prepare step, target and input file as five lines.
setup() {
  local dir=$work/$1 remark
  mkdir -p "$dir"
  case $1 in
    keldrova)
      settings 120 '' 14=7 15=1 116=4 117=15 > "$dir/KARDUN.CFG"
      "$here/make-callers" "$dir/CALLERS" 200
      printf '%s\n' "$build/statistics/keldrova REPORT.TXT" "wc -l CALLERS" "rm -f KV_UNK.LST" \
        "<= 2 on 2 cores, <= 1 on all" CALLERS
      ;;
    pirkeld)
      settings 145 0 14=7 15=1 46=6 47=7 81=Z 116=4 117=15 145=DIR > "$dir/KARDUN.CFG"
      "$here/make-listing" "$dir/DIR" 50
      printf '%s\n' "$build/tester/pirkeld" "wc -l DIR" true "<= 2 on 2 cores, <= 1 on all" DIR
      ;;
    solbrane)
      settings 117 0 '32=IDX\' 112=FREE.LST 116=1 117=14 > "$dir/KARDUN.CFG"
      mkdir "$dir/IDX" "$dir/OUT"
      printf '*.ZIP\r\nREADME\r\n' > "$dir/FREE.LST"
      "$here/make-transfers" "$dir/XFER.LOG" 1000000 4000 skewed "$dir/IDX/DIR.IND"
      printf '%s\n' "$build/popularity/solbrane '1/XFER.LOG/OUT\\/Bench/7/0/1'" \
        "cut -d, -f5 XFER.LOG | sort | uniq -c | sort -rn > pipeline.txt" true \
        "speed-up >= 10 on 2 cores, >= 25 on all" XFER.LOG
      ;;
    mossgard)
      settings 120 0 14=7 15=1 28= 30= 116=4 117=15 > "$dir/KARDUN.CFG"
      remark=$(printf '^..\x9D')
      "$here/make-callers" "$work/raw" 200
      local lines night
      lines=$(wc -l < "$work/raw")
      night=$((lines / 200))
      { head -n $((lines - night)) "$work/raw" | grep -a -v "$remark"; tail -n "$night" "$work/raw"; } \
        > "$dir/pristine"
      rm "$work/raw"
      printf '%s\n' "$build/pruner/mossgard" \
        "cp CALLERS CALLERS.BAK && grep -a -v \"\$(printf '^..\\235')\" CALLERS.BAK > CALLERS" \
        "cp pristine CALLERS && cp pristine CALLERS.BAK" "<= 0.6 on 2 cores, <= 0.4 on all" CALLERS
      ;;
    *) echo "no benchmark for $1" >&2; exit 2 ;;
  esac
}
pinned() {  # CPUS COMMAND: the command on those cores ("all": as it is)
  if [ "$1" = all ]; then echo "$2"; else echo "taskset -c $1 $2"; fi
}
# Column $3 of the row named $2 of hyperfine's CSV export: 5 user, 6 system.
column() { awk -F, -v name="$2" -v c="$3" 'NR > 1 && $1 == name { print $c }' "$1"; }

printf 'machine: %s cores usable, %s online; load before: %s\n' "$(nproc)" \
  "$(getconf _NPROCESSORS_ONLN)" "$load_before"
printf '%-9s %-5s %9s %9s %7s %-38s %8s %7s %7s %9s\n' program cpus 'median s' 'peer s' ratio target \
  'CPU s' x_1core floor 'peak kB'
worst_peak=0
for program in $programs; do
  setup "$program" > "$work/setup"
  { read -r command; read -r peer; read -r prepare; read -r target; read -r input; } < "$work/setup"
  cpu_one=
  floor_one=
  for cpus in $cpu_sets; do
    (cd "$work/$program" && PATH=/usr/bin:/bin hyperfine --style basic --warmup 1 --runs "$runs" \
      --export-csv "$work/run.csv" --prepare "$prepare" \
      -n "$program" "$(pinned "$cpus" "$command") </dev/null" \
      -n peer "$(pinned "$cpus" "$peer")" \
      -n floor "$(pinned "$cpus" "$build/bench/scan_floor $input")" >"$work/hyperfine.txt" 2>&1) ||
      { cat "$work/hyperfine.txt" >&2; exit 1; }
    t=$(median "$work/run.csv" "$program")
    t_peer=$(median "$work/run.csv" peer)
    cpu=$(awk -v u="$(column "$work/run.csv" "$program" 5)" \
      -v s="$(column "$work/run.csv" "$program" 6)" 'BEGIN { print u + s }')
    [ -n "$cpu_one" ] || cpu_one=$cpu
    floor=$(awk -v u="$(column "$work/run.csv" floor 5)" \
      -v s="$(column "$work/run.csv" floor 6)" 'BEGIN { print u + s }')
    [ -n "$floor_one" ] || floor_one=$floor
    if [ "$program" = solbrane ]; then
      ratio=$(awk -v a="$t_peer" -v b="$t" 'BEGIN { printf "%.2f", a / b }')
    else
      ratio=$(awk -v a="$t" -v b="$t_peer" 'BEGIN { printf "%.2f", a / b }')
    fi
    peak=$(cd "$work/$program" && eval "$prepare" &&
      PATH=/usr/bin:/bin eval "/usr/bin/time -f %M $(pinned "$cpus" "$command")" </dev/null 2>&1 \
        >/dev/null | tail -n 1)
    printf '%-9s %-5s %9.4f %9.4f %7s %-38s %8.4f %7.2f %7.2f %9s\n' "$program" "$cpus" "$t" "$t_peer" \
      "$ratio" "$target" "$cpu" "$(awk -v a="$cpu" -v b="$cpu_one" 'BEGIN { print a / b }')" \
      "$(awk -v a="$floor" -v b="$floor_one" 'BEGIN { print a / b }')" "$peak"
    worst_peak=$(awk -v a="$peak" -v b="$worst_peak" 'BEGIN { print (a + 0 > b + 0) ? a : b }')
  done
  rm -rf "${work:?}/$program"
done
printf 'highest peak memory: %s kB (target <= %d kB, 32 MiB)\n' "$worst_peak" $((32 * 1024))
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
