// KELDROVA's archive as installed: sequences of caller logs, KELDROVA runs
// and MOSSGARD prunings, after each of which the archive holds every call
// the log ever held once, with every line any run saw of it; the report of
// a period against the report of a log made of exactly its calls; and the
// archive's safety: a run killed at any moment, two runs at once, a file
// that is not an archive, an archive of a newer schema.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"

namespace {

using namespace quorin_test;
using namespace quorin_test_lines;
using Lines = std::vector<std::string>;

// A relative name, resolved in the host's directory where the programs run. The expected error
// messages below spell it out, so they change with it.
constexpr const char* kArchive = "KELDROVA.DB";

// One installation in a scratch directory of its own. Tests that need a second, independent result
// create another Host, so no log, archive or graph file is shared between the two.
struct Host {
  ScratchDir dir;
  Host() {
    WriteSettingsFile(dir / "KARDUN.CFG", {{1, "TEST BBS"},
                                           {14, "7"},
                                           {15, "1"},
                                           {28, ""},
                                           {30, ""},
                                           {70, "0"},
                                           {116, "4"},
                                           {117, "15"}});
  }
  RunResult Run(const std::string& program, const std::vector<std::string>& args) const {
    RunOptions options;
    options.directory = dir.path;
    // The clock is the same for each run started here, so reports and graph lines of separate runs
    // can be compared byte for byte.
    options.fakeTime = "1993-11-22 06:00:00";
    return quorin_test::Run(StagePath("bin/" + program), args, options);
  }
  RunResult Keldrova(const std::vector<std::string>& args) const { return Run("keldrova", args); }
};

// A caller log of the calls, the first call first (the newest).
std::string LogOf(const std::vector<Lines>& calls) {
  Lines all;
  for (const Lines& call : calls) all.insert(all.end(), call.begin(), call.end());
  return CrLf(all);
}

// The archive's calls, each as its lines, in the order the archive gives
// them for a report (newest first).
std::vector<Lines> ArchivedCalls(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<Lines> calls;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a connection even when opening fails, and it must be closed all the
    // same.
    sqlite3_close(db);
    ADD_FAILURE() << "cannot open " << path;
    return calls;
  }
  sqlite3_stmt* statement = nullptr;
  // The id settles the order of calls with the same date and time, such as CallA and CallATwin.
  sqlite3_prepare_v2(db, "SELECT lines FROM calls ORDER BY date DESC, time DESC, id", -1,
                     &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // The length comes from SQLite instead of a search for the terminator, so a zero byte inside a
    // call's lines would not cut them short.
    calls.push_back(
        SplitCrLf(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)))));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return calls;
}

// One value of a query on the archive.
std::string Query(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // A failed open, a failed query, no row and a NULL all give the empty string. The callers
    // compare with non-empty values, so each of these shows up as a failed expectation.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// The report of the whole archive equals KELDROVA's report of a log of
// exactly the expected calls.
void ExpectWholeArchiveReport(const Host& host, const std::vector<Lines>& calls,
                              const std::string& what) {
  // A start in 1900 asks for a period report without leaving out a call of these scenarios.
  // KELDROVA archives the current CALLERS before it reports, so this run is also one more repeat
  // that must not change the result.
  RunResult period = host.Keldrova({"--archive", kArchive, "--from", "1900-01-01", "PERIOD.TXT"});
  // An ASSERT in a helper leaves only the helper; the calling test goes on with its next scenario.
  ASSERT_EQ(period.exitCode, 0) << what << period.err;
  Host reference;
  WriteFile(reference.dir / "CALLERS", LogOf(calls));
  ASSERT_EQ(reference.Keldrova({"REPORT.TXT"}).exitCode, 0) << what;
  EXPECT_EQ(ReadFile(host.dir / "PERIOD.TXT"), ReadFile(reference.dir / "REPORT.TXT")) << what;
}

// --- calls of the scenarios ---

Lines CallA() {
  // Has one line of each sort the scenarios need: the 0x9D line that a pruning takes away, and a
  // download and a logoff that are missing while the call is still open.
  return {Logon("11-21-93", "10:00:00", "9600,N", " ANSI"), Event(0xE8, "           5  read"),
          Event(0x9D, " Caller asked for more time"), Event(0xDE, " GAME.ZIP downloaded using Z"),
          Logoff("10:30:00", "  Messaging:  2.5")};
}
Lines CallB() {
  // Without a 0x9D line, so Pruned returns it unchanged.
  return {Logon("11-21-93", "08:15:00", "2400,N"), Event(0xE1, " New caller"),
          Event(0xE2, " Message left"), Logoff("08:40:00")};
}
Lines CallC() {
  // Starts at 23:30 and loses its carrier at 00:20, so the call passes midnight but belongs to the
  // 20th; it ends without a logoff line.
  return {Logon("11-20-93", "23:30:00", "14400,N"), Event(0x9D, " Node 1 recycled"),
          Event(0xDD, " Carrier lost @ 00:20:00")};
}
Lines CallD() {
  // The newest of the calls, so it stands first in any log or expected list that has it.
  return {Logon("11-21-93", "19:00:00", "2400,N"), Event(0xDF, " NEW.ZIP uploaded"),
          Logoff("19:05:00")};
}
// The same logon line as CallA's, other events: a second call of that second.
Lines CallATwin() {
  return {CallA()[0], Event(0xE3, " Sysop paged"), Logoff("10:01:00")};
}

Lines Pruned(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines) {
    // The third byte tells the kind of a line. The cast matters: where char is signed, 0x9D would
    // read as a negative number and never match. Lines shorter than three bytes are kept.
    if (!(line.size() >= 3 && static_cast<unsigned char>(line[2]) == 0x9D)) kept.push_back(line);
  }
  return kept;
}

