// The command-line options every program of the suite shares: --help, -h,
// -? and /? ask for the usage, --version and -V for the version line, and
// the first "--" ends the options. A program may declare options of its own,
// some of which take a value. Options are matched as whole arguments (no
// bundling, no abbreviations) anywhere before the first "--". Any other word
// there that begins with "--" is refused: a misspelt or unknown option must
// not be taken for a file name or a number. Every other argument stays the
// program's own, in its order, so that arguments such as "-5", "-n" or "/N"
// keep their meaning.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorin {

// An option of the program's own. One that takes a value is given as
// "--name VALUE" or "--name=VALUE"; one that does not stands alone.
struct ProgramOption {
  std::string_view name;
  bool takesValue;
};

// What one declared option was given on the command line.
struct OptionValue {
  bool given = false;
  std::string value;
};

enum class CommandLineRequest { Run, Help, Version, UsageError };

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::Run;
  std::vector<std::string> arguments;  // the program's own, in order
  std::vector<OptionValue> options;    // one for each ProgramOption, in its order
  std::string error;                   // for UsageError: what is wrong
};

// Sorts the arguments (the program's name not among them) into the shared
// options, the declared ones and the program's own arguments. The first
// request met from the left decides: help, version or a usage error (an
// unknown word beginning with "--", a declared option without its value,
// with an option as its value, with a value it does not take, or given
// twice).
CommandLine ParseCommandLine(std::span<const std::string> arguments,
                             std::span<const ProgramOption> declared = {});

// What a program tells the frame about itself.
struct ProgramInfo {
  std::string_view name;   // "KELDROVA": the title bar's and the stops' name
  std::string_view usage;  // the --help text, every line ended with "\n"
  std::span<const ProgramOption> options = {};
  // True when the run's standard output carries the program's own data (a
  // report written to "-"): the screen then keeps off it.
  bool (*dataOnStandardOutput)(const CommandLine& line) = nullptr;
};

// The program's name as its command: lower case ("keldrova").
std::string CommandName(std::string_view programName);
// "keldrova (Quorin host tools) 1.0.0", with " (commit abc123def456)" when
// the build knew its commit.
std::string VersionLine(std::string_view programName);
// The text a usage error is reported with, one line: the command, the error
// and where the usage is to be found.
std::string UsageErrorText(std::string_view programName, std::string_view error);
// An argument as a warning or an error quotes it: between single quotes.
std::string Quoted(std::string_view argument);

}  // namespace quorin
