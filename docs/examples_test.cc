// Every example of README.md and of the manual pages is run here: each case
// names the example lines it runs (one line, a run of lines of one block, or
// a whole block), runs them on a fresh copy of the sample host with the
// installed programs and stand-ins on PATH, and checks what the docs show or
// promise. An example that no case and no entry of the skipped table names
// fails the test, and so does a case or an entry that names no example.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "cp437.h"
#include "doc_examples.h"
#include "host_fixture.h"
#include "host_snapshot.h"
#include "pty_run.h"

namespace quorin_test {
namespace {

const std::string kSource = QUORIN_SOURCE_DIR;
const std::string kStage = QUORIN_STAGE;

// README's examples, then those of every manual page in man/, by name.
std::vector<DocExample> AllExamples() {
  std::vector<DocExample> all = MarkdownExamples("README.md", ReadFile(kSource + "/README.md"));
  // A directory is listed in no particular order; the set sorts the pages, so the examples come in
  // the same order in each run.
  std::set<std::string> pages;
  for (const auto& entry : std::filesystem::directory_iterator(kSource + "/man")) {
    std::string name = entry.path().filename();
    // Accepts names that end in a dot and a section digit from 1 to 8, such as keldrova.1.
    if (name.size() > 2 && name[name.size() - 2] == '.' && name.back() >= '1' &&
        name.back() <= '8') {
      pages.insert(name);
    }
  }
  for (const auto& page : pages) {
    auto examples = ManPageExamples("man/" + page, ReadFile(kSource + "/man/" + page));
    all.insert(all.end(), examples.begin(), examples.end());
  }
  // Guards against a wrong or half-empty man directory, with which the tests would have fewer
  // examples to look after. EXPECT is used because an ASSERT cannot stand in a function that
  // returns a value.
  EXPECT_TRUE(pages.count("keldrova.1") && pages.count("quorin-nightly.8"));
  return all;
}

// How an example is named in the tables: a line shown with its prompt keeps
// "$ ", so `$ keldrova` and a plain `keldrova` line are two examples.
std::string Key(const DocExample& example) {
  return (example.prompt ? "$ " : "") + example.text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text. That matters here, because the new text can
  // contain the old: the scratch host's path itself ends in /srv/quorin, and searching inside it
  // would never come to an end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The lines of text ended by LF or CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  for (std::string& line : lines) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  return lines;
}

// The non-blank lines of one of examples/nightly's files from the first line
// that starts with `from`: what README shows of it.
std::vector<std::string> NightlyFileLines(const std::string& name, const std::string& from) {
  // The result is compared with the docs line by line, so a changed setting in the nightly file or
  // in README leaves the case without an example and fails the test. Blank lines go because
  // AddExamples makes no example of them in a block without a prompt.
  auto lines = Lines(ReadFile(kSource + "/examples/nightly/" + name));
  auto first = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(from, 0) == 0; });
  std::vector<std::string> out;
  for (auto it = first; it != lines.end(); ++it) {
    if (!it->empty()) out.push_back(*it);
  }
  return out;
}

// A scratch machine for one case: the sample host at /srv/quorin, the
// installed tree where the package puts it (/usr/bin, /usr/libexec/quorin,
// /usr/share), a web directory, and stand-ins for sudo (the current user
// runs the command) and mail (the message kept in mail.body).
struct Scene {
  // Declared first because host and usr are built from it, and members are initialised in the
  // order of their declaration.
  ScratchDir scratch;
  std::string host = scratch / "srv/quorin";
  std::string usr = scratch / "root/usr";

  Scene() {
    RunOptions quiet;
    for (const auto& dir : {host, usr, scratch / "tools", scratch / "var/www/bbs"}) {
      // EXPECT and not ASSERT: an ASSERT returns from its function, which a constructor does not
      // allow. A failed step is reported and the rest of the setup goes on.
      EXPECT_EQ(Run("/bin/mkdir", {"-p", dir}, quiet).exitCode, 0);
    }
    // The "/." copies the contents of the sample, hidden files included, into the host directory
    // that mkdir has just made; without it a directory named host would appear inside.
    EXPECT_EQ(Run("/bin/cp", {"-R", kSource + "/examples/host/.", host}, quiet).exitCode, 0);
    for (const char* dir : {"bin", "libexec", "share"}) {
      // Links keep the installed tree itself in use while the programs are reached under a path
      // that looks like /usr.
      EXPECT_EQ(Run("/bin/ln", {"-s", kStage + "/" + dir, usr + "/" + dir}, quiet).exitCode, 0);
    }
    // Takes off "-u NAME" and "-s" and runs what is left: "sudo -u quorin env ..." becomes "env
    // ...". With nothing left, as after "sudo -u quorin -s", it ends with success and the script's
    // next lines run in the shell that called it.
    WriteExecutable(scratch / "tools/sudo",
                    "#!/bin/sh\n"
                    "while [ $# -gt 0 ]; do\n"
                    "  case $1 in -u) shift 2 ;; -s) shift ;; *) break ;; esac\n"
                    "done\n"
                    "[ $# -eq 0 ] || exec \"$@\"\n");
    // Writes its arguments one to a line and its standard input to a second file, so a case can
    // check both how the command line was split and what was sent.
    WriteExecutable(scratch / "tools/mail", "#!/bin/sh\nprintf '%s\\n' \"$@\" >'" +
                                                scratch / "mail.args" + "'\ncat >'" +
                                                scratch / "mail.body" + "'\n");
  }

  // Must be applied just once to a text. The result still contains /srv/quorin and /usr/, so a
  // second pass would put the scratch path in twice. Shell applies it to its script, and callers
  // therefore hand over the text as the docs have it.
  std::string Localise(const std::string& text) const {
    return Replace(Replace(Replace(text, "/srv/quorin", host), "/var/www/", scratch / "var/www/"),
                   "/usr/", usr + "/");
  }

