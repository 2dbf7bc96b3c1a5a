// The shared command-line options of the five installed programs on copies
// of the sample host: the usage and the version touch nothing, "--" hands the
// next argument to the program, KELDROVA's "-" puts the report on standard
// output, and every fatal stop says its message on standard error too.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_fixture.h"
#include "host_snapshot.h"
#include "pty_run.h"

namespace {

using namespace quorin_test;
namespace fs = std::filesystem;

// Seven fields parted by "/". The warnings tested below call field 1 the node, field 5 the colour
// and field 7 the threshold: here 1, 11 and 2. The backslashes belong to the host's paths and do
// not end a field.
const char kSolbraneParameter[] = "1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin\u2588Demo/11/1/2";
// The clock the runs through RunIn are given, so that age windows and date stamps do not depend on
// the day the tests run.
const char kToday[] = "2026-12-21 10:00:00";

// Gives a test its own host to change, so the sample in the source tree stays as it is. fs::copy
// throws when it fails, so no test goes on with half a host.
std::string CopyHost(const ScratchDir& scratch) {
  std::string host = scratch / "host";
  fs::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", host, fs::copy_options::recursive);
  return host;
}

// Runs a staged program with the host as its working directory and under the fixed clock. The
// stage's libexec/quorin comes first in PATH, so a helper looked up by name is found there before
// the system's directories.
RunResult RunIn(const std::string& host, const std::string& program,
                const std::vector<std::string>& args, const std::string& input = "") {
  RunOptions options;
  options.directory = host;
  options.input = input;
  options.fakeTime = kToday;
  options.env["PATH"] = StagePath("libexec/quorin") + ":/usr/bin:/bin";
  return Run(StagePath("bin/" + program), args, options);
}

// Every entry below the host: its bytes and its time of last change to the
// nanosecond.
quorin_test::HostSnapshot Inventory(const std::string& host) {
  quorin_test::SnapshotOptions withTimes;
  // With the times included, a file rewritten with the same bytes still counts as a change.
  withTimes.times = true;
  return quorin_test::SnapshotHost(host, withTimes);
}

struct Program {
  const char* name;
  std::vector<std::string> arguments;  // a run's usual arguments
};
// The tests that walk this table put the shared options before and after these arguments, so each
// row needs arguments the program accepts in an ordinary run.
const Program kPrograms[] = {
    {"keldrova", {"REPORT.TXT"}},
    {"mossgard", {"30"}},
    {"pirkeld", {"x"}},
    {"tolvena", {"N"}},
    {"solbrane", {kSolbraneParameter}},
};

std::string ExpectedVersionLine(const std::string& program) {
  std::string line = program + " (Quorin host tools) " + QUORIN_VERSION;
  // A build from a git checkout names its commit.
  RunOptions options;
  RunResult git =
      Run("/usr/bin/git", {"-C", QUORIN_SOURCE_DIR, "rev-parse", "--short=12", "HEAD"}, options);
  // The 13 characters are twelve digits and the newline. When git fails, as it does outside a
  // checkout, the commit is left out. HEAD is read while the test runs, so a stage that was built
  // from another commit does not match.
  if (git.exitCode == 0 && git.out.size() == 13) line += " (commit " + git.out.substr(0, 12) + ")";
  return line + "\n";
}

// Six spellings in three positions make 18 runs for each program. They share one copy of the host
// and one snapshot taken before the first run, so a change made by any of them shows from that run
// on.
TEST(SharedOptions, UsageAndVersionTouchNothing) {
  const std::string helps[] = {"--help", "-h", "-?", "/?"};
  const std::string versions[] = {"--version", "-V"};
  for (const Program& program : kPrograms) {
    ScratchDir scratch;
    std::string host = CopyHost(scratch);
    const quorin_test::HostSnapshot before = Inventory(host);
    // Filled by the first help run; the other spellings and positions must then print the same
    // text byte for byte.
    std::string usage;
    for (bool help : {true, false}) {
      for (const std::string& option : help ? std::vector<std::string>(helps, helps + 4)
                                            : std::vector<std::string>(versions, versions + 2)) {
        // Alone, after the program's own arguments and before them.
        std::vector<std::vector<std::string>> lines = {{option}, program.arguments, {option}};
        lines[1].push_back(option);
        lines[2].insert(lines[2].end(), program.arguments.begin(), program.arguments.end());
        for (const std::vector<std::string>& args : lines) {
          std::string shown = std::string(program.name) + " " + args[0] + " ...";
          RunResult run = RunIn(host, program.name, args);
          EXPECT_EQ(run.exitCode, 0) << shown;
          EXPECT_EQ(run.err, "") << shown;
          if (help) {
            if (usage.empty()) usage = run.out;
            EXPECT_EQ(run.out, usage) << shown;
          } else {
            EXPECT_EQ(run.out, ExpectedVersionLine(program.name)) << shown;
          }
          EXPECT_TRUE(quorin_test::SameHost(Inventory(host), before))
              << shown << ": the host changed";
        }
      }
    }
    // rfind from position 0 can match only at the very start, so this tests a prefix: the usage
    // has to open with these words.
    EXPECT_EQ(usage.rfind("Usage: " + std::string(program.name), 0), 0u) << usage;
    // The newline is part of the match, so the program's name must end its line and a longer page
    // name does not pass.
    EXPECT_NE(usage.find("man " + std::string(program.name) + "\n"), std::string::npos) << usage;
  }
}

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty: an empty
// one is found at every position and the loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// groff's source as text: "\-" is a hyphen, font changes and quotes spelled
// as escapes are the characters they stand for.
std::string ManText(const std::string& page) {
  std::string text = ReadFile(std::string(QUORIN_SOURCE_DIR) + "/man/" + page);
  // The font changes go first and leave nothing behind: "\fB\-\-help\fR" becomes "\-\-help" here
  // and "--help" after the next step.
  for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) text = Replaced(text, font, "");
  text = Replaced(text, "\\-", "-");
  for (const char* quote : {"\\(aq", "\\(oq", "\\(cq"}) text = Replaced(text, quote, "'");
  for (const char* quote : {"\\(lq", "\\(rq"}) text = Replaced(text, quote, "\"");
  return text;
}

