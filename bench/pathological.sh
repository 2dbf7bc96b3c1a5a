#!/usr/bin/env bash
# The inputs that give a scanning program work or output for every line, each
# timed beside the program's benchmark input:
#   KELDROVA  calls     a caller log of calls (bench/make-callers)
#             unknown   event lines of unknown codes only: every line goes
#                       to KV_UNK.LST
#   PIRKELD   listing   a file listing (bench/make-listing)
#             blank     blank lines only: a warning block for every line
#             faulty    entry lines without their blanks and dashes and
#                       description lines without their indent: up to eight
#                       warning blocks, each with its line, for every line
#   SOLBRANE  skewed    1,000,000 transfers of 4,000 names, skewed as
#                       downloads are (bench/make-transfers)
#             names     1,000,000 transfers of 4,600 names evenly spread: the
#                       table exactly full, every chunk holding every name
#             full      the names log and 200 new names after it: the table
#                       runs full within the last chunk, whose lines are
#                       then counted again from the log
# Each program runs pinned to one core (taskset -c 0), to two (taskset -c
# 0,1) and on all cores, each time in one hyperfine run with its peer (wc -l
# of the input; for SOLBRANE cut -d, -f5 | sort | uniq -c | sort -rn), and
# /usr/bin/time -f %M takes the peak memory of a run on the input and on a
# tenth of it. Printed per input and cores: the medians, the ratio to the
# peer, the time per megabyte, the slowdown per byte against the program's
# benchmark input on the same cores (target: at most 3) and the peak memory
# (target: at most 32 MiB), with the machine's load before and after. Beside
# them the bytes a run wrote (KELDROVA's KV_UNK.LST and report, PIRKELD's
# DIR.ERR, SOLBRANE's lists) and the slowdown per byte read and written
# together: where the output is many times the input (a warning block for
# every blank line), the bytes written bound the time.
#
# Usage: bench/pathological.sh [BUILD_DIR] [RUNS]
# Environment: PROGRAMS (default "keldrova pirkeld solbrane"), CPUS (default
# "0 0,1 all"), KELDROVA_MB (default 200), PIRKELD_MB (default 50),
# SOLBRANE_RECORDS (default 1000000).
# Needs hyperfine and /usr/bin/time (Debian's hyperfine and time packages:
# apt-get install hyperfine time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
runs=${2:-10}
programs=${PROGRAMS:-keldrova pirkeld solbrane}
cpu_sets=${CPUS:-0 0,1 all}
. "$here/common.sh"
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 1; }
for program in $programs; do
  case $program in
    keldrova) binary=$build/statistics/keldrova ;;
    pirkeld) binary=$build/tester/pirkeld ;;
    solbrane) binary=$build/popularity/solbrane ;;
    *) echo "no benchmark for $program" >&2; exit 2 ;;
  esac
  [ -x "$binary" ] || { echo "no $binary: build first" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# A host directory for each input and one for a tenth of it: $1 the
# directory, $2 the settings, $3 the input's name there, $4 the input.
make_host() {
  mkdir -p "$1/full" "$1/tenth"
  printf '%s\n' "$2" > "$1/full/KARDUN.CFG"
  cp "$1/full/KARDUN.CFG" "$1/tenth/KARDUN.CFG"
  mv "$4" "$1/full/$3"
  head -c $(($(stat -c %s "$1/full/$3") / 10)) "$1/full/$3" > "$1/tenth/$3"
}

# The inputs of a program, as "name directory" lines, the benchmark input
# first; the program's command, its peer and what each run needs first.
inputs() {
  case $1 in
    keldrova)
      local cfg
      cfg=$(settings 120 '' 14=7 15=1 116=4 117=15)
      for kind in calls unknown; do
        "$here/make-callers" "$work/input" "${KELDROVA_MB:-200}" "$kind"
        make_host "$work/keldrova/$kind" "$cfg" CALLERS "$work/input"
        echo "$kind $work/keldrova/$kind"
      done
      ;;
    pirkeld)
      local cfg
      cfg=$(settings 145 0 14=7 15=1 46=6 47=7 81=Z 116=4 117=15 145=DIR)
      for kind in listing blank faulty; do
        "$here/make-listing" "$work/input" "${PIRKELD_MB:-50}" "$kind"
        make_host "$work/pirkeld/$kind" "$cfg" DIR "$work/input"
        echo "$kind $work/pirkeld/$kind"
      done
      ;;
    solbrane)
      local cfg
      cfg=$(settings 117 0 '32=IDX\' 112=FREE.LST 116=1 117=14)
      for kind in skewed names full; do
        local names=4000 spread=skewed
        [ "$kind" != skewed ] && names=4600 spread=even
        "$here/make-transfers" "$work/input" "${SOLBRANE_RECORDS:-1000000}" "$names" "$spread" \
          "$work/index"
        if [ "$kind" = full ]; then
          awk 'BEGIN { for (n = 0; n < 200; n++) printf "UD,28800,01-01-1993,00:00,NEW%05d.ZIP,Caller 0,Somewhere\r\n", n }' \
            >> "$work/input"
        fi
        make_host "$work/solbrane/$kind" "$cfg" XFER.LOG "$work/input"
        for dir in full tenth; do
          mkdir "$work/solbrane/$kind/$dir/IDX" "$work/solbrane/$kind/$dir/OUT"
          cp "$work/index" "$work/solbrane/$kind/$dir/IDX/DIR.IND"
          printf '*.ZIP\r\nREADME\r\n' > "$work/solbrane/$kind/$dir/FREE.LST"
        done
        echo "$kind $work/solbrane/$kind"
      done
      ;;
  esac
}
command_of() {
  case $1 in
    keldrova) echo "$build/statistics/keldrova REPORT.TXT" ;;
    pirkeld) echo "$build/tester/pirkeld" ;;  # no LIST.COM on the PATH below
    solbrane) echo "$build/popularity/solbrane '1/XFER.LOG/OUT\\/Bench/7/0/1'" ;;
  esac
}
peer_of() {
  case $1 in
    keldrova) echo "wc -l CALLERS" ;;
    pirkeld) echo "wc -l DIR" ;;
    solbrane) echo "cut -d, -f5 XFER.LOG | sort | uniq -c | sort -rn > pipeline.txt" ;;
  esac
}
# KV_UNK.LST is appended to: every run begins without it.
prepare_of() {
  case $1 in
    keldrova) echo "rm -f KV_UNK.LST" ;;
    *) echo "true" ;;
  esac
}
pinned() {  # CPUS COMMAND: the command on those cores ("all": as it is)
  if [ "$1" = all ]; then echo "$2"; else echo "taskset -c $1 $2"; fi
}
written_by() {  # DIRECTORY: the bytes of what the last run wrote there
  local files
  case $program in
    keldrova) files="$1/KV_UNK.LST $1/REPORT.TXT" ;;
    pirkeld) files="$1/DIR.ERR" ;;
    solbrane) files=$(echo "$1"/OUT/*) ;;
  esac
  # shellcheck disable=SC2086 # the names hold no blanks
  { stat -c %s $files 2>/dev/null || true; } | awk '{ n += $1 } END { print n + 0 }'
}
peak_kb() {  # DIRECTORY CPUS COMMAND
  (cd "$1" && eval "$(prepare_of "$program")" &&
    eval "/usr/bin/time -f %M $(pinned "$2" "$3")" </dev/null 2>&1 >/dev/null | tail -n 1)
}

printf 'machine: %s cores usable, %s online; load before: %s\n' "$(nproc)" \
  "$(getconf _NPROCESSORS_ONLN)" "$load_before"
printf '%-9s %-8s %11s %-5s %9s %9s %7s %8s %8s %10s %10s %11s %8s\n' program input bytes cpus \
  'median s' 'peer s' x_peer 's/MB' x_bench 'peak kB' 'tenth kB' written x_in+out
worst_ratio=0
worst_both=0
worst_peak=0
for program in $programs; do
  command=$(command_of "$program")
  peer=$(peer_of "$program")
  prepare=$(prepare_of "$program")
  inputs "$program" > "$work/inputs"
  for cpus in $cpu_sets; do
    bench_per_byte=
    bench_per_byte_both=
    while read -r kind dir; do
      case $program in
        keldrova) bytes=$(stat -c %s "$dir/full/CALLERS") ;;
        pirkeld) bytes=$(stat -c %s "$dir/full/DIR") ;;
        solbrane) bytes=$(stat -c %s "$dir/full/XFER.LOG") ;;
      esac
      (cd "$dir/full" && PATH=/usr/bin:/bin hyperfine --style basic --warmup 1 --runs "$runs" \
        --export-csv "$work/run.csv" --prepare "$prepare" \
        -n "$program" "$(pinned "$cpus" "$command") </dev/null" \
        -n peer "$(pinned "$cpus" "$peer")" >"$work/hyperfine.txt" 2>&1) ||
        { cat "$work/hyperfine.txt" >&2; exit 1; }
      t=$(median "$work/run.csv" "$program")
      t_peer=$(median "$work/run.csv" peer)
      per_byte=$(awk -v t="$t" -v b="$bytes" 'BEGIN { print t / b }')
      [ -n "$bench_per_byte" ] || bench_per_byte=$per_byte
      ratio=$(awk -v a="$per_byte" -v b="$bench_per_byte" 'BEGIN { printf "%.2f", a / b }')
      peak=$(PATH=/usr/bin:/bin peak_kb "$dir/full" "$cpus" "$command")
      # What that run wrote (the timed runs' outputs may be gone by now).
      written=$(written_by "$dir/full")
      per_byte_both=$(awk -v t="$t" -v b="$bytes" -v w="$written" 'BEGIN { print t / (b + w) }')
      [ -n "$bench_per_byte_both" ] || bench_per_byte_both=$per_byte_both
      ratio_both=$(awk -v a="$per_byte_both" -v b="$bench_per_byte_both" 'BEGIN { printf "%.2f", a / b }')
      tenth=$(PATH=/usr/bin:/bin peak_kb "$dir/tenth" "$cpus" "$command")
      printf '%-9s %-8s %11d %-5s %9.4f %9.4f %7.2f %8.4f %8s %10s %10s %11d %8s\n' "$program" \
        "$kind" "$bytes" "$cpus" "$t" "$t_peer" "$(awk -v a="$t" -v b="$t_peer" 'BEGIN { print a / b }')" \
        "$(awk -v t="$t" -v b="$bytes" 'BEGIN { print t / (b / 1048576) }')" "$ratio" "$peak" "$tenth" \
        "$written" "$ratio_both"
      worst_ratio=$(awk -v a="$ratio" -v b="$worst_ratio" 'BEGIN { print (a + 0 > b + 0) ? a : b }')
      worst_both=$(awk -v a="$ratio_both" -v b="$worst_both" 'BEGIN { print (a + 0 > b + 0) ? a : b }')
      for kb in "$peak" "$tenth"; do
        worst_peak=$(awk -v a="$kb" -v b="$worst_peak" 'BEGIN { print (a + 0 > b + 0) ? a : b }')
      done
    done < "$work/inputs"
  done
  rm -rf "${work:?}/$program"
done
printf 'worst slowdown per byte against the benchmark input: %s (target <= 3)\n' "$worst_ratio"
printf 'worst slowdown per byte read and written: %s\n' "$worst_both"
printf 'highest peak memory: %s kB (target <= %d kB, 32 MiB)\n' "$worst_peak" $((32 * 1024))
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
