// The tester's line checks, its warning blocks and the listing's line
// rules on each line of a fuzzed listing.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "fuzz_input.h"
#include "listing.h"

using namespace quorin;
using quorin::fuzz::FuzzInput;
using quorin::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input{data, size};
  std::string_view setting = input.Take();
  std::string_view bytes = input.Rest();

  // The second argument runs from 0 to 12: a 12-byte setting gives 12, a 13-byte one wraps to 0.
  Text name = ListingName(setting, setting.size() % 13);
  Text kind = ArchiveKind(setting);
  ArchiveName(name, kind);
  ErrorLogName(name);
  Require(BackupName(name).size() <= 12);
  Require(SelfEntryKey(name).size() == kEntryKeyLength);
  Text archiveKey = ArchiveEntryKey(name, kind);

  std::string out;
  uint32_t lineNumber = 0;
  quorin::fuzz::ForEachLine(bytes, [&](std::string_view line) {
    ++lineNumber;
    ClassifyListingLine(line);
    IsListingHeaderLine(line);
    IsListingRulerLine(line);
    IsThirdHeaderLine(line);
    HasDescriptionIndent(line);
    Text key = EntryKey(line);
    Require(key.size() <= kEntryKeyLength);
    CompareEntryKeys(key, archiveKey);
    LineHasEntryKey(line, archiveKey);
    // The key just cut from this line is looked for in it too, so the check does not depend on a
    // fuzzed line happening to hold archiveKey.
    LineHasEntryKey(line, key);
    LineFaults faults;
    CheckListingLine(line, faults);
    // Checked before the loop below, which uses count to index the faults.
    Require(faults.count >= 0 && faults.count <= kMaxLineFaults);
    AppendHeaderBlock(out, static_cast<int>(lineNumber), line);
    for (int i = 0; i < faults.count; ++i)
      AppendFaultBlock(out, lineNumber, line, faults.faults[i]);
    // The text is dropped once it passes 65536 bytes, so a long listing cannot grow it without
    // end; nothing here reads it back.
    if (out.size() > 1 << 16) out.clear();
  });
  AppendMissingArchiveBlock(out, archiveKey);
  return 0;
}
