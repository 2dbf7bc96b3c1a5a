// The listing's names, line kinds and keys.
#include "listing.h"

#include <algorithm>
#include <cstring>

namespace quorin {

Text ListingName(std::string_view setting, size_t maxLength) {
  Text name = Cut(setting, maxLength);
  // The test comes after the cut, so a maxLength of 0 would also end in the default name.
  if (name.empty()) return Text(kDefaultListingName);
  return name;
}

Text ArchiveKind(std::string_view setting) {
  if (setting.empty()) return "";
  if (setting[0] == 'Z') return "ZIP";
  if (setting[0] == 'L') return "LZH";
  return "";
}

Text ArchiveName(std::string_view listingName, std::string_view kind) {
  if (kind.empty()) return "";
  return Text(listingName) + "." + Text(kind);
}

Text ErrorLogName(std::string_view listingName) {
  return Text(listingName) + ".ERR";
}

Text BackupName(std::string_view listingName) {
  return Cut(Text(listingName) + ".BAK", kMaxFileName);
}

ListingLineKind ClassifyListingLine(std::string_view line) {
  if (line.empty()) return ListingLineKind::Empty;
  // The cast keeps bytes above 127 positive where char is signed; without it a line starting with
  // 0xB0 would count as a description.
  if (static_cast<unsigned char>(line[0]) > 32) return ListingLineKind::Entry;
  return ListingLineKind::Description;
}

bool IsListingHeaderLine(std::string_view line) {
  return line == kListingHeaderLine;
}

bool IsListingRulerLine(std::string_view line) {
  return line == kListingRulerLine;
}

bool IsThirdHeaderLine(std::string_view line) {
  // A blank is code 32 and fails this test, so an ordinary description line is not taken for the
  // date line.
  return !line.empty() && static_cast<unsigned char>(line[0]) < 32;
}

bool HasDescriptionIndent(std::string_view line) {
  constexpr std::string_view kIndent = "         ";
  static_assert(kIndent.size() == kDescriptionIndent);
  // On a line under 9 characters substr returns what there is, and the unequal lengths make the
  // comparison false.
  return line.substr(0, kDescriptionIndent) == kIndent;
}

Text EntryKey(std::string_view line) {
  return Text(line.substr(0, kEntryKeyLength));
}

int CompareEntryKeys(std::string_view a, std::string_view b) {
  size_t common = std::min(a.size(), b.size());
  // memcmp compares bytes as unsigned, so no cast is needed; it is skipped for an empty key, whose
  // data pointer may be null.
  int byBytes = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (byBytes != 0) return byBytes < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

Text DateLineKey() {
  return Text(1, '\x01') + Text(kEntryKeyLength - 1, ' ');
}

Text SelfEntryKey(std::string_view listingName) {
  // Twelve blanks are enough even for an empty name: "DIR" grows to 15 characters and is cut back
  // to 12.
  return LeftStr(Text(listingName) + Text(kEntryKeyLength, ' '), kEntryKeyLength);
}

Text ArchiveEntryKey(std::string_view listingName, std::string_view kind) {
  return LeftStr(Text(listingName) + Text(kEntryNameWidth, ' '), kEntryNameWidth) + Text(kind);
}

bool LineHasEntryKey(std::string_view line, std::string_view key) {
  // The size test is needed because a 9-character line would otherwise equal a 9-character key.
  return key.size() == kEntryKeyLength && line.substr(0, kEntryKeyLength) == key;
}

}  // namespace quorin
