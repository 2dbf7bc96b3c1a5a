/*
 * Feeds literal lines, dates and index bytes to the popularity list's parsers, lookups and
 * formatters and compares the exact text or bytes that come back. Table rows run under
 * SCOPED_TRACE, so a failure names its row. The index tests build records with Entry, turn them
 * into a file image with IndexBytes, open it from a scratch directory and look keys up. A DirIndex
 * keeps what it has read between lookups, so the expected values of index.reads depend on the
 * order of the calls. Random inputs come from fixed seeds and are judged against a plainer way to
 * the same answer.
 */
#include "popularity_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dir_index_halving_for_test.h"
#include "frame.h"
#include "host_fixture.h"

namespace quorin {
namespace {

using quorin_test::ScratchDir;
using quorin_test::WriteFile;

// The fields are cut to their widths before the download test sees them. In "star beyond 13" the
// star is the 14th character, so the cut removes it and the line counts, while the star of
// "FILE.ZIP*" is within the width and rules the line out.
TEST(TransferLine, FieldsAndDownloads) {
  struct Row {
    const char* name;
    const char* line;
    const char* type;
    const char* date;
    const char* file;
    bool counted;
  } rows[] = {
      {"upload-download", "UD,2400,01-05-1993,12:00,FILE.ZIP,Jo", "UD", "01-05-1993", "FILE.ZIP",
       true},
      {"any first letter", "xD,,02-01-1993,,A.ARC", "xD", "02-01-1993", "A.ARC", true},
      {"D first", "DL,,02-01-1993,,A.ARC", "DL", "02-01-1993", "A.ARC", false},
      {"one letter", "D,,02-01-1993,,A.ARC", "D", "02-01-1993", "A.ARC", false},
      {"lower case d", "Ud,,02-01-1993,,A.ARC", "Ud", "02-01-1993", "A.ARC", false},
      {"star name", "UD,,02-01-1993,,FILE.ZIP*", "UD", "02-01-1993", "FILE.ZIP*", false},
      {"star inside", "UD,,02-01-1993,,FI*E.ZIP", "UD", "02-01-1993", "FI*E.ZIP", true},
      {"fields cut", "UDXY,,02-01-199300,,ABCDEFGHIJKLMNOP", "UDX", "02-01-1993", "ABCDEFGHIJKLM",
       true},
      {"star beyond 13", "UD,,x,,ABCDEFGHIJKLM*", "UD", "x", "ABCDEFGHIJKLM", true},
      {"few fields", "UD,1,03-03-1993", "UD", "03-03-1993", "", true},
      {"empty line", "", "", "", "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TransferRecord record = ParseTransferLine(row.line);
    EXPECT_EQ(record.type, row.type);
    EXPECT_EQ(record.date, row.date);
    EXPECT_EQ(record.name, row.file);
    EXPECT_EQ(IsCountedDownload(record), row.counted);
  }
}

// The fields found a word at a time against ExtractField, with commas at
// every place of a word, runs of them, bytes with the high bit set (which
// a word-wide compare could take for a comma) and lengths around a word's.
TEST(TransferLine, FieldsAsExtractFieldGivesThem) {
  std::mt19937 random(3);
  // The comma stands twice, so about a quarter of the bytes are separators. '\xAC' is the comma's
  // code 0x2C with the high bit set and '\x2D' is the code just after it, the near misses for a
  // word-wide compare.
  const char alphabet[] = {',', ',', 'a', '\xAC', '\x2D', '\x00', '\xFF', '1'};
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = alphabet[random() % sizeof alphabet];
    // PrintToString escapes the zero and high bytes, which would garble or cut short a plain trace
    // message.
    SCOPED_TRACE(testing::PrintToString(line));
    // The fields are views into line, so line must stay alive and unchanged until the three
    // comparisons are done.
    TransferFields fields = TransferFieldsOf(line);
    ASSERT_EQ(fields.type, Cut(ExtractField(line, ",", 1), kTransferTypeWidth));
    ASSERT_EQ(fields.date, Cut(ExtractField(line, ",", 3), kTransferDateWidth));
    ASSERT_EQ(fields.name, Cut(ExtractField(line, ",", 5), kTransferNameWidth));
  }
}

TEST(FreeMasks, LinesBecomeFixedMasks) {
  struct Row {
    const char* line;
    const char* mask;
  } rows[] = {
      {"*.ZIP", "???????? ZIP"},
      {"  *.zip  ", "???????? ZIP"},
      {"README", "README   ???"},
      {"*.*", "???????? ???"},
      {"A*.Z*", "A??????? Z??"},
      {"READ.ME", "READ     ME "},
      {"", ""},
      {"   ", ""},
      {"ABCDEFGHI.TX", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(FreeMaskOf(row.line), row.mask);
  }
}

TEST(FreeMasks, MatchByColumns) {
  FreeMasks masks;
  masks.masks[0] = FreeMaskOf("*.ZIP");
  masks.masks[1] = FreeMaskOf("README");
  masks.count = 2;
  struct Row {
    const char* key;
    bool free;
  } rows[] = {
      {"FILE     ZIP", true},  {"A        ZIP", true}, {"FILE     ARC", false},
      {"README      ", true},  {"README   TXT", true}, {"READMEX  TXT", false},
      {"ZIP         ", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(IsFreeFile(masks, row.key), row.free);
  }
  // The two masks are still in the array. The count alone decides how many are looked at.
  masks.count = 0;
  EXPECT_FALSE(IsFreeFile(masks, "FILE     ZIP"));
}

TEST(FreeMasks, ReadFromList) {
  ScratchDir dir;
  FreeMasks masks;
  ReadFreeMasks(dir / "missing.lst", masks);
  EXPECT_EQ(masks.count, 0);

  // Five lines give three masks: the blank line and the name part of 11 characters are skipped and
  // leave no gap in the array.
  WriteFile(dir / "free.lst", "*.zip\r\n\r\n  README \r\nTOOLONGNAME.X\r\n*.GIF\r\n");
  ReadFreeMasks(dir / "free.lst", masks);
  ASSERT_EQ(masks.count, 3);
  EXPECT_EQ(masks.masks[0], "???????? ZIP");
  EXPECT_EQ(masks.masks[1], "README   ???");
  EXPECT_EQ(masks.masks[2], "???????? GIF");

  std::string many;
  for (int i = 0; i < 105; ++i) {
    many += 'F';
    many += std::to_string(i);
    many += ".*\r\n";
  }
  WriteFile(dir / "many.lst", many);
  // The same object is read into again, and the new list replaces the three masks from before. Had
  // it been appended, the last place would hold F96 instead of F99.
  ReadFreeMasks(dir / "many.lst", masks);
  ASSERT_EQ(masks.count, kMaxFreeMasks);
  EXPECT_EQ(masks.masks[99], FreeMaskOf("F99.*"));
}

// Builds the bytes of a DIR.IND in the order given. Nothing is sorted here, so a caller who wants
// lookups by halving to succeed must pass ascending keys.
std::string IndexBytes(const std::vector<DirIndexRecord>& records) {
  std::string bytes;
  for (const DirIndexRecord& record : records) {
    uint8_t raw[kDirIndexRecordSize];
    EncodeDirIndexRecord(record, raw);
    raw[16] = 0xEE;  // not read: must not matter
    bytes.append(reinterpret_cast<const char*>(raw), sizeof raw);
  }
  return bytes;
}

// Copies exactly kEntryKeyLength bytes, so key must point to at least that many, padded with
// blanks where needed. A zero byte inside the key is copied like any other.
DirIndexRecord Entry(const char* key, uint16_t first, uint16_t second) {
  DirIndexRecord record{};
  std::memcpy(record.key, key, kEntryKeyLength);
  record.hostFirst = first;
  record.hostSecond = second;
  return record;
}

// The low byte comes first: 0x34, 0x12 reads as 0x1234. The last two bytes are filled with 9 and
// reach no field.
TEST(DirIndexRecord, LittleEndianFields) {
  const uint8_t raw[kDirIndexRecordSize] = {'F', 'I', 'L', 'E',  ' ',  ' ',  ' ',  ' ', ' ',
                                            'Z', 'I', 'P', 0x34, 0x12, 0xCD, 0xAB, 9,   9};
  DirIndexRecord record = DecodeDirIndexRecord(raw);
  EXPECT_EQ(std::string(record.key, kEntryKeyLength), "FILE     ZIP");
  EXPECT_EQ(record.hostFirst, 0x1234);
  EXPECT_EQ(record.hostSecond, 0xABCD);
}

TEST(FindInIndex, HalvingFindsEveryKey) {
  ScratchDir dir;
  std::vector<DirIndexRecord> records;
  // The keys ascend as unsigned bytes, which puts the one starting with byte 225 last; compared as
  // signed characters it would come first. Its "E" is written \x45 because a plain E after \xE1
  // would be taken as another hex digit.
  const char* keys[] = {
      "A        ZIP", "B        ARC", "B        ZIP",      "FILE     ZIP",
      "README      ", "ZED      LZH", "\xE1\x45TA     ZIP"};  // byte 225, then "ETA"
  uint16_t n = 0;
  for (const char* key : keys) {
    ++n;
    records.push_back(Entry(key, n, static_cast<uint16_t>(1000 + n)));
  }
  // The first count keys of an ascending list ascend too, so each size from 0 to 7 is a valid
  // index. Seven records need at most three halving steps, hence the limit of 3 below.
  for (size_t count = 0; count <= records.size(); ++count) {
    SCOPED_TRACE("records: " + std::to_string(count));
    std::vector<DirIndexRecord> part(records.begin(), records.begin() + count);
    // A torn last record is not a record.
    WriteFile(dir / "DIR.IND", IndexBytes(part) + "xyz");
    DirIndex index;
    OpenDirIndex(index, dir / "DIR.IND");
    ASSERT_EQ(index.records, count);
    for (size_t i = 0; i < count; ++i) {
      // Clears just the counter, so that the limit applies to a single lookup. What the index has
      // already read stays with it.
      index.reads = 0;
      ASSERT_EQ(FindInIndex(index, keys[i]), i + 1);
      EXPECT_EQ(index.found.hostFirst, i + 1);
      EXPECT_EQ(index.found.hostSecond, 1001 + i);
      EXPECT_LE(index.reads, 3u);  // about log2 of the count
    }
    // One key before the whole list, two that fall between neighbours and one after the list, so
    // that a miss ends at either edge and in the middle.
    for (const char* absent : {"0        ZIP", "AA       ZIP", "C           ", "\xFF           "}) {
      index.reads = 0;
      EXPECT_EQ(FindInIndex(index, absent), 0u) << absent;
      EXPECT_LE(index.reads, 3u);
    }
    // The counter was cleared before the last absent key, so this shows that a lookup in an empty
    // index does not touch the file.
    if (count == 0) {
      EXPECT_EQ(index.reads, 0u);
    }
    if (count == 1) {
      // A new object is needed, since the lookups above have already loaded the other one. The
      // first lookup is a miss on purpose: it must load the index as a hit does.
      DirIndex fresh;
      OpenDirIndex(fresh, dir / "DIR.IND");
      EXPECT_EQ(FindInIndex(fresh, "ZZZ         "), 0u);
      EXPECT_EQ(fresh.reads, 1u);
      EXPECT_EQ(FindInIndex(fresh, "A        ZIP"), 1u);
      EXPECT_EQ(fresh.reads, 1u);  // kept from the first lookup
    }
  }
}

TEST(FindInIndex, DeepIndexReadsAboutLog2PerLookup) {
  ScratchDir dir;
  std::vector<DirIndexRecord> records;
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; ++i) {
    // Counting from 100000 keeps each number at six digits, so the order of the text is the order
    // of the numbers and the index is ascending.
    std::string key = std::to_string(100000 + i);
    key.resize(kEntryKeyLength, ' ');
    keys.push_back(key);
    records.push_back(Entry(key.c_str(), static_cast<uint16_t>(i), 0));
  }
  // 5000 records of 18 bytes are 90000 bytes, below kWholeDirIndexBytes, so this index is loaded
  // whole and the read limits below are upper bounds.
  WriteFile(dir / "DIR.IND", IndexBytes(records));
  DirIndex index;
  OpenDirIndex(index, dir / "DIR.IND");
  for (size_t i = 0; i < keys.size(); i += 7) {
    uint64_t before = index.reads;
    ASSERT_EQ(FindInIndex(index, keys[i]), i + 1);
    EXPECT_EQ(index.found.hostFirst, i);
    EXPECT_LE(index.reads - before, 13u);  // log2(5001) rounded up
    std::string absent = keys[i];
    // "!" is the code right after the blank, so the changed key sorts after keys[i] and before the
    // next number.
    absent[11] = '!';  // between this key and the next
    EXPECT_EQ(FindInIndex(index, absent), 0u);
  }
  EXPECT_LE(index.upper.size(), 65535u);  // the first 16 halving steps
}

// Keys of few letters and codes (0, 127, 128, 255 among them), so that
// lookups hit, miss, meet equal keys and keys out of order; every byte of
// the key decides somewhere.
TEST(FindInIndex, WholeIndexAsTheHalvingRecordByRecord) {
  ScratchDir dir;
  std::mt19937 random(5);
  const char letters[] = {'\0', 'A', 'B', '\x7F', '\x80', '\xFF'};
  auto randomKey = [&] {
    std::string key(kEntryKeyLength, 'A');
    for (char& c : key) c = letters[random() % sizeof letters];
    // Half of them alike in their first eight bytes.
    if (random() % 2 == 0) key.replace(0, 8, 8, 'A');
    return key;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<DirIndexRecord> records;
    std::vector<std::string> keys;
    // Some indexes deeper than the halving steps kept apart.
    const size_t count = round % 10 == 9 ? 1500 + random() % 600 : random() % 40;
    for (size_t i = 0; i < count; ++i) {
      keys.push_back(randomKey());
      records.push_back(Entry(keys.back().c_str(), static_cast<uint16_t>(i), 7));
    }
    // In order, in order with equal keys, or as they came.
    std::vector<std::string> sorted = keys;
    // Every third round stays unsorted. The answer is still defined, because the expected value
    // comes from halving over the same bytes and both must probe the same records.
    if (round % 3 != 2) std::sort(sorted.begin(), sorted.end());
    // The keys are replaced but hostFirst keeps the record's position, so the check of hostFirst
    // below can tell records with equal keys apart.
    for (size_t i = 0; i < count; ++i) std::memcpy(records[i].key, sorted[i].data(), 12);
    const std::string bytes = IndexBytes(records);
    WriteFile(dir / "DIR.IND", bytes);
    DirIndex index;
    OpenDirIndex(index, dir / "DIR.IND");
    for (int lookup = 0; lookup < 40; ++lookup) {
      // Even lookups take a key that is in the index, odd ones a random key that is mostly absent.
      std::string key = lookup % 2 == 0 && count > 0 ? sorted[random() % count] : randomKey();
      const quorin_test_dir_index::HalvingEnd plain =
          quorin_test_dir_index::PlainHalving(bytes, key);
      ASSERT_EQ(FindInIndex(index, key), plain.found);
      // With no records there is nothing to compare, and probed - 1 would index an empty vector.
      if (count == 0) continue;
      // The comparison is made after a miss as well: index.found must then hold the record the
      // plain halving names in probed, a 1-based number.
      const DirIndexRecord& expected = records[plain.probed - 1];
      EXPECT_EQ(std::string(index.found.key, kEntryKeyLength),
                std::string(expected.key, kEntryKeyLength));
      EXPECT_EQ(index.found.hostFirst, expected.hostFirst);
    }
    EXPECT_EQ(index.reads, count == 0 ? 0u : 1u);  // read whole, once
  }
}

// A small index is read once, whole; a larger one a record at a time, about
// log2 of its records per lookup: both find the same records.
TEST(FindInIndex, WholeOrByRecordsFindTheSame) {
  ScratchDir dir;
  // The smallest count that exceeds the limit: 2097152 / 18 + 1 = 116509 records, or 2097162
  // bytes, 10 too many to be read whole.
  const uint64_t large = kWholeDirIndexBytes / kDirIndexRecordSize + 1;
  for (uint64_t count : {uint64_t{3000}, large}) {
    SCOPED_TRACE(count);
    std::vector<DirIndexRecord> records;
    std::vector<std::string> keys;
    for (uint64_t i = 0; i < count; ++i) {
      std::string key = std::to_string(1000000 + i);
      key.resize(kEntryKeyLength, ' ');
      keys.push_back(key);
      // Positions beyond 65535 do not fit one host field, so they are split over two: 70000 is
      // stored as 4464 and 1.
      records.push_back(
          Entry(key.c_str(), static_cast<uint16_t>(i), static_cast<uint16_t>(i >> 16)));
    }
    WriteFile(dir / "DIR.IND", IndexBytes(records));
    DirIndex index;
    OpenDirIndex(index, dir / "DIR.IND");
    // The step gives about 500 lookups at either size: 6 for 3000 records, 233 for the large
    // index.
    for (uint64_t i = 0; i < count; i += count / 500) {
      uint64_t before = index.reads;
      ASSERT_EQ(FindInIndex(index, keys[i]), i + 1);
      EXPECT_EQ(index.found.hostFirst, static_cast<uint16_t>(i));
      EXPECT_EQ(index.found.hostSecond, static_cast<uint16_t>(i >> 16));
      std::string absent = keys[i];
      absent[11] = '!';  // between this key and the next
      EXPECT_EQ(FindInIndex(index, absent), 0u);
      // Covers the hit and the miss together. 17 steps suffice for each, since 2^17 = 131072
      // exceeds 116509.
      EXPECT_LE(index.reads - before, 2u * 17u);  // log2 of the records, twice
    }
    if (count == large) {
      EXPECT_TRUE(index.whole.empty());
      EXPECT_GT(index.reads, 500u);
    } else {
      EXPECT_EQ(index.reads, 1u);
    }
  }
}

// Counts must be limited before they are narrowed to 16 bits. Narrowed first, 40000 would turn
// into -25536 and 5000000000 would leave 0xF200; both have to come out as 0x7FFF.
TEST(TopTenRecord, BytesLittleEndian) {
  DirIndexRecord entry = Entry("FILE     ZIP", 0x1234, 0xABCD);
  struct Row {
    const char* name;
    int64_t count;
    uint8_t low, high;
  } rows[] = {
      {"small", 300, 0x2C, 0x01},
      {"largest", 32767, 0xFF, 0x7F},
      {"too large is kept at the largest", 40000, 0xFF, 0x7F},
      {"far too large", 5000000000LL, 0xFF, 0x7F},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto bytes = EncodeTopTenRecord(MakeTopTenRecord(entry, row.count, {93, 1, 5}));
    const std::array<uint8_t, kTopTenRecordSize> expected = {
        'F',  'I',  'L',  'E',  ' ', ' ', ' ',     ' ',      ' ', 'Z', 'I', 'P',
        0x34, 0x12, 0xCD, 0xAB, '*', '*', row.low, row.high, 93,  1,   5};
    EXPECT_EQ(bytes, expected);
  }
}

// A zero goes only where it leads the month or the day, so "10-01-1993" keeps the one in 10. A
// leading blank goes as well, and text beyond ten characters is dropped.
TEST(PopularityDates, ShortDate) {
  struct Row {
    const char* date;
    const char* shortDate;
  } rows[] = {
      {"01-05-1993", "1-5-1993"},     {"12-25-1993", "12-25-1993"},
      {" 1-05-1993", "1-5-1993"},     {"10-01-1993", "10-1-1993"},
      {"01-10-1993", "1-10-1993"},    {"1-05-1993", "1-5-1993"},
      {"12-31-1993xx", "12-31-1993"}, {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.date);
    EXPECT_EQ(ShortDate(row.date), row.shortDate);
  }
}

TEST(PopularityDates, ByteValueAndPackedDate) {
  struct ValueRow {
    const char* text;
    // 300 wraps to 44 and -1 to 255, as the low 8 bits are kept. "1234" gives 123 because the text
    // is cut to three characters first; the low 8 bits of 1234 would be 210.
    uint8_t value;
  } values[] = {{"93", 93}, {"05", 5}, {"300", 44}, {"-1", 255}, {"1x", 0}, {"", 0}, {"1234", 123}};
  for (const ValueRow& row : values) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ByteValue(row.text), row.value);
  }
  struct DateRow {
    const char* date;
    // The year is taken from the end of the text, so 2001 packs as 1. Parts that are missing or
    // not numbers become 0, as in "bad".
    uint8_t year, month, day;
  } dates[] = {
      {"01-05-1993", 93, 1, 5}, {"12-31-2001", 1, 12, 31}, {"", 0, 0, 0}, {"bad", 0, 0, 0}};
  for (const DateRow& row : dates) {
    SCOPED_TRACE(row.date);
    PackedDateBytes packed = PackedDate(row.date);
    EXPECT_EQ(packed.year, row.year);
    EXPECT_EQ(packed.month, row.month);
    EXPECT_EQ(packed.day, row.day);
  }
}

TEST(SolbraneText, TitleBlock) {
  Text title = ListTitle("01-05-1993", "02-14-1993", "07:30:12");
  EXPECT_EQ(title, "Solbrane Since 1-5-1993.  Compiled on 2-14-1993 @ 07:30");
  std::vector<Text> block = ListTitleBlock(title);
  ASSERT_EQ(block.size(), 4u);
  EXPECT_EQ(block[0], "");
  EXPECT_EQ(block[1], std::string(11, ' ') + title);
  // The rule begins one column before the title and ends one after it: with this title of 55
  // characters, 10 blanks and 57 dashes.
  EXPECT_EQ(block[2], std::string(10, ' ') + std::string(title.size() + 2, '-'));
  EXPECT_EQ(block[3], "");
  // 33 fixed characters, two dates of 10 and a time of 5 make 58, however long the time text is.
  EXPECT_EQ(ListTitle(std::string(10, '9'), std::string(10, '9'), std::string(200, '9')).size(),
            58u);  // the time keeps 5 characters
}

// Up to five digits the count uses up the blanks behind it and the item stays at 19 characters.
// One blank is always kept, so 654321 makes the item 20 wide. Names are cut to 12 characters.
TEST(SolbraneText, Items) {
  struct Row {
    bool isFree;
    const char* name;
    int64_t count;
    const char* item;
  } rows[] = {
      {false, "FILE.ZIP", 5, " FILE.ZIP      5   "},
      {true, "FILE.ZIP", 42, "*FILE.ZIP     42   "},
      {false, "ABCDEFGH.ZIP", 999, " ABCDEFGH.ZIP999   "},
      {false, "A", 1000, " A           1000  "},
      {false, "A", 54321, " A           54321 "},
      {false, "A", 654321, " A           654321 "},
      {false, "ABCDEFGHIJKLMN", 7, " ABCDEFGHIJKL  7   "},
      {false, "B", -5, " B            -5   "},
      {false, "", 0, "               0   "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_EQ(ListItem(row.isFree, row.name, row.count), row.item);
    // After the items before it on the line, the same item.
    Text items = ListItem(true, "FIRST.ZIP", 1000);
    // The item already on the line has a four-digit count, and the appended one must still be laid
    // out from its own start.
    AppendListItem(items, row.isFree, row.name, row.count);
    EXPECT_EQ(items, ListItem(true, "FIRST.ZIP", 1000) + row.item);
  }
  EXPECT_EQ(ItemLineText("x"), "  x");
}

// The free-charges line goes before the closing empty line, so both forms end with an empty line.
TEST(SolbraneText, ClosingBlock) {
  const std::vector<Text> common = {
      "", "   Use the TOPTEN(TT) command to view the descriptions of these files.",
      "   Use TT- to view the descriptions in REVERSE order."};
  std::vector<Text> plain = common;
  plain.push_back("");
  std::vector<Text> withFree = common;
  withFree.push_back("   * = FREE from Download Connect-Time Charges!");
  withFree.push_back("");
  EXPECT_EQ(ListClosingBlock(false), plain);
  EXPECT_EQ(ListClosingBlock(true), withFree);
}

}  // namespace
}  // namespace quorin