Lines Joined(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A step of a scenario: a new CALLERS, a KELDROVA run or a MOSSGARD run.
struct Step {
  // The log is used by a Log step alone; the two kinds of run leave it empty.
  enum Kind { Log, Keldrova, Mossgard } kind;
  std::vector<Lines> log = {};
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  std::vector<Lines> expected;  // newest first
};

TEST(KeldrovaArchive, EverySequenceOfRunsAndPruningsKeepsEachCallOnce) {
  const Step run{Step::Keldrova}, prune{Step::Mossgard};
  auto log = [](std::vector<Lines> calls) { return Step{Step::Log, std::move(calls)}; };
  // CallA as a run sees it while the caller is still on: the logon, the 0xE8 line and the remark,
  // with no download or logoff yet.
  const Lines openA = {CallA()[0], CallA()[1], CallA()[2]};
  const Lines rejected = {Event(0xF7, "1200 BPS caller rejected at 19:30:00")};
  // Neither a date nor a time, so it must not start a call; the scenario expects it as the last
  // line of the call before it.
  const Lines stampless = {"GUEST LOGON REFUSED - NO DATE"};
  // The hardest case is the open call that is pruned as it closes. The first run stores CallA's
  // logon, 0xE8 line and remark; the later log has the logon, 0xE8 line, download and logoff.
  // Neither holds all five lines, yet the archive must end with all five in their order, so a run
  // has to merge the lines and may not simply replace the stored call.
  const Scenario scenarios[] = {
      {"a log run twice",
       {log({CallA(), CallB(), CallC()}), run, run},
       {CallA(), CallB(), CallC()}},
      {"a log pruned by MOSSGARD between runs",
       {log({CallA(), CallB(), CallC()}), run, prune, run, prune, run},
       {CallA(), CallB(), CallC()}},
      {"a call open at one run and closed at the next",
       {log({openA, CallB(), CallC()}), run, log({CallD(), CallA(), CallB(), CallC()}), run},
       {CallD(), CallA(), CallB(), CallC()}},
      {"remark lines removed while the open call closed",
       {log({openA, CallB(), CallC()}), run, prune,
        log({Pruned(CallA()), Pruned(CallB()), Pruned(CallC())}), run, run},
       {CallA(), CallB(), CallC()}},
      {"a call dropped from the log stays in the archive",
       {log({CallA(), CallB(), CallC()}), run, log({CallD(), CallA()}), run},
       {CallD(), CallA(), CallB(), CallC()}},
      {"two identical logon lines are two calls, run after run",
       {log({CallA(), CallATwin(), CallB()}), run, run, prune, run},
       {CallA(), CallATwin(), CallB()}},
      {"lines above the first call wait for the call above them; a stampless logon stays "
       "with its call",
       {log({rejected, Joined(CallA(), stampless), CallB()}), run, run,
        log({CallD(), rejected, Joined(CallA(), stampless), CallB()}), run},
       {Joined(CallD(), rejected), Joined(CallA(), stampless), CallB()}},
  };
  for (const Scenario& scenario : scenarios) {
    Host host;
    for (const Step& step : scenario.steps) {
      if (step.kind == Step::Log) {
        // Replaces the whole log, so a call missing from the new one is gone from CALLERS and can
        // come only from the archive.
        WriteFile(host.dir / "CALLERS", LogOf(step.log));
        continue;
      }
      RunResult result = step.kind == Step::Keldrova
                             ? host.Keldrova({"--archive", kArchive, "REPORT.TXT"})
                             : host.Run("mossgard", {});
      ASSERT_EQ(result.exitCode, 0) << scenario.name << result.err;
    }
    // The stored lines are compared first, before the report below runs KELDROVA on the host once
    // more.
    EXPECT_EQ(ArchivedCalls(host.dir / kArchive), scenario.expected) << scenario.name;
    ExpectWholeArchiveReport(host, scenario.expected, scenario.name);
  }
}

TEST(KeldrovaArchive, AnArchivingRunReportsAsARunWithout) {
  Host host;
  WriteFile(host.dir / "CALLERS", LogOf({CallA(), CallB()}));
  ASSERT_EQ(host.Keldrova({"PLAIN.TXT"}).exitCode, 0);
  std::string graph = ReadFile(host.dir / "STATGRAF.DAT");
  RunResult archived = host.Keldrova({"--archive", kArchive, "ARCHIVED.TXT"});
  ASSERT_EQ(archived.exitCode, 0) << archived.err;
  EXPECT_EQ(ReadFile(host.dir / "PLAIN.TXT"), ReadFile(host.dir / "ARCHIVED.TXT"));
  // Two runs over the same log at the same time of the clock each append the same line, so the
  // file is the first run's content twice.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), graph + graph);
  // The closing summary names what the run added.
  auto screen = LastScreen(archived.out);
  bool named = false;
  for (const std::string& row : screen) named = named || row.find("2 calls added") != row.npos;
  EXPECT_TRUE(named) << archived.out;
}

// --- the report of a period ---

// The calls of a log as the archive splits it: a stamped logon line and the
// lines after it; the lines above the first belong to none.
std::vector<Lines> SplitCalls(const std::string& log) {
  std::vector<Lines> calls;
  for (const std::string& line : SplitCrLf(log)) {
    // The cast keeps bytes above 127 from counting as negative and so as below the space. A logon
    // line must both start with a visible byte and carry the " @ " of its stamp; either alone does
    // not start a call.
    bool stamped = !line.empty() && static_cast<unsigned char>(line[0]) > 0x20 &&
                   line.find(" @ ") != std::string::npos;
    if (stamped) calls.emplace_back();
    // Until the first logon line there is no call to add to, and such lines are dropped.
    if (!calls.empty()) calls.back().push_back(line);
  }
  return calls;
}

// "mm-dd-yy" of a logon line as yyyy-mm-dd.
std::string IsoDateOf(const std::string& logon) {
  size_t at = logon.find(" @ ");
  // Takes the eight characters before " @ ", so "11-21-93" becomes "1993-11-21". The line must be
  // a stamped logon line with a full date there, which holds for the first line of the calls
  // SplitCalls returns for these logs.
  std::string date = logon.substr(at - 8, 8);
  return "19" + date.substr(6, 2) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2);
}

