#!/usr/bin/env bash
# Times MOSSGARD on a caller log of about 200 MB, with and without an age
# window, against copying the file and a grep -v of its remark lines. Runs
# are in the steady state of a nightly job: last run's backup is there, so
# MOSSGARD replaces it, and the copy is timed over an existing file too.
# Usage: bench/mossgard.sh [BUILD_DIR] [CALLERS_FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/release}" && pwd)
mossgard=$build/pruner/mossgard
[ -x "$mossgard" ] || { echo "no $mossgard: build first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${2:-}" ]; then cp "$2" "$work/pristine"; else "$here/make-callers" "$work/pristine" 200; fi
mkdir "$work/host"
for i in $(seq 1 120); do
  case $i in 14) echo 7 ;; 15) echo 1 ;; 30) echo ;; 116) echo 4 ;; 117) echo 15 ;; *) echo 0 ;; esac
done | sed 's/$/\r/' > "$work/host/KARDUN.CFG"
# The remark lines: third byte 0x9D.
remark=$(printf '^..\x9D')

seconds() {  # runs "$@" and prints its wall time in seconds
  local start end
  start=$(date +%s.%N)
  "$@" >"$work/out"  # a real file: grep stops early when it writes to /dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }

prepare() {  # the log as the host left it, and last run's backup beside it
  cp "$work/pristine" "$work/host/CALLERS"
  cp "$work/pristine" "$work/host/CALLERS.BAK"
  sync
}

t_cp_new=$(seconds cp "$work/pristine" "$work/copy")
sync
t_cp=$(seconds cp "$work/pristine" "$work/copy")
t_grep=$(LC_ALL=C seconds grep -a -v "$remark" "$work/pristine")
prepare
t_plain=$(cd "$work/host" && seconds "$mossgard")
prepare
t_window=$(cd "$work/host" && seconds "$mossgard" 30)

size=$(stat -c %s "$work/pristine")
printf 'caller log: %d bytes\n' "$size"
printf 'cp to a new file:   %6.2f s\n' "$t_cp_new"
printf 'cp over a copy:     %6.2f s\n' "$t_cp"
printf 'grep -v remarks:    %6.2f s\n' "$t_grep"
printf 'mossgard:           %6.2f s   %.2f x cp   %.2f x grep\n' "$t_plain" "$(ratio "$t_plain" "$t_cp")" "$(ratio "$t_plain" "$t_grep")"
printf 'mossgard 30 days:   %6.2f s   %.2f x cp   %.2f x grep\n' "$t_window" "$(ratio "$t_window" "$t_cp")" "$(ratio "$t_window" "$t_grep")"
