// Writing LZH archives: level-1 headers (no extended headers) with their
// checksum and the CRC-16 of each member, members compressed (-lh5-) or,
// when that would not make them smaller, stored (-lh0-); the archive is
// ended by a zero byte.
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

// The bytes of one member: its level-1 header followed by its data,
// compressed or stored, whichever is smaller.
std::string EncodeMember(const Member& member);

// The bytes of one member whose data was packed by method ("-lh0-" stored,
// "-lh5-" compressed) into body.
std::string EncodeMemberAs(const Member& member, std::string_view method, std::string_view body);

}  // namespace lzh
