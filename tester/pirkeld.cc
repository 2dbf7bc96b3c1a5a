// PIRKELD, the file-listing tester: checks the layout of the host's file
// listing line by line, logs every fault in an error log and offers to show
// the log with LIST.COM.
#include "console.h"
#include "dry_run.h"
#include "frame.h"
#include "host_names.h"
#include "listing.h"
#include "offer.h"
#include "pirkeld_usage.h"
#include "scan.h"
#include "settings.h"
#include "system.h"

namespace {

constexpr const char* kProgramName = quorin::kTesterName;

constexpr quorin::ProgramOption kPirkeldOptions[] = {quorin::kDryRunOption};

bool DryRun(const quorin::CommandLine& line) {
  return quorin::DryRunAsked(line, kPirkeldOptions);
}

bool HandleSetting(int lineNumber, const quorin::Text& line, void* context) {
  auto& settings = *static_cast<quorin::TesterSettings*>(context);
  quorin::HandleCommonSettingsLine(lineNumber, line, settings.common, kProgramName);
  switch (lineNumber) {
    case quorin::kCursorEndLine:
      quorin::SaveCursorShape();
      quorin::ShowCursor(false, 0, 0);
      return false;
    case quorin::kCompressionTypeLine:
      settings.archiveKind = quorin::ArchiveKind(line);
      return false;
    case quorin::kSwapDirectoryLine:
      settings.swapLocation = quorin::SettingsText(line, 79);
      return false;
    case quorin::kListingNameLine:
      settings.listingName = quorin::ListingName(line, 8);
      return true;
    default:
      return false;
  }
}

// The error log is begun under its temporary name, renamed over the old
// log and deleted again: neither name may be the listing or the settings
// file (a link to one), which the run would replace or cut.
void RefuseTakenNames(const quorin::TesterSettings& settings) {
  const quorin::Text log = quorin::ErrorLogName(settings.listingName);
  const std::string temporary = quorin::ReplacementName(log);
  const quorin::RunFile files[] = {{quorin::kSettingsFileName, quorin::kSettingsFileName, 0},
                                   {settings.listingName, "the listing " + settings.listingName, 0},
                                   {log, log, 1},
                                   {temporary, temporary, 1}};
  quorin::RefuseNameClashes(files);
}

// A dry run's end: the error log the run would leave, told instead of
// written; with no warning the old log would go. No viewer is offered:
// there is no log to show.
[[noreturn]] void TellErrorLog(quorin::ErrorLog& log) {
  const std::string bytes = quorin::DryRunWritten(log.writer);
  quorin::SetStopCleanup(nullptr, nullptr);
  if (log.warnings == 0) {
    quorin::DryRunLine(quorin::FileExists(log.name)
                           ? "no errors were found: would remove " + log.name
                           : "no errors were found: would write no " + log.name);
  } else {
    quorin::DryRunLine("would write " + log.name + ": " + std::to_string(log.warnings) +
                       " warnings");
    quorin::DryRunAddedLines(bytes);
  }
  quorin::DryRunFlush();
  quorin::ProgramEnd(0);
}

}  // namespace

int main(int argc, char** argv) {
  const quorin::CommandLine line = quorin::FrameStart(
      {kProgramName, quorin::kPirkeldUsage, kPirkeldOptions, DryRun}, argc, argv);
  const bool dryRun = DryRun(line);
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    quorin::WarnAboutArgument(quorin::Quoted(platform::ParamStr(i)) +
                              " is ignored: PIRKELD takes no arguments");
  }
  quorin::TesterSettings settings;
  settings.listingName = quorin::ListingName("", 8);
  quorin::ReadSettingsFile(kProgramName, HandleSetting, &settings);
  RefuseTakenNames(settings);
  quorin::RequireFile(settings.listingName, kProgramName);
  // Opened and checked before the error log is begun; the scan opens it
  // again.
  quorin::InputFile header = quorin::OpenListing(settings.listingName);

  quorin::ErrorLog log;
  quorin::CreateErrorLog(log, quorin::ErrorLogName(settings.listingName), dryRun);
  int headerLines = quorin::LookAtHeader(header, settings.listingName, log);
  quorin::ScanResult scan = quorin::ScanListing(settings, headerLines, log);
  if (dryRun) TellErrorLog(log);
  quorin::CloseErrorLog(log);

  quorin::ShowSummaryAndOffer(settings, scan.linesRead, log);
  platform::ConsoleGotoXY(1, 24);
  quorin::ProgramEnd(0);
}
