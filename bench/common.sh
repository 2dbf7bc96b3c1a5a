# What the benchmark scripts share; sourced by each.

command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

# The settings file on standard output: the given values by line number,
# OTHERS on the other lines up to LAST_LINE.
settings() {  # LAST_LINE OTHERS LINE=VALUE...
  local last=$1 others=$2
  shift 2
  PAIRS="$*" OTHERS=$others awk -v last="$last" 'BEGIN {
    n = split(ENVIRON["PAIRS"], kv, " ")
    for (i = 1; i <= n; i++) { split(kv[i], p, "="); value[p[1]] = p[2] }
    for (i = 1; i <= last; i++) printf "%s\r\n", (i in value) ? value[i] : ENVIRON["OTHERS"] }'
}

# The median of the row of hyperfine's CSV export whose command name is $2.
median() {
  awk -F, -v name="$2" 'NR > 1 && $1 == name { print $4 }' "$1"
}

# The speed-up over one thread of each row of a thread-count run, whose
# commands hyperfine named "threads N" (-n 'threads {threads}'), the first
# of them "threads 1".
print_speedups() {
  awk -F, 'NR == 2 { one = $4 }
    NR > 1 { split($1, w, " "); printf "QUORIN_THREADS=%-2s %.4f s   speed-up %.2f\n", w[2], $4, one / $4 }' "$1"
}

# KELDROVA's hosts of a benchmark below $1: host/ with the log ($2, or a
# 200 MB one made by make-callers) linked in as CALLERS, small/ with a tenth
# of it, each with a KARDUN.CFG of the colours alone. Sets size to the log's
# bytes; the log itself stays as $1/pristine.
keldrova_hosts() {
  local work=$1
  if [ -n "$2" ]; then cp "$2" "$work/pristine"; else "$here/make-callers" "$work/pristine" 200; fi
  mkdir "$work/host" "$work/small"
  for i in $(seq 1 120); do
    case $i in 14) echo 7 ;; 15) echo 1 ;; 116) echo 4 ;; 117) echo 15 ;; *) echo ;; esac
  done | sed 's/$/\r/' > "$work/host/KARDUN.CFG"
  cp "$work/host/KARDUN.CFG" "$work/small/KARDUN.CFG"
  ln "$work/pristine" "$work/host/CALLERS"
  size=$(stat -c %s "$work/pristine")
  head -c $((size / 10)) "$work/pristine" > "$work/small/CALLERS"
}
