#!/bin/sh
# nightly_test.sh ROOT SCRATCH
#
# The nightly run as the package ships it, from ROOT (the package unpacked
# by the package test): systemd-analyze verify on the units with their
# programs present in ROOT; the service's and the cron line's commands, run
# as they stand with their paths moved into ROOT, on copies of the sample
# host with and without UPLOAD.DIR, each quiet on standard output and
# standard error; the usage; a warning passed on; the screens in the
# journal under systemd; a settings problem and a failing step that stop
# the run and say which program failed and where its screens are; and a
# run that finds the lock taken.
set -eu
root=$1 scratch=$2
nightly=$root/usr/share/quorin-host-tools/nightly
parameter='1/LOGS\TRANSFER.LOG/TEXT\/Quorin█Demo█BBS/11/1/2'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"

# systemd-analyze verify with --root resolves the units' paths inside ROOT;
# the units the service depends on by default come from this system.
mkdir -p "$root/etc/systemd/system" "$root/usr/lib/systemd"
cp "$nightly/quorin-nightly.service" "$nightly/quorin-nightly.timer" "$root/etc/systemd/system/"
rm -rf "$root/usr/lib/systemd/system"
cp -R /lib/systemd/system "$root/usr/lib/systemd/system"
systemd-analyze verify --root="$root" quorin-nightly.service quorin-nightly.timer >"$scratch/verify" 2>&1 ||
  { cat "$scratch/verify" >&2; fail "systemd-analyze verify failed"; }
[ ! -s "$scratch/verify" ] || { cat "$scratch/verify" >&2; fail "systemd-analyze verify warned"; }

# A fresh copy of the sample host, and a reference run of KELDROVA on one.
fresh() {
  rm -rf "$1"
  cp -R "$root/usr/share/quorin-host-tools/host" "$1"
}
fresh "$scratch/reference"
(cd "$scratch/reference" && "$root/usr/bin/keldrova" REFERENCE.TXT </dev/null >/dev/null)

# The example paths moved into the scratch: /srv/quorin to the host copy,
# /usr/ into ROOT; the system's own PATH after it for sh, flock and zip.
into_root() { sed "s#/srv/quorin#$host#g; s#/usr/#$root/usr/#g"; }

# Runs the service's ExecStart= in its WorkingDirectory= with its PATH=,
# standard input null; systemd and sh both read "\\" in double quotes as
# one backslash.
run_service() {
  unit=$root/etc/systemd/system/quorin-nightly.service
  dir=$(sed -n 's/^WorkingDirectory=//p' "$unit" | into_root)
  path=$(sed -n 's/^Environment=PATH=//p' "$unit" | into_root)
  command=$(sed -n 's/^ExecStart=//p' "$unit" | into_root)
  [ "$dir" = "$host" ] || fail "WorkingDirectory= is not /srv/quorin"
  grep -q '^StandardInput=null$' "$unit" || fail "no StandardInput=null"
  grep -q '^User=[a-z]' "$unit" || fail "no User="
  (cd "$dir" && PATH=$path:$PATH sh -c "exec $command" </dev/null)
}

# Runs the cron line's command with the cron file's PATH, as cron does
# with sh; the line has its user field between the times and the command.
run_cron() {
  cron=$nightly/quorin-nightly.cron
  path=$(sed -n 's/^PATH=//p' "$cron" | into_root)
  line=$(grep -v '^#' "$cron" | grep -v '^PATH=' | grep .)
  [ "$(echo "$line" | wc -l)" -eq 1 ] || fail "the cron file holds more than one line"
  echo "$line" | {
    read -r minute hour day month weekday user command
    [ "$minute $hour $day $month $weekday" = "30 3 * * *" ] || fail "cron times: $minute $hour $day $month $weekday"
    [ "$user" = quorin ] || fail "cron user field: $user"
    command=$(echo "$command" | into_root)
    PATH=$path:$PATH sh -c "$command" </dev/null
  }
}

same() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }
differs() { ! cmp -s "$1" "$2" || fail "$2 unchanged"; }

log=quorin-nightly.log

# The service on a host with uploads: nothing on standard output or
# standard error; the statistics taken before the prune (the report is the
# reference run's) with the web page and JSON beside them, the logs pruned,
# the uploads merged, the popularity list written, every screen in the log.
host=$scratch/with-uploads
fresh "$host"
run_service >"$scratch/service.out" 2>"$scratch/service.err" ||
  { cat "$scratch/service.out" "$scratch/service.err" >&2; fail "service run failed"; }