  // PATH: the stand-ins of sudo and mail, the programs, the host's outside
  // programs unless the example sets its own PATH, then the system's.
  std::string Path(bool outsidePrograms) const {
    // This value does not go through Localise, so the /usr/bin and /bin at its end remain the
    // system's own directories, while the entries before them lie in the scratch machine and win.
    return scratch / "tools" + ":" + usr + "/bin" +
           (outsidePrograms ? ":" + usr + "/libexec/quorin" : "") + ":/usr/bin:/bin";
  }

  // An empty directory means the host. Cases whose example begins with a cd pass the scratch
  // directory instead, so that the example has to find its own way. A script that sets PATH itself
  // is run with outsidePrograms false, or it would pass without its own setting.
  RunResult Shell(const std::string& script, bool outsidePrograms = true,
                  const std::string& directory = "", const std::string& fakeTime = "") const {
    RunOptions options;
    options.directory = directory.empty() ? host : directory;
    options.env["PATH"] = Path(outsidePrograms);
    options.fakeTime = fakeTime;
    options.timeoutSeconds = 120;
    return Run("/bin/sh", {"-c", Localise(script)}, options);
  }

  std::string File(const std::string& name) const { return ReadFile(host + "/" + name); }
  HostSnapshot Snapshot() const { return SnapshotHost(host, UnchangedHostOptions()); }

  // Sets line `number` of KARDUN.CFG.
  void SetSetting(int number, const std::string& value) const {
    auto lines = SplitCrLf(File("KARDUN.CFG"));
    ASSERT_GE(static_cast<int>(lines.size()), number);
    lines[number - 1] = value;
    WriteFile(host + "/KARDUN.CFG", CrLf(lines));
  }
};

using Occurrence = std::vector<const DocExample*>;

// One example to a line, in the order of the docs, so that a cd or an export acts on the commands
// after it.
std::string Script(const Occurrence& examples) {
  std::string script;
  for (const auto* example : examples) script += example->text + "\n";
  return script;
}

void ExpectShown(const Scene& scene, const DocExample& example, const std::string& actual) {
  std::vector<std::string> shown;
  // The docs name paths such as /srv/quorin, while the run prints those of the scratch machine.
  // The shown lines are moved there before the comparison; "..." is not touched by this.
  for (const auto& line : example.shown) shown.push_back(scene.Localise(line));
  std::string why;
  EXPECT_TRUE(ShowsLines(shown, actual, why))
      << example.file << " line " << example.line << ": " << example.text << "\n"
      << why;
}

// The glyphs of the bytes above 127; control characters stay as they are.
std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) {
    // char may be signed, in which case the bytes above 127 would be negative and pass as less
    // than 0x80 without the cast.
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += platform::Cp437Glyph(static_cast<uint8_t>(c));
    }
  }
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Steps on by one character, so overlapping finds count too: "aa" is found twice in "aaa". For
  // the line ends counted here, which cannot overlap, this makes no difference.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// Whether text has the shape: '9' stands for a digit, 'x' for a lower-case
// hexadecimal digit, '*' for one or more digits; every other character for
// itself.
bool Shaped(const std::string& text, const std::string& shape) {
  // t runs through text while the loop runs through shape. A '*' takes as many digits as there are
  // and gives none back: "1.0.12" fits "*.*.*", but "12" does not fit "*9", since nothing is left
  // for the 9.
  size_t t = 0;
  for (char c : shape) {
    if (c == '*') {
      if (t == text.size() || !Digit(text[t])) return false;
      while (t < text.size() && Digit(text[t])) ++t;
      continue;
    }
    if (t == text.size()) return false;
    char have = text[t++];
    bool fits = c == '9'   ? Digit(have)
                : c == 'x' ? Digit(have) || (have >= 'a' && have <= 'f')
                           : have == c;
    if (!fits) return false;
  }
  // Text left over after the last character of the shape is a mismatch, so a shape describes the
  // whole text and not its beginning.
  return t == text.size();
}

// The long options a text names: "--" and the letters, digits and dashes
// after it.
std::set<std::string> Options(const std::string& text) {
  std::set<std::string> options;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() &&
           (Digit(text[end]) || text[end] == '-' || (text[end] >= 'a' && text[end] <= 'z'))) {
      ++end;
    }
    // A bare "--" names no option and is left out. Capitals end a name, so "--html FILE" gives
    // "--html".
    if (end > at + 2) options.insert(text.substr(at, end - at));
    // The loop adds 2 before it searches again, so the next search starts exactly at end.
    at = end - 2;
  }
  return options;
}

// The usage lines of a program's --help: "Usage:" and the indented lines
// after it.
std::string UsageLines(const std::string& help) {
  std::string usage;
  bool inUsage = false;
  for (const auto& line : Lines(help)) {
    if (line.rfind("Usage:", 0) == 0) {
      inUsage = true;
    } else if (line.empty() || line[0] != ' ') {
      // An empty line or one that does not start with a blank ends the usage, which keeps options
      // mentioned further down in the help out of the comparison.
      inUsage = false;
    }
    if (inUsage) usage += line + "\n";
  }
  return usage;
}

// The date of each entry line of a listing (a line that begins with a file
// name), by its name and extension, the first 12 columns: the first date
// after them.
std::map<std::string, std::string> EntryDates(const std::string& listing) {
  std::map<std::string, std::string> dates;
  for (const auto& line : Lines(listing)) {
    // Lines that begin with a blank or a dash are not entries, and a line this short has no room
    // for a date behind the name columns.
    if (line.size() < 21 || line[0] == ' ' || line[0] == '-') continue;
    for (size_t at = 13; at + 9 <= line.size(); ++at) {
      // The blanks on both sides are part of the shape, so a date inside a longer run of digits is
      // not taken. With at = 13 the ten characters from column index 12 on are compared, and the
      // eight from index 13 are the date.
      if (Shaped(line.substr(at - 1, 10), " 99-99-99 ")) {
        // The key keeps the padding of the 12 columns, so names from two listings compare equal
        // only with the same layout. If a name occurs twice, the later line counts.
        dates[line.substr(0, 12)] = line.substr(at, 8);
        break;
      }
    }
  }
  return dates;
}

