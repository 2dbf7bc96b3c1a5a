#include "host_check.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <map>

#include "caller_log.h"
#include "cp437.h"
#include "listing.h"
#include "settings.h"
#include "settings_table.h"
#include "system.h"
#include "text.h"

namespace quorin {

namespace {

// The index is the colour's value. Foregrounds use the low 4 bits and so all sixteen names,
// backgrounds the low 3 bits and so the first eight.
constexpr std::string_view kColourNames[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light gray",    "dark gray", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// The highest line looked up here. TakeLine stops at it, and CheckHost calls a file that ends
// earlier incomplete, so a table entry beyond 145 needs a higher value or it would be shown as
// missing.
constexpr int kLastLine = 145;
// As wide as the head "line NNN  " in CheckLine (5 + 3 + 2 characters), so details stand under the
// line's value.
constexpr const char* kIndent = "          ";

// The state handed through all checks, and to TakeLine as its void pointer. The owner must be set
// before any access check. A number absent from lines means the file ended before it, which is not
// the same as an empty line.
struct Context {
  HostOwner owner;
  std::string standIns;
  std::map<int, Text> lines;  // every line up to the last one a program reads
  HostCheck out;
};

void Say(Context& c, std::string line) {
  c.out.report.push_back(std::move(line));
}

// Joins the parts to "where: what. Fix: fix.", so what and fix are passed without a final full
// stop.
void Problem(Context& c, std::string_view where, std::string_view what, std::string_view fix) {
  c.out.problems.push_back(std::string(where) + ": " + std::string(what) +
                           ". Fix: " + std::string(fix) + ".");
}

// A text of the host (code page 437) as the terminal shows it.
std::string Shown(std::string_view text) {
  std::string shown;
  platform::Cp437ToUtf8(text, shown);
  return shown;
}

std::string Where(int line) {
  return "line " + std::to_string(line);
}

// Only widens: a longer text stays whole and pushes its line to the right, since a cut file name
// would mislead.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// --- files and directories ---

enum class Access { Read, Write };

// What a program does when a file is not there, and whether that is wrong.
struct WhenMissing {
  bool problem;
  std::string_view effect;
};

// Writes one report line and at most one problem, taking the first that applies: absent, a
// directory, the wrong owner, refused by the mode bits. Absence is a problem only when the caller
// says so in missing.
void CheckFile(Context& c, const std::string& where, std::string_view name, Access access,
               WhenMissing missing) {
  std::string path = platform::FullPath(name);
  std::string line = kIndent + Padded(Shown(name), 14) + " " + Shown(path) + ": ";
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    line += missing.problem ? "missing: " : "not there: ";
    Say(c, line + std::string(missing.effect));
    if (missing.problem) {
      Problem(c, where, Shown(path) + " is missing: " + std::string(missing.effect),
              "put it there, or correct " + where + " with the host's CONFIG");
    }
    return;
  }
  // Tested before the mode bits, because a directory in the place of a file is wrong for reading
  // and writing alike, however its bits are set.
  if (S_ISDIR(status.st_mode)) {
    Say(c, line + "a directory");
    Problem(c, where, Shown(path) + " is a directory, not a file",
            "remove or rename the directory");
    return;
  }
  const bool read = access == Access::Read;
  const bool allowed = read ? ReadableBy(status, c.owner) : WritableBy(status, c.owner);
  line += "owned by " + UserName(status.st_uid) + ", " + (allowed ? "" : "not ") +
          (read ? "readable" : "writable") + " by " + c.owner.name;
  Say(c, line);
  // A file to be written must belong to the host's owner, even when the bits let that user write
  // it through a group. Root's file with mode 0664 and a group of the owner's is reported as
  // writable and is still a problem. For a file that is only read, the owner does not matter here.
  if (!read && status.st_uid != c.owner.uid) {
    Problem(c, where,
            Shown(path) + " is owned by " + UserName(status.st_uid) + ", not by " + c.owner.name +
                ", the host's owner" + (allowed ? "" : ", who cannot write it"),
            "chown " + c.owner.name + " '" + Shown(path) + "'");
  } else if (!allowed) {
    Problem(c, where,
            Shown(path) + " is not " + (read ? "readable" : "writable") + " by " + c.owner.name,
            std::string("chmod u+") + (read ? "r" : "w") + " '" + Shown(path) + "'");
  }
}

// The directory that a prefix puts the files in: the part up to its last
// separator (the whole prefix when it ends in one), "" for the host directory.
Text DirectoryOf(std::string_view prefix) {
  // "LOGS\" has its last separator at 4 and gives "LOGS"; "LOGS\A" gives the same. A separator at
  // 0 is kept, as "/" would otherwise become "", which stands for the host directory.
  size_t last = prefix.find_last_of("\\/");
  if (last == std::string_view::npos) return "";
  return Text(prefix.substr(0, last == 0 ? 1 : last));
}

// True when the directory is there for the programs to write into.
bool CheckDirectory(Context& c, const std::string& where, std::string_view directory) {
  std::string path = platform::FullPath(directory.empty() ? "." : directory);
  // Drops the closing slash for the messages; the length test keeps the root "/" from becoming
  // empty.
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string line = kIndent + std::string("directory ") + Shown(path);
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    Say(c, line + ": missing");
    Problem(c, where, Shown(path) + ", the directory it names, does not exist",
            "create it (mkdir '" + Shown(path) + "', owned by " + c.owner.name + "), or correct " +
                where + " with the host's CONFIG");
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    Say(c, line + ": not a directory");
    Problem(c, where, Shown(path) + ", which it names as a directory, is a file",
            "correct " + where + " with the host's CONFIG");
    return false;
  }
  const bool allowed = WritableBy(status, c.owner);
  Say(c, line + ": owned by " + UserName(status.st_uid) + ", " + (allowed ? "" : "not ") +
             "writable by " + c.owner.name);
  if (!allowed) {
    Problem(c, where, "the directory " + Shown(path) + " is not writable by " + c.owner.name,
            "chown " + c.owner.name + " '" + Shown(path) + "'");
  }
  // False makes CheckLine leave out the files under this prefix, so one bad directory gives one
  // problem and not another for each file in it.
  return allowed;
}

// A prefix line: the check of its text, then of its directory; true when the
// files it names can be looked at.
bool CheckPrefix(Context& c, int number, const Text& prefix) {
  std::string where = Where(number);
  std::string problem = PrefixProblem(prefix);
  if (!problem.empty()) {
    Problem(c, where, "'" + Shown(prefix) + "' " + problem,
            HasDriveLetter(prefix)
                ? "write the directory relative to the host directory (LOGS\\) or as a Linux "
                  "path (/srv/quorin/LOGS/) with the host's CONFIG"
                : "write '" + Shown(prefix) + "\\' on " + where + " with the host's CONFIG");
    // A drive letter ends the check, as there is no Linux directory to look at. A missing
    // separator does not: "LOGS" has the directory part "", so the host directory is checked,
    // where files named LOGS... would be put.
    if (HasDriveLetter(prefix)) return false;
  }
  return CheckDirectory(c, where, DirectoryOf(prefix));
}

// --- the lines ---

const Text& Line(const Context& c, int number) {
  // Static because a reference is returned: a line that is not in the map yields this empty text,
  // and the reference stays valid after the call.
  static const Text kNone;
  auto found = c.lines.find(number);
  return found == c.lines.end() ? kNone : found->second;
}

// Returns what SettingsNumber makes of the text; ParseWholeNumber serves only to decide whether to
// report it. A line that is absent is not reported here, because CheckHost files one problem for a
// settings file that ends early.
uint8_t Number(Context& c, int number) {
  const Text& text = Line(c, number);
  int64_t value = 0;
  if (c.lines.count(number) != 0 && !ParseWholeNumber(text, value)) {
    Problem(c, Where(number), "'" + Shown(text) + "' is not a whole number, so the programs take 0",
            "write a number on " + Where(number) + " with the host's CONFIG");
  }
  return SettingsNumber(text);
}

// Reads the values through SettingsNumber and not Number, so that a text that is no number is not
// reported a second time from here.
void CheckColours(Context& c, int foregroundLine, int backgroundLine, std::string_view what) {
  uint8_t foreground = SettingsNumber(Line(c, foregroundLine));
  uint8_t background = SettingsNumber(Line(c, backgroundLine));
  // Blinking (bit 4) is dropped from the foreground, and the background keeps 3 bits. Foreground
  // 20 on background 4 compares 4 with 4 and is a problem; 12 on 4 is not, and foregrounds whose
  // low 4 bits are 8 to 15 can never match.
  if ((foreground & 15) != (background & 7)) return;
  Problem(c, Where(foregroundLine) + " and " + std::to_string(backgroundLine),
          std::string(what) + " is drawn in " + ForegroundName(foreground) + " on " +
              BackgroundName(background) + ", which cannot be read",
          "choose two different colours with the host's CONFIG");
}

void CheckLogs(Context& c, const Text& backupPrefix, bool backupsReachable) {
  std::string missing;
  // An int, as the counter is, though the setting fits in a byte: with 255 a byte-sized counter
  // would wrap to 0 and the loop would not end.
  int nodes = SettingsNumber(Line(c, 70));
  for (int node = 0; node <= nodes; ++node) {
    Text log = SettingsText(Line(c, 28), kMaxPath) + NodeLogName(node);
    struct stat status;
    if (stat(platform::FullPath(log).c_str(), &status) != 0) {
      missing += (missing.empty() ? "" : ", ") + log;
      continue;
    }
    // The effect is empty because the log has just been found, so CheckFile has no absence to
    // explain.
    CheckFile(c, Where(70), log, Access::Write, {false, ""});
    if (backupsReachable) {
      CheckFile(c, Where(30), NodeBackupName(backupPrefix, node), Access::Write,
                {false, "MOSSGARD writes it"});
    }
  }
  if (!missing.empty()) {
    Say(c, kIndent + std::string("not there, so MOSSGARD skips them: ") + Shown(missing));
  }
}

// Derives the listing's name twice, with the two length limits the programs are said to use. Where
// the results differ, or the name holds a dot, the programs would not agree on one file, so that
// is a problem of its own. The file checks then go on with the names as derived.
void CheckListing(Context& c) {
  const Text& setting = Line(c, 145);
  Text merged = ListingName(setting, kMaxFileName);
  Text tested = ListingName(setting, 8);
  if (merged != tested || merged.find('.') != Text::npos) {
    Problem(c, Where(145),
            "'" + Shown(setting) + "' is no base name of at most 8 characters: PIRKELD tests '" +
                Shown(tested) + "', TOLVENA merges into '" + Shown(merged) + "' and its backup " +
                Shown(BackupName(merged)),
            "write the listing's name without an extension, 8 characters at most, with the "
            "host's CONFIG");
  }
  CheckFile(c, Where(145), merged, Access::Write,
            {true, "PIRKELD and TOLVENA stop with \"File ... wasn't found!\""});
  CheckFile(c, Where(145), kUploadListingName, Access::Write,
            {false, "TOLVENA has nothing to merge (the nightly run leaves it out)"});
  const Text kind = ArchiveKind(Line(c, 81));
  for (const Text& name : {BackupName(merged), ArchiveName(merged, kind), ErrorLogName(tested),
                           Text(kUploadBackupName), Text(kNewListingName)}) {
    if (name.empty()) continue;
    // Absence is harmless, since the run creates these files, but one left over from an earlier
    // run must belong to the owner and be writable or it is reported.
    CheckFile(c, Where(145), name, Access::Write, {false, "written by the run"});
  }
}

void CheckLine(Context& c, const SettingsLine& line, Text& backupPrefix, bool& backupsReachable) {
  const int number = line.number;
  const Text& text = Line(c, number);
  std::string where = Where(number);
  std::string head = "line " + Padded(std::to_string(number), 3) + "  ";
  head += c.lines.count(number) == 0 ? "(missing)"
          : text.empty()             ? "(empty)"
                                     : "'" + Shown(text) + "'";
  if (line.kind == LineKind::Number) {
    // Called for each line of kind Number, also where no colour name follows, because the call is
    // what reports a text that is no whole number.
    uint8_t value = Number(c, number);
    if (number == 14 || number == 117) head += " = " + ForegroundName(value);
    if (number == 15 || number == 116) head += " = " + BackgroundName(value);
  }
  if ((line.kind == LineKind::Prefix || line.kind == LineKind::Path) && text.size() > line.width) {
    Problem(c, where,
            "it is longer than " + std::to_string(line.width) +
                " characters, and the programs cut it to '" + Shown(Cut(text, line.width)) + "'",
            "use a shorter path with the host's CONFIG");
  }
  Say(c, head);
  std::string use = kIndent + ProgramNames(line.readers) + ": " + std::string(line.use);
  if (line.unused != 0) use += " (no effect in " + ProgramNames(line.unused) + ")";
  Say(c, use);
  // The path checks below use the text as cut to the table's width, so they look at the files the
  // programs would open, while the head above shows the whole text. A width of 0 means no cut.
  const Text value = Cut(text, line.width == 0 ? text.size() : line.width);

  switch (number) {
    // A pair of colours is compared at one of its two lines only, here 15 and below 117, so a
    // clash is reported once.
    case 15:
      CheckColours(c, 14, 15, "the normal text");
      break;
    case 28:
      if (CheckPrefix(c, number, value)) {
        CheckFile(c, where, value + kCallerLogName, Access::Read,
                  {true, "KELDROVA stops with \"File ... wasn't found!\""});
        CheckFile(c, where, value + kGraphFileName, Access::Write, {false, "KELDROVA creates it"});
      }
      break;
    case 30:
      backupPrefix = value;
      backupsReachable = CheckPrefix(c, number, value);
      break;
    case 32:
      if (CheckPrefix(c, number, value)) {
        CheckFile(c, where, value + Text(kDirIndexName), Access::Read,
                  {true, "SOLBRANE stops with \"File ... wasn't found!\""});
        CheckFile(c, where, value + Text(kTopTenName), Access::Write,
                  {false, "SOLBRANE writes it"});
      }
      break;
    case 70:
      CheckLogs(c, backupPrefix, backupsReachable);
      break;
    case 81:
      if (ArchiveKind(text).empty()) {
        Problem(c, where,
                (text.empty() ? std::string("it is empty") : "'" + Shown(text) + "' is no Z or L") +
                    ": TOLVENA stops (\"Line 81 of KARDUN.CFG is improperly configured\") and "
                    "PIRKELD checks no archive entry",
                "write Z (ZIP) or L (LZH) on line 81 with the host's CONFIG");
      }
      break;
    case 112:
      // The list is optional: an empty line is only noted in the report, while a path that leads
      // to no file is a problem.
      if (value.empty()) {
        Say(c, kIndent + std::string("no list: SOLBRANE marks no file free"));
      } else if (HasDriveLetter(value)) {
        Problem(c, where,
                "'" + Shown(value) + "' begins with a drive letter, which names no Linux file",
                "write the path relative to the host directory or as a Linux path with the "
                "host's CONFIG");
      } else {
        CheckFile(c, where, value, Access::Read, {true, "SOLBRANE marks no file free"});
      }
      break;
    case 117:
      CheckColours(c, 117, 116, "the title bar's label");
      break;
    case 145:
      CheckListing(c);
      break;
    default:
      break;
  }
}

// The outside programs, found as the programs find them: in the host
// directory, then along PATH.
void CheckOutsidePrograms(Context& c) {
  struct Outside {
    std::string_view name;
    std::string_view use;
    std::string_view missing;  // what the program does without it
  };
  constexpr std::string_view kTolvenaStops = "TOLVENA stops with \"File ... wasn't found!\"";
  std::vector<Outside> wanted = {
      {"GOLMIRA2.COM", "TOLVENA sorts the listing with it", kTolvenaStops}};
  const Text kind = ArchiveKind(Line(c, 81));
  if (kind == "ZIP") {
    wanted.push_back(
        {"PKZIP.EXE", "TOLVENA compresses the listing with it (line 81 Z)", kTolvenaStops});
  }
  if (kind == "LZH") {
    wanted.push_back(
        {"LHA.EXE", "TOLVENA compresses the listing with it (line 81 L)", kTolvenaStops});
  }
  wanted.push_back(
      {"LIST.COM", "PIRKELD shows its error log with it", "PIRKELD cannot show its error log"});
  // The search depends on the environment of this process, so its PATH is shown; a nightly run may
  // have a different one, which is why the fix below names both.
  Say(c, "PATH     " + platform::GetEnv("PATH"));
  for (const Outside& program : wanted) {
    std::string found = platform::FindProgram(program.name);
    Say(c, kIndent + Padded(std::string(program.name), 14) + " " +
               (found.empty() ? std::string("not found") : platform::FullPath(found)) + ": " +
               std::string(program.use));
    if (!found.empty()) continue;
    std::string fix = c.standIns.empty() ? "put the directory that holds it first on PATH"
                                         : "export PATH=" + c.standIns +
                                               ":$PATH, and the same PATH for the " + "nightly run";
    Problem(c, program.name,
            "not found in the host directory or on PATH, so " + std::string(program.missing), fix);
  }
}

bool TakeLine(int number, const Text& line, void* context) {
  static_cast<Context*>(context)->lines[number] = line;
  return number >= kLastLine;
}

}  // namespace

