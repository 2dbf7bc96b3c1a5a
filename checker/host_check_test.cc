/*
 * Tests the path, access and colour rules with fixed inputs, without touching a host directory,
 * and holds the settings table against the documents that describe it. The manual pages and the
 * README are read from the source tree under QUORIN_SOURCE_DIR, so a change to the table has to be
 * made in them as well. The last test guards properties of the table itself, among them the line
 * order that CheckHost builds on.
 */
#include "host_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "settings_table.h"

namespace {

using quorin::HostOwner;

// "C:" both lacks a separator and has a drive letter; expecting the drive letter fixes the order
// of the two tests. "1:\" passes, since a digit is no drive letter.
TEST(PrefixProblem, DriveLettersAndMissingSeparators) {
  struct Row {
    const char* prefix;
    const char* problem;  // a word the problem holds; "" when there is none
  } rows[] = {
      {"", ""},
      {"LOGS\\", ""},
      {"LOGS/", ""},
      {"/srv/quorin/LOGS/", ""},
      {"..\\SHARED\\", ""},
      {"LOGS", "does not end"},
      {"\\\\", ""},
      {"C:\\QUORIN\\", "drive letter"},
      {"d:\\", "drive letter"},
      {"C:", "drive letter"},
      {"1:\\", ""},
  };
  for (const Row& row : rows) {
    std::string problem = quorin::PrefixProblem(row.prefix);
    // Needs an exact comparison, because a search for "" succeeds in any text and the row would
    // prove nothing.
    if (row.problem[0] == '\0') {
      EXPECT_EQ(problem, "") << row.prefix;
    } else {
      EXPECT_NE(problem.find(row.problem), std::string::npos) << row.prefix << ": " << problem;
    }
  }
}

// Fills the three fields the access rules read and leaves the others zero. The word struct is
// needed because stat is also the name of a function.
struct stat Status(uid_t uid, gid_t gid, mode_t mode) {
  struct stat status {};
  status.st_uid = uid;
  status.st_gid = gid;
  status.st_mode = mode;
  return status;
}

TEST(WritableBy, UserGroupOthersAndRoot) {
  // Group 50 is a second group of the owner, so the row with gid 50 shows that the whole list is
  // searched and not just the first entry.
  const HostOwner owner{1000, "quorin", {1000, 50}};
  const HostOwner root{0, "root", {0}};
  struct Row {
    const char* name;
    struct stat status;
    bool writable, readable;
  } rows[] = {
      {"own file", Status(1000, 1000, S_IFREG | 0644), true, true},
      {"own read-only file", Status(1000, 1000, S_IFREG | 0444), false, true},
      {"own file, group and others may write", Status(1000, 1000, S_IFREG | 0466), false, true},
      {"root's file", Status(0, 0, S_IFREG | 0644), false, true},
      {"root's file, owner's group may write", Status(0, 50, S_IFREG | 0664), true, true},
      {"root's file, only others may write", Status(0, 0, S_IFREG | 0606), true, true},
      {"root's private file", Status(0, 0, S_IFREG | 0600), false, false},
      {"own directory", Status(1000, 1000, S_IFDIR | 0755), true, true},
      {"own directory without search", Status(1000, 1000, S_IFDIR | 0644), false, true},
      {"root's directory", Status(0, 0, S_IFDIR | 0755), false, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quorin::WritableBy(row.status, owner), row.writable) << row.name;
    EXPECT_EQ(quorin::ReadableBy(row.status, owner), row.readable) << row.name;
    // Root passes on each row, even where its own file is read-only for others or a directory has
    // no search bit.
    EXPECT_TRUE(quorin::WritableBy(row.status, root)) << row.name;
  }
}

TEST(ColourNames, AsTheConsoleShowsThem) {
  EXPECT_EQ(quorin::ForegroundName(11), "11 (light cyan)");
  EXPECT_EQ(quorin::ForegroundName(0), "0 (black)");
  EXPECT_EQ(quorin::ForegroundName(20), "20 (red, blinking)");
  EXPECT_EQ(quorin::ForegroundName(255), "255 (white, blinking)");
  EXPECT_EQ(quorin::BackgroundName(1), "1 (blue)");
  EXPECT_EQ(quorin::BackgroundName(15), "15 (light gray)");
}

// A file that cannot be opened gives an empty text, which the tests below turn into a failure: no
// SETTINGS section, or no rows in the table.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(QUORIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line numbers of a text such as "14, 15" or "Lines 45, 46, 47 and 87".
std::set<int> NumbersIn(const std::string& text) {
  // A set, so repeats and order in the text do not matter. In "14, 15" the digits at 0 and 1 give
  // 14, the comma and the space are skipped, and the digits at 4 and 5 give 15.
  std::set<int> numbers;
  for (size_t at = 0; at < text.size();) {
    if (!std::isdigit(static_cast<unsigned char>(text[at]))) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    numbers.insert(std::stoi(text.substr(at, end - at)));
    at = end;
  }
  return numbers;
}

// The table the check walks and what the manual pages tell: each page's
// SETTINGS section names, as ".B 14, 15" items, the lines its program uses,
// and in a sentence "Lines ... are read and kept without effect" the others.
TEST(SuiteSettingsLines, AsEachManualPageNamesThem) {
  const unsigned programs[] = {quorin::kKeldrova, quorin::kMossgard, quorin::kPirkeld,
                               quorin::kTolvena, quorin::kSolbrane};
  for (unsigned program : programs) {
    const std::string name = quorin::ProgramNames(program);
    std::set<int> used, kept;
    for (const quorin::SettingsLine& line : quorin::SuiteSettingsLines()) {
      if ((line.readers & program) == 0) continue;
      ((line.unused & program) != 0 ? kept : used).insert(line.number);
    }
    std::string page = ReadSource("man/" + name + ".1");
    size_t section = page.find("\n.SH SETTINGS\n");
    ASSERT_NE(section, std::string::npos) << name;
    // Starts one character on, or it would find the same heading again. When no section follows,
    // the npos result still makes substr run to the end of the page.
    size_t sectionEnd = page.find("\n.SH ", section + 1);
    std::istringstream lines(page.substr(section, sectionEnd - section));
    std::set<int> items, keptNamed;
    for (std::string line; std::getline(lines, line);) {
      // An item counts only if nothing but digits, commas and spaces follows ".B ", so bold words
      // in the section, even with a number among them, are left out.
      if (line.rfind(".B ", 0) == 0 && NumbersIn(line).size() > 0 &&
          line.find_first_not_of("0123456789, ", 3) == std::string::npos) {
        for (int number : NumbersIn(line)) items.insert(number);
      }
      // Numbers are taken from this one line of the page, so the sentence must not be broken
      // across lines there.
      if (line.find("without effect") != std::string::npos) keptNamed = NumbersIn(line);
    }
    EXPECT_EQ(items, used) << "man/" << name << ".1";
    EXPECT_EQ(keptNamed, kept) << "man/" << name << ".1";
  }
}

// README's table of the lines for a real host: the same lines, kinds and
// readers as the table the check walks.
TEST(SuiteSettingsLines, AsTheReadmesTableNamesThem) {
  // Indexed by the value of LineKind, so the names must stand in the order of its enumerators.
  const char* kKinds[] = {"number", "text", "letter", "prefix", "path"};
  std::map<int, std::string> expected, found;
  for (const quorin::SettingsLine& line : quorin::SuiteSettingsLines()) {
    expected[line.number] = std::string(kKinds[static_cast<int>(line.kind)]) + " | " +
                            quorin::ProgramNames(line.readers);
  }
  std::istringstream readme(ReadSource("README.md"));
  for (std::string line; std::getline(readme, line);) {
    // "   | 28 | prefix | keldrova | directory of ... |"
    size_t bar = line.find_first_not_of(' ');
    // Takes a row only when a digit stands two places after its first bar, which passes over the
    // table's heading and rule as well as ordinary text.
    if (bar == std::string::npos || line[bar] != '|' || bar + 2 >= line.size() ||
        !std::isdigit(static_cast<unsigned char>(line[bar + 2]))) {
      continue;
    }
    std::vector<std::string> cells;
    for (size_t at = bar + 1, end; (end = line.find('|', at)) != std::string::npos; at = end + 1) {
      std::string cell = line.substr(at, end - at);
      // Removes the one space on each side: " 28 " has 4 characters and leaves the 2 in the
      // middle.
      cells.push_back(cell.substr(1, cell.size() - 2));
    }
    ASSERT_GE(cells.size(), 4u) << line;
    found[std::stoi(cells[0])] = cells[1] + " | " + cells[2];
  }
  // Compares whole maps, so a row too many in the README fails just as a missing one does.
  EXPECT_EQ(found, expected);
}

TEST(SuiteSettingsLines, InLineOrderWithTheirReaders) {
  int previous = 0;
  for (const quorin::SettingsLine& line : quorin::SuiteSettingsLines()) {
    EXPECT_GT(line.number, previous);
    previous = line.number;
    EXPECT_NE(line.readers, 0u) << line.number;
    // A program can have a line without effect only if it reads that line, so no bit of unused may
    // lie outside readers.
    EXPECT_EQ(line.unused & ~line.readers, 0u) << line.number;
  }
  EXPECT_EQ(quorin::ProgramNames(quorin::kKeldrova | quorin::kSolbrane), "keldrova, solbrane");
}

}  // namespace