// The calls of a caller log: its logon lines, each with its date stamp.
int Logons(const std::string& callers) {
  int n = 0;
  for (size_t at = callers.find(" @ "); at != std::string::npos; at = callers.find(" @ ", at + 1)) {
    // Looks at the 8 characters before " @ ", as in "11-05-93 @ ", and adds 1 if they have the
    // shape of a date. The test for at >= 8 comes first, because the subtraction would wrap around
    // near the start of the text.
    n += at >= 8 && Shaped(callers.substr(at - 8, 11), "99-99-99 @ ");
  }
  return n;
}

// A log pruned by a real run: the backup is the old log, the remarks are
// gone, every call is there (or, with a window shorter than the log's
// days, fewer).
void ExpectPruned(const Scene& scene, const std::string& oldCallers, bool windowCuts = false) {
  // oldCallers has to be read before the run. The backup is compared byte for byte, so a run that
  // pruned first and copied afterwards would be noticed.
  EXPECT_EQ(scene.File("BACKUP/CALLERS.BAK"), oldCallers);
  std::string now = scene.File("CALLERS");
  EXPECT_LT(now.size(), oldCallers.size());
  if (windowCuts) {
    // Only the direction is checked: how many calls a window leaves depends on the dates in the
    // sample.
    EXPECT_LT(Logons(now), Logons(oldCallers));
  } else {
    EXPECT_EQ(Logons(now), Logons(oldCallers));
  }
}

// The effect of a whole nightly run that succeeded: statistics taken, the
// log pruned, the uploads merged, the list written, the screens in the log.
void ExpectNightlyDone(const Scene& scene, const std::string& oldCallers) {
  for (const char* name : {"STATS.TXT", "STATS.HTML", "STATS.JSON", "KELDROVA.DB",
                           "quorin-nightly.log", "DIR.ZIP", "TEXT/SOLBRANE.TXT"}) {
    EXPECT_TRUE(Exists(scene.host + "/" + name)) << name;
  }
  // The merge uses up the upload listing, so its absence shows that this step was reached and
  // finished.
  EXPECT_FALSE(Exists(scene.host + "/UPLOAD.DIR"));
  // The log's calls span 20 days: a window of 14 removes some.
  ExpectPruned(scene, oldCallers, true);
}

// The calls of the sample host older than 30 days before its newest: one
// call copied from the log, dated two months back, at the log's end (the
// host writes the newest call on top).
std::string WithAnOldCall(const std::string& callers) {
  // Finds the second logon by searching on behind the first, then goes back to the line end before
  // it. What lies ahead of that point is the newest call with its remarks. The log needs at least
  // two calls for this.
  size_t second = callers.find(" @ ", callers.find(" @ ") + 3);
  size_t end = callers.rfind("\r\n", second) + 2;
  std::string call = callers.substr(0, end);
  size_t stamp = call.find(" @ ") - 8;
  // The new stamp has the same 8 characters as the old, so nothing in the line moves. The call
  // goes to the end because the log runs from newest to oldest.
  call.replace(stamp, 8, "09-15-93");
  return callers + call;
}

// Ties example lines to the code that runs them. The lines are written as Key gives them, with "$
// " where the docs show a prompt, and must match to the character, comments after a command
// included. check gets a fresh Scene and the examples that were found, in order.
struct Case {
  std::string name;
  std::vector<std::string> lines;  // the examples, one after another in one block
  bool wholeBlock = false;         // lines[0] and every example after it in its block
  std::function<void(Scene&, const Occurrence&)> check;
};

const char* kNightly = "/usr/share/quorin-host-tools/nightly/quorin-nightly";
// The single quotes are part of the text and keep the shell from reading the backslashes, so the
// program receives the parameter as one word.
const char* kParameter = "'1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin█Demo█BBS/11/1/2'";

// The value of the example line that starts with key: a setting of a unit or
// of the cron file.
std::string Setting(const Occurrence& examples, const std::string& key) {
  for (const auto* example : examples) {
    // Compares the start of the line, so the key has to include its "=": "PATH=" does not find a
    // line that begins with "Environment=PATH=". The first match counts.
    if (example->text.rfind(key, 0) == 0) return example->text.substr(key.size());
  }
  // Marks the test as failed but lets it go on with an empty value, since a function that returns
  // a string cannot use ASSERT.
  ADD_FAILURE() << "no " << key;
  return "";
}

void SynopsisCase(std::vector<Case>& cases, const std::string& program, const std::string& line) {
  cases.push_back(
      {"synopsis_" + program, {line}, false, [program](Scene& scene, const Occurrence& o) {
         auto help = scene.Shell(program + " --help");
         ASSERT_EQ(help.exitCode, 0);
         // Compares sets, so an option missing on either side fails, while the order and the names
         // of the values, such as FILE, do not matter.
         EXPECT_EQ(Options(o[0]->text), Options(UsageLines(help.out))) << o[0]->text << "\n"
                                                                       << UsageLines(help.out);
       }});
}

