/*
 * Pins down how ParseCommandLine sorts a program's arguments into help, version, a usage error or
 * a run, and how the two text helpers word their lines. The tests walk tables of rows, each row
 * one command line with the outcome it must give. Two of the tables use the parser without
 * declared options, the other two pass kDeclared, whose order fixes where each option's result is
 * found. Together they describe a scan from left to right in which the first deciding word settles
 * the request and the first "--" ends option handling.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorin::CommandLine;
using quorin::CommandLineRequest;
using quorin::ParseCommandLine;
using quorin::ProgramOption;

using Args = std::vector<std::string>;

// Single-dash words count only as whole arguments: "-h" asks for help, while "-hV" and "-H" stay
// ordinary arguments of a run. Only the first "--" is taken out, so {"--", "--", "x"} leaves
// {"--", "x"}.
TEST(ParseCommandLine, SharedOptionsAndTheProgramsOwnArguments) {
  struct Row {
    const char* name;
    Args given;
    CommandLineRequest request;
    Args arguments;  // when the request is Run
  } rows[] = {
      {"nothing", {}, CommandLineRequest::Run, {}},
      {"own arguments in order", {"3", "30"}, CommandLineRequest::Run, {"3", "30"}},
      {"--help", {"--help"}, CommandLineRequest::Help, {}},
      {"-h", {"-h"}, CommandLineRequest::Help, {}},
      {"-?", {"-?"}, CommandLineRequest::Help, {}},
      {"/?", {"/?"}, CommandLineRequest::Help, {}},
      {"--version", {"--version"}, CommandLineRequest::Version, {}},
      {"-V", {"-V"}, CommandLineRequest::Version, {}},
      {"after other arguments", {"REPORT.TXT", "-V"}, CommandLineRequest::Version, {}},
      {"first one wins", {"-h", "--version"}, CommandLineRequest::Help, {}},
      {"first one wins, other order", {"-V", "/?"}, CommandLineRequest::Version, {}},
      {"negative number", {"-5"}, CommandLineRequest::Run, {"-5"}},
      {"letter n", {"-n"}, CommandLineRequest::Run, {"-n"}},
      {"no abbreviation", {"--he", "--vers"}, CommandLineRequest::UsageError, {}},
      {"no bundling", {"-hV", "-Vh"}, CommandLineRequest::Run, {"-hV", "-Vh"}},
      {"whole argument", {" -h", "-H", "-v"}, CommandLineRequest::Run, {" -h", "-H", "-v"}},
      {"no value for --help", {"--help=x"}, CommandLineRequest::UsageError, {}},
      {"a lone dash", {"-"}, CommandLineRequest::Run, {"-"}},
      {"-- removed", {"--", "--help"}, CommandLineRequest::Run, {"--help"}},
      {"-- between", {"a", "--", "b", "-V"}, CommandLineRequest::Run, {"a", "b", "-V"}},
      {"only the first --", {"--", "--", "x"}, CommandLineRequest::Run, {"--", "x"}},
      {"help before --", {"x", "-?", "--", "y"}, CommandLineRequest::Help, {}},
      {"-- last", {"-5", "--"}, CommandLineRequest::Run, {"-5"}},
  };
  for (const Row& row : rows) {
    CommandLine line = ParseCommandLine(row.given);
    EXPECT_EQ(line.request, row.request) << row.name;
    // For the other requests the arguments column is just left empty; what line.arguments holds
    // then is not checked.
    if (row.request == CommandLineRequest::Run) {
      EXPECT_EQ(line.arguments, row.arguments) << row.name;
    }
    // With no options declared there are no entries, whatever the request turned out to be.
    EXPECT_TRUE(line.options.empty()) << row.name;
  }
}

// The flag tells whether the option takes a value. The order matters: results come back by
// position, so index 0 is --html, 1 is --json and 2 is --quiet, and the rows below rely on it.
constexpr ProgramOption kDeclared[] = {{"--html", true}, {"--json", true}, {"--quiet", false}};

// A value comes from the next argument or from after the first "=", so "--html==x=y" yields
// "=x=y". In the row "all three", --json takes the lone "-" as its value, --html takes "h", and
// only "x" is left as an argument.
TEST(ParseCommandLine, DeclaredOptionsHandBackTheirValues) {
  struct Row {
    const char* name;
    Args given;
    Args arguments;
    // One entry for each option in kDeclared, in that order; {} stands for one that was not given.
    std::vector<quorin::OptionValue> options;
  } rows[] = {
      {"none given", {"R.TXT"}, {"R.TXT"}, {{}, {}, {}}},
      {"value as the next argument",
       {"--html", "a.html", "R.TXT"},
       {"R.TXT"},
       {{true, "a.html"}, {}, {}}},
      {"value after =", {"R.TXT", "--json=b.json"}, {"R.TXT"}, {{}, {true, "b.json"}, {}}},
      {"value with = inside", {"--html==x=y"}, {}, {{true, "=x=y"}, {}, {}}},
      {"all three",
       {"--quiet", "--json", "-", "--html=h", "x"},
       {"x"},
       {{true, "h"}, {true, "-"}, {true, ""}}},
      {"a value that looks like an argument", {"--html", "-5"}, {}, {{true, "-5"}, {}, {}}},
      {"after -- they are arguments", {"--", "--html", "a"}, {"--html", "a"}, {{}, {}, {}}},
      {"after -- a prefix is an argument too",
       {"--", "--htmlx", "--html-a=b"},
       {"--htmlx", "--html-a=b"},
       {{}, {}, {}}},
      {"an unknown word as a value after =", {"--html=--x"}, {}, {{true, "--x"}, {}, {}}},
  };
  for (const Row& row : rows) {
    CommandLine line = ParseCommandLine(row.given, kDeclared);
    ASSERT_EQ(line.request, CommandLineRequest::Run) << row.name << ": " << line.error;
    EXPECT_EQ(line.arguments, row.arguments) << row.name;
    // An ASSERT, because the loop below indexes three entries and would read past the end of a
    // shorter vector.
    ASSERT_EQ(line.options.size(), 3u) << row.name;
    for (size_t i = 0; i < 3; ++i) {
      // Checked apart from the value, since --quiet when given has the same empty value as an
      // option left out.
      EXPECT_EQ(line.options[i].given, row.options[i].given) << row.name << " " << i;
      EXPECT_EQ(line.options[i].value, row.options[i].value) << row.name << " " << i;
    }
  }
}

// A known option is refused as a value in both spellings, "--html --help" and "--html=--help". An
// unknown word differs: "--html --frob" is reported as an unknown option, while "--html=--x" in
// the test above is accepted with the value "--x".
TEST(ParseCommandLine, DeclaredOptionMisusedIsAUsageError) {
  struct Row {
    Args given;
    const char* error;
  } rows[] = {
      {{"--html"}, "option --html needs a value"},
      {{"R.TXT", "--json"}, "option --json needs a value"},
      {{"--html="}, "option --html needs a value"},
      {{"--html", "--help"}, "option --html needs a value, not the option --help"},
      {{"--html=--help"}, "option --html needs a value, not the option --help"},
      {{"--html", "-V"}, "option --html needs a value, not the option -V"},
      {{"--html", "/?"}, "option --html needs a value, not the option /?"},
      {{"--html", "--"}, "option --html needs a value, not the option --"},
      {{"--html", "--json=x"}, "option --html needs a value, not the option --json=x"},
      {{"--json", "--quiet"}, "option --json needs a value, not the option --quiet"},
      {{"--quiet=yes"}, "option --quiet takes no value"},
      {{"--html", "a", "--html=b"}, "option --html is given twice"},
      {{"--quiet", "--quiet"}, "option --quiet is given twice"},
      {{"--htmlx"}, "unknown option --htmlx"},
      {{"--html-a=b"}, "unknown option --html-a=b"},
      {{"--html", "--frob", "x"}, "unknown option --frob"},
  };
  for (const Row& row : rows) {
    CommandLine line = ParseCommandLine(row.given, kDeclared);
    EXPECT_EQ(line.request, CommandLineRequest::UsageError) << row.error;
    // The whole text is compared, without a program name, which UsageErrorText puts in front.
    EXPECT_EQ(line.error, row.error);
  }
}

// A word beginning with "--" that is no option cannot mean what it says: it
// is refused, wherever it stands before the first "--", instead of becoming a
// file name or an age window. The programs' own arguments keep their meaning.
TEST(ParseCommandLine, UnknownDoubleDashWordsAreRefused) {
  struct Row {
    Args given;
    std::string error;  // empty: a run with the arguments as given
  } rows[] = {
      {{"--dry-run"}, "unknown option --dry-run"},
      {{"30", "--verbose"}, "unknown option --verbose"},
      {{"--frobnicate", "REPORT.TXT"}, "unknown option --frobnicate"},
      {{"---"}, "unknown option ---"},
      {{"--="}, "unknown option --="},
      {{"--version=2"}, "unknown option --version=2"},
      {{"-n"}, ""},
      {{"/N"}, ""},
      {{"N"}, ""},
      {{"-5"}, ""},
      {{"-"}, ""},
      {{"-dry-run"}, ""},
      {{"1/LOGS\\T.LOG/--/x/11/1/2"}, ""},
  };
  for (const Row& row : rows) {
    CommandLine line = ParseCommandLine(row.given);
    // A run must return the arguments unchanged, so such a row cannot contain a separate "--",
    // which would be removed. In the last row "--" stands inside a longer word and has no effect.
    if (row.error.empty()) {
      EXPECT_EQ(line.request, CommandLineRequest::Run) << row.given[0] << ": " << line.error;
      EXPECT_EQ(line.arguments, row.given);
    } else {
      EXPECT_EQ(line.request, CommandLineRequest::UsageError) << row.given[0];
      EXPECT_EQ(line.error, row.error);
    }
  }
  // After "--" such a word is the program's own; a help before it still wins.
  CommandLine line = ParseCommandLine(Args{"--", "--x", "--dry-run"});
  EXPECT_EQ(line.request, CommandLineRequest::Run);
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(line.arguments, (Args{"--x", "--dry-run"}));
  EXPECT_EQ(ParseCommandLine(Args{"-?", "--x"}).request, CommandLineRequest::Help);
  // The same two words as above in the other order: the unknown one is now met first and decides.
  EXPECT_EQ(ParseCommandLine(Args{"--x", "-?"}).request, CommandLineRequest::UsageError);
}

TEST(ParseCommandLine, FirstRequestFromTheLeftDecides) {
  // The scan is settled by --help, so the missing value of --html is not reported.
  EXPECT_EQ(ParseCommandLine(Args{"--help", "--html"}, kDeclared).request,
            CommandLineRequest::Help);
  // Here --html comes first and looks at --help as its value, which is refused before it can count
  // as a request.
  EXPECT_EQ(ParseCommandLine(Args{"--html", "--help"}, kDeclared).request,
            CommandLineRequest::UsageError);
  EXPECT_EQ(ParseCommandLine(Args{"--quiet=1", "-V"}, kDeclared).request,
            CommandLineRequest::UsageError);
  // "x" is used up as the value, which leaves -V to stand as a request of its own.
  EXPECT_EQ(ParseCommandLine(Args{"--html", "x", "-V"}, kDeclared).request,
            CommandLineRequest::Version);
}

TEST(VersionLine, NamesTheCommandTheSuiteAndItsVersion) {
  std::string line = quorin::VersionLine("KELDROVA");
  const std::string start = "keldrova (Quorin host tools) ";
  // The name is expected in lower case. Only the start is compared, so the version after it can
  // change without touching this test; a line shorter than start fails here too, as substr stops
  // at its end.
  ASSERT_EQ(line.substr(0, start.size()), start) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(quorin::UsageErrorText("TOLVENA", "option --x needs a value"),
            "tolvena: option --x needs a value; \"tolvena --help\" shows the usage.");
}

}  // namespace