void ExpectPeriodReports(const std::string& log,
                         const std::vector<std::pair<std::string, std::string>>& periods) {
  Host host;
  WriteFile(host.dir / "CALLERS", log);
  // Fills the archive with the whole log. As an ordinary run it also writes the graph line and the
  // list of unknown lines, which are kept below to show that the period runs leave them alone.
  ASSERT_EQ(host.Keldrova({"--archive", kArchive, "--json", "all.json", "ALL.TXT"}).exitCode, 0);
  std::string graph = ReadFile(host.dir / "STATGRAF.DAT");
  std::string unknown = ReadFile(host.dir / "KV_UNK.LST");
  const std::vector<Lines> calls = SplitCalls(log);
  for (const auto& [from, to] : periods) {
    std::vector<std::string> args = {"--archive", kArchive};
    // An empty bound means the option is left out, so the period is open on that side.
    if (!from.empty()) args.insert(args.end(), {"--from", from});
    if (!to.empty()) args.insert(args.end(), {"--to", to});
    args.insert(args.end(), {"--json", "p.json", "PERIOD.TXT"});
    RunResult period = host.Keldrova(args);
    ASSERT_EQ(period.exitCode, 0) << from << " " << to << period.err;
    std::vector<Lines> inPeriod;
    for (const Lines& call : calls) {
      std::string date = IsoDateOf(call[0]);
      // Both ends belong to the period. Dates written year first sort as text just as they do in
      // time, so plain string comparison is enough.
      if ((from.empty() || date >= from) && (to.empty() || date <= to)) inPeriod.push_back(call);
    }
    // A period without calls would compare two empty reports and prove little, so the test data
    // must have calls in each.
    ASSERT_FALSE(inPeriod.empty()) << from << " " << to;
    Host reference;
    WriteFile(reference.dir / "CALLERS", LogOf(inPeriod));
    ASSERT_EQ(reference.Keldrova({"--json", "r.json", "REPORT.TXT"}).exitCode, 0);
    EXPECT_EQ(ReadFile(host.dir / "PERIOD.TXT"), ReadFile(reference.dir / "REPORT.TXT"))
        << from << " to " << to;
    auto p = nlohmann::json::parse(ReadFile(host.dir / "p.json"));
    auto r = nlohmann::json::parse(ReadFile(reference.dir / "r.json"));
    // Only the parts that describe the calls are compared; the period run's JSON also has
    // archivePeriod and trends, which speak of the archive.
    for (const char* key : {"tallies", "period", "summary", "linesRead", "remarkLines"}) {
      EXPECT_EQ(p[key], r[key]) << key << " " << from << " to " << to;
    }
  }
  // A period report appends no graph line and lists no unknown line.
  EXPECT_EQ(ReadFile(host.dir / "STATGRAF.DAT"), graph);
  EXPECT_EQ(ReadFile(host.dir / "KV_UNK.LST"), unknown);
}