[ ! -s "$scratch/service.out" ] || { cat "$scratch/service.out" >&2; fail "the service run wrote to standard output"; }
[ ! -s "$scratch/service.err" ] || { cat "$scratch/service.err" >&2; fail "the service run wrote to standard error"; }
same "$scratch/reference/REFERENCE.TXT" "$host/STATS.TXT"
[ -s "$host/STATS.HTML" ] && [ -s "$host/STATS.JSON" ] || fail "no STATS.HTML and STATS.JSON beside STATS.TXT"
[ -s "$host/KELDROVA.DB" ] || fail "no archive of the calls"
same "$scratch/reference/CALLERS" "$host/BACKUP/CALLERS.BAK"
differs "$scratch/reference/CALLERS" "$host/CALLERS"
[ ! -e "$host/UPLOAD.DIR" ] && [ -s "$host/UPLOAD.BAK" ] && [ -s "$host/DIR.ZIP" ] || fail "uploads not merged"
[ -s "$host/TEXT/SOLBRANE.TXT" ] && [ -s "$host/INDEX/TOPTEN.IND" ] || fail "no popularity list"
for program in quorin-check keldrova mossgard tolvena solbrane; do
  grep -q "^quorin-nightly: .* $program" "$host/$log" || fail "the log has no $program step"
done
grep -q '^Nothing wrong found\.' "$host/$log" || fail "the log lacks the settings check's report"
grep -q 'MOSSGARD processed' "$host/$log" || fail "the log lacks MOSSGARD's screen"

# The cron line on a host without UPLOAD.DIR: no TOLVENA, the rest runs,
# as quietly; a second night keeps the first night's log.
host=$scratch/without-uploads
fresh "$host"
rm "$host/UPLOAD.DIR"
for night in 1 2; do
  run_cron >"$scratch/cron.out" 2>&1 || { cat "$scratch/cron.out" >&2; fail "cron run $night failed"; }
  [ ! -s "$scratch/cron.out" ] || { cat "$scratch/cron.out" >&2; fail "cron run $night was not quiet"; }
done
grep -q 'no UPLOAD.DIR' "$host/$log" || fail "no word of the missing UPLOAD.DIR in the log"
grep -q 'MOSSGARD processed' "$host/$log.1" || fail "the first night's log is gone"
[ ! -e "$host/DIR.ZIP" ] || fail "TOLVENA ran without UPLOAD.DIR"
same "$scratch/reference/DIR" "$host/DIR"
differs "$scratch/reference/CALLERS" "$host/CALLERS"
[ -s "$host/TEXT/SOLBRANE.TXT" ] || fail "no popularity list"

PATH=$root/usr/libexec/quorin:$root/usr/bin:$PATH
export PATH

# The usage on standard output with exit code 0; an unknown option refused
# before anything runs.
out=$("$nightly/quorin-nightly" --help) || fail "--help: exit code $?"
case $out in "Usage: quorin-nightly "*) ;; *) fail "--help: $out" ;; esac
code=0
(cd "$scratch" && "$nightly/quorin-nightly" --dry-run 14 "$parameter" >"$scratch/usage.out" 2>&1) || code=$?
[ $code -eq 64 ] || fail "--dry-run: exit code $code"
grep -q 'unknown option --dry-run' "$scratch/usage.out" || fail "--dry-run: $(cat "$scratch/usage.out")"
code=0
(cd "$scratch" && "$nightly/quorin-nightly" --log "$scratch/none/x.log" 14 "$parameter" 2>"$scratch/nolog.err") || code=$?
[ $code -eq 1 ] && grep -q "cannot write its log $scratch/none/x.log; nothing was run" "$scratch/nolog.err" ||
  fail "an unwritable log: exit code $code, $(cat "$scratch/nolog.err")"

# A warning of a program reaches standard error, and so cron's mail; with
# --summary a successful run says one line.
host=$scratch/warning
fresh "$host"
(cd "$host" && "$nightly/quorin-nightly" --summary 10days "$parameter" >"$scratch/warning.out" 2>"$scratch/warning.err") ||
  { cat "$scratch/warning.err" >&2; fail "run with a warning failed"; }