// The options a text names: words (between blanks, commas, quotes and
// brackets) that begin with "-" and a letter, and "--", "-?", "/?".
std::set<std::string> OptionsNamed(const std::string& text) {
  std::set<std::string> named;
  // "=" and "." are not among them: "--html=FILE" stays one word and "--help." is another word
  // than "--help". The usage and the manual page therefore have to write an option in the same way
  // to match.
  const std::string separators = " \t\n,;'\"()";
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(separators, at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    // Lets in "-h", "--help" and a bare "--", but not a lone "-" or a number such as "-5". "-?"
    // and "/?" fail this test and are therefore asked for by name below.
    bool dashed = word.size() >= 2 && word[0] == '-' &&
                  (std::isalpha(static_cast<unsigned char>(word[1])) || word[1] == '-');
    if (dashed || word == "-?" || word == "/?") named.insert(word);
    // Skips one separator. Two in a row give an empty word, which passes none of the tests above;
    // after the last word the position lies past the end and the loop stops.
    at = end + 1;
  }
  return named;
}

// "-?" and "/?" stand quoted wherever they are written, since a shell would
// expand them as patterns.
void ExpectQuotedPatterns(const std::string& text, const std::string& where) {
  for (const char* pattern : {"-?", "/?"}) {
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1)) {
      // Only the character before the pattern is looked at, and a pattern at the very start of the
      // text counts as unquoted. A manual page has to go through ManText first, or its quotes
      // would still be groff escapes here.
      bool quoted = at > 0 && (text[at - 1] == '\'' || text[at - 1] == '"' || text[at - 1] == '`');
      EXPECT_TRUE(quoted) << where << ": " << pattern << " unquoted at "
                          << text.substr(at > 20 ? at - 20 : 0, 40);
    }
  }
}