TEST(KeldrovaArchive, PeriodReportIsTheReportOfALogOfThoseCallsOnTheSampleHost) {
  std::string log = ReadFile(QUORIN_SOURCE_DIR "/examples/host/CALLERS");
  // Covers a week, an open end, an open start, a single day that needs both bounds included, and a
  // range wider than the log.
  ExpectPeriodReports(log, {{"1993-11-08", "1993-11-14"},
                            {"1993-11-21", ""},
                            {"", "1993-11-03"},
                            {"1993-11-10", "1993-11-10"},
                            {"1900-01-01", "2100-12-31"}});
}

TEST(KeldrovaArchive, PeriodReportIsTheReportOfALogOfThoseCallsOnGeneratedLogs) {
  // Three months of the sample host's generator, newest first; every kind of
  // line stands in them.
  ScratchDir work;
  std::string log;
  // Newest month first, since the parts are joined in this order and a caller log has its newest
  // call on top.
  const std::pair<int, int> months[] = {{11, 30}, {10, 31}, {9, 30}};
  for (const auto& [month, days] : months) {
    std::string out = work / ("m" + std::to_string(month));
    // The seeds are fixed by the month (77, 70 and 63), so a failure can be repeated with the same
    // logs.
    std::string command = "awk -v seed=" + std::to_string(month * 7) +
                          " -v gap=1800 -v first=1 -v days=" + std::to_string(days) +
                          " -v month=" + std::to_string(month) +
                          " -v node=1 -f " QUORIN_SOURCE_DIR "/examples/source/callers.awk > " +
                          out;
    ASSERT_EQ(std::system(command.c_str()), 0);
    log += ReadFile(out);
  }
  // The second period crosses from October into November, and so from one generated part of the
  // log into the next.
  ExpectPeriodReports(log, {{"1993-09-01", "1993-09-30"},
                            {"1993-10-15", "1993-11-02"},
                            {"1993-11-28", ""},
                            {"", "1993-09-07"}});
}

// Every key of the JSON of a period report, at any depth, is in the manual
// page (the protocol and speed class names are keys too).
void CollectKeys(const nlohmann::json& value, std::set<std::string>& keys) {
  if (value.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      keys.insert(key);
      CollectKeys(inner, keys);
    }
  } else if (value.is_array()) {
    // Objects inside arrays are searched too; plain values end the recursion, and the set keeps a
    // key found many times once.
    for (const nlohmann::json& inner : value) CollectKeys(inner, keys);
  }
}