std::vector<Case> MakeCases() {
  std::vector<Case> cases;
  cases.push_back(
      {"terminal_too_small", {"$ keldrova"}, false, [](Scene& scene, const Occurrence& o) {
         auto before = scene.Snapshot();
         PtyRun pty;
         // The size of a terminal can only be tried on a terminal, hence the pty. stty sets 20
         // rows of 70 columns before the program starts, and exec puts the program in the shell's
         // place, so the status read below is its own.
         pty.Exec("/bin/sh", {"-c", "stty rows 20 cols 70 && exec " + o[0]->text}, scene.host,
                  {{"PATH", scene.Path(true)}});
         EXPECT_TRUE(pty.ReadToEnd(5000));
         int status = pty.Finish();
         EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
         ExpectShown(scene, *o[0], pty.screen);
         // A refusal must leave the host as it was; the snapshot for this is taken before the run.
         EXPECT_TRUE(SameHost(scene.Snapshot(), before));
       }});
  cases.push_back({"settings_missing",
                   {"$ keldrova > /dev/null"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string empty = scene.scratch / "empty";
                     Run("/bin/mkdir", {empty}, {});
                     // Runs in a directory without settings. The example sends standard output
                     // away, so what the docs show has to come from standard error.
                     auto run = scene.Shell(o[0]->text, true, empty);
                     EXPECT_EQ(run.exitCode, 1);
                     EXPECT_EQ(run.out, "");
                     ExpectShown(scene, *o[0], run.err);
                     EXPECT_TRUE(ReadHost(empty).empty());
                   }});
  cases.push_back({"help",
                   {"keldrova --help          # also -h, '-?' and '/?'"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     auto before = scene.Snapshot();
                     // The example's trailing comment stays in the text, since the shell ignores
                     // it.
                     auto help = scene.Shell(o[0]->text);
                     EXPECT_EQ(help.exitCode, 0);
                     EXPECT_EQ(help.out.rfind("Usage: keldrova", 0), 0u) << help.out;
                     // The quotes belong to the command: without them the shell could take the
                     // question mark as a file name pattern.
                     for (const char* alias : {"-h", "'-?'", "'/?'"}) {
                       auto run = scene.Shell(std::string("keldrova ") + alias);
                       EXPECT_EQ(run.exitCode, 0) << alias;
                       EXPECT_EQ(run.out, help.out) << alias;
                     }
                     EXPECT_TRUE(SameHost(scene.Snapshot(), before));
                   }});
  cases.push_back(
      {"version",
       {"mossgard --version       # also -V"},
       false,
       [](Scene& scene, const Occurrence& o) {
         auto before = scene.Snapshot();
         auto version = scene.Shell(o[0]->text);
         EXPECT_EQ(version.exitCode, 0);
         // A build may or may not know its commit, so both forms are allowed. The version itself
         // is left open, which keeps a new number from breaking the case.
         EXPECT_TRUE(
             Shaped(version.out, "mossgard (Quorin host tools) *.*.*\n") ||
             Shaped(version.out, "mossgard (Quorin host tools) *.*.* (commit xxxxxxxxxxxx)\n"))
             << version.out;
         EXPECT_EQ(scene.Shell("mossgard -V").out, version.out);
         EXPECT_TRUE(SameHost(scene.Snapshot(), before));
       }});
  cases.push_back({"options_end",
                   {"keldrova -- --help       # \"--\" ends the options: a report named --HELP"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_EQ(run.out.find("Usage:"), std::string::npos);
                     // The word after "--" is taken as the name of the report, and the file
                     // appears in capitals.
                     EXPECT_NE(scene.File("--HELP").find("\r\n"), std::string::npos);
                   }});
  cases.push_back(
      {"unknown_option", {"$ mossgard --dryrun"}, false, [](Scene& scene, const Occurrence& o) {
         auto before = scene.Snapshot();
         auto run = scene.Shell(o[0]->text);
         EXPECT_EQ(run.exitCode, 1);
         EXPECT_EQ(run.out, "");
         ExpectShown(scene, *o[0], run.err);
         EXPECT_TRUE(SameHost(scene.Snapshot(), before));
       }});
  cases.push_back({"warning", {"$ mossgard 10days"}, false, [](Scene& scene, const Occurrence& o) {
                     std::string callers = scene.File("CALLERS");
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0);
                     ExpectShown(scene, *o[0], run.err);
                     // The sample's calls span 20 days, so a window of 10 would remove some.
                     // Finding them all still there shows that "10days" was not taken as 10.
                     ExpectPruned(scene, callers);
                   }});
  // The literals join into one line, which must be the synopsis exactly as README or a manual page
  // shows it; otherwise the case finds no example.
  SynopsisCase(cases, "keldrova",
               "keldrova [--html FILE] [--json FILE] [--archive DB [--from DATE] [--to DATE]] "
               "[--utf8] [--dry-run] [output-file]");
  SynopsisCase(cases, "mossgard", "mossgard [--dry-run] [days]");
  SynopsisCase(cases, "pirkeld", "pirkeld [--dry-run]");
  SynopsisCase(cases, "tolvena", "tolvena [--dry-run] [N]");
  SynopsisCase(cases, "solbrane", "solbrane [--dry-run] 'n/translog/outdir/name/fg/bg/threshold'");
  cases.push_back({"mail",
                   {"keldrova --utf8 - | mail -s \"caller statistics\" sysop"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     // Three lines for three arguments: the quoted subject has arrived as one
                     // word.
                     EXPECT_EQ(ReadFile(scene.scratch / "mail.args"),
                               "-s\ncaller statistics\nsysop\n");
                     std::string body = ReadFile(scene.scratch / "mail.body");
                     std::string cp437;
                     // The conversion serves as the test for valid UTF-8; its result is not used
                     // further. The checks after it want LF line ends and a block character from
                     // the report's graphics.
                     EXPECT_TRUE(platform::Utf8ToCp437(body, cp437)) << "not UTF-8";
                     EXPECT_EQ(body.find('\r'), std::string::npos);
                     EXPECT_NE(body.find("▄"), std::string::npos);
                     EXPECT_GT(Count(body, "\n"), 20);
                   }});
  cases.push_back({"web_files",
                   {"keldrova --html /var/www/bbs/stats.html --json /var/www/bbs/stats.json"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string graph = scene.File("STATGRAF.DAT");
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     // Localise has turned /var/www/ into a directory of the scratch machine, so
                     // that is where the files are looked for.
                     std::string html = ReadFile(scene.scratch / "var/www/bbs/stats.html");
                     std::string json = ReadFile(scene.scratch / "var/www/bbs/stats.json");
                     EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
                     EXPECT_NE(html.find("</html>"), std::string::npos);
                     EXPECT_EQ(json.rfind("{", 0), 0u);
                     EXPECT_NE(json.find("\"schemaVersion\""), std::string::npos);
                     // An ordinary run adds exactly one line to the graph data, so the count is
                     // taken before and after.
                     EXPECT_EQ(Count(scene.File("STATGRAF.DAT"), "\r\n"), Count(graph, "\r\n") + 1);
                   }});
  cases.push_back({"archive_period",
                   {"keldrova --archive KELDROVA.DB --from 1993-11-01 --to 1993-11-30 nov.txt"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string graph = scene.File("STATGRAF.DAT");
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_NE(scene.File("NOV.TXT").find("\r\n"), std::string::npos);
                     EXPECT_EQ(scene.File("STATGRAF.DAT"), graph) << "a period adds no graph line";
                     auto calls = scene.Shell("sqlite3 KELDROVA.DB 'select count(*) from calls'");
                     // The archive must hold one row for each logon line of the log, no more and
                     // no fewer.
                     EXPECT_EQ(calls.out, std::to_string(Logons(scene.File("CALLERS"))) + "\n");
                   }});
  cases.push_back({"archive_nightly_then_period",
                   {"keldrova --archive KELDROVA.DB STATS.TXT",
                    "keldrova --archive KELDROVA.DB --from 1993-11-01 --to 1993-11-30 nov.txt"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string graph = scene.File("STATGRAF.DAT");
                     // With set -e a failing first command ends the script with its own status.
                     // Otherwise the exit code would be that of the last command and hide the
                     // failure.
                     auto run = scene.Shell("set -e\n" + Script(o));
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     // The whole log lies in November 1993: the period's report is the night's.
                     EXPECT_NE(scene.File("STATS.TXT").find("\r\n"), std::string::npos);
                     EXPECT_EQ(scene.File("NOV.TXT"), scene.File("STATS.TXT"));
                     // Two runs but one new line: the first adds it, and the run for a period adds
                     // none.
                     EXPECT_EQ(Count(scene.File("STATGRAF.DAT"), "\r\n"), Count(graph, "\r\n") + 1);
                   }});
  cases.push_back(
      {"archive_questions",
       {"sqlite3 KELDROVA.DB \"select substr(date, 1, 7), count(*) from calls group by 1\"",
        "sqlite3 KELDROVA.DB \"select date, time, speed from calls where caller like 'JOHN%'\""},
       false,
       [](Scene& scene, const Occurrence& o) {
         // The examples only ask questions, so the archive is made here first. Without it both
         // queries would fail for a reason that has nothing to do with them, hence the ASSERT.
         ASSERT_EQ(scene.Shell("keldrova --archive KELDROVA.DB </dev/null >/dev/null").exitCode, 0);
         std::string callers = scene.File("CALLERS");
         auto months = scene.Shell(o[0]->text);
         EXPECT_EQ(months.exitCode, 0) << months.err;
         // The query cuts the date to its first 7 characters, the year and month. The whole log
         // lies in one month, so one group holds all the calls.
         EXPECT_EQ(months.out, "1993-11|" + std::to_string(Logons(callers)) + "\n");
         auto john = scene.Shell(o[1]->text);
         EXPECT_EQ(john.exitCode, 0) << john.err;
         auto rows = Lines(john.out);
         int johns = 0;
         for (const auto& line : Lines(callers))
           johns += line.rfind("JOHN ", 0) == 0 && Logons(line);
         // The expected number comes from the log itself: lines that begin with "JOHN " and carry
         // a logon stamp. Remarks about the same caller have no stamp and do not count.
         EXPECT_EQ(static_cast<int>(rows.size()), johns);
         for (const auto& row : rows) EXPECT_TRUE(Shaped(row, "1993-11-99|99:99:99|*")) << row;
       }});
  cases.push_back({"dry_run_account",
                   {"would back up CALLERS to BACKUP\\CALLERS.BAK"},
                   true,
                   [](Scene& scene, const Occurrence& o) {
                     // Line 70: two further nodes, of which only CALLERS.1 is there.
                     scene.SetSetting(70, "2");
                     auto before = scene.Snapshot();
                     auto run = scene.Shell("mossgard --dry-run");
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     // The block shows no prompt, so each of its lines became an example of its
                     // own. They are put together again as the shown output of one example, which
                     // lets ExpectShown compare them in one go, "..." included.
                     DocExample block = *o[0];
                     block.shown.clear();
                     for (const auto* example : o) block.shown.push_back(example->text);
                     // The program writes code page 437 while the docs are UTF-8, so the output is
                     // converted before the comparison.
                     ExpectShown(scene, block, Utf8(run.out));
                     EXPECT_TRUE(SameHost(scene.Snapshot(), before));
                   }});
  cases.push_back(
      {"settings_check_as_owner",
       {"cd /srv/quorin", "sudo -u quorin env PATH=/usr/libexec/quorin:/usr/bin:/bin quorin-check"},
       false,
       [](Scene& scene, const Occurrence& o) {
         // Starts outside the host and without the outside programs on PATH, so the example's own
         // cd and PATH have to do the work.
         auto run = scene.Shell(Script(o), false, scene.scratch.path);
         EXPECT_EQ(run.exitCode, 0) << run.err;
         EXPECT_NE(run.out.find("Nothing wrong found."), std::string::npos) << run.out;
         EXPECT_EQ(run.err, "");
         // Without the stand-ins the example puts on PATH the check finds fault.
         EXPECT_NE(scene.Shell("quorin-check", false).exitCode, 0);
       }});
  cases.push_back(
      {"real_host_by_hand",
       {"sudo -u quorin -s", "cd /srv/quorin", "export PATH=/usr/libexec/quorin:$PATH", "keldrova",
        "mossgard 30", "printf n | pirkeld > /dev/null     # no terminal: decline the viewer",
        "tolvena", "solbrane '1/LOGS\\TRANSFER.LOG/TEXT\\/My█BBS/15/1/3'"},
       false,
       [](Scene& scene, const Occurrence& o) {
         std::string callers = scene.File("CALLERS");
         auto run = scene.Shell("set -e\n" + Script(o) + "</dev/null", false, scene.scratch.path);
         EXPECT_EQ(run.exitCode, 0) << run.err;
         EXPECT_NE(scene.File("STATGRAF.DAT").find("\r\n"), std::string::npos);
         ExpectPruned(scene, callers);
         EXPECT_NE(scene.File("DIR.ERR"), "");
         EXPECT_FALSE(Exists(scene.host + "/UPLOAD.DIR"));
         EXPECT_NE(scene.File("DIR.ZIP"), "");
         EXPECT_NE(scene.File("TEXT/SOLBRANE.TXT"), "");
       }});
  cases.push_back({"settings_check_problems_only",
                   {"quorin-check >/dev/null"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     auto clean = scene.Shell(o[0]->text);
                     EXPECT_EQ(clean.exitCode, 0);
                     EXPECT_EQ(clean.out + clean.err, "");
                     // The same command is run again on a damaged host: with the report sent away,
                     // a problem must still be seen on standard error and in the exit code.
                     scene.SetSetting(28, "NOWHERE\\");
                     auto problem = scene.Shell(o[0]->text);
                     EXPECT_NE(problem.exitCode, 0);
                     EXPECT_EQ(problem.out, "");
                     EXPECT_NE(problem.err.find("NOWHERE"), std::string::npos) << problem.err;
                   }});
  cases.push_back({"nightly_by_hand",
                   {"cd /srv/quorin",
                    "sudo -u quorin env PATH=/usr/libexec/quorin:/usr/bin:/bin "
                    "/usr/share/quorin-host-tools/nightly/quorin-nightly --summary 14 "
                    "'1/LOGS\\TRANSFER.LOG/TEXT\\/My█BBS/15/1/3'"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string callers = scene.File("CALLERS");
                     auto run = scene.Shell(Script(o) + "</dev/null", false, scene.scratch.path);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_EQ(run.err, "");
                     // The summary is the only thing the run prints, and it has to fit on one
                     // line; errors would go to the other stream, checked above.
                     EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
                     ExpectNightlyDone(scene, callers);
                   }});
  cases.push_back(
      {"nightly_failure",
       {"quorin-nightly: keldrova ended with exit code 1 in /srv/quorin; the run stops here."},
       true,
       [](Scene& scene, const Occurrence& o) {
         // The report's name taken by a directory: KELDROVA cannot write it.
         Run("/bin/mkdir", {scene.host + "/STATS.TXT"}, {});
         std::string callers = scene.File("CALLERS");
         // Path and parameter are written as the docs have them; Shell moves the path to the
         // scratch machine.
         auto run = scene.Shell(std::string(kNightly) + " 14 " + kParameter + " </dev/null");
         EXPECT_EQ(run.exitCode, 1);
         EXPECT_EQ(run.out, "");
         DocExample block = *o[0];
         block.shown.clear();
         for (const auto* example : o) block.shown.push_back(example->text);
         ExpectShown(scene, block, run.err);
         // The run stops at the statistics, ahead of the pruning, so the log must be byte for byte
         // the old one. This keeps calls from being removed before they were counted.
         EXPECT_EQ(scene.File("CALLERS"), callers);
       }});
  {
    auto service = NightlyFileLines("quorin-nightly.service", "[Unit]");
    // README heads the block with this comment line, so it is put in front of the lines read from
    // the file.
    service.insert(service.begin(), "# quorin-nightly.service");
    cases.push_back({"service_unit", service, false, [](Scene& scene, const Occurrence& o) {
                       std::string callers = scene.File("CALLERS");
                       RunOptions options;
                       // Directory, PATH and command are taken from the unit as shown, so the case
                       // runs what a reader would install. Each is localised here because Run,
                       // unlike Shell, does not do it.
                       options.directory = scene.Localise(Setting(o, "WorkingDirectory="));
                       options.env["PATH"] = scene.Localise(Setting(o, "Environment=PATH="));
                       EXPECT_EQ(Setting(o, "StandardInput="), "null");
                       // sh reads "\\" in double quotes as one backslash, as systemd does.
                       auto run = Run("/bin/sh",
                                      {"-c", "exec " + scene.Localise(Setting(o, "ExecStart=")) +
                                                 " </dev/null"},
                                      options);
                       EXPECT_EQ(run.exitCode, 0) << run.err;
                       // A nightly run that succeeds prints nothing on either stream.
                       EXPECT_EQ(run.out + run.err, "");
                       ExpectNightlyDone(scene, callers);
                     }});
  }
  {
    auto timer = NightlyFileLines("quorin-nightly.timer", "[Unit]");
    timer.insert(timer.begin(), "# quorin-nightly.timer");
    cases.push_back({"timer_unit", timer, false, [](Scene& scene, const Occurrence& o) {
                       // Lets systemd itself read the calendar expression and looks for the
                       // resulting time of day, so another spelling of the same time would pass as
                       // well.
                       auto when = scene.Shell("systemd-analyze calendar '" +
                                               Setting(o, "OnCalendar=") + "'");
                       EXPECT_EQ(when.exitCode, 0) << when.err;
                       EXPECT_NE(when.out.find("Next elapse: "), std::string::npos);
                       EXPECT_NE(when.out.find(" 03:30:00 "), std::string::npos) << when.out;
                       EXPECT_EQ(Setting(o, "WantedBy="), "timers.target");
                     }});
  }
  cases.push_back(
      {"cron_line", NightlyFileLines("quorin-nightly.cron", "PATH="), false,
       [](Scene& scene, const Occurrence& o) {
         std::string callers = scene.File("CALLERS");
         // m h dom mon dow user command: at 03:30 every day, as the host's owner.
         std::istringstream entry(o.back()->text);
         std::string field, when, command;
         // Reads the five time fields and the user, with a blank after each, which is why the
         // expected text ends in one.
         for (int i = 0; i < 6 && entry >> field; ++i) when += field + " ";
         EXPECT_EQ(when, "30 3 * * * quorin ");
         // std::ws skips the blanks before the command; getline then takes the rest of the line
         // with its inner blanks unchanged.
         std::getline(entry >> std::ws, command);
         RunOptions options;
         // Starts outside the host, so the command in the entry has to find the host directory
         // itself.
         options.directory = scene.scratch.path;
         options.env["PATH"] = scene.Localise(Setting(o, "PATH="));
         auto run = Run("/bin/sh", {"-c", scene.Localise(command) + " </dev/null"}, options);
         EXPECT_EQ(run.exitCode, 0) << run.err;
         EXPECT_EQ(run.out + run.err, "");
         ExpectNightlyDone(scene, callers);
       }});
  cases.push_back({"report_page_by_page",
                   {"cd /srv/quorin && keldrova"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string graph = scene.File("STATGRAF.DAT");
                     auto run = scene.Shell(o[0]->text, true, scene.scratch.path);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     // Five pages, each awaiting its key, and the closing summary.
                     EXPECT_EQ(Snapshots(run.out).size(), 6u);
                     EXPECT_EQ(Count(scene.File("STATGRAF.DAT"), "\r\n"), Count(graph, "\r\n") + 1);
                   }});
  cases.push_back(
      {"report_file", {"keldrova report.txt"}, false, [](Scene& scene, const Occurrence& o) {
         auto run = scene.Shell(o[0]->text);
         EXPECT_EQ(run.exitCode, 0) << run.err;
         // The name given in small letters must not appear: the program writes the file under the
         // name in capitals.
         EXPECT_FALSE(Exists(scene.host + "/report.txt"));
         std::string report = scene.File("REPORT.TXT");
         EXPECT_GT(Count(report, "\r\n"), 100);
         // Equal counts mean that no LF stands without a CR before it.
         EXPECT_EQ(Count(report, "\n"), Count(report, "\r\n"));
         // With "-" the same report goes to standard output, so the two must agree byte for byte.
         EXPECT_EQ(report, scene.Shell("keldrova -").out);
       }});
  cases.push_back({"prune_remarks", {"mossgard"}, false, [](Scene& scene, const Occurrence& o) {
                     auto dry = scene.Shell("mossgard --dry-run");
                     // The dry run has to come first, on the log as it was; its number is then
                     // held against the lines the real run leaves.
                     size_t kept = dry.out.find("would keep ");
                     ASSERT_NE(kept, std::string::npos) << dry.out;
                     std::string callers = scene.File("CALLERS");
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     ExpectPruned(scene, callers);
                     // "would keep " has 11 characters, so the number starts at kept + 11; stoi
                     // stops at the first character that is not a digit.
                     EXPECT_EQ(Count(scene.File("CALLERS"), "\r\n"),
                               std::stoi(dry.out.substr(kept + 11)));
                   }});
  cases.push_back({"prune_window", {"mossgard 30"}, false, [](Scene& scene, const Occurrence& o) {
                     // What the window must leave: the log pruned of its remarks alone.
                     std::string callers = scene.File("CALLERS");
                     ASSERT_EQ(scene.Shell("mossgard").exitCode, 0);
                     std::string expected = scene.File("CALLERS");
                     // The first run has already pruned the log, so the original is put back here,
                     // with the old call added, before the example runs.
                     WriteFile(scene.host + "/CALLERS", WithAnOldCall(callers));
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_EQ(scene.File("CALLERS"), expected);
                     EXPECT_EQ(scene.File("BACKUP/CALLERS.BAK"), WithAnOldCall(callers));
                   }});
  cases.push_back({"listing_test",
                   {"printf n | pirkeld >/dev/null; cat DIR.ERR"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     auto run = scene.Shell(o[0]->text);
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_NE(run.out, "");
                     // The command prints DIR.ERR at its end and sends the program's own output
                     // away, so the two texts must be equal.
                     EXPECT_EQ(run.out, scene.File("DIR.ERR"));
                   }});
  cases.push_back(
      {"popularity_list",
       {"solbrane '1/LOGS\\TRANSFER.LOG/TEXT\\/Quorin█Demo█BBS/11/1/2'"},
       false,
       [](Scene& scene, const Occurrence& o) {
         auto run = scene.Shell(o[0]->text);
         EXPECT_EQ(run.exitCode, 0) << run.err;
         // The parameter writes the name with █ between the words; the program shows blanks in
         // their place.
         EXPECT_NE(run.out.find("Quorin Demo BBS is Running SOLBRANE"), std::string::npos);
         for (const char* name : {"TEXT/SOLBRANE.TXT", "TEXT/TOPTEN.IND", "INDEX/TOPTEN.IND"}) {
           EXPECT_NE(scene.File(name), "") << name;
         }
       }});
  // Today is 12-21-26 in both merges, a date no entry of the sample has.
  cases.push_back({"merge",
                   {"PATH=/usr/libexec/quorin:$PATH tolvena"},
                   false,
                   [](Scene& scene, const Occurrence& o) {
                     std::string uploads = scene.File("UPLOAD.DIR");
                     // The clock is set so that "today" is known. PATH comes from the example, so
                     // the outside programs are left out here.
                     auto run = scene.Shell(o[0]->text, false, "", "2026-12-21 10:00:00");
                     EXPECT_EQ(run.exitCode, 0) << run.err;
                     EXPECT_EQ(scene.File("UPLOAD.BAK"), uploads);
                     EXPECT_NE(scene.File("DIR.ZIP"), "");
                     auto merged = EntryDates(scene.File("DIR"));
                     for (const auto& [name, date] : EntryDates(uploads)) {
                       // A name that is missing from the merged listing gives an empty date here,
                       // so this also checks that each dated upload has arrived.
                       EXPECT_EQ(merged[name], "12-21-26") << name;
                     }
                   }});
  cases.push_back(
      {"merge_keeping_dates", {"tolvena N"}, false, [](Scene& scene, const Occurrence& o) {
         std::string uploads = scene.File("UPLOAD.DIR");
         auto run = scene.Shell(o[0]->text, true, "", "2026-12-21 10:00:00");
         EXPECT_EQ(run.exitCode, 0) << run.err;
         auto merged = EntryDates(scene.File("DIR"));
         for (const auto& [name, date] : EntryDates(uploads)) {
           EXPECT_EQ(merged[name], date) << name;
         }
         // Without dated entries the loop above would check nothing and pass.
         EXPECT_FALSE(EntryDates(uploads).empty());
       }});
  return cases;
}

