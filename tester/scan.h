// The tester's run over the file listing: the first look at its header lines
// and the scan of every line with its progress bar, each fault written as a
// warning block into the error log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input_file.h"
#include "settings.h"
#include "text.h"
#include "textfile.h"

namespace quorin {

// What the tester takes from KARDUN.CFG.
struct TesterSettings {
  CommonSettings common;
  Text archiveKind;   // line 81: "ZIP", "LZH" or ""
  Text swapLocation;  // line 111
  Text listingName;   // line 145
};

constexpr const char* kTesterName = "PIRKELD";

// Every text file of the tester goes through a buffer of this size.
constexpr size_t kTesterBufferSize = 61441;

// The error log: begun empty at the start; each block written counts as
// one warning and sounds the alert. The viewer may show the log of an
// earlier run while this one works, so the new log is written under a
// temporary name and replaces the old one whole when it is closed; a stop
// before that leaves the old log.
struct ErrorLog {
  Text name;
  TextWriter writer;
  uint32_t warnings = 0;
  std::string block;  // the block being built
};

// Begins the error log afresh; in a dry run in memory only (DryRunWritten
// then gives it).
void CreateErrorLog(ErrorLog& log, std::string_view name, bool dryRun = false);
// Writes log.block as one warning and empties it.
void WriteWarningBlock(ErrorLog& log);
// Writes count warning blocks given end to end.
void WriteWarningBlocks(ErrorLog& log, std::string_view blocks, uint32_t count);
void CloseErrorLog(ErrorLog& log);

// The listing, found by RequireFile, opened as a regular file (the I/O
// report, or the stop for a FIFO or a device, otherwise).
InputFile OpenListing(std::string_view listingName);

// Reads lines 1 to 3 of the listing opened (and closes it): a warning for a
// wrong header or ruler line; gives the number of header lines the scan
// skips (3 when line 3 is the date line).
int LookAtHeader(InputFile listing, std::string_view listingName, ErrorLog& log);

struct ScanResult {
  uint32_t linesRead = 0;
  bool archiveEntryMissing = true;
};

// Opens the listing again and reads it from its start, as far as it reaches
// (its size when opened is the bar's whole): skips the header lines, checks
// every other line until the end or until a key is waiting (the key stays
// unread), with the progress bar on row 7; then the missing-archive warning.
ScanResult ScanListing(const TesterSettings& settings, int headerLines, ErrorLog& log);

}  // namespace quorin