TEST(KeldrovaArchive, EveryJsonKeyOfAnArchiveRunIsInTheManualPage) {
  Host host;
  WriteFile(host.dir / "CALLERS", LogOf({CallD(), CallA(), CallB(), CallC()}));
  ASSERT_EQ(host.Keldrova({"--archive", kArchive, "--from", "1993-11-21", "--json", "j.json", "R"})
                .exitCode,
            0);
  auto j = nlohmann::json::parse(ReadFile(host.dir / "j.json"));
  // Stops here if the block is missing, since the lines below read inside it.
  ASSERT_TRUE(j.contains("trends"));
  EXPECT_EQ(j["archivePeriod"]["from"], "1993-11-21");
  EXPECT_TRUE(j["archivePeriod"]["to"].is_null());
  // The trends cover the whole archive, all 4 calls on two days, although CallC of the 20th is
  // outside the period. The tallies further down leave it out and give 3.
  EXPECT_EQ(j["trends"]["archiveCalls"], 4);
  EXPECT_EQ(j["trends"]["days"].size(), 2u);  // 1993-11-20 and 1993-11-21
  EXPECT_EQ(j["trends"]["months"][0]["calls"], 4);
  EXPECT_EQ(j["tallies"]["totalCallers"], 3);  // the period's calls only
  std::set<std::string> keys;
  CollectKeys(j, keys);
  const std::string manual = ReadFile(QUORIN_SOURCE_DIR "/man/keldrova.1");
  for (const std::string& key : keys) EXPECT_NE(manual.find(key), std::string::npos) << key;
}

// --- safety ---

// Every file of the host with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  // Reads the directory's own entries without going into subdirectories. Comparing two such maps
  // finds changed bytes as well as files added or removed.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  return files;
}

void Sql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // Creates the database if there is none, which is how the case of another program's database
  // gets its file.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // EXPECT rather than ASSERT, so that the message is freed and the connection closed after a
  // failure too.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(KeldrovaArchive, AFileThatIsNoArchiveOrOfANewerSchemaStopsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas below can capture nothing and get the host as their
    // argument.
    void (*make)(const Host& host);
    const char* message;
  };
  const Case cases[] = {
      {"a text file", [](const Host& host) { WriteFile(host.dir / kArchive, "11-21-93, 97\r\n"); },
       "I can't use archive \"KELDROVA.DB\"!  It is not a KELDROVA archive."},
      {"another program's database",
       [](const Host& host) { Sql(host.dir / kArchive, "CREATE TABLE notes (text TEXT)"); },
       "I can't use archive \"KELDROVA.DB\"!  It is not a KELDROVA archive."},
      {"an archive of a newer schema",
       [](const Host& host) {
         ASSERT_EQ(host.Keldrova({"--archive", kArchive, "FIRST.TXT"}).exitCode, 0);
         // One above the version this program knows, as the expected message says; nothing else in
         // the file is changed.
         Sql(host.dir / kArchive, "PRAGMA user_version = 2");
         std::filesystem::remove(host.dir / "FIRST.TXT");
       },
       "I can't use archive \"KELDROVA.DB\"!  It was made by a newer KELDROVA (archive version "
       "2, this one knows 1)."},
      {"a damaged archive",
       [](const Host& host) {
         ASSERT_EQ(host.Keldrova({"--archive", kArchive, "FIRST.TXT"}).exitCode, 0);
         std::string bytes = ReadFile(host.dir / kArchive);
         // The first 100 bytes are SQLite's file header, which holds the version set by
         // user_version. They stay, so the file still looks like a database of the right version
         // and the damage shows only in its contents. The file keeps its length.
         bytes.replace(100, 3000, std::string(3000, 'x'));
         WriteFile(host.dir / kArchive, bytes);
         std::filesystem::remove(host.dir / "FIRST.TXT");
       },
       "I can't use archive \"KELDROVA.DB\"!  It is damaged"},
  };
  for (const Case& c : cases) {
    Host host;
    WriteFile(host.dir / "CALLERS", LogOf({CallA(), CallB()}));
    c.make(host);
    // Taken after the case has made its file, so the comparison covers the refused run alone.
    auto before = Files(host.dir.path);
    // Asks for a web page as well as the report, so the unchanged directory shows that neither was
    // begun before the archive was refused.
    RunResult run = host.Keldrova({"--archive", kArchive, "--html", "h.html", "REPORT.TXT"});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(Files(host.dir.path), before) << c.name;
  }
}

