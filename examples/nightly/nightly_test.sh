#!/bin/sh
# nightly_test.sh ROOT SCRATCH
#
# The nightly run as the package ships it, from ROOT (the package unpacked
# by the package test): systemd-analyze verify on the units with their
# programs present in ROOT; the service's and the cron line's commands, run
# as they stand with their paths moved into ROOT, on copies of the sample
# host with and without UPLOAD.DIR; a failing step that stops the run; and
# a run that finds the lock taken.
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

# The service on a host with uploads: the statistics taken before the
# prune (the report is the reference run's), the logs pruned, the uploads
# merged, the popularity list written.
host=$scratch/with-uploads
fresh "$host"
run_service >"$scratch/service.out" 2>&1 || { cat "$scratch/service.out" >&2; fail "service run failed"; }
same "$scratch/reference/REFERENCE.TXT" "$host/STATS.TXT"
[ -s "$host/KELDROVA.DB" ] || fail "no archive of the calls"
same "$scratch/reference/CALLERS" "$host/BACKUP/CALLERS.BAK"
differs "$scratch/reference/CALLERS" "$host/CALLERS"
[ ! -e "$host/UPLOAD.DIR" ] && [ -s "$host/UPLOAD.BAK" ] && [ -s "$host/DIR.ZIP" ] || fail "uploads not merged"
[ -s "$host/TEXT/SOLBRANE.TXT" ] && [ -s "$host/INDEX/TOPTEN.IND" ] || fail "no popularity list"

# The cron line on a host without UPLOAD.DIR: no TOLVENA, the rest runs.
host=$scratch/without-uploads
fresh "$host"
rm "$host/UPLOAD.DIR"
run_cron >"$scratch/cron.out" 2>&1 || { cat "$scratch/cron.out" >&2; fail "cron run failed"; }
grep -q 'no UPLOAD.DIR' "$scratch/cron.out" || fail "no word of the missing UPLOAD.DIR"
same "$scratch/reference/DIR" "$host/DIR"
[ ! -e "$host/DIR.ZIP" ] || fail "TOLVENA ran without UPLOAD.DIR"
differs "$scratch/reference/CALLERS" "$host/CALLERS"
[ -s "$host/TEXT/SOLBRANE.TXT" ] || fail "no popularity list"

PATH=$root/usr/libexec/quorin:$root/usr/bin:$PATH
export PATH

# A step that fails ends the run with its exit code: with the report's name
# taken by a directory KELDROVA stops, and the logs are not pruned.
host=$scratch/failing
fresh "$host"
mkdir "$host/STATS.TXT"
code=0
(cd "$host" && "$nightly/quorin-nightly" 14 "$parameter" >"$scratch/failing.out" 2>&1) || code=$?
[ $code -eq 1 ] || { cat "$scratch/failing.out" >&2; fail "failing KELDROVA: exit code $code"; }
grep -q 'keldrova ended with exit code 1' "$scratch/failing.out" || fail "no word of the failed step"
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
echo "nightly run: units verified; service, cron line, failing step and lock checked"
