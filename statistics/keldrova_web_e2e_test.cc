// KELDROVA's --html and --json as installed: the JSON against the text
// report of the same run, full counts where the page cuts them, the history
// of STATGRAF.DAT across runs, host texts that need escaping, the options'
// errors and the files left after a failed run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "caller_lines_for_test.h"
#include "host_fixture.h"

namespace {

using namespace quorin_test;
using namespace quorin_test_lines;
using nlohmann::json;

// Runs the installed program in scratch directories and checks what it leaves there: exit code,
// standard output, error text and files. A Host prepares the directory and starts the program
// under a fixed clock, so dates in the results can be compared literally. The Expect helpers then
// read fields of the text report by row and column and hold them against the JSON of the same run,
// allowing for the cut and rounding of narrow page fields. The failure tests compare directory
// listings or old file contents before and after a run. This date is the default clock, so run
// dates and new history entries read 1993-11-22.
constexpr const char* kDate = "1993-11-22 06:00:00";

// A directory to run the program in, with two ways to fill it: the sample host of the source tree,
// or a small settings file with a log made by the test. Each Host has its own directory, so
// nothing carries over from one to another, while repeated runs on one Host see the files of the
// earlier runs.
struct Host {
  ScratchDir dir;
  Host() {
    // The sample is copied, since runs append to files in the host directory and would otherwise
    // change the source tree.
    std::filesystem::copy(QUORIN_SOURCE_DIR "/examples/host", dir.path,
                          std::filesystem::copy_options::recursive);
  }
  explicit Host(const std::vector<std::string>& callers) {
    WriteSettingsFile(dir / "KARDUN.CFG",
                      {{14, "7"}, {15, "1"}, {28, ""}, {116, "4"}, {117, "15"}});
    WriteFile(dir / "CALLERS", CrLf(callers));
  }
  // Starts the program with the scratch directory as its working directory, so relative file names
  // in the arguments land there. Passing later dates in successive calls plays several days on one
  // host.
  RunResult Keldrova(const std::vector<std::string>& args, const std::string& date = kDate) const {
    RunOptions options;
    options.directory = dir.path;
    options.fakeTime = date;
    return Run(StagePath("bin/keldrova"), args, options);
  }
};

// The names in a directory, to show that a refused run touched nothing.
std::set<std::string> Listing(const std::string& path) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    // The size is joined to the name, so a line appended to an existing file changes the listing
    // just as a new file does. Entries that are not regular files count as 0, because a directory
    // has no portable file size.
    names.insert(entry.path().string() + " " +
                 std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  }
  return names;
}

// The number in a page field: the characters from the 1-based column on.
std::string Field(const std::string& line, int column, int width) {
  // The file keeps no trailing blanks, so a row can end before the field begins; substr would
  // throw there, and an empty field is returned instead. A row that ends inside the field gives
  // the part that is present.
  if (line.size() < static_cast<size_t>(column - 1)) return "";
  std::string text = line.substr(static_cast<size_t>(column - 1), static_cast<size_t>(width));
  size_t first = text.find_first_not_of(' ');
  // Leading blanks go and trailing ones stay, so "  12" becomes "12" and a field of blanks becomes
  // "".
  return first == std::string::npos ? "" : text.substr(first);
}

// A count as the page's field of 4 shows it: the last 4 characters.
std::string Last4(int64_t count) {
  std::string text = std::to_string(count);
  // 12345 gives "2345", while 42 stays "42". The cut works on characters, so a minus sign takes
  // one of the four places.
  return text.size() > 4 ? text.substr(text.size() - 4) : text;
}

// The page's one-decimal text of a value ("<0.1" included) against the
// unrounded value; a value too wide for the field shows its last characters.
void ExpectOneDecimal(const std::string& shown, double value, const std::string& what,
                      size_t width) {
  // The page writes "<0.1" for a small value that is not zero, so an exact 0 must not be shown
  // this way.
  if (shown == "<0.1") {
    EXPECT_TRUE(value > 0 && value < 0.1) << what << " " << value;
    return;
  }
  char full[64];
  std::snprintf(full, sizeof full, "%.1f", value);
  // With width 4, 1234.5 formats as "1234.5", six characters, and the page is expected to show
  // "34.5". Comparing numbers would fail here, so the characters are compared.
  if (std::strlen(full) > width) {
    EXPECT_EQ(std::string(full).substr(std::strlen(full) - width), shown) << what;
  } else {
    // Half of the last decimal is allowed, plus a little for binary rounding: 0.25 passes whether
    // shown as 0.2 or as 0.3.
    EXPECT_NEAR(std::stod(shown), value, 0.05 + 1e-9) << what << " shows " << shown;
  }
}