TEST(SharedOptions, EveryOptionOfTheUsageIsInTheManualPage) {
  for (const Program& program : kPrograms) {
    ScratchDir scratch;
    // No host is copied: the usage must come out in a directory that holds none of the program's
    // files.
    RunResult run = RunIn(scratch.path, program.name, {"--help"});
    ASSERT_EQ(run.exitCode, 0);
    std::string man = ManText(std::string(program.name) + ".1");
    std::set<std::string> named = OptionsNamed(run.out);
    for (const char* shared : {"--help", "-h", "-?", "/?", "--version", "-V", "--"}) {
      EXPECT_EQ(named.count(shared), 1u) << program.name << " usage lacks " << shared;
    }
    // Whole words, so that "--help" does not pass for "-h".
    const std::set<std::string> inManual = OptionsNamed(man);
    for (const std::string& name : named) {
      // Checked in one direction only: the manual page may name options that the usage leaves out,
      // but not the other way round.
      EXPECT_EQ(inManual.count(name), 1u) << "man/" << program.name << ".1 lacks " << name;
    }
    ExpectQuotedPatterns(man, std::string("man/") + program.name + ".1");
  }
  ExpectQuotedPatterns(ReadFile(std::string(QUORIN_SOURCE_DIR) + "/README.md"), "README.md");
}

// The settings check and the nightly run know the shared options too, and
// their manual pages name every option of their usage.
TEST(SharedOptions, TheToolsUsagesAreInTheirManualPages) {
  // For the nightly script the program is the shell and the script its first argument, so the test
  // does not depend on the script being executable.
  struct Tool {
    std::string program;
    std::vector<std::string> args;
    const char* page;
  } tools[] = {
      {StagePath("bin/quorin-check"), {"--help"}, "quorin-check.1"},
      {"/bin/sh",
       {StagePath("share/quorin-host-tools/nightly/quorin-nightly"), "--help"},
       "quorin-nightly.8"},
  };
  for (const Tool& tool : tools) {
    ScratchDir scratch;
    // These runs do not go through RunIn, so they get neither the fixed clock nor the stage's
    // PATH.
    RunOptions options;
    options.directory = scratch.path;
    RunResult run = quorin_test::Run(tool.program, tool.args, options);
    ASSERT_EQ(run.exitCode, 0) << tool.page << ": " << run.err;
    EXPECT_EQ(run.err, "") << tool.page;
    std::set<std::string> named = OptionsNamed(run.out);
    for (const char* shared : {"--help", "-h", "-?", "/?", "--version", "-V", "--"}) {
      EXPECT_EQ(named.count(shared), 1u) << tool.page << " usage lacks " << shared;
    }
    const std::set<std::string> inManual = OptionsNamed(ManText(tool.page));
    for (const std::string& name : named) {
      EXPECT_EQ(inManual.count(name), 1u) << "man/" << tool.page << " lacks " << name;
    }
    ExpectQuotedPatterns(ManText(tool.page), std::string("man/") + tool.page);
  }
}

