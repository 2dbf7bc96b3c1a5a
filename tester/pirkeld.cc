// PIRKELD, the file-listing tester: checks the layout of the host's file
// listing line by line, logs every fault in an error log and offers to show
// the log with LIST.COM.
#include "console.h"
#include "frame.h"
#include "listing.h"
#include "offer.h"
#include "pirkeld_usage.h"
#include "scan.h"
#include "settings.h"
#include "system.h"

namespace {

constexpr const char* kProgramName = "PIRKELD";

bool HandleSetting(int lineNumber, const quorin::Text& line, void* context) {
  auto& settings = *static_cast<quorin::TesterSettings*>(context);
  quorin::HandleCommonSettingsLine(lineNumber, line, settings.common, kProgramName);
  switch (lineNumber) {
    case 47:
      quorin::SaveCursorShape();
      quorin::ShowCursor(false, 0, 0);
      return false;
    case 81:
      settings.archiveKind = quorin::ArchiveKind(line);
      return false;
    case 111:
      settings.swapLocation = quorin::SettingsText(line, 79);
      return false;
    case 145:
      settings.listingName = quorin::ListingName(line, 8);
      return true;
    default:
      return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  quorin::FrameStart({kProgramName, quorin::kPirkeldUsage}, argc, argv);
  for (int i = 1; i <= platform::ParamCount(); ++i) {
    quorin::WarnAboutArgument(quorin::Quoted(platform::ParamStr(i)) +
                              " is ignored: PIRKELD takes no arguments");
  }
  quorin::TesterSettings settings;
  settings.listingName = quorin::ListingName("", 8);
  quorin::ReadSettingsFile(kProgramName, HandleSetting, &settings);
  quorin::RequireFile(settings.listingName, kProgramName);

  quorin::ErrorLog log;
  quorin::CreateErrorLog(log, quorin::ErrorLogName(settings.listingName));
  int headerLines = quorin::LookAtHeader(settings.listingName, log);
  quorin::ScanResult scan = quorin::ScanListing(settings, headerLines, log);
  quorin::CloseErrorLog(log);

  quorin::ShowSummaryAndOffer(settings, scan.linesRead, log);
  platform::ConsoleGotoXY(1, 24);
  quorin::ProgramEnd(0);
}