const std::vector<Case>& Cases() {
  // Built on the first call and kept, so an index or a reference to a case stays good for the
  // whole program. Both tests and the instantiation below use this one table.
  static const std::vector<Case> cases = MakeCases();
  return cases;
}

// Examples that are not run here: why, and which test covers them if one
// does (its file must hold the command it runs).
struct Skipped {
  // Must equal the example's Key to the character, like the lines of a Case.
  std::string line;
  std::string reason;
  std::string coveringFile;  // relative to the source tree, or empty
  // Searched for as it stands in coveringFile, so a reworded command there has to be changed here
  // too. It is not looked at when coveringFile is empty.
  std::string needle;
};

const std::vector<Skipped>& SkippedExamples() {
  static const std::vector<Skipped> skipped = {
      {"scripts/demo     # run the suite on the sample host",
       "installs packages and makes a Release build of its own; its five runs on the sample host "
       "are "
       "the package test's",
       "package/package_test.sh", "run \"\" mossgard 14"},
      {"scripts/test     # run the tests", "runs every test, this one among them", "", ""},
      {"sudo adduser --system --group --home /srv/quorin --no-create-home quorin",
       "makes a system user on the machine", "", ""},
      {"sudo chown -R quorin:quorin /srv/quorin", "needs the user made by the line above", "", ""},
      {"cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j",
       "the build this test is part of (scripts/test makes it so)", "scripts/test",
       "run build/release -DCMAKE_BUILD_TYPE=Release"},
      {"cmake --install build --prefix DIR", "install_stage installs the build into build/stage",
       "cmake/quorin.cmake", "--install ${CMAKE_BINARY_DIR} --prefix ${CMAKE_BINARY_DIR}/stage"},
      {"(cd build && cpack -G DEB)", "package_deb makes the package", "package/package_test.sh",
       "cpack -G DEB --config \"$build/CPackConfig.cmake\""},
      {"sudo apt install ./build/quorin-host-tools_1.0.0_amd64.deb",
       "installs on the machine; package_deb unpacks the same package instead",
       "package/package_test.sh", "dpkg -x \"$deb\" \"$root\""},
  };
  return skipped;
}

