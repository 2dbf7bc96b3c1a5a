// The call versions the archive merges, and the hashes that let it skip the
// groups of calls it holds.
#include "archive_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caller_lines_for_test.h"

namespace {

using namespace quorin;
using namespace quorin_test_lines;

const std::string kLogon = Logon("11-21-93", "10:00:00");
const std::string kBulletin = Event(0xE8, "           5  read");
const std::string kDownload = Event(0xDE, " FILE.ZIP downloaded using Z");
const std::string kRemark1 = Event(0x9D, " Caller asked for more time");
const std::string kRemark2 = Event(0x9D, " Sysop note");
const std::string kOff = Logoff("10:30:00");
// Not a remark, so the merge matches it as a line of its own. Taken for a remark after kBulletin,
// it would come out twice in the case with kOff, once before that line and once after it.
const std::string kStray = "GUEST LOGON REFUSED - NO DATE";

// The views point into the strings given, and so do those the merge returns; the strings must
// outlive both.
std::vector<std::string_view> Views(const std::vector<std::string>& lines) {
  return {lines.begin(), lines.end()};
}

std::vector<std::string> Strings(const std::vector<std::string_view>& lines) {
  return {lines.begin(), lines.end()};
}

TEST(ArchiveCalls, MergeKeepsEveryLineAnyVersionHeld) {
  struct Case {
    const char* name;
    std::vector<std::string> archived, seen, merged;
  };
  // Traced for the case with a new remark: two archived lines other than remarks meet three seen
  // ones, matched as 0, 1 and -1. After kLogon the archived remark beats an empty run, after
  // kBulletin the seen one does, and kOff follows unmatched.
  const Case cases[] = {
      {"the same call again",
       {kLogon, kRemark1, kOff},
       {kLogon, kRemark1, kOff},
       {kLogon, kRemark1, kOff}},
      {"remark pruned since",
       {kLogon, kRemark1, kBulletin, kOff},
       {kLogon, kBulletin, kOff},
       {kLogon, kRemark1, kBulletin, kOff}},
      {"open call closed",
       {kLogon, kBulletin},
       {kLogon, kBulletin, kDownload, kOff},
       {kLogon, kBulletin, kDownload, kOff}},
      {"closed and pruned at once",
       {kLogon, kBulletin, kRemark1},
       {kLogon, kBulletin, kOff},
       {kLogon, kBulletin, kRemark1, kOff}},
      {"closed with a new remark, old one pruned",
       {kLogon, kRemark1, kBulletin},
       {kLogon, kBulletin, kRemark2, kOff},
       {kLogon, kRemark1, kBulletin, kRemark2, kOff}},
      {"a remark added to the open call",
       {kLogon, kBulletin},
       {kLogon, kBulletin, kRemark2},
       {kLogon, kBulletin, kRemark2}},
      {"lines of the next call's block stay at the end",
       {kLogon, kBulletin, kStray},
       {kLogon, kBulletin, kOff, kStray},
       {kLogon, kBulletin, kOff, kStray}},
      {"a log cut short keeps the archived lines",
       {kLogon, kBulletin, kDownload, kOff},
       {kLogon, kBulletin},
       {kLogon, kBulletin, kDownload, kOff}},
      {"versions that disagree: more lines win",
       {kLogon, kBulletin},
       {kLogon, kDownload, kOff},
       {kLogon, kDownload, kOff}},
      {"versions that disagree: a tie keeps the archived",
       {kLogon, kBulletin},
       {kLogon, kDownload},
       {kLogon, kBulletin}},
  };
  for (const Case& c : cases) {
    // When neither version contains the other, one is returned whole and the other's own lines are
    // dropped, as kBulletin is in the first such case.
    EXPECT_EQ(Strings(MergeCallVersions(Views(c.archived), Views(c.seen))), c.merged) << c.name;
    // Seen in the other order, the same lines stand in the result.
    if (std::string(c.name).find("disagree") == std::string::npos) {
      // A tie between versions that disagree goes by argument order: swapped, it would keep
      // kDownload.
      EXPECT_EQ(Strings(MergeCallVersions(Views(c.seen), Views(c.archived))), c.merged) << c.name;
    }
  }
}

TEST(ArchiveCalls, CallTextSplitsBackIntoItsLines) {
  // The split looks for a carriage return and then skips at most one line feed, so the line feed
  // that begins "\nlead" stays with its line.
  const std::vector<std::string> lines = {kLogon, "", "a\nb", "\nlead", kOff};
  std::string text = JoinCallLines(Views(lines));
  EXPECT_EQ(text.size(), kLogon.size() + kOff.size() + 3 + 5 + 2 * 5);
  EXPECT_EQ(Strings(SplitCallText(text)), lines);
}

TEST(ArchiveCalls, SequenceHashesJoinAsIfHashedInOneGo) {
  const std::vector<std::string> lines = {kLogon, kBulletin, kRemark1, kDownload, kOff, kStray};
  // Both ends are included, so an empty head and an empty tail are joined too.
  for (size_t cut = 0; cut <= lines.size(); ++cut) {
    SequenceHash whole, head, tail;
    for (size_t i = 0; i < lines.size(); ++i) {
      whole.Add(LineHash(lines[i]));
      (i < cut ? head : tail).Add(LineHash(lines[i]));
    }
    // At cut 2 the tail holds four hashes, so the head is multiplied by the fourth power of the
    // factor before the tail is added.
    head.Join(tail);
    EXPECT_EQ(head.hash, whole.hash) << cut;
    EXPECT_EQ(head.count, whole.count) << cut;
  }
  // Order and every byte count.
  SequenceHash ab, ba;
  ab.Add(LineHash("a"));
  ab.Add(LineHash("b"));
  ba.Add(LineHash("b"));
  ba.Add(LineHash("a"));
  EXPECT_NE(ab.hash, ba.hash);
  EXPECT_NE(LineHash(kLogon), LineHash(kLogon + " "));
  // Equal lengths, with the difference in the ninth byte, which falls in the second word of the
  // tail.
  EXPECT_NE(LineHash(std::string(9, 'x')), LineHash(std::string(8, 'x') + 'y'));
}

TEST(ArchiveCalls, OnlyAStampedLogonLineBeginsACall) {
  EXPECT_TRUE(BeginsCall(kLogon));
  EXPECT_FALSE(BeginsCall(kStray));  // a logon line without " @ "
  EXPECT_FALSE(BeginsCall(kOff));
  EXPECT_FALSE(BeginsCall(""));
  EXPECT_TRUE(IsRemarkLine(kRemark1));
  EXPECT_FALSE(IsRemarkLine(kBulletin));
}

}  // namespace
