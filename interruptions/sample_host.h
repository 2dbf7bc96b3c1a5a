// The sample host (examples/host/) as the interruption tests use it: a
// fresh copy with the files of an earlier run beside the host's, each
// program's command line, and every file of the host byte for byte.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "host_fixture.h"

namespace interruptions {

struct Program {
  std::string name;  // as installed: "tolvena"
  std::vector<std::string> args;
  std::string input;  // standard input: its keys
};

const Program& Keldrova();
const Program& Mossgard();
const Program& Pirkeld();
const Program& Tolvena();
const Program& Solbrane();

// A copy of the sample host at path, with what an earlier run left for
// each program to replace: SOLBRANE's lists of another threshold, an old
// error log of PIRKELD. The backups of MOSSGARD's and TOLVENA's earlier runs
// and STATGRAF.DAT are the sample's own or absent.
void MakeHost(const std::string& path);

// The options a program runs with on a host: the stand-ins first on PATH,
// the clock fixed at the start.
quorin_test::RunOptions HostOptions(const std::string& host);
quorin_test::RunResult RunOn(const Program& program, const std::string& host);

// Every regular file under the host, by its path relative to the host. A
// ZIP archive is taken by what it holds (names and bytes, through unzip),
// since its own bytes carry the times of the files it holds.
using Files = std::map<std::string, std::string>;
Files Snapshot(const std::string& host);
// The names of the files in which two snapshots differ.
std::vector<std::string> Differences(const Files& a, const Files& b);

// --- runs that are interrupted ---

// Makes this process adopt the processes its children leave (a subreaper),
// so that it can wait for the outside programs of a run that was killed.
void AdoptOrphans();
// Waits until pid has ended (its status kept) or half a minute passed.
bool WaitForEnd(pid_t pid, int& status);
// Waits until every child of this process has ended: the outside programs
// of a run that was killed go on to their end, and without a terminal they
// lead process groups of their own. Needs AdoptOrphans and no other child
// meanwhile; one left at the limit is killed (false).
bool WaitForOrphans();

// Runs the program on the host with the fault shim holding the call (as
// QUORIN_FAULT_HOLD takes it, "rename:DIR:2"), sends the signal to it, or
// to its process group, while the call is held, and waits for it and for
// what it started. False when the run never came to the call.
bool SignalWhileHeld(const Program& program, const std::string& host, const std::string& hold,
                     int signalNumber, bool group);

}  // namespace interruptions
