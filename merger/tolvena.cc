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
#include "held_file.h"
#include "host_names.h"
#include "input_file.h"
#include "launcher.h"
#include "listing.h"
#include "merge.h"
#include "progress.h"
#include "settings.h"
#include "system.h"
#include "textfile.h"
#include "tolvena_usage.h"
#include "update.h"

namespace {

using quorin::Text;

constexpr const char* kProgramName = quorin::kMergerName;
constexpr const char* kSorterName = "GOLMIRA2.COM";
constexpr const char* kUploadBackupName = "UPLOAD.BAK";
constexpr const char* kNewListingName = "DIRTEMP.TMP";
constexpr uint64_t kSpareBytes = 2048;
// Files take space in whole blocks of the usual Linux file systems.
constexpr uint64_t kBlockBytes = 4096;
constexpr size_t kMaxArguments = 80;
// How long a node that opened UPLOAD.DIR or the listing just as the run took
// it may take to finish its writing.
constexpr int kWriterWaitMs = 10000;

struct Settings {
  quorin::CommonSettings common;
  Text kind;            // "ZIP" or "LZH" from line 81
  Text swapLocation;    // line 111
  Text listingSetting;  // line 145
};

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

Text Count(uint64_t value) {
  return quorin::TrimLeading(quorin::FormatCount(value, 12));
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

// The report names both files: either may be the one in the way.
[[noreturn]] void RenameStop(std::string_view from, std::string_view to, int error) {
  quorin::IoErrorStop("renaming", Text(from) + " to " + Text(to), error);
}

void RenameOrStop(std::string_view from, std::string_view to) {
  int error = platform::RenameFile(from, to);
  if (error != 0) RenameStop(from, to, error);
}

// Free bytes fewer than needed (an unreadable drive has none) stop the run.
bool EnoughSpace(uint64_t needed) {
  return platform::FreeSpace() >= needed;
}

Text Plural(uint64_t count, std::string_view one, std::string_view many) {
  return Text(count == 1 ? one : many);
}

// What one run knows, step by step.
struct Run {
  double startTime = 0;
  bool stamping = true;
  Text mergeDate;
  Settings settings;
  Text sorter, compressor;  // full paths
  Text listing, backup, archive, compressArguments;
  platform::FileIdentity identity{};
  uint64_t uploadSize = 0, listingSize = 0;  // as the check opened them
  uint64_t entries = 0, sortedSize = 0, archiveSize = 0;
  quorin::UpdateKeys keys;
  bool archivePassed = false;
  // UPLOAD.DIR and the listing from the check before anything changes until
  // the run has taken what the nodes wrote into them.
  quorin::HeldFile uploads, heldListing;
};

void StartUp(Run& run) {
  run.startTime = quorin::TimeOfDay();
  quorin::SaveCursorShape();
  quorin::ShowCursor(false, 0, 0);
  quorin::RequireFile(quorin::kSettingsFileName, kProgramName);
  run.stamping = DateStampingOn();
  run.mergeDate = quorin::MergeDate(quorin::TodayString());
  quorin::ReadSettingsFile(kProgramName, HandleSettingsLine, &run.settings);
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
  for (std::string_view name :
       {std::string_view(quorin::kUploadListingName), std::string_view(kUploadBackupName),
        std::string_view(kNewListingName)})
    add(name, ++group);
  names.firstOfListing = names.files.size();
  for (const Text& name : {run.listing, run.backup, run.archive}) add(name, ++group);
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
platform::Writers HoldInput(quorin::HeldFile& file, std::string_view name, uint64_t& size) {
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
  return quorin::HoldOpenFile(file, input.fd);
}

uint64_t WholeBlocks(uint64_t bytes) {
  return (bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
}

// The most room the run takes at one time, counted in whole blocks: at the
// end of the update pass the backup holds the old listing and the merged
// entries, and the sorted listing, the archive (at most as big as what it
// holds) and DIRTEMP.TMP stand beside it, each about as big as that. The
// merged entries are counted as the merge will write them, from the
// uploads as they are now. What leftovers of an earlier run free when they
// are deleted is not counted: a node may still hold them open.
uint64_t SpaceNeeded(const Run& run) {
  const std::vector<Text> uploads =
      quorin::ReadUploadLines(run.uploads.fd, quorin::kUploadListingName, run.uploadSize);
  uint64_t merged = quorin::MergedBytes(uploads, run.stamping, run.mergeDate);
  uint64_t listing = run.listingSize + merged;
  return WholeBlocks(merged) + 3 * WholeBlocks(listing) + kSpareBytes;
}

// Everything that can stop the run before a file is changed.
void CheckBeforeChanges(Run& run) {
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

  StopOnNameClash(run);

  // The inputs are opened, checked and held before anything changes: the
  // uploads first, then the listing, so a missing listing changes nothing.
  // A node that is writing one now keeps it from being taken: the run stops
  // as the rename that would meet it fails on the host's own platform.
  // Where the check has no answer the run goes on.
  if (HoldInput(run.uploads, quorin::kUploadListingName, run.uploadSize) ==
      platform::Writers::Some) {
    RenameStop(quorin::kUploadListingName, kUploadBackupName, EBUSY);
  }
  if (HoldInput(run.heldListing, run.listing, run.listingSize) == platform::Writers::Some) {
    RenameStop(run.listing, run.backup, EBUSY);
  }

  uint64_t needed = SpaceNeeded(run);
  if (!EnoughSpace(needed)) {
    quorin::FatalStopAt(12, {"You don't have enough free space on disk to proceed with TOLVENA!",
                             "", "At least " + Count(needed) + " bytes are needed."});
  }

  // A rename's target in use cannot be deleted before it, so the rename
  // fails: what a node writes into an old backup is never replaced.
  if (platform::WritersOf(kUploadBackupName) == platform::Writers::Some) {
    RenameStop(quorin::kUploadListingName, kUploadBackupName, EBUSY);
  }
  if (platform::WritersOf(run.backup) == platform::Writers::Some) {
    RenameStop(run.listing, run.backup, EBUSY);
  }
}

// The uploads get their name back. A new upload listing that a node has
// begun meanwhile is never replaced: the entries taken are added to it once
// no node writes it, since the next run deletes UPLOAD.BAK before it takes
// the new one. Should a node write it all the while, they stay in
// UPLOAD.BAK.
void GiveUploadsBack() {
  if (platform::RenameFileNoReplace(kUploadBackupName, quorin::kUploadListingName) != EEXIST) {
    return;
  }
  if (!quorin::WaitUntilNoWriter(quorin::kUploadListingName, kWriterWaitMs)) return;
  const std::vector<Text> entries = quorin::ReadUploadLines(kUploadBackupName);
  quorin::TextWriter uploads;
  if (!quorin::OpenTextWriter(uploads, quorin::kUploadListingName,
                              quorin::WriteMode::AppendExisting)) {
    return;
  }
  for (const Text& line : entries) quorin::WriteTextLine(uploads, line);
  if (quorin::TryCloseTextWriter(uploads)) platform::DeleteFile(kUploadBackupName);
}

// A node that opened a file just as the run took it still writes into it
// after the rename: the node looked the name up before the rename, and its
// open waits for the lease. The lease is given up so it can finish, and the
// run waits for it before it reads the file. One that writes on past the
// wait stops the run: both files get their names back, so whatever the node
// writes stays for the next run.
void WaitOutWriters(Run& run, quorin::HeldFile& file, std::string_view from, std::string_view to) {
  if (quorin::WaitOutWriters(file, kWriterWaitMs)) return;
  platform::RenameFileNoReplace(run.backup, run.listing);
  GiveUploadsBack();
  RenameStop(from, to, EBUSY);
}

// The upload listing, read whole once no node writes it any more: a writer
// that comes while it is read has it read again after it is done.
std::vector<Text> TakeUploads(Run& run) {
  for (;;) {
    WaitOutWriters(run, run.uploads, quorin::kUploadListingName, kUploadBackupName);
    std::vector<Text> lines = quorin::ReadUploadLines(kUploadBackupName);
    if (!quorin::WriterCame(run.uploads)) {
      quorin::ReleaseHeldFile(run.uploads);
      return lines;
    }
  }
}

// The uploads appended to the old listing, which becomes the backup.
void Merge(Run& run) {
  run.identity = platform::IdentityOf(run.listing);
  quorin::DeleteIfExists(kUploadBackupName);
  RenameOrStop(quorin::kUploadListingName, kUploadBackupName);
  quorin::DeleteIfExists(run.backup);
  int error = platform::RenameFile(run.listing, run.backup);
  if (error != 0) {
    // Nothing is merged yet: the uploads get their name back, so the run
    // can simply be repeated once the backup name is free.
    GiveUploadsBack();
    RenameStop(run.listing, run.backup, error);
  }
  // The listing's writers first: the merge appends to the backup, and the
  // run's own writer would break its lease.
  WaitOutWriters(run, run.heldListing, run.listing, run.backup);
  quorin::ReleaseHeldFile(run.heldListing);
  std::vector<Text> uploads = TakeUploads(run);
  run.entries = quorin::MergeUploads(uploads, run.backup, run.stamping, run.mergeDate).entries;
  platform::ConsoleClearWindow();
  platform::ConsoleNewLine();
  platform::ConsoleWrite(std::to_string(run.entries) + " file" +
                         Plural(run.entries, " was", "s were") + " added.  Sorting: ");
}

// Removes what an outside program left when the run stops while it works.
void RemoveOutput(void* path) {
  quorin::DeleteIfExists(*static_cast<const Text*>(path));
}

// The sorter writes the listing from the backup. A sorter that fails may
// leave a cut listing; it goes, so that a later run cannot take it for the
// listing and back it up over the complete backup.
void Sort(Run& run) {
  quorin::ShowCursor(true, run.settings.common.cursorStart, run.settings.common.cursorEnd);
  quorin::LauncherSetup(run.settings.swapLocation, 255, 20, 0);
  quorin::SetStopCleanup(RemoveOutput, &run.listing);
  quorin::RunProgram(run.sorter, run.backup + " " + run.listing);
  quorin::SetStopCleanup(nullptr, nullptr);
  if (!quorin::FileExists(run.listing)) {
    quorin::FatalStop(
        {"", std::string("Something went wrong during the operation of ") + kSorterName + "!",
         "Check disk free space and available memory."});
  }
  platform::ApplyOwnerAndMode(run.listing, run.identity);
  run.sortedSize = quorin::FileSizeOf(run.listing);
}

void Compress(Run& run) {
  platform::ConsoleNewLine();
  platform::ConsoleNewLine();
  platform::ConsoleWrite(run.listing + " is now " + Count(run.sortedSize) +
                         " bytes long.  Compressing:");
  quorin::DeleteIfExists(run.archive);
  // An archiver that fails may leave a cut archive; it goes with the stop.
  quorin::SetStopCleanup(RemoveOutput, &run.archive);
  quorin::RunProgram(run.compressor, run.compressArguments);
  quorin::SetStopCleanup(nullptr, nullptr);
  if (!quorin::FileExists(run.archive)) {
    quorin::FatalStop({"", "Something went wrong during the compression phase!",
                       "Check disk free space and available memory."});
  }
  platform::ConsoleNewLine();
  run.archiveSize = quorin::FileSizeOf(run.archive);
  platform::ConsoleWriteLine(run.archive + " is now " + Count(run.archiveSize) + " bytes long.");
  platform::ConsoleNewLine();
}

// The refreshed listing is written in full and checked before it takes the
// listing's place; the listing is never without its entries.
void UpdatePass(Run& run) {
  uint64_t needed = run.sortedSize + kSpareBytes;
  if (!EnoughSpace(needed)) {
    quorin::FatalStop({"You don't have enough free space on disk to create the necessary",
                       std::string(kNewListingName) + " file!  At least " + Count(needed) +
                           " bytes are needed."});
  }
  // The sorted listing is replaced at the end of the pass: a node writing it
  // now stops the run as the rename would, before the pass begins, and one
  // that opens it during the pass keeps it from being replaced.
  if (quorin::HoldFile(run.heldListing, run.listing) == platform::Writers::Some) {
    RenameStop(kNewListingName, run.listing, EBUSY);
  }
  const quorin::CommonSettings& colours = run.settings.common;
  platform::ConsoleWrite("Updating: ");
  quorin::ProgressBar bar;
  int firstColumn = platform::ConsoleWhereX();
  quorin::ShowCursor(false, 0, 0);
  quorin::StartProgressBar(bar, 81 - firstColumn, colours.barColour, colours.labelBackground,
                           colours.normalForeground, colours.normalBackground);
  quorin::UpdateResult updated =
      quorin::UpdateListing(run.listing, kNewListingName, run.keys, run.mergeDate, run.sortedSize,
                            run.archiveSize, &bar, &run.heldListing);
  quorin::ReleaseHeldFile(run.heldListing);
  if (updated.writerCame) RenameStop(kNewListingName, run.listing, EBUSY);
  if (updated.renameFailed) RenameStop(kNewListingName, run.listing, updated.error);
  if (!updated.written) quorin::IoErrorStop("writing", kNewListingName, updated.error);
  quorin::FinishProgressBar(bar);
  quorin::SetColors(colours.normalForeground, colours.normalBackground);
  run.archivePassed = updated.archivePassed;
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
      quorin::ReadUploadLines(run.uploads.fd, quorin::kUploadListingName, run.uploadSize);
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
  CheckBeforeChanges(run);
  if (DryRun(line)) ForetellMerge(run);
  Merge(run);
  Sort(run);
  Compress(run);
  UpdatePass(run);
  End(run);
}