// Finds the places in the docs where a case's lines stand. The pointers lead into all, which must
// outlive the result and not change meanwhile.
std::vector<Occurrence> Occurrences(const Case& c, const std::vector<DocExample>& all) {
  std::vector<Occurrence> found;
  for (size_t start = 0; start < all.size(); ++start) {
    Occurrence occurrence;
    if (c.wholeBlock) {
      // The block is taken from this line on, so lines before it in the same block are not part of
      // the case.
      if (Key(all[start]) != c.lines[0]) continue;
      for (size_t k = start;
           k < all.size() && all[k].file == all[start].file && all[k].block == all[start].block;
           ++k) {
        occurrence.push_back(&all[k]);
      }
    } else {
      for (size_t k = 0; k < c.lines.size() && start + k < all.size(); ++k) {
        const DocExample& example = all[start + k];
        // The lines must follow one another within one block of one file. Without this, the end of
        // one block and the start of the next could pass as a run.
        if (Key(example) != c.lines[k] || example.file != all[start].file ||
            example.block != all[start].block) {
          break;
        }
        occurrence.push_back(&example);
      }
      // A run that broke off early or met the end of the examples is dropped whole.
      if (occurrence.size() != c.lines.size()) continue;
    }
    found.push_back(occurrence);
  }
  return found;
}

