// The host's file listing: the names derived from its base name, the header
// and ruler lines, the kinds of its lines, the entry-line columns and the keys
// of its entries. Shared by the tester, the upload merger and the popularity
// list, which all read the listing as laid out here.
#pragma once

#include <cstddef>
#include <string_view>

#include "text.h"

namespace quorin {

// Line 1 and line 2 of every file listing, compared exactly.
constexpr std::string_view kListingHeaderLine = "Filespec Ext # Bytes Upl Date CA Uploader";
constexpr std::string_view kListingRulerLine =
    "-------- --- ------- -------- -- ----------------------------------------------";

constexpr std::string_view kDefaultListingName = "DIR";
constexpr std::string_view kUploadListingName = "UPLOAD.DIR";
// TOLVENA's names beside the listing: the uploads taken for the merge and
// the refreshed listing until it takes the listing's place.
inline constexpr const char* kUploadBackupName = "UPLOAD.BAK";
inline constexpr const char* kNewListingName = "DIRTEMP.TMP";
// The index of the listings that SOLBRANE reads, and the index it writes for
// the host's TOPTEN command.
inline constexpr const char* kDirIndexName = "DIR.IND";
inline constexpr const char* kTopTenName = "TOPTEN.IND";

// No line of the listing is longer than this.
constexpr size_t kMaxListingLineLength = 79;
// Progress counts every line as its length plus its CR LF.
constexpr size_t kListingLineEndBytes = 2;

// Columns of an entry line (1-based).
constexpr size_t kEntryKeyLength = 12;  // columns 1-12: name (9 with its blank) + extension
constexpr size_t kEntryNameWidth = 9;   // columns 1-9 of the key
constexpr int kEntrySizeColumn = 14;    // columns 14-20: size, right-aligned
constexpr int kEntrySizeWidth = 7;
constexpr int kEntryDateColumn = 22;  // columns 22-29: mm-dd-yy
constexpr int kEntryDateWidth = 8;
// A line that goes on past the "CA" field (columns 31-32) needs a blank in 33.
constexpr int kEntryUploaderSeparatorColumn = 33;

// A character an entry line must hold at a column.
struct EntryColumnRule {
  int column;
  char required;  // ' ' or '-'
};
// The separators of an entry line in the order the tester reports them:
// blanks in 9, 13, 21, 30, dashes in 24, 27. Column 33 is checked apart,
// only on lines longer than 32 characters.
constexpr EntryColumnRule kEntryColumnRules[] = {
    {9, ' '}, {13, ' '}, {21, ' '}, {30, ' '}, {24, '-'}, {27, '-'},
};

// Description lines: 9 blanks, then at most 70 characters of text.
constexpr size_t kDescriptionIndent = 9;
constexpr size_t kDescriptionTextWidth = 70;

// --- names ---

// The listing's base name from settings line 145, cut to maxLength
// characters (8 in the tester, 12 in the merger); "DIR" when empty.
Text ListingName(std::string_view setting, size_t maxLength);
// The archive kind chosen by settings line 81: "ZIP" for a first character
// "Z", "LZH" for "L", otherwise "" (upper case only).
Text ArchiveKind(std::string_view setting);
// The listing archive: the listing name, ".", the kind; "" without a kind.
Text ArchiveName(std::string_view listingName, std::string_view kind);
// The tester's error log: the listing name followed by ".ERR".
Text ErrorLogName(std::string_view listingName);
// The merger's backup: the listing name followed by ".BAK", cut to 12.
Text BackupName(std::string_view listingName);

// --- lines ---

enum class ListingLineKind { Empty, Entry, Description };

// Empty; Entry when the first character is above code 32; else Description.
ListingLineKind ClassifyListingLine(std::string_view line);
bool IsListingHeaderLine(std::string_view line);
bool IsListingRulerLine(std::string_view line);
// The tester's view of line 3: the date line when it is not empty and its
// first character is below code 32.
bool IsThirdHeaderLine(std::string_view line);
// A description line starts with 9 blanks (a shorter line never does).
bool HasDescriptionIndent(std::string_view line);

// --- keys ---

// The entry key of a line: its first 12 characters (fewer on a short line).
Text EntryKey(std::string_view line);
// Compares two keys character by character by character code (bytes taken
// as unsigned; a key that is a prefix of the other sorts first): <0, 0, >0.
int CompareEntryKeys(std::string_view a, std::string_view b);
// The date line's key: code 1 followed by 11 blanks.
Text DateLineKey();
// The self entry's key: the listing name padded with blanks to 12 columns
// (cut to 12).
Text SelfEntryKey(std::string_view listingName);
// The archive entry's key: the listing name padded with blanks to 9 columns
// (cut to 9), then the kind; only 9 characters when the kind is empty.
Text ArchiveEntryKey(std::string_view listingName, std::string_view kind);
// True when the key is a whole 12-character key and the line's first 12
// characters equal it; so a key without its kind matches no line.
bool LineHasEntryKey(std::string_view line, std::string_view key);

}  // namespace quorin