[ "$(cat "$scratch/warning.err")" = "mossgard: '10days' is not a number of days: no age window" ] ||
  { cat "$scratch/warning.err" >&2; fail "the warning was not passed on alone"; }
[ "$(wc -l <"$scratch/warning.out")" -eq 1 ] && grep -q "^quorin-nightly: done in $host: " "$scratch/warning.out" ||
  { cat "$scratch/warning.out" >&2; fail "--summary: not one line"; }

# Under systemd, standard error the journal's stream: the screens go to
# standard output (the journal), and no log file is written.
host=$scratch/journal
fresh "$host"
: >"$scratch/journal.err"
stream=$(stat -L -c %d:%i "$scratch/journal.err")
(cd "$host" && JOURNAL_STREAM=$stream "$nightly/quorin-nightly" 14 "$parameter" >"$scratch/journal.out" 2>>"$scratch/journal.err") ||
  { cat "$scratch/journal.err" >&2; fail "journal run failed"; }
grep -q 'MOSSGARD processed' "$scratch/journal.out" || fail "the screens did not go to the journal"
[ ! -e "$host/$log" ] || fail "a log file beside the journal"

# A problem the settings check finds stops the run before any program
# changes a file, with the check's verdict and where the screens are.
host=$scratch/bad-settings
fresh "$host"
sed -i '28s/^/NOLOGS\\/' "$host/KARDUN.CFG"
code=0
(cd "$host" && "$nightly/quorin-nightly" 14 "$parameter" >"$scratch/bad.out" 2>"$scratch/bad.err") || code=$?
[ $code -eq 1 ] || { cat "$scratch/bad.err" >&2; fail "bad settings: exit code $code"; }
[ ! -s "$scratch/bad.out" ] || fail "bad settings: standard output not empty"
grep -q '^quorin-nightly: quorin-check ended with exit code 1' "$scratch/bad.err" || fail "bad settings: no word of the check"
grep -q '^quorin-check: line 28: .*NOLOGS' "$scratch/bad.err" || fail "bad settings: no verdict on line 28"
grep -qx "quorin-nightly: the screens of the run are in $host/$log" "$scratch/bad.err" || fail "bad settings: no word of the log"
same "$scratch/reference/CALLERS" "$host/CALLERS"
[ ! -e "$host/STATS.TXT" ] || fail "bad settings: KELDROVA ran"

# A step that fails ends the run with its exit code: with the report's name
# taken by a directory KELDROVA stops, and the logs are not pruned. The
# program, its own message and the log are named; nothing else is said.
host=$scratch/failing
fresh "$host"
mkdir "$host/STATS.TXT"
code=0
(cd "$host" && "$nightly/quorin-nightly" 14 "$parameter" >"$scratch/failing.out" 2>"$scratch/failing.err") || code=$?
[ $code -eq 1 ] || { cat "$scratch/failing.err" >&2; fail "failing KELDROVA: exit code $code"; }
[ ! -s "$scratch/failing.out" ] || fail "failing KELDROVA: standard output not empty"
{
  echo "quorin-nightly: keldrova ended with exit code 1 in $host; the run stops here."
  echo 'keldrova: I can'"'"'t open output file "STATS.TXT"!'
  echo "quorin-nightly: the screens of the run are in $host/$log"
} >"$scratch/failing.expected"
diff -u "$scratch/failing.expected" "$scratch/failing.err" || fail "failing KELDROVA: standard error"
same "$scratch/reference/CALLERS" "$host/CALLERS"

# While another run holds the lock on the host directory a run does not
# start: exit code 75, a message on standard error, the host untouched.
host=$scratch/locked
fresh "$host"
code=0
flock "$host" sh -c 'cd "$1" && exec "$2" 14 "$3"' sh "$host" "$nightly/quorin-nightly" "$parameter" \
  >"$scratch/locked.out" 2>"$scratch/locked.err" || code=$?
[ $code -eq 75 ] || { cat "$scratch/locked.out" "$scratch/locked.err" >&2; fail "locked run: exit code $code"; }
grep -q 'another run holds the lock' "$scratch/locked.err" || fail "no word of the lock"
diff -r "$root/usr/share/quorin-host-tools/host" "$host" || fail "a locked-out run changed the host"
echo "nightly run: units verified; quiet service and cron runs, usage, warning, journal, settings check, failing step and lock checked"