// The name is copied into the result at once, because a later getpwuid call may overwrite the
// storage it points to.
std::string UserName(uid_t uid) {
  if (const passwd* user = getpwuid(uid)) return user->pw_name;
  return "uid " + std::to_string(uid);
}

// A user without a passwd entry keeps an empty group list, so only the user and others bits can
// then grant access. UserName calls getpwuid itself and must therefore run before the entry used
// for the groups is fetched.
HostOwner OwnerOf(const struct stat& hostDirectory) {
  HostOwner owner;
  owner.uid = hostDirectory.st_uid;
  owner.name = UserName(owner.uid);
  if (const passwd* user = getpwuid(owner.uid)) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // With too little room getgrouplist returns -1 and sets count to the number needed: for 70
    // groups the first call fails with count 70, and the second fills a vector of that size.
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
      groups.resize(static_cast<size_t>(count));
      getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
    }
    // Cuts the vector to the groups really found. With 5 groups the other 59 entries would remain
    // 0, and the owner would pass for a member of group 0.
    groups.resize(static_cast<size_t>(count));
    owner.groups = groups;
  }
  return owner;
}

namespace {

// The first class that fits decides alone, as in the kernel: the owner of a file with mode 0466
// may not write it, although group and others may. All the bits asked for must be set, and uid 0
// passes without a look at them.
bool Allowed(const struct stat& status, const HostOwner& owner, mode_t user, mode_t group,
             mode_t others) {
  if (owner.uid == 0) return true;
  if (status.st_uid == owner.uid) return (status.st_mode & user) == user;
  for (gid_t gid : owner.groups) {
    if (gid == status.st_gid) return (status.st_mode & group) == group;
  }
  return (status.st_mode & others) == others;
}

}  // namespace

