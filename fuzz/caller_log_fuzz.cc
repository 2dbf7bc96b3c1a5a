// Every reader of a caller-log line on each fuzzed line.
#include <cstdint>
#include <string_view>

#include "caller_log.h"
#include "fuzz_input.h"

using namespace quorin;
using quorin::fuzz::Require;

namespace {

// A view the readers give must lie inside the line.
bool Inside(std::string_view part, std::string_view line) {
  // An empty view passes whatever its pointer, because a default string_view points at null and so
  // at no place in the line.
  return part.empty() ||
         (part.data() >= line.data() && part.data() + part.size() <= line.data() + line.size());
}

void ReadLine(std::string_view line) {
  ClassifyCallerLine(line);
  ReadWholeNumber(line);
  ReadRealNumber(line);
  HasAnsiMarker(line);
  int column = LogonStampColumn(line);
  Require(column >= 0 && static_cast<size_t>(column) <= line.size());
  if (auto logon = ParseLogonLine(line)) {
    Require(Inside(logon->logonDate, line));
    // The fixed time is compared by value, since a literal would not lie inside the line.
    Require(logon->logonTime == "00:00:00" || Inside(logon->logonTime, line));
  }
  if (auto logoff = ParseLogoffTime(line)) Require(Inside(*logoff, line));
  ReadMessagingMinutes(line);
  if (auto name = ReadDownloadFileName(line)) Require(Inside(*name, line) && name->size() <= 12);
  if (auto letter = ReadProtocolLetter(line)) ProtocolIndex(*letter);
  ReadMessageCount(line);
  if (auto door = ReadDoorNumber(line)) Require(*door >= 1 && *door <= 255);
  if (auto bulletin = ReadBulletinNumber(line)) Require(*bulletin >= 1 && *bulletin <= 99);
  ReadRejectedSpeed(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The whole input also goes in as one line, so the readers meet CR, byte 26 and lengths over
  // 255, all of which ForEachLine cuts away.
  ReadLine(bytes);
  quorin::fuzz::ForEachLine(bytes, ReadLine);
  return 0;
}
