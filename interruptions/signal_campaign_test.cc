// The signal campaign: each program runs on a copy of the sample host and
// gets SIGINT, SIGTERM, SIGHUP or SIGKILL, sent to it alone or to its
// process group (as Ctrl-C is), at a moment chosen at random: a while
// after its start, or while the fault shim holds one of its calls (a
// rename, a write, a copy) or one of its outside programs' calls. While it
// runs, the host's files are read over and over; each must exist and be
// whole at every moment: as before the run or as its result. After the
// interruption nothing may be lost, and the next run must leave exactly
// the files of an uninterrupted run.
//
// The moments come from a seed, printed at the start; QUORIN_CAMPAIGN_SEED
// replays one, QUORIN_CAMPAIGN_TRIALS sets the number of interruptions per
// program.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "file_holders.h"
#include "host_fixture.h"
#include "sample_host.h"

namespace {

using namespace interruptions;
using quorin_test::ReadFile;
using quorin_test::RunResult;
using quorin_test::ScratchDir;

constexpr int kDefaultTrials = 48;

// What every check of a trial compares with: the host before the run,
// after one uninterrupted run and after two, and the files an interrupted
// run may leave on the way (TOLVENA's sorted listing).
struct Results {
  Files before, once, twice;
  std::map<std::string, std::vector<std::string>> between;
};

// One program's part in the campaign.
struct Campaign {
  const Program& program;
  // Calls to hold ("rename:DIR:2": the second rename naming DIR) in the
  // program or in an outside program it starts.
  std::vector<std::string> holds;
  // The host's files that must be whole at every moment.
  std::vector<std::string> watched;
  // Checks, after the interruption, that nothing is lost.
  std::function<void(const Results&, const Files& now)> nothingLost;
  // What the next run must leave, from what the interrupted one left and
  // whether it was a whole run (it ended with exit code 0, or was killed on
  // its way out with a whole run's files left).
  std::function<Files(const Results&, const Files& interrupted, bool whole)> expected;
  // The next run's exit code: 0 unless it has nothing left to do.
  std::function<int(const Results&, const Files& interrupted)> nextExitCode;
};

std::string Get(const Files& files, const std::string& name) {
  auto found = files.find(name);
  return found == files.end() ? "" : found->second;
}

bool Has(const Files& files, const std::string& name) {
  return files.count(name) != 0;
}

// The files without the empty lock files a killed run leaves, which the
// next run removes.
Files WithoutLocks(Files files) {
  for (auto it = files.begin(); it != files.end();) {
    const std::string& name = it->first;
    bool lock = name.size() > 4 && name.compare(name.size() - 4, 4, ".LCK") == 0;
    it = lock && it->second.empty() ? files.erase(it) : std::next(it);
  }
  return files;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  return quorin_test::SplitCrLf(text);
}

int AlwaysZero(const Results&, const Files&) {
  return 0;
}

Files Once(const Results& results, const Files&, bool) {
  return results.once;
}

void Unchanged(const Results& results, const Files& now, std::initializer_list<const char*> names) {
  for (const char* name : names) EXPECT_EQ(Get(now, name), Get(results.before, name)) << name;
}

// --- the five programs ---

Campaign TolvenaCampaign() {
  Campaign c{
      Tolvena(),
      {"rename:TOLVENA.JNL:1", "rename:TOLVENA.JNL:2", "rename:TOLVENA.JNL:3",
       "rename:TOLVENA.JNL:4", "rename:UPLOAD.BAK:1", "write:DIR.BAK.$$$:1", "rename:DIR.BAK:1",
       // In the sorter, then in TOLVENA, which renames the sorted listing.
       "rename:DIRSORT.TMP:1", "rename:DIR:1",
       // In zip, which the archiver starts.
       "rename:DIR.ZIP:1", "write:DIRTEMP.TMP:1", "rename:DIR:2"},
      {"DIR"},
      nullptr,
      Once,
      nullptr};
  c.nothingLost = [](const Results& results, const Files& now) {
    // Every line of the listing in the listing or its backup, every upload
    // entry (by its entry line's file name) there or in the upload listings.
    const std::string listing = Get(now, "DIR"), backup = Get(now, "DIR.BAK");
    for (const std::string& line : CrLfLines(Get(results.before, "DIR"))) {
      bool kept = listing.find(line + "\r\n") != std::string::npos ||
                  backup.find(line + "\r\n") != std::string::npos;
      EXPECT_TRUE(kept) << line;
    }
    const std::string uploads = Get(now, "UPLOAD.DIR") + Get(now, "UPLOAD.BAK");
    for (const std::string& line : CrLfLines(Get(results.before, "UPLOAD.DIR"))) {
      if (line.empty() || line[0] == ' ') continue;
      const std::string name = line.substr(0, 12);
      bool kept = listing.find("\n" + name) != std::string::npos ||
                  backup.find("\n" + name) != std::string::npos ||
                  uploads.find(name) != std::string::npos;
      EXPECT_TRUE(kept) << name;
    }
  };
  // A run that was complete leaves the next nothing to merge.
  c.nextExitCode = [](const Results& results, const Files& interrupted) {
    return WithoutLocks(interrupted) == results.once ? 1 : 0;
  };
  return c;
}

Campaign MossgardCampaign() {
  Campaign c{Mossgard(),
             {"copy:CALLERS.BAK.$$$:1", "rename:CALLERS.BAK:1", "write:CALLERS.$$$:1",
              "rename:CALLERS:1", "copy:CALLERS.B1.$$$:1", "rename:CALLERS.B1:1",
              "write:CALLERS.1.$$$:1", "rename:CALLERS.1:1"},
             {"CALLERS", "CALLERS.1"},
             nullptr,
             Once,
             AlwaysZero};
  static const std::pair<const char*, const char*> kLogs[] = {{"CALLERS", "BACKUP/CALLERS.BAK"},
                                                              {"CALLERS.1", "BACKUP/CALLERS.B1"}};
  c.nothingLost = [](const Results& results, const Files& now) {
    // Each log as it was, or pruned with its whole backup beside it.
    for (const auto& [log, backup] : kLogs) {
      const std::string old = Get(results.before, log);
      bool kept = Get(now, log) == old ||
                  (Get(now, log) == Get(results.once, log) && Get(now, backup) == old);
      EXPECT_TRUE(kept) << log;
    }
  };
  // A whole run is done, and the next is a second run: its backups are the
  // pruned logs. After any other end the next run finishes the interrupted
  // one: each backup holds its log as it was before the interrupted run
  // pruned it, every line of it, and each log is pruned as one uninterrupted
  // run prunes it.
  c.expected = [](const Results& results, const Files&, bool whole) {
    if (whole) return results.twice;
    Files expected = results.once;
    for (const auto& [log, backup] : kLogs) {
      expected[backup] = Get(results.before, log);
      expected[log] = Get(results.once, log);
    }
    return expected;
  };
  return c;
}

Campaign KeldrovaCampaign() {
  Campaign c{
      Keldrova(),  {"rename:KELDROVA.JNL:1", "write:KV_UNK.LST:1", "write:STATGRAF.DAT.$$$:1"},
      {"CALLERS"}, nullptr,
      nullptr,     AlwaysZero};
  c.nothingLost = [](const Results& results, const Files& now) {
    Unchanged(results, now, {"CALLERS", "KARDUN.CFG"});
    for (const char* name : {"STATGRAF.DAT", "KV_UNK.LST"}) {
      EXPECT_EQ(Get(now, name).rfind(Get(results.before, name), 0), 0u) << name;
    }
  };
  // A run that got to its end had its lines kept: the next one adds its own.
  c.expected = [](const Results& results, const Files& interrupted, bool) {
    bool complete = !Has(interrupted, "KELDROVA.JNL") &&
                    Get(interrupted, "STATGRAF.DAT") != Get(results.before, "STATGRAF.DAT");
    return complete ? results.twice : results.once;
  };
  return c;
}

Campaign SolbraneCampaign() {
  Campaign c{Solbrane(),
             {"write:TOPTEN.IND.$$$:1", "rename:TOPTEN.IND:1", "rename:TOPTEN.IND:2",
              "write:SOLBRANE.TXT.$$$:1", "rename:SOLBRANE.TXT:1"},
             {"INDEX/TOPTEN.IND", "TEXT/TOPTEN.IND", "TEXT/SOLBRANE.TXT"},
             nullptr,
             Once,
             AlwaysZero};
  c.nothingLost = [](const Results& results, const Files& now) {
    Unchanged(results, now, {"LOGS/TRANSFER.LOG", "INDEX/DIR.IND", "TEXT/FREEFILE.LST"});
  };
  return c;
}

Campaign PirkeldCampaign() {
  Campaign c{Pirkeld(),
             {"write:DIR.ERR.$$$:1", "close:DIR.ERR.$$$:1", "rename:DIR.ERR:1"},
             {"DIR", "DIR.ERR"},
             nullptr,
             Once,
             AlwaysZero};
  c.nothingLost = [](const Results& results, const Files& now) {
    Unchanged(results, now, {"DIR", "KARDUN.CFG"});
  };
  return c;
}

// --- running one interruption ---

// Reads the watched files over and over while a run lasts, and keeps what
// it saw that is neither as before the run nor one of its results.
struct Watcher {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::vector<std::string> seen;
  std::thread thread;
  Watcher(const std::string& host, const Campaign& campaign, const Results& results) {
    thread = std::thread([this, host, &campaign, &results] {
      while (!stop) {
        for (const std::string& name : campaign.watched) {
          const std::string path = host + "/" + name;
          std::error_code ignored;
          bool exists = std::filesystem::exists(path, ignored);
          std::string bytes = ReadFile(path);
          std::vector<std::string> allowed = {Get(results.before, name), Get(results.once, name)};
          auto extra = results.between.find(name);
          if (extra != results.between.end()) {
            allowed.insert(allowed.end(), extra->second.begin(), extra->second.end());
          }
          bool whole = exists && std::find(allowed.begin(), allowed.end(), bytes) != allowed.end();
          if (!whole) {
            std::lock_guard<std::mutex> lock(mutex);
            if (seen.size() < 5) {
              seen.push_back(name + (exists ? " held " + std::to_string(bytes.size()) +
                                                  " bytes of no whole file"
                                            : " was missing"));
            }
          }
        }
      }
    });
  }
  std::vector<std::string> Finish() {
    stop = true;
    thread.join();
    return seen;
  }
};

struct Trial {
  std::string hold;  // "" for a moment after a delay
  int delayUs = 0;
  int signal = SIGTERM;
  bool group = false;
  std::string Describe() const {
    std::string what = hold.empty() ? std::to_string(delayUs) + " us after the start"
                                    : "while the shim holds " + hold;
    return std::string(strsignal(signal)) + " to " + (group ? "the process group" : "it alone") +
           " " + what;
  }
};

void RunTrial(const Campaign& campaign, const Results& results, const std::string& base,
              const Trial& trial) {
  ScratchDir scratch;
  const std::string host = scratch / "host";
  std::filesystem::copy(base, host, std::filesystem::copy_options::recursive);
  ScratchDir holdDir;
  quorin_test::RunOptions options = HostOptions(host);
  options.input = campaign.program.input;
  if (!trial.hold.empty()) {
    options.preload = quorin_test::FaultShimPath();
    options.env["QUORIN_FAULT_HOLD"] = trial.hold;
    options.env["QUORIN_FAULT_HOLD_DIR"] = holdDir.path;
  }

  Watcher watcher(host, campaign, results);
  pid_t pid = quorin_test::StartProgram(quorin_test::StagePath("bin/" + campaign.program.name),
                                        campaign.program.args, options, scratch / "output");
  int status = 0;
  bool ended = false;
  if (trial.hold.empty()) {
    std::this_thread::sleep_for(std::chrono::microseconds(trial.delayUs));
  } else {
    bool held = quorin_test::WaitUntil(
        [&] {
          ended = ended || waitpid(pid, &status, WNOHANG) == pid;
          return ended || quorin_test::Exists(holdDir / "held");
        },
        30000);
    EXPECT_TRUE(held && !ended) << "the run never came to " << trial.hold;
  }
  if (!ended) kill(trial.group ? -pid : pid, trial.signal);
  quorin_test::WriteFile(holdDir / "go", "");
  if (!ended) ended = WaitForEnd(pid, status);
  EXPECT_TRUE(ended) << "the run did not end";
  EXPECT_TRUE(WaitForOrphans()) << "its outside programs did not end";
  std::vector<std::string> seen = watcher.Finish();
  EXPECT_EQ(seen, std::vector<std::string>{}) << ReadFile(scratch / "output");

  const Files interrupted = Snapshot(host);
  const bool succeeded = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  {
    SCOPED_TRACE("after the interruption");
    campaign.nothingLost(results, interrupted);
    // A success is a whole run, whatever signal came after it.
    if (succeeded) {
      EXPECT_EQ(Differences(WithoutLocks(interrupted), WithoutLocks(results.once)),
                std::vector<std::string>{});
    }
  }
  RunResult next = RunOn(campaign.program, host);
  EXPECT_FALSE(next.timedOut);
  EXPECT_EQ(next.exitCode, campaign.nextExitCode(results, interrupted)) << "the next run\n"
                                                                        << next.out << next.err;
  const Files left = Snapshot(host);
  // A run killed after its end had removed its journal, on its way out (the
  // sanitizers' checks at exit make that a long moment), is a whole run too:
  // its files are those of one uninterrupted run.
  const bool whole = succeeded || WithoutLocks(interrupted) == WithoutLocks(results.once);
  EXPECT_EQ(Differences(left, campaign.expected(results, interrupted, whole)),
            std::vector<std::string>{})
      << "after the next run";
}

uint64_t CampaignSeed() {
  const char* given = std::getenv("QUORIN_CAMPAIGN_SEED");
  if (given != nullptr && *given != '\0') return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

int CampaignTrials() {
  const char* given = std::getenv("QUORIN_CAMPAIGN_TRIALS");
  int trials = given != nullptr ? std::atoi(given) : 0;
  return trials > 0 ? trials : kDefaultTrials;
}

void RunCampaign(const Campaign& campaign) {
  // Adopts the outside programs of a run killed alone, to wait for them.
  AdoptOrphans();
  const uint64_t seed = CampaignSeed();
  std::cout << campaign.program.name << ": seed " << seed << " (QUORIN_CAMPAIGN_SEED=" << seed
            << " replays it)" << std::endl;

  // The host as every trial begins, and the results to compare with.
  ScratchDir scratch;
  const std::string base = scratch / "base";
  MakeHost(base);
  Results results;
  results.before = Snapshot(base);
  const std::string clean = scratch / "clean";
  std::filesystem::copy(base, clean, std::filesystem::copy_options::recursive);
  const auto start = std::chrono::steady_clock::now();
  RunResult once = RunOn(campaign.program, clean);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(once.exitCode, 0) << once.out << once.err;
  results.once = Snapshot(clean);
  RunOn(campaign.program, clean);
  results.twice = Snapshot(clean);
  if (campaign.program.name == "tolvena") {
    // The sorted listing, not yet refreshed.
    quorin_test::RunOptions options;
    options.directory = clean;
    RunResult sorted = quorin_test::Run(quorin_test::StagePath("libexec/quorin/GOLMIRA2.COM"),
                                        {"DIR.BAK", "SORTED"}, options);
    ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
    results.between["DIR"] = {ReadFile(clean + "/SORTED")};
  }

  // The moments: a held call, or a while after the start, up to a little
  // longer than an uninterrupted run takes.
  const int longest =
      static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 3 / 2);
  std::mt19937_64 random(seed);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  for (int n = 1; n <= CampaignTrials(); ++n) {
    Trial trial;
    trial.signal = signals[random() % 4];
    trial.group = random() % 2 == 0;
    if (random() % 2 == 0) {
      trial.hold = campaign.holds[random() % campaign.holds.size()];
    } else {
      trial.delayUs = static_cast<int>(random() % static_cast<uint64_t>(longest + 1));
    }
    SCOPED_TRACE(campaign.program.name + " seed " + std::to_string(seed) + ", interruption " +
                 std::to_string(n) + ": " + trial.Describe());
    RunTrial(campaign, results, base, trial);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(SignalCampaign, Tolvena) {
  RunCampaign(TolvenaCampaign());
}

TEST(SignalCampaign, Mossgard) {
  RunCampaign(MossgardCampaign());
}

TEST(SignalCampaign, Keldrova) {
  RunCampaign(KeldrovaCampaign());
}

TEST(SignalCampaign, Solbrane) {
  RunCampaign(SolbraneCampaign());
}

TEST(SignalCampaign, Pirkeld) {
  RunCampaign(PirkeldCampaign());
}

}  // namespace