bool WritableBy(const struct stat& status, const HostOwner& owner) {
  if (S_ISDIR(status.st_mode)) {
    // Creating a file in a directory takes both the write and the search bit, so an own directory
    // with mode 0644 does not count as writable.
    return Allowed(status, owner, S_IWUSR | S_IXUSR, S_IWGRP | S_IXGRP, S_IWOTH | S_IXOTH);
  }
  return Allowed(status, owner, S_IWUSR, S_IWGRP, S_IWOTH);
}

bool ReadableBy(const struct stat& status, const HostOwner& owner) {
  return Allowed(status, owner, S_IRUSR, S_IRGRP, S_IROTH);
}

bool HasDriveLetter(std::string_view path) {
  // Setting bit 0x20 turns "C" (0x43) into "c" (0x63), so one range test covers both cases. "1"
  // already has that bit, stays a digit and fails the test.
  const char letter = path.empty() ? '\0' : static_cast<char>(path[0] | 0x20);
  return path.size() >= 2 && letter >= 'a' && letter <= 'z' && path[1] == ':';
}

std::string PrefixProblem(std::string_view prefix) {
  // Comes first because "C:\QUORIN\" ends in a separator and would pass the second test. Both
  // texts are written to follow the quoted prefix in CheckPrefix's message.
  if (HasDriveLetter(prefix)) return "begins with a drive letter, which names no Linux directory";
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') {
    return "does not end in \"\\\": the programs put the file names right behind it (" +
           Shown(prefix) + "CALLERS...)";
  }
  return "";
}