// A run of KELDROVA in the background, as a node or cron starts it.
pid_t StartKeldrova(const std::string& dir, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    // The child leaves by _exit, which skips the exit handlers and stream buffers it copied from
    // the test process.
    if (chdir(dir.c_str()) != 0) _exit(127);
    // Input, output and errors all go to the null device, so these runs leave the test's own
    // output alone. They also have no fixed clock, which is fine here because the tests using them
    // check the archive and not the reports.
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string program = StagePath("bin/keldrova");
    std::vector<char*> argv = {program.data()};
    // The argument array points into these strings, so they must stay unchanged and alive until
    // execv; the null pointer at the end is required by it.
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A run ended by a signal gives 128 plus its number, 137 for SIGKILL, as a shell does, so it
  // cannot be taken for a success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Calls of one caller a minute apart, newest first, from day `first` on.
std::vector<Lines> ManyCalls(int count, int first) {
  std::vector<Lines> calls;
  // Counts down because a log has its newest call first.
  for (int i = count - 1; i >= 0; --i) {
    // 600 calls fill a day, a minute apart from 07:00 to 16:59. Call 39999 from day 0 is on day 66
    // at minute 399, so at 13:39.
    int day = first + i / 600, minute = i % 600;
    char date[16], on[16], off[16];
    // Each month has 28 days here, which keeps the dates valid: day 0 is 01-01, day 28 is 02-01
    // and day 66 is 03-11. Up to 336 days no date comes twice, so no two logon lines are the same.
    std::snprintf(date, sizeof date, "%02d-%02d-93", 1 + day / 28 % 12, 1 + day % 28);
    std::snprintf(on, sizeof on, "%02d:%02d:00", 7 + minute / 60, minute % 60);
    std::snprintf(off, sizeof off, "%02d:%02d:30", 7 + minute / 60, minute % 60);
    calls.push_back({Logon(date, on, "2400,N"), Event(0x9D, " remark " + std::to_string(i)),
                     Event(0xDE, " F" + std::to_string(i % 50) + ".ZIP downloaded using Z"),
                     Logoff(off)});
  }
  return calls;
}

std::string Count(const Host& host) {
  return Query(host.dir / kArchive, "SELECT count(*) FROM calls");
}

TEST(KeldrovaArchive, ARunKilledAtAnyMomentLeavesTheArchiveAsBeforeOrComplete) {
  Host host;
  const std::vector<Lines> all = ManyCalls(40000, 0);
  // The newest calls come first, so the second half of the list is the older 20000.
  const std::vector<Lines> older(all.begin() + 20000, all.end());
  WriteFile(host.dir / "CALLERS", LogOf(older));
  ASSERT_EQ(host.Keldrova({"--archive", kArchive, "R.TXT"}).exitCode, 0);
  ASSERT_EQ(Count(host), "20000");
  // From here a run has 20000 more calls to add in one transaction, so a count other than 20000 or
  // 40000 would mean that part of it was kept.
  WriteFile(host.dir / "CALLERS", LogOf(all));
  // Killed while it surely holds its transaction: as soon as the archive's
  // write lock is seen taken.
  {
    pid_t pid = StartKeldrova(host.dir.path, {"--archive", kArchive, "R.TXT"});
    bool held = false;
    // Up to 20000 tries with a pause of 100 microseconds, so at least two seconds before giving
    // up.
    for (int tries = 0; tries < 20000 && !held; ++tries) {
      sqlite3* probe = nullptr;
      if (sqlite3_open((host.dir / kArchive).c_str(), &probe) == SQLITE_OK) {
        // The probe asks for the write lock itself. No busy timeout is set, so SQLite answers at
        // once, and BUSY means that another connection, the run, has it.
        held = sqlite3_exec(probe, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_BUSY;
        // Given back at once, or the probe would hold up the very run it is waiting for.
        if (!held) sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      sqlite3_close(probe);
      if (!held) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(pid, SIGKILL);
    // The process must be gone before the archive is read, so that its locks are released and it
    // cannot write any more.
    Wait(pid);
    EXPECT_TRUE(held) << "the run was never seen inside its transaction";
    // The lock was held and nothing committed, so the reader must find the state before the run.
    EXPECT_EQ(Count(host), "20000");
    EXPECT_EQ(Query(host.dir / kArchive, "PRAGMA integrity_check"), "ok");
  }
  // Killed at moments spread over a run.
  for (int delay = 0; delay <= 600; delay += 40) {
    pid_t pid = StartKeldrova(host.dir.path, {"--archive", kArchive, "R.TXT"});
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    kill(pid, SIGKILL);
    Wait(pid);
    std::string count = Count(host);
    EXPECT_TRUE(count == "20000" || count == "40000") << delay << " ms: " << count;
    EXPECT_EQ(Query(host.dir / kArchive, "PRAGMA integrity_check"), "ok") << delay;
    // Once a run has committed before its kill, later runs find no new calls and would show
    // nothing more.
    if (count == "40000") break;
  }
  // Whichever state the kills left, one undisturbed run must bring the archive to the full log,
  // each call once.
  ASSERT_EQ(host.Keldrova({"--archive", kArchive, "R.TXT"}).exitCode, 0);
  EXPECT_EQ(ArchivedCalls(host.dir / kArchive), all);
}

TEST(KeldrovaArchive, TwoRunsAtOnceAreSerialised) {
  Host host;
  const std::vector<Lines> all = ManyCalls(30000, 0);
  WriteFile(host.dir / "CALLERS", LogOf(all));
  pid_t first = StartKeldrova(host.dir.path, {"--archive", kArchive, "A.TXT"});
  // Started without waiting for the first, so the two compete for the same empty archive.
  pid_t second = StartKeldrova(host.dir.path, {"--archive", kArchive, "B.TXT"});
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);
  EXPECT_EQ(ArchivedCalls(host.dir / kArchive), all);
  // Added up over both runs, each call may count once, whichever run stored it; had both counted
  // the whole log, the sum would be 60000.
  EXPECT_EQ(Query(host.dir / kArchive, "SELECT sum(calls_added) FROM runs"), "30000");
}

TEST(KeldrovaArchive, ARunWaitsWhileAnotherHoldsTheArchiveThenStops) {
  Host host;
  WriteFile(host.dir / "CALLERS", LogOf({CallA(), CallB()}));
  ASSERT_EQ(host.Keldrova({"--archive", kArchive, "FIRST.TXT"}).exitCode, 0);
  WriteFile(host.dir / "CALLERS", LogOf({CallD(), CallA(), CallB()}));
  // Two seconds is a wait that the run must sit out and then succeed; 25 is longer than it is
  // willing to wait. The checks below place its limit somewhere from 15 seconds up to that.
  for (int holdSeconds : {2, 25}) {
    // Taken first: reading a file of the archive would drop the holder's
    // locks, which belong to this process.
    auto before = Files(host.dir.path);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((host.dir / kArchive).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The thread uses the connection and locals of this round by reference, so it is joined before
    // the connection is closed. No ASSERT may stand between its start and the join: leaving the
    // test early would destroy a running thread, which ends the whole test program.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
      sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto start = std::chrono::steady_clock::now();
    RunResult run = host.Keldrova({"--archive", kArchive, "REPORT.TXT"});
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    release.join();
    sqlite3_close(holder);
    if (holdSeconds == 2) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      // Less than the full 2 seconds, as the thread's pause may begin a little before the clock is
      // read.
      EXPECT_GE(waited, 1.5);
      EXPECT_EQ(ArchivedCalls(host.dir / kArchive),
                (std::vector<Lines>{CallD(), CallA(), CallB()}));
    } else {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find("Another run of KELDROVA is using it"), std::string::npos) << run.err;
      EXPECT_GE(waited, 15);
      // Read after the holder has committed and closed, so this reading cannot take away its
      // locks.
      auto after = Files(host.dir.path);
      for (auto* files : {&before, &after}) {
        files->erase("KELDROVA.DB-wal");  // the holder's own transaction
        files->erase("KELDROVA.DB-shm");
      }
      // Apart from the holder's two side files, the refused run must leave each file as it was,
      // the archive, the graph line and the earlier reports included.
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