// Takes a ratio, not a percentage: 0.125 has to appear as 12.5%. The field is 7 wide, of which the
// number has 6 and the sign the last. The assertions return from this helper alone, so the caller
// goes on with its next field.
void ExpectPercent(const std::string& line, int column, double ratio, const std::string& what) {
  std::string shown = Field(line, column, 7);
  ASSERT_FALSE(shown.empty()) << what;
  // Field keeps trailing blanks, so this also pins the sign to the field's last column unless the
  // row ends sooner.
  ASSERT_EQ(shown.back(), '%') << what;
  ExpectOneDecimal(shown.substr(0, shown.size() - 1), 100 * ratio, what, 6);
}

// Both sides are reduced to four characters, so the check holds for counts of any length; the full
// value is left to the JSON.
void ExpectCount(const std::string& line, int column, const json& count, const std::string& what) {
  EXPECT_EQ(Field(line, column, 4), Last4(count.get<int64_t>())) << what;
}

// The table percent, the whole part of the hundredfold plus 1 (the exact
// value may lie a rounding below or above a whole percent).
void ExpectTablePercent(const std::string& shown, double ratio) {
  double percent = 100 * ratio;
  int value = std::stoi(shown);
  // A ratio of 0.25 must show 26. If the multiplication lands a hair below 25, the page may have
  // computed 25 instead, so both neighbours of a whole percent are accepted; likewise a ratio of 0
  // passes as 1 or as 0. stoi skips the blanks in front of the digits.
  EXPECT_TRUE(value == std::floor(percent + 1e-9) + 1 || value == std::floor(percent - 1e-9) + 1)
      << shown << " for " << percent;
}