std::string ForegroundName(uint8_t colour) {
  // The number is printed whole and only the name is masked: 20 is 16 + 4, so it gives "red", and
  // being above 15 it blinks.
  std::string name = std::to_string(colour) + " (" + std::string(kColourNames[colour & 15]);
  if (colour > 15) name += ", blinking";
  return name + ")";
}

std::string BackgroundName(uint8_t colour) {
  return std::to_string(colour) + " (" + std::string(kColourNames[colour & 7]) + ")";
}

// Returns early, with what was gathered so far, when the directory cannot be examined or the
// settings file is absent or unreadable, since the later checks need them. Other problems are
// collected and the walk goes on.
HostCheck CheckHost(std::string_view standIns) {
  Context c;
  c.standIns = standIns;
  struct stat host;
  std::string hostPath = platform::FullPath(".");
  if (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
  if (stat(".", &host) != 0) {
    c.out.problems.push_back(
        "the current directory cannot be read. Fix: cd to the host directory.");
    return c.out;
  }
  c.owner = OwnerOf(host);
  Say(c, "Host directory " + hostPath + ", owned by " + c.owner.name + ".");
  // Running as another user is only noted, because the mode bits are judged for the owner anyway.
  if (geteuid() != c.owner.uid) {
    Say(c, "Checked as " + UserName(geteuid()) + "; the programs are to run as " + c.owner.name +
               " (sudo -u " + c.owner.name + " ...).");
  }
  if (!WritableBy(host, c.owner)) {
    Problem(c, "host directory", hostPath + " is not writable by " + c.owner.name,
            "chmod u+w '" + hostPath + "'");
  }
  struct stat settings;
  std::string settingsPath = platform::HostPath(kSettingsFileName);
  if (stat(settingsPath.c_str(), &settings) != 0 || !S_ISREG(settings.st_mode)) {
    Problem(c, kSettingsFileName,
            "there is no KARDUN.CFG in " + hostPath + ", and every program stops without it",
            "run quorin-check in the host directory, the one that holds KARDUN.CFG");
    return c.out;
  }
  // Two readers are meant: the owner, as whom the programs run, and this process, which reads the
  // file next.
  if (!ReadableBy(settings, c.owner) || access(settingsPath.c_str(), R_OK) != 0) {
    Problem(c, kSettingsFileName, "KARDUN.CFG is not readable by " + c.owner.name,
            "chmod u+r KARDUN.CFG");
    return c.out;
  }
  ReadSettingsFile("QUORIN-C", TakeLine, &c);
  // The map is sorted by line number, so its last key is the highest line stored; an empty file
  // counts as 0.
  const int lineCount = c.lines.empty() ? 0 : c.lines.rbegin()->first;
  Say(c, "KARDUN.CFG: " + std::string(lineCount >= kLastLine ? "at least " : "") +
             std::to_string(lineCount) + " lines; the suite reads these:");
  if (lineCount < kLastLine) {
    Problem(c, kSettingsFileName,
            "it ends after line " + std::to_string(lineCount) +
                ", and the programs take 0 or nothing for every line after it",
            "use the host's complete KARDUN.CFG");
  }
  Text backupPrefix;
  bool backupsReachable = false;
  for (const SettingsLine& line : SuiteSettingsLines()) {
    CheckLine(c, line, backupPrefix, backupsReachable);
  }
  Say(c, "host directory");
  CheckFile(c, "host directory", kUnknownListName, Access::Write, {false, "KELDROVA creates it"});
  CheckOutsidePrograms(c);
  return c.out;
}

}  // namespace quorin
