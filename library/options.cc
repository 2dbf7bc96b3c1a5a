#include "options.h"

#include "build_version.h"
#include "text.h"

namespace quorin {

namespace {

constexpr std::string_view kSuiteName = "Quorin host tools";
constexpr std::string_view kEndOfOptions = "--";

// The shared options; "-?" and "/?" are the habit of the host's operators.
constexpr std::string_view kHelpOptions[] = {"--help", "-h", "-?", "/?"};
constexpr std::string_view kVersionOptions[] = {"--version", "-V"};

bool OneOf(std::string_view argument, std::span<const std::string_view> names) {
  for (std::string_view name : names) {
    if (argument == name) return true;
  }
  return false;
}

// The declared option the argument names, alone or with "=value"; -1 when
// none. attached tells which form it was.
int DeclaredOption(std::string_view argument, std::span<const ProgramOption> declared,
                   bool& attached) {
  for (size_t i = 0; i < declared.size(); ++i) {
    std::string_view name = declared[i].name;
    if (argument == name) {
      attached = false;
      return static_cast<int>(i);
    }
    // The size test comes first so that the character behind the name exists. The equals sign must
    // follow the name directly: --with=x names --with, --without does not.
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
        argument[name.size()] == '=') {
      attached = true;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// An argument that is itself an option cannot be an option's value: with
// "--html --help" the user meant the help, not a file named "--help".
bool IsOption(std::string_view argument, std::span<const ProgramOption> declared) {
  bool attached = false;
  return argument == kEndOfOptions || OneOf(argument, kHelpOptions) ||
         OneOf(argument, kVersionOptions) || DeclaredOption(argument, declared, attached) >= 0;
}

// A word that begins with "--" (other than "--" itself) and is none of the
// options: a misspelt or a future option. Guessed as an argument it would
// become a file name or an age window, so it is refused.
bool IsUnknownOption(std::string_view argument, std::span<const ProgramOption> declared) {
  return argument.size() > kEndOfOptions.size() && argument.substr(0, 2) == kEndOfOptions &&
         !IsOption(argument, declared);
}

CommandLine UsageError(std::string error) {
  // An error starts a fresh result, so the options and arguments gathered so far are dropped.
  CommandLine line;
  line.request = CommandLineRequest::UsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments,
                             std::span<const ProgramOption> declared) {
  CommandLine line;
  line.options.resize(declared.size());
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == kEndOfOptions) {
      ++i;
      break;
    }
    if (OneOf(argument, kHelpOptions)) {
      line.request = CommandLineRequest::Help;
      return line;
    }
    if (OneOf(argument, kVersionOptions)) {
      line.request = CommandLineRequest::Version;
      return line;
    }
    bool attached = false;
    int option = DeclaredOption(argument, declared, attached);
    if (option < 0) {
      if (IsUnknownOption(argument, declared)) return UsageError("unknown option " + argument);
      line.arguments.push_back(argument);
      continue;
    }
    const ProgramOption& own = declared[static_cast<size_t>(option)];
    OptionValue& value = line.options[static_cast<size_t>(option)];
    const std::string name(own.name);
    if (value.given) return UsageError("option " + name + " is given twice");
    value.given = true;
    if (!own.takesValue) {
      if (attached) return UsageError("option " + name + " takes no value");
      continue;
    }
    if (attached) {
      value.value = argument.substr(name.size() + 1);
    } else if (i + 1 < arguments.size()) {
      value.value = arguments[++i];
      // "--html --frob": a forgotten value before a mistyped option; a file
      // of such a name is given as --html=--frob.
      if (IsUnknownOption(value.value, declared))
        return UsageError("unknown option " + value.value);
    } else {
      return UsageError("option " + name + " needs a value");
    }
    if (value.value.empty()) return UsageError("option " + name + " needs a value");
    if (IsOption(value.value, declared)) {
      return UsageError("option " + name + " needs a value, not the option " + value.value);
    }
  }
  for (; i < arguments.size(); ++i) line.arguments.push_back(arguments[i]);
  return line;
}

std::string CommandName(std::string_view programName) {
  return LowerCase(programName);
}

std::string VersionLine(std::string_view programName) {
  std::string line = CommandName(programName);
  line += " (";
  line += kSuiteName;
  line += ") ";
  line += kBuildVersion;
  // An empty commit text leaves the parenthesis out.
  if (kBuildCommit[0] != '\0') {
    line += " (commit ";
    line += kBuildCommit;
    line += ")";
  }
  return line;
}

std::string UsageErrorText(std::string_view programName, std::string_view error) {
  std::string command = CommandName(programName);
  std::string text =
      command + ": " + std::string(error) + "; \"" + command + " --help\" shows the usage.";
  return text;
}

std::string Quoted(std::string_view argument) {
  return "'" + std::string(argument) + "'";
}

}  // namespace quorin
