# What the benchmark scripts share; sourced by each.

command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 1; }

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
