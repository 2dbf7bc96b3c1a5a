// The header look and the line-by-line scan of the file listing.
#include "scan.h"

#include "check.h"
#include "console.h"
#include "dry_run.h"
#include "frame.h"
#include "keyboard.h"
#include "listing.h"
#include "parallel_scan.h"
#include "progress.h"
#include "scan_chunk.h"

namespace quorin {

namespace {

// The bar is redrawn only every this many lines.
constexpr uint32_t kProgressEvery = 100;
constexpr int kScanRow = 7;

}  // namespace

void CreateErrorLog(ErrorLog& log, std::string_view name, bool dryRun) {
  log.name = Text(name);
  log.warnings = 0;
  log.block.clear();
  if (dryRun) {
    OpenDryRunWriter(log.writer, name, kTesterBufferSize);
  } else {
    OpenTextWriterOrStop(log.writer, name, WriteMode::Replace, kTesterBufferSize);
  }
  SetStopCleanup(DiscardTextWriterAtStop, &log.writer);
}

void WriteWarningBlock(ErrorLog& log) {
  WriteWarningBlocks(log, log.block, 1);
  log.block.clear();
}

void WriteWarningBlocks(ErrorLog& log, std::string_view blocks, uint32_t count) {
  WriteText(log.writer, blocks);
  log.warnings += count;
  for (uint32_t i = 0; i < count; ++i) Beep();
}

void CloseErrorLog(ErrorLog& log) {
  CloseTextWriter(log.writer);
  SetStopCleanup(nullptr, nullptr);
}

InputFile OpenListing(std::string_view listingName) {
  return OpenFoundInput(listingName, kTesterName);
}

int LookAtHeader(InputFile listing, std::string_view listingName, ErrorLog& log) {
  TextReader reader;
  OpenTextReaderOn(reader, listing.fd, listingName, kTesterBufferSize);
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
  InputFile listing = OpenListing(settings.listingName);
  uint64_t listingSize = listing.size;
  TextReader reader;
  OpenTextReaderOn(reader, listing.fd, settings.listingName, kTesterBufferSize);
  Text archiveKey = ArchiveEntryKey(settings.listingName, settings.archiveKind);

  ListingScanState state;
  state.headerLines = static_cast<uint32_t>(headerLines);
  platform::ConsoleGotoXY(1, kScanRow);
  platform::ConsoleWrite("Scanning ");
  ProgressBar bar;
  StartProgressBar(bar, platform::kScreenColumns - platform::ConsoleWhereX(), colours.barColour,
                   colours.labelBackground, colours.normalForeground, colours.normalBackground);

  // A chunk whose warning blocks grow past their limit is merged in parts
  // (CheckChunkLine), so the chunks keep their default size.
  ScanPlan plan = PlanScan(ScanSettingsFromEnvironment(), listingSize, UsableCores());
  // Chunks checked by the threads the plan gives and merged here in file
  // order; the header lines count as read but are not checked again. Once
  // they are counted, a waiting key ends the scan: on one thread it is
  // tested before every line and ends the scan at that line; on several,
  // before each merge, which then ends it there.
  bool keyWaiting = false;
  ScanTextLines<ListingChunk>(
      reader, plan, kProgressEvery,
      [&archiveKey](ListingChunk& part, std::string_view line) {
        return CheckChunkLine(part, line, archiveKey);
      },
      [&](ListingChunk& part) {
        uint32_t take = UINT32_MAX;
        if (!part.keyTestedByLine) {
          if (!keyWaiting) keyWaiting = platform::KeyPressed();
          if (keyWaiting) {
            if (state.linesRead >= state.headerLines) return false;
            take = state.headerLines - state.linesRead;
          }
        }
        uint32_t blocks = MergeListingChunk(state, part, log.block, take);
        if (blocks > 0) WriteWarningBlocks(log, log.block, blocks);
        log.block.clear();
        return !(keyWaiting && state.linesRead >= state.headerLines);
      },
      [&](uint64_t done) { AdvanceProgressBar(bar, done, listingSize); },
      [&](ListingChunk& part) {
        part.keyTestedByLine = true;
        if (state.linesRead + part.lines < state.headerLines) return false;
        keyWaiting = platform::KeyPressed();
        return keyWaiting;
      });
  CloseTextReader(reader);
  FinishProgressBar(bar);
  SetColors(colours.normalForeground, colours.normalBackground);

  if (state.archiveEntryMissing) {
    AppendMissingArchiveBlock(log.block, archiveKey);
    WriteWarningBlock(log);
  }
  return {state.linesRead, state.archiveEntryMissing};
}

}  // namespace quorin
