#include "lzh_archive.h"

#include <ctime>

#include "lh5_encoder.h"

namespace lzh {

namespace {

void PutLe16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutLe32(std::string& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

}  // namespace

uint16_t Crc16(std::string_view bytes, uint16_t crc) {
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

uint32_t DosStamp(int64_t unixTime) {
  time_t t = static_cast<time_t>(unixTime);
  struct tm local;
  localtime_r(&t, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980, the earliest DOS date
  uint32_t date =
      static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | time;
}

std::string EncodeMemberAs(const Member& member, std::string_view method, std::string_view body) {
  std::string name = member.name.substr(0, 225);  // the header size must fit one byte
  std::string header;  // from the method field to the CRC, the part the checksum covers
  header += method;
  PutLe32(header, static_cast<uint32_t>(body.size()));         // compressed size
  PutLe32(header, static_cast<uint32_t>(member.data.size()));  // original size
  PutLe32(header, member.dosStamp);
  header.push_back(0x20);  // reserved byte of level 1, always 0x20
  header.push_back(1);     // header level 1
  header.push_back(static_cast<char>(name.size()));
  header += name;
  PutLe16(header, Crc16(member.data));
  // Unix as the origin: extractors keep the name's letter case as stored
  // (names from a DOS origin in upper case are turned into lower case).
  header.push_back('U');
  PutLe16(header, 0);  // no extended headers follow

  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  std::string out;
  out.push_back(static_cast<char>(header.size()));
  out.push_back(static_cast<char>(sum & 0xFF));
  out += header;
  out += body;
  return out;
}

std::string EncodeMember(const Member& member) {
  // Compressed only when that makes the member smaller; stored otherwise.
  std::string packed = EncodeLh5(member.data);
  if (!member.data.empty() && packed.size() < member.data.size())
    return EncodeMemberAs(member, "-lh5-", packed);
  return EncodeMemberAs(member, "-lh0-", member.data);
}

}  // namespace lzh