// Every figure of the report's first pages against the JSON of the same run.
void ExpectJsonMatchesReport(const json& j, const std::vector<std::string>& lines) {
  // Five pages of 24 rows make 120 lines, and the copy of the hour table adds two heading lines.
  // The fixed indexes below rely on this, so the check stops the helper before one of them could
  // run past the end.
  ASSERT_GE(lines.size(), 122u);
  const json& t = j["tallies"];
  const json& s = j["summary"];
  // Rows count from 1 as on the screen, so row(1) is lines[0].
  auto row = [&](int r) { return lines[static_cast<size_t>(r - 1)]; };
  // The period as the heading shows it: each date without a leading "0".
  auto dropZero = [](std::string date) { return date.starts_with("0") ? date.substr(1) : date; };
  // The heading has lastLogonDate on the left and firstLogonDate on the right. With dates such as
  // 01-05-93, the zero in front of the month goes and the one in front of the day stays.
  std::string period = dropZero(t["lastLogonDate"]) + " to " + dropZero(t["firstLogonDate"]);
  // The word "to" is part of the text even when both dates are blank, so the search finds a
  // character and the erase position is valid.
  period.erase(period.find_last_not_of(' ') + 1);  // the file keeps no trailing blanks
  EXPECT_EQ(row(1).substr(52), period);
  ExpectCount(row(3), 26, s["totalCallersShown"], "callers");
  // The seven speed classes fill rows 4 to 10.
  for (int i = 0; i < 7; ++i) {
    ExpectCount(row(4 + i), 26, s["speedShown"][i], "speed");
    ExpectPercent(row(4 + i), 32, s["speedRatio"][i], "speed share");
    EXPECT_EQ(row(4 + i).substr(16, 8) == "Rejected", s["speedRejected"][i].get<bool>());
    int64_t count = t["speedCount"][i];
    // A rejected class is shown negated while the tally stays positive: 12 calls of such a class
    // are 12 in speedCount and -12 in speedShown, and the page field carries the minus too.
    EXPECT_EQ(s["speedShown"][i].get<int64_t>(), s["speedRejected"][i] ? -count : count);
  }
  // Each pair is a page row and a tally key. The summary holds the matching share under the same
  // key with "Ratio" added, so ansiCallers leads to ansiCallersRatio, and a new pair needs both
  // keys.
  const std::pair<int, const char*> shares[] = {{11, "ansiCallers"}, {12, "errorCorrectedCalls"},
                                                {13, "newCallers"},  {19, "messagers"},
                                                {20, "doorsOpened"}, {21, "carrierLosses"}};
  for (const auto& [r, name] : shares) {
    ExpectCount(row(r), 26, t[name], name);
    ExpectPercent(row(r), 32, s[std::string(name) + "Ratio"], name);
  }
  // The two averages with five places start one column earlier than those with four, so both kinds
  // end in column 29. The width given to the check must match the field's, since it decides where
  // a long value is cut.
  ExpectOneDecimal(Field(row(14), 25, 5), s["callersPerWeek"], "callers a week", 5);
  ExpectOneDecimal(Field(row(15), 25, 5), s["callersPerDay"], "callers a day", 5);
  ExpectOneDecimal(Field(row(16), 26, 4), s["callLengthMinutes"], "call length", 4);
  ExpectOneDecimal(Field(row(17), 26, 4), s["messagingMinutesPerCall"], "messaging", 4);
  ExpectPercent(row(17), 32, s["messagingRatioOfCallLength"], "messaging share");
  ExpectCount(row(18), 26, t["messagesLeft"], "messages");
  ExpectCount(row(22), 26, t["beeps"], "beeps");
  ExpectCount(row(23), 26, t["errors"], "errors");
  // From here on the fields belong to the right half of the page, where counts start in column 65.
  ExpectCount(row(3), 65, t["unknownEntries"], "unknown");
  ExpectCount(row(4), 65, t["illegalAttempts"], "illegal");
  ExpectCount(row(5), 65, t["inputTimeouts"], "timeouts");
  ExpectPercent(row(5), 71, s["inputTimeoutsRatio"], "timeouts share");
  ExpectCount(row(6), 65, t["uploads"], "uploads");
  ExpectCount(row(7), 65, t["downloads"], "downloads");
  // These strings serve as the page's labels and as the JSON's keys, in page order from row 8
  // down. Changing a name on one side only makes either the label check or the key lookup fail.
  const char* protocols[] = {"1K Xmodem", "ASCII",    "Batch (True) Ymodem",
                             "CRC",       "Ymodem-G", "HS/Link",
                             "Jmodem",    "Kermit",   "MPT",
                             "Xmodem",    "Ymodem",   "Zmodem"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(row(8 + i).substr(41, 2 + std::strlen(protocols[i])),
              std::string("- ") + protocols[i]);
    ExpectCount(row(8 + i), 65, t["protocolCount"][protocols[i]], protocols[i]);
    ExpectPercent(row(8 + i), 71, s["protocolRatio"][protocols[i]], protocols[i]);
  }
  ExpectOneDecimal(Field(row(21), 66, 5), s["downloadsPerCall"], "downloads a call", 5);
  ExpectCount(row(22), 65, t["missingDownloads"], "missing");
  ExpectPercent(row(23), 65, s["utilisationRatio"], "utilisation");
  // The hour and day tables: the whole percent plus 1.
  for (int hour = 0; hour < 24; ++hour) {
    ExpectTablePercent(lines[26 + static_cast<size_t>(hour)].substr(6, 3), s["hourRatio"][hour]);
  }
  for (int day = 0; day < 7; ++day) {
    // The day page begins at index 50, after the 24 hour rows, and its first weekday stands on the
    // fifth row, hence 54.
    ExpectTablePercent(lines[54 + static_cast<size_t>(day)].substr(4, 3), s["dayRatio"][day]);
  }
  // The bulletin and door lists: each entry's count, its last 3 characters.
  for (const auto& [key, first] : {std::pair{"bulletinReads", 74}, std::pair{"doorOpens", 98}}) {
    std::string page;
    // The rows are joined with line breaks so that a match cannot run from the end of one row into
    // the next.
    for (int i = 0; i < 24; ++i) page += lines[static_cast<size_t>(first + i)] + "\n";
    for (const json& entry : t[key]) {
      std::string number = std::to_string(entry["number"].get<int>());
      std::string count = std::to_string(entry["count"].get<int64_t>() % 1000);
      // Number padded to three on the right, count padded to three on the left: entry 7 with 42
      // reads makes "7  = 42". The remainder above has at most three digits, so the length of the
      // padding cannot go below zero.
      std::string text =
          (number + "   ").substr(0, 3) + "=" + std::string(3 - count.size(), ' ') + count;
      EXPECT_NE(page.find(text), std::string::npos) << key << " " << text;
    }
  }
}

