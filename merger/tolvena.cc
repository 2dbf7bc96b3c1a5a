// TOLVENA, the upload merger: merges UPLOAD.DIR into the file listing, has it
// sorted and compressed by the outside programs and refreshes the listing's
// date line, its own entry and the archive's entry.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "console.h"
#include "dry_run.h"
#include "format.h"
#include "frame.h"
#include "host_names.h"
#include "input_file.h"
#include "leased_file.h"
#include "listing.h"
#include "merge.h"
#include "run_journal.h"
#include "run_lock.h"
#include "settings.h"
#include "system.h"
#include "textfile.h"
#include "tolvena_run.h"
#include "tolvena_usage.h"
#include "update.h"

namespace {

using namespace quorin;

constexpr const char* kProgramName = kMergerName;
constexpr uint64_t kSpareBytes = 2048;
// Files take space in whole blocks of the usual Linux file systems.
constexpr uint64_t kBlockBytes = 4096;
constexpr size_t kMaxArguments = 80;

using Settings = MergerSettings;
using Run = MergerRun;

[[noreturn]] void BadCompressionStop() {
  quorin::FatalStopAt(10, {"Line 81 of KARDUN.CFG is improperly configured for compression type!",
                           "L or Z (LZH or ZIP) was expected.",
                           "Run CONFIG: Miscellaneous Options, Part #1: \"TOLVENA Uses\"", ""});
}

bool HandleSettingsLine(int number, const Text& line, void* context) {
  Settings& settings = *static_cast<Settings*>(context);
  if (quorin::HandleCommonSettingsLine(number, line, settings.common, kProgramName)) return false;
  switch (number) {
    case quorin::kCompressionTypeLine:
      settings.kind = quorin::ArchiveKind(line);
      if (settings.kind.empty()) BadCompressionStop();
      return false;
    case quorin::kSwapDirectoryLine:
      settings.swapLocation = quorin::SettingsText(line, 80);
      return false;
    case quorin::kListingNameLine:
      settings.listingSetting = quorin::SettingsText(line, quorin::kMaxFileName);
      return true;
    default:
      return false;
  }
}

// An "N" anywhere in the first parameter turns date stamping off. What has
// no effect is said: a first parameter without N and any after it.
bool DateStampingOn() {
  const bool on = platform::ParamCount() < 1 ||
                  quorin::UpperCase(platform::ParamStr(1)).find('N') == Text::npos;
  if (platform::ParamCount() >= 1 && on) {
    quorin::WarnAboutArgument(quorin::Quoted(platform::ParamStr(1)) +
                              " holds no N: the entries get today's date");
  }
  for (int i = 2; i <= platform::ParamCount(); ++i) {
    quorin::WarnAboutArgument(quorin::Quoted(platform::ParamStr(i)) +
                              " is ignored: only the first argument counts");
  }
  return on;
}

// The outside program's full path; a missing one stops the run as a
// missing file does.
Text RequireProgram(std::string_view name) {
  std::string found = platform::FindProgram(name);
  if (found.empty()) {
    quorin::RequireFile(name, kProgramName);
    // A file of that name that cannot be run.
    quorin::IoErrorStop("running", name, EACCES);
  }
  return platform::FullPath(found);
}

// Free bytes fewer than needed (an unreadable drive has none) stop the run.
bool EnoughSpace(uint64_t needed) {
  return platform::FreeSpace() >= needed;
}

void StartUp(Run& run) {
  run.startTime = quorin::TimeOfDay();
  quorin::SaveCursorShape();
  quorin::ShowCursor(false, 0, 0);
  quorin::RequireFile(quorin::kSettingsFileName, kProgramName);
  run.stamping = DateStampingOn();
  run.mergeDate = quorin::MergeDate(quorin::TodayString());
  run.journal = JournalName(kProgramName);
  quorin::ReadSettingsFile(kProgramName, HandleSettingsLine, &run.settings);
  TakeRunLock(kProgramName);
  platform::ConsoleSetWindow(2, platform::kScreenRows);
}

// Every name the run reads, creates, renames or deletes, in the order a
// clash names them: the fixed names first, then those formed from settings
// line 145. The settings and the outside programs are only read, so they
// may be one file among themselves.
struct RunNames {
  std::vector<quorin::RunFile> files;
  size_t firstOfListing = 0;  // files[firstOfListing] is the listing
};

RunNames NamesOfTheRun(const Run& run) {
  constexpr int kReadOnly = 0;
  RunNames names;
  auto add = [&](std::string_view path, int group) {
    names.files.push_back({std::string(path), std::string(path), group});
  };
  add(quorin::kSettingsFileName, kReadOnly);
  add(run.sorter, kReadOnly);
  add(run.compressor, kReadOnly);
  int group = kReadOnly;
  const std::string lock = RunLockName(kProgramName);
  for (std::string_view name :
       {std::string_view(kUploadListingName), std::string_view(kUploadBackupName),
        std::string_view(kNewListingName), std::string_view(kSortedListingName),
        std::string_view(run.journal), std::string_view(lock)})
    add(name, ++group);
  names.firstOfListing = names.files.size();
  add(run.listing, ++group);
  add(run.backup, ++group);
  add(run.backupTemporary, group);  // the backup until it is complete
  add(run.archive, ++group);
  add(quorin::KeptArchiveName(run.archive), group);  // the old archive meanwhile
  return names;
}

// Two names of the run that are one file stop it before anything changes:
// the renames and deletes would destroy one with the other. Where the names
// themselves are alike, settings line 145 is the cause and the stop says
// so; otherwise a link joins them.
void StopOnNameClash(const Run& run) {
  RunNames names = NamesOfTheRun(run);
  size_t first = 0, second = 0;
  if (!quorin::FindNameClash(names.files, first, second)) return;
  const quorin::RunFile& a = names.files[first];
  const quorin::RunFile& b = names.files[second];
  bool alike =
      platform::NamesEqualIgnoringCase(platform::FullPath(a.path), platform::FullPath(b.path));
  if (!alike || second < names.firstOfListing) quorin::RefuseNameClashes(names.files);
  // The name the run needs besides the listing.
  Text needed = first == names.firstOfListing ? b.shown : a.shown;
  quorin::FatalStopAt(12, {"Line 145 of KARDUN.CFG names the listing " + run.listing + ",",
                           "but TOLVENA needs the name " + needed + " for a file of its own!",
                           run.listing.size() > 8 ? "Use a base name of at most 8 characters."
                                                  : "Use another base name of at most 8 "
                                                    "characters."});
}

// An input of the run (UPLOAD.DIR or the listing) opened and held: it must
// be a regular file the run can read (a FIFO or a device would hang it or
// feed it an endless stream), and the file itself, not a symbolic link: the
// run renames it, and the outside programs then work on the name, so a
// link's target would get the uploads appended while the backup is only a
// link to it. Any other is a stop naming it, a missing one RequireFile's.
// Another program's write lease on it is a node writing it (Some). size:
// its bytes as it was opened.
platform::Writers HoldInput(platform::LeasedFile& file, std::string_view name, uint64_t& size) {
  quorin::InputFile input = quorin::OpenInputFile(name);
  if (input.state == quorin::InputState::Unreadable && input.error == EWOULDBLOCK) {
    return platform::Writers::Some;
  }
  if (input.state != quorin::InputState::Open) {
    quorin::InputFileStop(name, input, kProgramName);
  }
  std::error_code error;
  if (std::filesystem::is_symlink(platform::HostPath(name), error)) {
    quorin::FatalStopAt(12, {"File " + Text(name) + " is a symbolic link, not the file itself!  " +
                             kProgramName + " terminated."});
  }
  size = input.size;
  return platform::LeaseOpenFile(file, input.fd);
}

uint64_t WholeBlocks(uint64_t bytes) {
  return (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

// The most room the run takes at one time, counted in whole blocks: at the
// end of the update pass the new backup (the old listing and the merged
// entries), the sorted listing, the archive (at most as big as what it
// holds) and DIRTEMP.TMP stand side by side, each about as big as the old
// listing with the merged entries, and the journal with the one it
// replaces. The merged entries are counted as the merge will write them,
// from the uploads as they are now. What the old listing and the leftovers
// of an earlier run free when they are replaced is not counted: a node may
// still hold them open.
uint64_t SpaceNeeded(const Run& run) {
  const std::vector<Text> uploads =
      ReadUploadLines(run.heldUploads.fd, kUploadListingName, run.uploadSize);
  uint64_t merged = MergedBytes(uploads, run.stamping, run.mergeDate);
  uint64_t listing = run.listingSize + merged;
  return 4 * WholeBlocks(listing) + 2 * kBlockBytes + kSpareBytes;
}

// The outside programs and every name of the run, before anything changes.
void PrepareNames(Run& run) {
  const Settings& settings = run.settings;
  run.sorter = RequireProgram(kSorterName);
  Text compressorName = settings.kind == "ZIP"   ? "PKZIP.EXE"
                        : settings.kind == "LZH" ? "LHA.EXE"
                                                 : "";
  run.compressor = RequireProgram(compressorName);
  platform::ConsoleGotoXY(1, 3);
  run.listing = quorin::ListingName(settings.listingSetting, quorin::kMaxFileName);
  run.backup = quorin::BackupName(run.listing);
  run.archive = quorin::ArchiveName(run.listing, settings.kind);
  run.compressArguments = quorin::Cut(
      (settings.kind == "LZH" ? "a " : "") + run.listing + " " + run.listing, kMaxArguments);
  run.keys = quorin::MakeUpdateKeys(run.listing, settings.kind);
  run.backupTemporary = ReplacementName(run.backup);
  StopOnNameClash(run);
}

// Everything else that can stop the run before a file is changed.
void CheckInputs(Run& run) {
  // The inputs are opened, checked and held before anything changes: the
  // uploads first, then the listing, so a missing listing changes nothing.
  // A node that is writing one now keeps it from being taken: the run stops
  // as the rename that would meet it fails on the host's own platform.
  // Where the check has no answer the run goes on.
  if (HoldInput(run.heldUploads, kUploadListingName, run.uploadSize) == platform::Writers::Some) {
    RenameStop(quorin::kUploadListingName, kUploadBackupName, EBUSY);
  }
  if (HoldInput(run.heldListing, run.listing, run.listingSize) == platform::Writers::Some) {
    RenameStop(run.listing, run.backup, EBUSY);
  }

  uint64_t needed = SpaceNeeded(run);
  if (!EnoughSpace(needed)) {
    quorin::FatalStopAt(12, {"You don't have enough free space on disk to proceed with TOLVENA!",
                             "", "At least " + CountText(needed) + " bytes are needed."});
  }

  // A rename's target in use cannot be deleted before it, so the rename
  // fails: what a node writes into an old backup is never replaced.
  if (platform::WritersOf(kUploadBackupName) == platform::Writers::Some) {
    RenameStop(quorin::kUploadListingName, kUploadBackupName, EBUSY);
  }
  if (platform::WritersOf(run.backup) == platform::Writers::Some) {
    RenameStop(run.listing, run.backup, EBUSY);
  }
  run.oldUploadBackup = StampOf(kUploadBackupName);
  run.oldBackup = StampOf(run.backup);
}

[[noreturn]] void End(const Run& run) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", quorin::SecondsSince(run.startTime));
  platform::ConsoleNewLine();
  platform::ConsoleWriteLine(std::string(kProgramName) + " merged " + std::to_string(run.entries) +
                             " file" + Plural(run.entries, "", "s") + " in " + seconds +
                             " seconds.  Now run TORBALIN.");
  if (run.archivePassed) {
    quorin::Beep();
    platform::ConsoleNewLine();
    platform::ConsoleWriteLine("Warning!  Your \"" + run.keys.archive +
                               "\" entry couldn't be found in " +
                               quorin::TrimTrailing(run.listing) + "!");
  }
  platform::ConsoleNewLine();
  platform::ConsoleNewLine();
  platform::ConsoleSetWindow(1, platform::kScreenRows);
  platform::ConsoleGotoXY(1, 24);
  quorin::ProgramEnd(0);
}

constexpr quorin::ProgramOption kTolvenaOptions[] = {quorin::kDryRunOption};

bool DryRun(const quorin::CommandLine& line) {
  return quorin::DryRunAsked(line, kTolvenaOptions);
}

// A dry run ends once the inputs are checked, before the first change: the
// entries the merge would append, as the listing lines they become, and the
// steps that would follow.
[[noreturn]] void ForetellMerge(const Run& run) {
  const std::vector<Text> uploads =
      quorin::ReadUploadLines(run.heldUploads.fd, quorin::kUploadListingName, run.uploadSize);
  std::vector<Text> lines;
  const uint64_t entries = quorin::MergedLines(uploads, run.stamping, run.mergeDate, lines);
  quorin::DryRunLine("would merge " + std::to_string(entries) + " entries of " +
                     std::string(quorin::kUploadListingName) + " into " + run.listing + ":");
  for (const Text& line : lines) quorin::DryRunAdded(line);
  quorin::DryRunLine("would keep " + std::string(quorin::kUploadListingName) + " as " +
                     kUploadBackupName + " and " + run.listing + " as " + run.backup +
                     ", sort with " + kSorterName + ", compress into " + run.archive +
                     " and refresh the date line and the entries of " + run.listing + " and " +
                     run.archive);
  quorin::DryRunFlush();
  quorin::ProgramEnd(0);
}

}  // namespace

int main(int argc, char** argv) {
  const quorin::CommandLine line = quorin::FrameStart(
      {kProgramName, quorin::kTolvenaUsage, kTolvenaOptions, DryRun}, argc, argv);
  Run run;
  StartUp(run);
  PrepareNames(run);
  if (DryRun(line)) {
    // Read only: an interrupted run is left for a real run to finish.
    CheckInputs(run);
    ForetellMerge(run);
  }
  FinishInterruptedRun(run);
  // A run that finished an interrupted one has done its work when there
  // are no new uploads.
  if (run.finishedInterrupted && !FileExists(kUploadListingName)) End(run);
  CheckInputs(run);
  TakeUploadsAndMerge(run);
  SortListing(run);
  CompressListing(run);
  RefreshListing(run);
  End(run);
}
