// Writing LZH archives: level-1 headers (no extended headers) with their
// checksum and the CRC-16 of each member, members stored (-lh0-), the archive ended by a zero byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lzh {

// The CRC-16 of LZH and ARC archives (polynomial 0x8005, reflected, start 0).
uint16_t Crc16(std::string_view bytes, uint16_t crc = 0);

// The DOS date-and-time word pair of a Unix time, in local time: the time
// in the low 16 bits, the date in the high 16 bits.
uint32_t DosStamp(int64_t unixTime);

struct Member {
  std::string name;  // as stored in the header, at most 255 bytes
  std::string data;  // the member's bytes
  uint32_t dosStamp;
};

// The bytes of one member: its level-1 header followed by its stored data.
std::string EncodeMember(const Member& member);

}  // namespace lzh