TEST(SharedOptions, DoubleDashHandsTheNextArgumentToTheProgram) {
  ScratchDir scratch;
  std::string host = CopyHost(scratch);
  RunResult run = RunIn(host, "keldrova", {"--", "--help"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("Usage"), std::string::npos);
  // The program puts the report's name in upper case, so the argument "--help" gives the file
  // --HELP.
  std::string report = ReadFile(host + "/--HELP");
  EXPECT_EQ(report.rfind("    Quorin's Analysis of Callers File:", 0), 0u) << report.substr(0, 80);

  // MOSSGARD takes "-V" after "--" as its last argument: not a number, so no
  // age window, and a run like any other.
  run = RunIn(host, "mossgard", {"--", "-V"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Rows count from 0, so this is the third row of the last screen.
  EXPECT_NE(LastScreen(run.out)[2].find("Backing CALLERS ... done."), std::string::npos) << run.out;
}

TEST(KeldrovaStandardOutput, ThePagesAloneByteForByteAsTheFile) {
  ScratchDir fileScratch, pipeScratch, dashScratch;
  std::string fileHost = CopyHost(fileScratch);
  RunResult toFile = RunIn(fileHost, "keldrova", {"report.txt"});
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  const std::string report = ReadFile(fileHost + "/REPORT.TXT");
  // Without a report of some length, the comparison below could pass on two empty texts.
  ASSERT_GT(report.size(), 2000u);

  for (const std::string& host : {CopyHost(pipeScratch), CopyHost(dashScratch)}) {
    std::vector<std::string> args = {"-"};
    // The copies are told apart by their paths: the one under dashScratch gets "-" behind "--",
    // where it must still mean standard output and not a file of that name.
    if (host.find(dashScratch.path) == 0) args = {"--", "-"};
    RunResult toOut = RunIn(host, "keldrova", args);
    EXPECT_EQ(toOut.exitCode, 0) << toOut.err;
    EXPECT_EQ(toOut.err, "");
    // A plain == inside EXPECT_TRUE keeps a failure readable: it prints the first 400 characters
    // instead of both reports in full.
    EXPECT_TRUE(toOut.out == report) << "standard output differs from REPORT.TXT:\n"
                                     << toOut.out.substr(0, 400);
    EXPECT_FALSE(Exists(host + "/-"));
    // The run's own files as after a run into a file.
    for (const char* name : {"STATGRAF.DAT", "KV_UNK.LST", "CALLERS"}) {
      EXPECT_EQ(ReadFile(host + "/" + name), ReadFile(fileHost + "/" + name)) << name;
    }
  }
}

TEST(KeldrovaStandardOutput, AReaderThatLeavesEndsTheRunQuietly) {
  ScratchDir scratch;
  std::string host = CopyHost(scratch);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);  // the reader has gone before the first page
  std::string errPath = scratch / "err";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int nul = open("/dev/null", O_RDONLY);
    // 126 here and 127 after a failed exec mark trouble in the test's own child, so neither can be
    // mistaken for the 32 expected of the program.
    if (err < 0 || nul < 0 || chdir(host.c_str()) != 0) _exit(126);
    dup2(nul, 0);
    // With the read end closed in both processes, the program's writes to standard output have no
    // reader from the start.
    dup2(ends[1], 1);
    dup2(err, 2);
    std::string program = StagePath("bin/keldrova");
    execl(program.c_str(), program.c_str(), "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // By default SIGPIPE would kill the program at its first write. It has to see the failed write
  // itself and leave with that errno, so an end by signal fails the test.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 32);  // EPIPE
  EXPECT_EQ(ReadFile(errPath), "");
}

// An argument that begins with "--" and is no option of the program cannot
// mean what it says: each program refuses it before it reads or touches
// anything (these used to prune, merge or write a report named --FROBNICATE).
TEST(UnknownOptions, AreRefusedWithNothingTouched) {
  const Program cases[] = {
      {"mossgard", {"--dryrun"}},  // a misspelt --dry-run
      {"mossgard", {"30", "--verbose"}},
      {"tolvena", {"--dryrun"}},
      {"keldrova", {"--frobnicate"}},
      {"keldrova", {"--html", "web.html", "--frobnicate", "REPORT.TXT"}},
      {"keldrova", {"--html", "--frobnicate"}},
      {"pirkeld", {"--dryrun"}},
      {"solbrane", {"--dryrun", kSolbraneParameter}},
      {"solbrane", {kSolbraneParameter, "--dryrun"}},
  };
  for (const Program& c : cases) {
    ScratchDir scratch;
    std::string host = CopyHost(scratch);
    const quorin_test::HostSnapshot before = Inventory(host);
    RunResult run = RunIn(host, c.name, c.arguments);
    std::string unknown;
    for (const std::string& argument : c.arguments) {
      // Finds the word to expect in the message by its first letter, which leaves "--html" out. A
      // new case whose unknown option begins with another letter needs its prefix added here, or
      // the expected text would name no option.
      if (argument.rfind("--f", 0) == 0 || argument.rfind("--d", 0) == 0 ||
          argument.rfind("--v", 0) == 0) {
        unknown = argument;
      }
    }
    std::string shown = std::string(c.name) + " " + unknown;
    EXPECT_EQ(run.exitCode, 1) << shown;
    // The same words are expected for "--html --frobnicate", where the unknown option stands in
    // the place of a value: the parser reports the mistyped word and does not take it as the file
    // for --html.
    EXPECT_EQ(run.err, std::string(c.name) + ": unknown option " + unknown + "; \"" + c.name +
                           " --help\" shows the usage.\n");
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_TRUE(quorin_test::SameHost(Inventory(host), before)) << shown << ": the host changed";
  }
}

// After "--", and in the programs' own spellings, such words keep their
// meaning: a report named --X, TOLVENA's "-n", "/N" and "N" alike.
TEST(UnknownOptions, OwnArgumentsKeepTheirMeaning) {
  ScratchDir scratch;
  std::string host = CopyHost(scratch);
  RunResult run = RunIn(host, "keldrova", {"--", "--x"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(Exists(host + "/--X"));

  std::map<std::string, std::string> listings;  // TOLVENA's listing after each first argument
  // What the four spellings share is an N in either case. Each gets a copy of its own, since the
  // run writes the listing DIR that is compared afterwards.
  for (const char* first : {"-n", "/N", "N", "nodate"}) {
    ScratchDir each;
    std::string copy = CopyHost(each);
    run = RunIn(copy, "tolvena", {first});
    EXPECT_EQ(run.exitCode, 0) << first << ": " << run.err;
    EXPECT_EQ(run.err, "") << first;
    listings[first] = ReadFile(copy + "/DIR");
  }
  ScratchDir stamped;
  std::string copy = CopyHost(stamped);
  // The run without an argument is the counterpart. If its listing were equal to the others, their
  // being alike would say nothing about what N does.
  ASSERT_EQ(RunIn(copy, "tolvena", {}).exitCode, 0);
  for (const auto& [first, listing] : listings) {
    EXPECT_EQ(listing, listings["N"]) << first;
  }
  EXPECT_NE(ReadFile(copy + "/DIR"), listings["N"]) << "the dates were not kept";
}

// What a program ignores, or reads as nothing, is said on standard error in
// one line each, and the run goes on as it always did (MOSSGARD used to drop
// "10days" and "7,5" without a word).
TEST(IgnoredArguments, AreWarnedAboutAndTheRunGoesOn) {
  // MOSSGARD's logs after a run without a window and after one of 7 days.
  auto prunedLogs = [](const std::vector<std::string>& args) {
    ScratchDir scratch;
    std::string host = CopyHost(scratch);
    EXPECT_EQ(RunIn(host, "mossgard", args).exitCode, 0);
    // Both logs are joined into one text, so a call that stays in either of them counts in the
    // comparison.
    return ReadFile(host + "/CALLERS") + ReadFile(host + "/CALLERS.1");
  };
  const std::string noWindow = prunedLogs({});
  const std::string week = prunedLogs({"7"});
  // The two reference texts must differ, or a case that pruned with the wrong window would still
  // match.
  ASSERT_TRUE(noWindow != week) << "the sample host has no calls older than 7 days";

  // err is the whole of standard error, so "" demands a silent run. In the last but one row the
  // parameter has only six fields, ending in "11" and "1"; the seventh is missing and is reported
  // as ''. The row before it has eight, and its 'x' is the one too many.
  struct Case {
    Program program;
    std::string err;
    const std::string* logs;  // MOSSGARD's logs as after this run, or nullptr
  } cases[] = {
      {{"mossgard", {"10days"}},
       "mossgard: '10days' is not a number of days: no age window\n",
       &noWindow},
      {{"mossgard", {"7,5"}},
       "mossgard: '7,5' is not a number of days: no age window\n",
       &noWindow},
      {{"mossgard", {"-5"}}, "mossgard: '-5' is not above 0 days: no age window\n", &noWindow},
      {{"mossgard", {"3", "7"}},
       "mossgard: '3' is ignored: the age window is the last argument, '7'\n",
       &week},
      {{"mossgard", {"7"}}, "", &week},
      {{"tolvena", {"N", "extra"}},
       "tolvena: 'extra' is ignored: only the first argument counts\n",
       nullptr},
      {{"tolvena", {"-d"}}, "tolvena: '-d' holds no N: the entries get today's date\n", nullptr},
      {{"keldrova", {"a.txt", "b.txt"}},
       "keldrova: 'b.txt' is ignored: the report takes one file\n",
       nullptr},
      {{"pirkeld", {"x"}}, "pirkeld: 'x' is ignored: PIRKELD takes no arguments\n", nullptr},
      {{"solbrane", {"1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin/eleven/1/2/x"}},
       "solbrane: field 5 'eleven' is not a whole number: colour 0\n"
       "solbrane: 'x' after the seventh field is ignored\n",
       nullptr},
      {{"solbrane", {"node/LOGS\\TRANSFER.LOG/TEXT\\/Quorin/11/1"}},
       "solbrane: field 1 'node' is not a whole number: node 0\n"
       "solbrane: field 7 '' is not a whole number: threshold 0\n",
       nullptr},
      {{"solbrane", {kSolbraneParameter}}, "", nullptr},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    std::string host = CopyHost(scratch);
    // Takes the first argument for the failure message, so every case here needs at least one.
    std::string shown = std::string(c.program.name) + " " + c.program.arguments[0];
    RunResult run = RunIn(host, c.program.name, c.program.arguments, "n");
    // A warning does not change the exit code: the run still counts as a success.
    EXPECT_EQ(run.exitCode, 0) << shown << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << shown;
    if (c.logs != nullptr) {
      EXPECT_TRUE(ReadFile(host + "/CALLERS") + ReadFile(host + "/CALLERS.1") == *c.logs)
          << shown << ": pruned otherwise than the run it stands for";
    }
  }
}

// Rewrites one line of the host's KARDUN.CFG.
void SetSettingsLine(const std::string& host, int number, const std::string& text) {
  std::vector<std::string> lines = SplitCrLf(ReadFile(host + "/KARDUN.CFG"));
  lines.at(static_cast<size_t>(number - 1)) = text;
  WriteFile(host + "/KARDUN.CFG", CrLf(lines));
}

TEST(FatalStops, EachSaysItsMessageOnStandardErrorAsOneLine) {
  // Each case gets a fresh copy of the host, which prepare spoils in one way before the run. Where
  // prepare does nothing, the arguments alone lead to the stop.
  struct Case {
    const char* program;
    std::vector<std::string> args;
    std::function<void(const std::string& host)> prepare;
    std::string err;  // "<host>" stands for the host's directory
    // An I/O error report ends the run with the errno as its exit code, as the 28 (ENOSPC) of a
    // write to /dev/full shows.
    int exitCode;
  } cases[] = {
      {"keldrova",
       {},
       [](const std::string& h) { fs::remove(h + "/KARDUN.CFG"); },
       "keldrova: File KARDUN.CFG wasn't found!  KELDROVA terminated.\n",
       1},
      {"keldrova",
       {"-"},
       [](const std::string& h) { fs::remove(h + "/CALLERS"); },
       "keldrova: File CALLERS wasn't found!  KELDROVA terminated.\n",
       1},
      {"keldrova",
       {"nodir/r.txt"},
       [](const std::string&) {},
       "keldrova: I can't open output file \"nodir/R.TXT\"!\n",
       1},
      {"keldrova",
       {"callers"},
       [](const std::string&) {},
       "keldrova: I can't use output file \"CALLERS\"!  It is the same file as CALLERS.\n",
       1},
      {"keldrova",
       {"full.txt"},
       [](const std::string& h) { fs::create_symlink("/dev/full", h + "/FULL.TXT"); },
       "keldrova: Error 28 writing FULL.TXT: No space left on device\n",
       28},
      {"mossgard",
       {},
       [](const std::string& h) { fs::remove_all(h + "/BACKUP"); },
       "mossgard: I can't update BACKUP\\CALLERS.BAK! The directory BACKUP\\ does not exist.\n",
       2},
      {"mossgard",
       {},
       [](const std::string& h) { fs::create_directory(h + "/CALLERS.$$$"); },
       "mossgard: I can't rebuild CALLERS: Is a directory CALLERS is unchanged; its backup is "
       "BACKUP\\CALLERS.BAK.\n",
       1},
      {"pirkeld",
       {},
       [](const std::string& h) { fs::remove(h + "/DIR"); },
       "pirkeld: File DIR wasn't found!  PIRKELD terminated.\n",
       1},
      {"tolvena",
       {},
       [](const std::string& h) { SetSettingsLine(h, 81, "X"); },
       "tolvena: Line 81 of KARDUN.CFG is improperly configured for compression type! L or Z "
       "(LZH or ZIP) was expected. Run CONFIG: Miscellaneous Options, Part #1: \"TOLVENA "
       "Uses\"\n",
       1},
      {"tolvena",
       {},
       [](const std::string& h) {
         // The file is there and executable, but the interpreter on its first line is not. The
         // exec therefore fails with ENOENT, which is the 2 in the message.
         WriteExecutable(h + "/GOLMIRA2.COM", "#!/nonexistent/interpreter\n");
       },
       "tolvena: Error 2 while spawning <host>/GOLMIRA2.COM!\n",
       1},
      {"tolvena",
       {},
       [](const std::string& h) { WriteExecutable(h + "/GOLMIRA2.COM", "#!/bin/sh\nexit 0\n"); },
       "tolvena: Something went wrong during the operation of GOLMIRA2.COM! Check disk free "
       "space and available memory.\n",
       1},
      {"solbrane",
       {},
       [](const std::string&) {},
       "solbrane: Command-line parameters incorrect.  Must be run from Quorin or with "
       "VOQ.EXE.\n",
       1},
      {"solbrane",
       {kSolbraneParameter},
       [](const std::string& h) { fs::remove(h + "/INDEX/DIR.IND"); },
       "solbrane: File INDEX\\DIR.IND wasn't found!  SOLBRANE terminated.\n",
       1},
  };
  for (const Case& c : cases) {
    ScratchDir scratch;
    std::string host = CopyHost(scratch);
    c.prepare(host);
    RunResult run = RunIn(host, c.program, c.args);
    // The scratch directory is known only now, so the full path in the spawn message is filled in
    // here.
    std::string err = Replaced(c.err, "<host>", host);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.err;
    EXPECT_EQ(run.err, err);
    // The screen keeps its message: the last snapshot holds its first line.
    if (c.args != std::vector<std::string>{"-"}) {
      // Skips the command's name and takes at most 20 characters, such as "File KARDUN.CFG wasn".
      // A whole message can be longer than a row of the screen, so only its start is looked for.
      std::string first = err.substr(err.find(": ") + 2, 20);
      bool shown = false;
      for (const std::string& row : LastScreen(run.out)) shown |= row.find(first) != row.npos;
      EXPECT_TRUE(shown) << first << "\n" << run.out;
    } else {
      // With "-" the standard output is kept for the report, so even a stop must put no screen and
      // no message there.
      EXPECT_EQ(run.out, "");
    }
  }
}

// The usage on a terminal: exactly its text, no escape sequence before or
// after it, and the terminal's modes as they were.
TEST(SharedOptions, HelpLeavesATerminalAlone) {
  ScratchDir scratch;
  // The same usage from a run through RunIn is the text the terminal has to show.
  RunResult plain = RunIn(scratch.path, "keldrova", {"--help"});
  ASSERT_EQ(plain.exitCode, 0);
  std::string program = StagePath("bin/keldrova");
  quorin_test::PtyRun pty;
  // The child prepares the terminal, reports that it is ready and then waits for a line before the
  // exec. That gives the parent a moment to record the modes after the child's own change and
  // before the program has run.
  pty.Start([&](int report) {
    if (chdir(scratch.path.c_str()) != 0) _exit(126);
    termios modes{};
    tcgetattr(0, &modes);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);  // the go line stays off the screen
    tcsetattr(0, TCSANOW, &modes);
    quorin_test::WriteAll(report, "ready\n");
    char go[16];
    if (read(0, go, sizeof go) <= 0) _exit(125);  // the parent has taken the modes
    execl(program.c_str(), program.c_str(), "--help", static_cast<char*>(nullptr));
    _exit(127);
  });
  pty.WaitReady();
  termios before{};
  // Taken any earlier, the modes could still have ECHO set, and the child's own change would look
  // like one made by the program.
  ASSERT_EQ(tcgetattr(pty.master, &before), 0);
  // The newline matters: a terminal in line mode holds the input back from the child's read until
  // the line is complete.
  pty.Type("g\n", 100);
  int status = pty.Finish();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The whole output is compared, so an escape sequence before, within or after the usage makes
  // the two differ.
  EXPECT_EQ(pty.screen, plain.out);
  termios after{};
  ASSERT_EQ(tcgetattr(pty.master, &after), 0);
  // Compared field by field, so a failure names the group of modes that was changed.
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(0, memcmp(after.c_cc, before.c_cc, sizeof before.c_cc));
}

}  // namespace