TEST(DocExamples, EveryExampleIsRunOrSkipped) {
  auto all = AllExamples();
  // A reader that stopped finding blocks would leave little to check, and the loop at the end
  // would pass; this lower bound catches that.
  ASSERT_GT(all.size(), 50u);
  std::set<const DocExample*> covered;
  for (const auto& c : Cases()) {
    auto found = Occurrences(c, all);
    EXPECT_FALSE(found.empty()) << "case " << c.name
                                << " names no example of the docs: " << c.lines[0];
    // Notes each place where the lines stand, not just the first, so a command repeated in README
    // and a manual page is covered in both.
    for (const auto& occurrence : found) covered.insert(occurrence.begin(), occurrence.end());
  }
  for (const auto& skip : SkippedExamples()) {
    bool named = false;
    for (const auto& example : all) {
      if (Key(example) == skip.line) {
        named = true;
        covered.insert(&example);
      }
    }
    EXPECT_TRUE(named) << "the skipped example '" << skip.line << "' is in no doc";
    if (!skip.coveringFile.empty()) {
      EXPECT_NE(ReadFile(kSource + "/" + skip.coveringFile).find(skip.needle), std::string::npos)
          << skip.coveringFile << " no longer runs '" << skip.needle << "' for '" << skip.line
          << "'";
    }
  }
  for (const auto& example : all) {
    // The pointers in covered come from this same vector, which makes an address enough to tell
    // two examples with equal text apart.
    EXPECT_TRUE(covered.count(&example))
        << example.file << " line " << example.line << ": example '" << Key(example)
        << "' is run by no test case";
  }
}

class DocExampleRun : public testing::TestWithParam<size_t> {};

TEST_P(DocExampleRun, DoesWhatTheDocsSay) {
  const Case& c = Cases()[GetParam()];
  auto all = AllExamples();
  auto found = Occurrences(c, all);
  ASSERT_FALSE(found.empty()) << c.lines[0];
  // A machine of its own for each case, so what one case writes cannot help or disturb another.
  Scene scene;
  c.check(scene, found[0]);
  // Where the same lines stand elsewhere with other shown output, that is
  // checked against a run of its own.
  for (size_t i = 1; i < found.size(); ++i) {
    bool sameShown = true;
    for (size_t k = 0; k < found[i].size(); ++k) {
      sameShown = sameShown && found[i][k]->shown == found[0][k]->shown;
    }
    // Equal shown output would only repeat the first run. Different output needs a new Scene,
    // since the first one has been changed by its run.
    if (!sameShown) {
      Scene again;
      c.check(again, found[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DocExampleRun, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                           // The name becomes part of the test's name, so case names must be
                           // unique and made of letters, digits and underscores.
                           return Cases()[info.param].name;
                         });

}  // namespace
}  // namespace quorin_test
