/*
 * Takes the archive's name and the period from the command line and stops the run when they can't
 * be used. The arguments are parsed here into an option table; each date given then passes one
 * check, and the two ends are compared last, once both are known to be valid. Every stop goes
 * through one function that writes the message and exits.
 */
#include "archive_options.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "calendar.h"
#include "options.h"
#include "report.h"
#include "textfile.h"
#include "web_files.h"

namespace quorin {

namespace {

[[noreturn]] void UsageStop(const std::string& error) {
  std::string text = UsageErrorText(kProgramName, error) + "\n";
  WriteAll(STDERR_FILENO, text.data(), text.size());
  std::exit(1);
}

// Gives -1 at the first character that is not a digit, and 0 for empty text. The callers pass at
// most four characters, so the value can't overflow.
int Digits(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::string IsoDateArgument(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return "";
  int year = Digits(text.substr(0, 4)), month = Digits(text.substr(5, 2)),
      day = Digits(text.substr(8, 2));
  // The first three tests also catch the -1 of Digits, so the calendar gets numbers only. A year
  // below 1000, such as 0993, is refused.
  if (year < 1000 || month < 0 || day < 0 || DayNumberOf(day, month, year) == NoDate) return "";
  return std::string(text);
}

void TakeArchiveOptions(ArchiveOptions& options, int argc, char** argv) {
  std::vector<std::string> given;
  for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
  CommandLine line = ParseCommandLine(given, kKeldrovaOptions);
  if (line.request != CommandLineRequest::Run) return;
  options.name = line.options[kArchiveOption].value;
  if (options.name == kStandardOutputName) UsageStop("--archive needs a file, not \"-\"");
  // A run with the archive writes it; a dry run writes nothing.
  if (!options.name.empty() && line.options[kDryRunOptionIndex].given) {
    UsageStop("option --dry-run can't be used with --archive");
  }
  const std::pair<int, std::string*> dates[] = {{kFromOption, &options.from},
                                                {kToOption, &options.to}};
  for (const auto& [option, date] : dates) {
    const OptionValue& value = line.options[static_cast<size_t>(option)];
    if (!value.given) continue;
    std::string name(kKeldrovaOptions[option].name);
    if (options.name.empty()) UsageStop("option " + name + " needs --archive");
    *date = IsoDateArgument(value.value);
    if (date->empty()) UsageStop("option " + name + " needs a date yyyy-mm-dd, not " + value.value);
  }
  // Dates of this fixed width compare as text in calendar order. Equal ends pass: a period of one
  // day.
  if (!options.from.empty() && !options.to.empty() && options.from > options.to) {
    UsageStop("the period ends (--to " + options.to + ") before it begins (--from " + options.from +
              ")");
  }
}

}  // namespace quorin
