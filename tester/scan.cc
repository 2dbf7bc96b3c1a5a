// The header look and the line-by-line scan of the file listing.
#include "scan.h"

#include "check.h"
#include "console.h"
#include "frame.h"
#include "keyboard.h"
#include "listing.h"
#include "progress.h"

namespace quorin {

namespace {

// The bar is redrawn only every this many lines.
constexpr uint32_t kProgressEvery = 100;
constexpr int kScanRow = 7;

}  // namespace

void CreateErrorLog(ErrorLog& log, std::string_view name) {
  log.name = Text(name);
  log.warnings = 0;
  log.block.clear();
  OpenTextWriterOrStop(log.writer, name, WriteMode::Replace, kTesterBufferSize);
  SetStopCleanup(DiscardTextWriterAtStop, &log.writer);
}

void WriteWarningBlock(ErrorLog& log) {
  WriteText(log.writer, log.block);
  log.block.clear();
  ++log.warnings;
  Beep();
}

void CloseErrorLog(ErrorLog& log) {
  CloseTextWriter(log.writer);
  SetStopCleanup(nullptr, nullptr);
}

int LookAtHeader(std::string_view listingName, ErrorLog& log) {
  TextReader reader;
  OpenTextReaderOrStop(reader, listingName, kTesterBufferSize);
  std::string line;
  // A listing that ends early reads as empty lines here.
  if (!ReadTextLine(reader, line)) line.clear();
  if (!IsListingHeaderLine(line)) {
    AppendHeaderBlock(log.block, 1, line);
    WriteWarningBlock(log);
  }
  if (!ReadTextLine(reader, line)) line.clear();
  if (!IsListingRulerLine(line)) {
    AppendHeaderBlock(log.block, 2, line);
    WriteWarningBlock(log);
  }
  if (!ReadTextLine(reader, line)) line.clear();
  CloseTextReader(reader);
  return IsThirdHeaderLine(line) ? 3 : 2;
}

ScanResult ScanListing(const TesterSettings& settings, int headerLines, ErrorLog& log) {
  const CommonSettings& colours = settings.common;
  uint64_t listingSize = FileSizeOf(settings.listingName);
  TextReader reader;
  OpenTextReaderOrStop(reader, settings.listingName, kTesterBufferSize);
  Text archiveKey = ArchiveEntryKey(settings.listingName, settings.archiveKind);

  ScanResult result;
  uint64_t bytesRead = 0;
  platform::ConsoleGotoXY(1, kScanRow);
  platform::ConsoleWrite("Scanning ");
  ProgressBar bar;
  StartProgressBar(bar, platform::kScreenColumns - platform::ConsoleWhereX(), colours.barColour,
                   colours.labelBackground, colours.normalForeground, colours.normalBackground);

  std::string line;
  // The header lines count as read but are not checked again.
  for (int i = 0; i < headerLines && ReadTextLine(reader, line); ++i) {
    ++result.linesRead;
    bytesRead += line.size() + kListingLineEndBytes;
  }

  LineFaults faults;
  while (!platform::KeyPressed() && ReadTextLine(reader, line)) {
    ++result.linesRead;
    bytesRead += line.size() + kListingLineEndBytes;
    if (result.linesRead % kProgressEvery == 0) AdvanceProgressBar(bar, bytesRead, listingSize);
    CheckListingLine(line, faults);
    for (int i = 0; i < faults.count; ++i) {
      AppendFaultBlock(log.block, result.linesRead, line, faults.faults[i]);
      WriteWarningBlock(log);
    }
    if (result.archiveEntryMissing && ClassifyListingLine(line) == ListingLineKind::Entry &&
        LineHasEntryKey(line, archiveKey))
      result.archiveEntryMissing = false;
  }
  CloseTextReader(reader);
  FinishProgressBar(bar);
  SetColors(colours.normalForeground, colours.normalBackground);

  if (result.archiveEntryMissing) {
    AppendMissingArchiveBlock(log.block, archiveKey);
    WriteWarningBlock(log);
  }
  return result;
}

}  // namespace quorin