TEST(KeldrovaWeb, SampleHostJsonHoldsEveryKeyAndTheReportsFigures) {
  Host host;
  // One run produces all three outputs, so their figures come from the same log and clock. The two
  // options use the two spellings, a separate word and an equals sign, and report.txt must turn up
  // as REPORT.TXT.
  RunResult run = host.Keldrova({"--html", "web.html", "--json=web.json", "report.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  json j = json::parse(ReadFile(host.dir / "web.json"));
  const char* topKeys[] = {
      "schemaVersion", "program", "runDate", "linesRead", "remarkLines",
      "tallies",       "period",  "summary", "history",   "historyUnreadableLines"};
  for (const char* key : topKeys) EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["schemaVersion"], 1);
  EXPECT_EQ(j["runDate"], "1993-11-22");
  const char* tallyKeys[] = {"totalCallers",
                             "speedCount",
                             "speedClassNames",
                             "ansiCallers",
                             "errorCorrectedCalls",
                             "newCallers",
                             "messagesLeft",
                             "messagers",
                             "messagingMinutes",
                             "doorsOpened",
                             "carrierLosses",
                             "beeps",
                             "errors",
                             "unknownEntries",
                             "illegalAttempts",
                             "inputTimeouts",
                             "uploads",
                             "downloads",
                             "protocolCount",
                             "missingDownloads",
                             "remarks",
                             "totalCallSeconds",
                             "hourSeconds",
                             "daySeconds",
                             "bulletinTotal",
                             "bulletinReads",
                             "doorOpens",
                             "highestDoor",
                             "firstLogonDate",
                             "firstLogonTime",
                             "lastLogonDate",
                             "lastLogoffTime"};
  for (const char* key : tallyKeys) EXPECT_TRUE(j["tallies"].contains(key)) << key;
  // The loop finds a missing key and the size finds an extra one, so a tally added to the JSON has
  // to be added to this list as well.
  EXPECT_EQ(j["tallies"].size(), std::size(tallyKeys));
  const json& t = j["tallies"];
  EXPECT_EQ(t["hourSeconds"].size(), 24u);
  EXPECT_EQ(t["daySeconds"].size(), 7u);
  EXPECT_EQ(t["speedClassNames"][3], "4800-7200 BPS");
  EXPECT_EQ(t["protocolCount"].size(), 12u);
  // The hour table and the day table each divide the same call time, so both sums must come back
  // to the total with no second lost or counted twice.
  int64_t hours = 0, days = 0;
  for (const json& s : t["hourSeconds"]) hours += s.get<int64_t>();
  for (const json& s : t["daySeconds"]) days += s.get<int64_t>();
  EXPECT_EQ(hours, t["totalCallSeconds"].get<int64_t>());
  EXPECT_EQ(days, t["totalCallSeconds"].get<int64_t>());
  EXPECT_EQ(j["period"]["start"], "1993-11-01T07:52:48");
  EXPECT_EQ(j["period"]["end"], "1993-11-21T19:47:57");
  // From 1 November 07:52:48 to 21 November 19:47:57 is 20 days, 11 hours, 55 minutes and 9
  // seconds: 1728000 + 42909.
  EXPECT_EQ(j["period"]["spanSeconds"], 1770909);
  EXPECT_EQ(j["remarkLines"], t["remarks"]);
  // The single entry is this run's own line, so the history in the JSON already includes the run
  // that writes it.
  EXPECT_EQ(j["history"], json::parse(R"([{"date": "1993-11-22", "utilisation": 0.097}])"));

  auto lines = SplitCrLf(ReadFile(host.dir / "REPORT.TXT"));
  ExpectJsonMatchesReport(j, lines);
  // The closing summary's figures.
  auto screen = LastScreen(run.out);
  // The closing summary starts on screen row 12, index 11. After a blank line the count of lines
  // is at index 13, and after another the remarks are at index 15.
  EXPECT_EQ(screen[13],
            "Your CALLERS file contains " + std::to_string(j["linesRead"].get<int>()) + " lines.");
  // Three characters are enough because the sample's remark count has two digits, followed by the
  // blank.
  EXPECT_EQ(screen[15].substr(0, 3), std::to_string(j["remarkLines"].get<int>()) + " ");

  std::string html = ReadFile(host.dir / "web.html");
  EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(html.find("Content-Security-Policy"), std::string::npos);
  // A finished run renames its temporaries over the targets, so neither may remain.
  EXPECT_FALSE(Exists(host.dir / "web.html.$$$"));
  EXPECT_FALSE(Exists(host.dir / "web.json.$$$"));
}

// Every key of the JSON, at any depth, is documented in the manual page.
void CollectKeys(const json& value, std::set<std::string>& keys) {
  if (value.is_object()) {
    for (const auto& [key, inner] : value.items()) {
      keys.insert(key);
      CollectKeys(inner, keys);
    }
  } else if (value.is_array()) {
    for (const json& inner : value) CollectKeys(inner, keys);
  }
}

TEST(KeldrovaWeb, EveryJsonKeyIsInTheManualPage) {
  Host host;
  // An earlier graph line makes the history hold more than the run's own entry.
  WriteFile(host.dir / "STATGRAF.DAT", "11-01-1993, 120\r\n");
  ASSERT_EQ(host.Keldrova({"--json", "j.json"}).exitCode, 0);
  std::set<std::string> keys;
  CollectKeys(json::parse(ReadFile(host.dir / "j.json")), keys);
  const std::string manual = ReadFile(QUORIN_SOURCE_DIR "/man/keldrova.1");
  for (const std::string& key : keys) {
    // Protocol names are keys too; the page lists them as the report does.
    EXPECT_NE(manual.find(key), std::string::npos) << key;
  }
}

TEST(KeldrovaWeb, CountsAboveTheFieldAppearInFull) {
  std::vector<std::string> log;
  // 12345 is one digit too long for a page field of four. Each round logs one call and one
  // new-caller event, so both tallies must reach the same number.
  for (int i = 0; i < 12345; ++i) {
    log.push_back(Logon("11-21-93", "10:00:00", "9600"));
    log.push_back(Event(0xE1, " New caller"));
  }
  Host host(log);
  RunResult run = host.Keldrova({"--json", "j.json", "r"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json j = json::parse(ReadFile(host.dir / "j.json"));
  EXPECT_EQ(j["tallies"]["totalCallers"], 12345);
  EXPECT_EQ(j["tallies"]["newCallers"], 12345);
  // 9600 belongs to class 4, the one after "4800-7200 BPS" at index 3.
  EXPECT_EQ(j["tallies"]["speedCount"][4], 12345);
  auto lines = SplitCrLf(ReadFile(host.dir / "R"));
  ASSERT_GE(lines.size(), 13u);
  // Row 3 holds the callers and row 13 the new callers, both from column 26; the leading 1 is cut
  // on the page alone.
  EXPECT_EQ(lines[2].substr(25, 4), "2345");
  EXPECT_EQ(lines[12].substr(25, 4), "2345");
  ExpectJsonMatchesReport(j, lines);
}

TEST(KeldrovaWeb, EmptyLogGivesTheDataBeforeThePagesGuards) {
  Host host(std::vector<std::string>{});
  WriteFile(host.dir / "CALLERS", "");
  ASSERT_EQ(host.Keldrova({"--json", "j.json", "r"}).exitCode, 0);
  json j = json::parse(ReadFile(host.dir / "j.json"));
  EXPECT_EQ(j["tallies"]["totalCallers"], 0);
  // The tally stays 0 while the summary carries the 1 that the page displays. Both are in the
  // JSON, so a reader can tell an empty log from one call.
  EXPECT_EQ(j["summary"]["totalCallersShown"], 1);
  // With no call there is no start, so it is null, while the span remains a number.
  EXPECT_TRUE(j["period"]["start"].is_null());
  EXPECT_EQ(j["period"]["spanSeconds"], 0);
  // The page must still have its full number of lines and matching figures when nothing was
  // logged.
  ExpectJsonMatchesReport(j, SplitCrLf(ReadFile(host.dir / "R")));
}

TEST(KeldrovaWeb, HistoryIsTheReadableLinesOfTheGraphFileAcrossRuns) {
  Host host;
  // The figures are thousandths, so 120 must come back as 0.12. The line with 0 is a valid entry
  // and has to be kept, unlike the text in the middle.
  WriteFile(host.dir / "STATGRAF.DAT", "11-01-1993, 120\r\nnot a graph line\r\n11-15-1993, 0\r\n");
  // Each run appends its own line, so two runs on two days add two entries behind the prepared
  // ones.
  ASSERT_EQ(host.Keldrova({"--json", "j.json"}, "1993-11-22 06:00:00").exitCode, 0);
  ASSERT_EQ(host.Keldrova({"--json", "j.json"}, "1993-11-23 06:00:00").exitCode, 0);
  std::string graph = ReadFile(host.dir / "STATGRAF.DAT");
  // One has a year of two digits, the other a day 40. They go behind the lines of the earlier
  // runs, which shows that reading goes on past them to the line added next.
  graph += "11-24-93, 5\r\n12-40-1993, 5\r\n";  // two lines that do not read
  WriteFile(host.dir / "STATGRAF.DAT", graph);
  RunResult run = host.Keldrova({"--json", "j.json", "--html", "h.html"}, "1993-11-25 06:00:00");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json j = json::parse(ReadFile(host.dir / "j.json"));
  // Two prepared entries and one from each of three runs, in file order.
  EXPECT_EQ(j["history"], json::parse(R"([
      {"date": "1993-11-01", "utilisation": 0.12},
      {"date": "1993-11-15", "utilisation": 0.0},
      {"date": "1993-11-22", "utilisation": 0.097},
      {"date": "1993-11-23", "utilisation": 0.097},
      {"date": "1993-11-25", "utilisation": 0.097}])"));
  // The text line from the start and the two added later.
  EXPECT_EQ(j["historyUnreadableLines"], 3);
  std::string html = ReadFile(host.dir / "h.html");
  EXPECT_NE(html.find("3 lines of STATGRAF.DAT did not read"), std::string::npos);
  EXPECT_NE(html.find("<title>1993-11-15: 0.0%</title>"), std::string::npos);
  // The runs without an output file awaited no key: one screen, the last.
  EXPECT_EQ(Snapshots(run.out).size(), 1u);
  EXPECT_EQ(LastScreen(run.out)[11].substr(0, 27), "This KELDROVA report covers");
}

TEST(KeldrovaWeb, PageTextsReadAsEnglishWithOneKindOfDate) {
  Host host;
  // A single unreadable line calls for the singular wording, the counterpart of the "3 lines" in
  // the history test.
  WriteFile(host.dir / "STATGRAF.DAT", "bad line\r\n");
  ASSERT_EQ(host.Keldrova({"--html", "h.html", "REPORT.TXT"}).exitCode, 0);
  std::string html = ReadFile(host.dir / "h.html");
  EXPECT_NE(html.find("<h1>QUORIN DEMO BBS</h1>"), std::string::npos);  // settings line 1
  EXPECT_NE(html.find("<title>QUORIN DEMO BBS: caller statistics 1993-11-01 to 1993-11-21"),
            std::string::npos);
  // The prepared line does not count as a run, so the only one is the run just made.
  EXPECT_NE(html.find("(1 run)."), std::string::npos);
  EXPECT_NE(html.find("1 line of STATGRAF.DAT did not read and is left out."), std::string::npos);
  for (const char* label :
       {"Callers per week", "Callers per day", "Downloads per call", "average minutes per call"}) {
    EXPECT_NE(html.find(label), std::string::npos) << label;
  }
  // The header gives ISO dates only; the log's "mm-dd-yy" stays in the text
  // report.
  std::string header =
      html.substr(html.find("<header>"), html.find("</header>") - html.find("<header>"));
  // The search is limited to the header, so a date in the log's form elsewhere on the page would
  // not fail this check.
  EXPECT_EQ(header.find("11-01-93"), std::string::npos) << header;
  EXPECT_NE(header.find("1993-11-01"), std::string::npos) << header;
  EXPECT_NE(ReadFile(host.dir / "REPORT.TXT").find("11-01-93"), std::string::npos);
  // The hour and weekday charts have captions of their own.
  size_t hours = html.find("<section id=\"hours\">"), days = html.find("<section id=\"days\">");
  // Returns the first caption after a position, opening tag included. Starting at each section's
  // own tag is what makes the two results belong to different charts.
  auto caption = [&](size_t from) {
    size_t at = html.find("<figcaption>", from);
    return html.substr(at, html.find("</figcaption>", at) - at);
  };
  EXPECT_NE(caption(hours), caption(days));
}

TEST(KeldrovaWeb, HostTextsAreEscapedAndConverted) {
  // A logon date of "<&", a control byte, a byte above 127 and quotes.
  const std::string date = std::string("<&\x01\x82\"'>") + "\x9D";
  // The odd bytes stand where the logon date belongs, so they reach the JSON through
  // lastLogonDate.
  Host host({"EVE " + date + " @ 10:00:00 2400", Logoff("10:30:00")});
  // The page names the board (settings line 1) and gives dates as ISO
  // dates: the same bytes as the board's name reach it.
  WriteSettingsFile(host.dir / "KARDUN.CFG",
                    {{1, date}, {14, "7"}, {15, "1"}, {28, ""}, {116, "4"}, {117, "15"}});
  ASSERT_EQ(host.Keldrova({"--json", "j.json", "--html", "h.html"}).exitCode, 0);
  json j = json::parse(ReadFile(host.dir / "j.json"));
  // In code page 437 byte 0x01 is a smiling face, 0x82 an e with acute and 0x9D the yen sign. The
  // markup characters come back unchanged, since JSON needs no HTML escapes.
  EXPECT_EQ(j["tallies"]["lastLogonDate"], "<&\u263A\u00E9\"'>\u00A5");
  std::string html = ReadFile(host.dir / "h.html");
  const std::string escaped = "&lt;&amp;\u263A\u00E9&quot;&#39;&gt;\u00A5";
  EXPECT_NE(html.find(escaped), std::string::npos);
  EXPECT_EQ(html.find(date), std::string::npos);
  // The raw pair could only come from host text that skipped escaping.
  EXPECT_EQ(html.find("<&"), std::string::npos);
  for (char c : html) {
    // Without the cast, a signed char would make the bytes of UTF-8 letters negative and fail the
    // comparison with 0x20.
    unsigned char b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\n') << "control byte " << int(b);
  }
  // Valid UTF-8 throughout: the JSON library reads the page as a string.
  EXPECT_NO_THROW(json::parse(json(html).dump()));
}

TEST(KeldrovaWeb, StandardOutputCarriesTheOneFileAlone) {
  Host host;
  RunResult run = host.Keldrova({"--html", "-", "--json", "j.json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, 15), "<!DOCTYPE html>");
  // Checking the first 15 and the last 8 characters shows that nothing was printed before or after
  // the page, such as the closing summary.
  EXPECT_EQ(run.out.substr(run.out.size() - 8), "</html>\n");
  EXPECT_EQ(run.out.find('\f'), std::string::npos);
  // The dash must mean standard output and not become a file of that name.
  EXPECT_FALSE(Exists(host.dir / "-"));
  RunResult second = host.Keldrova({"--json=-"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // parse() rejects text after the value, so success shows that the output holds the JSON and
  // nothing more.
  EXPECT_EQ(json::parse(second.out)["schemaVersion"], 1);
}

TEST(KeldrovaWeb, NamesAreTakenAsTyped) {
  Host host;
  std::filesystem::create_directory(host.dir / "Web");
  // Unlike OUTPUT-FILE, whose last component is upper-cased, the name given to --html keeps its
  // case.
  ASSERT_EQ(host.Keldrova({"--html", "Web/Stats.Html"}).exitCode, 0);
  EXPECT_TRUE(Exists(host.dir / "Web/Stats.Html"));
  EXPECT_FALSE(Exists(host.dir / "Web/STATS.HTML"));
  // A device is written in place, never replaced.
  ASSERT_EQ(host.Keldrova({"--json", "/dev/null"}).exitCode, 0);
  // Renaming a temporary over the device would have left a regular file here.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_FALSE(Exists("/dev/null.$$$"));
}

TEST(KeldrovaWeb, UsageErrorsTouchNothing) {
  // In order: a value missing, a value left blank, option words where a value belongs, two outputs
  // both sent to standard output, and an option given twice.
  const std::vector<std::vector<std::string>> cases = {
      {"--html"},
      {"--json="},
      {"--html", "--help"},
      {"--json", "--html", "x"},
      {"--html", "-", "--json", "-"},
      {"-", "--json", "-"},
      {"--html", "a", "--html", "b"},
  };
  for (const auto& args : cases) {
    // A new host for each case, so a file left by one cannot hide or cause a failure in the next.
    Host host;
    auto before = Listing(host.dir.path);
    RunResult run = host.Keldrova(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.exitCode, 1) << shown;
    // The complaint belongs on standard error; standard output stays empty, so a pipe receives no
    // partial data.
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_NE(run.err.find("keldrova: "), std::string::npos) << shown << run.err;
    EXPECT_NE(run.err.find("--help\" shows the usage."), std::string::npos) << shown;
    EXPECT_EQ(Listing(host.dir.path), before) << shown;
  }
}

TEST(KeldrovaWeb, RefusedAndUncreatableFilesStopBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The same-file cases cover more than equal names: "a.$$$" is the temporary that output "a" is
  // written through, and report.txt meets REPORT.TXT once it is upper-cased. The message names the
  // file that clashes, then the one it clashes with.
  const Case cases[] = {
      {{"--html", "nodir/x.html"}, "I can't open output file \"nodir/x.html\"!"},
      {{"--json", "TEXT"}, "I can't open output file \"TEXT\"!"},
      {{"--json", "CALLERS"},
       "I can't use output file \"CALLERS\"!  It is the same file as CALLERS."},
      {{"--html", "KARDUN.CFG"},
       "I can't use output file \"KARDUN.CFG\"!  It is the same file as KARDUN.CFG."},
      {{"--html", "a", "--json", "a"}, "I can't use output file \"a\"!  It is the same file as a."},
      {{"--html", "a", "--json", "a.$$$"},
       "I can't use output file \"a.$$$\"!  It is the same file as a."},
      {{"--html", "REPORT.TXT", "report.txt"},
       "I can't use output file \"REPORT.TXT\"!  It is the same file as REPORT.TXT."},
  };
  for (const Case& c : cases) {
    Host host;
    auto before = Listing(host.dir.path);
    RunResult run = host.Keldrova(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.message;
    // The text is searched for and not compared whole, so further lines on standard error do not
    // matter.
    EXPECT_NE(run.err.find("keldrova: " + c.message), std::string::npos) << run.err;
    // Checked after the refusal, so a temporary or a new graph line would show here.
    EXPECT_EQ(Listing(host.dir.path), before) << c.message;
  }
}

TEST(KeldrovaWeb, AWriteThatFailsLeavesYesterdaysFiles) {
  // A file-size limit below the page's size: writing the page fails, the
  // temporaries go with the stop and both old files stay.
  Host host;
  WriteFile(host.dir / "web.html", "yesterday's page");
  WriteFile(host.dir / "web.json", "{}");
  RunOptions options;
  options.directory = host.dir.path;
  options.limitFileSize = 4096;
  // Qualified because the test's base class has a member named Run, which an unqualified call
  // inside a test body would find first. Host is no test class and can do without.
  RunResult run = quorin_test::Run(StagePath("bin/keldrova"),
                                   {"--html", "web.html", "--json", "web.json"}, options);
  // An output error ends the run with the system's own error number, so the code differs from the
  // 1 of a refused run.
  EXPECT_EQ(run.exitCode, 27) << run.err;  // EFBIG
  EXPECT_NE(run.err.find("web.html.$$$"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFile(host.dir / "web.html"), "yesterday's page");
  // The page failed, so the JSON may not be replaced either: the files change together or not at
  // all.
  EXPECT_EQ(ReadFile(host.dir / "web.json"), "{}");
  EXPECT_FALSE(Exists(host.dir / "web.html.$$$"));
  EXPECT_FALSE(Exists(host.dir / "web.json.$$$"));
}

TEST(KeldrovaWeb, AFailedRunLeavesYesterdaysFiles) {
  Host host;
  WriteFile(host.dir / "web.html", "yesterday's page");
  WriteFile(host.dir / "web.json", "{}");
  // Without its log the run has nothing to report, and it must stop before touching the files of
  // the last run.
  std::filesystem::remove(host.dir / "CALLERS");
  RunResult run = host.Keldrova({"--html", "web.html", "--json", "web.json"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadFile(host.dir / "web.html"), "yesterday's page");
  EXPECT_EQ(ReadFile(host.dir / "web.json"), "{}");
  EXPECT_FALSE(Exists(host.dir / "web.html.$$$"));
  EXPECT_FALSE(Exists(host.dir / "web.json.$$$"));
}

}  // namespace
