#!/usr/bin/env python3
"""Three months of nightly runs on a copy of the sample host, with an archive:
the calls of September to November 1993 from the sample host's generator
(examples/source/callers.awk), each night's calls written at the top of
CALLERS, then KELDROVA with --archive and MOSSGARD 14, as the nightly run
does, under faketime at 03:30 the next morning. The archive so holds every
call of the three months while CALLERS keeps two weeks.

Usage: nightly_archive.py SOURCE_DIR BIN_DIR HOST_DIR
Used by the browser test of the web page and by scripts/screenshot.
"""
import glob
import os
import shutil
import subprocess
import sys
from datetime import date, timedelta

MONTHS = [(9, 30, 309), (10, 31, 310), (11, 30, 311)]  # month, days, seed
ARCHIVE = "KELDROVA.DB"


def calls_of_month(source, month, days, seed):
    """The calls of a month, newest first, as (date, bytes)."""
    text = subprocess.run(
        ["awk", "-v", "seed=%d" % seed, "-v", "gap=2400", "-v", "first=1", "-v", "days=%d" % days,
         "-v", "month=%d" % month, "-v", "node=1", "-f",
         os.path.join(source, "examples", "source", "callers.awk")],
        stdout=subprocess.PIPE, check=True, env=dict(os.environ, LC_ALL="C")).stdout
    calls = []
    for line in text.split(b"\r\n")[:-1]:
        at = line.find(b" @ ")
        if line[:1] > b" " and at >= 8:
            mm, dd, yy = line[at - 8:at].split(b"-")
            calls.append([date(1900 + int(yy), int(mm), int(dd)), b""])
        if calls:
            calls[-1][1] += line + b"\r\n"
    return calls


def faketime_library():
    """Debian's libfaketime, wherever its architecture puts it."""
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
    return found[0] if found else "/usr/lib/faketime/libfaketime.so.1"


def environment(when):
    """The environment of a run at the given local time: libfaketime preloaded
    as such (its wrapper names a semaphore after its process number, and one
    left by a killed wrapper stops a later one), after a sanitized build's
    own runtime."""
    env = dict(os.environ)
    env["FAKETIME"] = "@" + when
    preload = env.get("LD_PRELOAD", "")
    env["LD_PRELOAD"] = (preload + ":" if preload else "") + faketime_library()
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "verify_asan_link_order=0"
    return env


def build(source, bin_dir, host):
    shutil.rmtree(host, ignore_errors=True)
    shutil.copytree(os.path.join(source, "examples", "host"), host)
    calls = []
    for month, days, seed in MONTHS:
        calls = calls_of_month(source, month, days, seed) + calls
    with open(os.path.join(host, "CALLERS"), "wb"):
        pass
    night = date(1993, 9, 1)
    while night <= date(1993, 11, 30):
        new = b"".join(text for day, text in calls if day == night)
        path = os.path.join(host, "CALLERS")
        with open(path, "rb") as f:
            old = f.read()
        with open(path, "wb") as f:
            f.write(new + old)
        morning = night + timedelta(days=1)
        for command in ([os.path.join(bin_dir, "keldrova"), "--archive", ARCHIVE, "NIGHT.TXT"],
                        [os.path.join(bin_dir, "mossgard"), "14"]):
            run = subprocess.run(command, cwd=host, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                 env=environment(morning.isoformat() + " 03:30:00"))
            if run.returncode != 0:
                raise RuntimeError("%s on %s: %s" % (command[0], night, run.stderr.decode()))
        night = morning
    return sum(1 for _ in calls)


if __name__ == "__main__":
    source_dir, bin_dir, host_dir = sys.argv[1:4]
    print("%d calls in three months of nightly runs" % build(source_dir, bin_dir, host_dir))
