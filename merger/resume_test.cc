#include "resume.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using quorin::FileStamp;
using quorin::MergerFiles;
using quorin::Resume;

FileStamp File(ino_t inode, uint64_t size = 100) {
  FileStamp stamp;
  stamp.exists = true;
  stamp.device = 1;
  stamp.inode = inode;
  stamp.size = size;
  stamp.seconds = 1000;
  return stamp;
}

// The files of an interrupted run: the listing as it was copied (inode
// 1), the new backup (2), the sorted listing (3), the refreshed one (4).
const MergerFiles kRecorded{File(1), File(2), File(3), File(4)};
const FileStamp kNone;

TEST(ResumeFrom, TheListingAndTheStepDecide) {
  struct Row {
    const char* name;
    std::string step;
    MergerFiles now;
    Resume resume;
  } rows[] = {
      {"no journal", "", {File(1), File(2), kNone, kNone}, Resume::Nothing},
      {"in the merge", "begun", {File(1), File(9), kNone, kNone}, Resume::TakeBack},
      {"merged", "merged", {File(1), File(2), kNone, kNone}, Resume::Sort},
      {"merged, a cut sorted listing left",
       "merged",
       {File(1), File(2), File(8), kNone},
       Resume::Sort},
      // A node wrote the listing after it was copied: its lines would be
      // lost to the sorted listing.
      {"merged, the listing written since",
       "merged",
       {File(1, 120), File(2), kNone, kNone},
       Resume::TakeBack},
      {"merged, the backup not the run's",
       "merged",
       {File(1), File(9), kNone, kNone},
       Resume::TakeBack},
      {"merged, the listing another file",
       "merged",
       {File(7), File(2), kNone, kNone},
       Resume::Changed},
      {"merged, the listing gone", "merged", {kNone, File(2), kNone, kNone}, Resume::Changed},
      {"sorted, not yet renamed", "sorted", {File(1), File(2), File(3), kNone}, Resume::Rename},
      {"sorted, written since",
       "sorted",
       {File(1, 120), File(2), File(3), kNone},
       Resume::TakeBack},
      {"sorted, the sorted listing gone", "sorted", {File(1), File(2), kNone, kNone}, Resume::Sort},
      {"sorted and renamed", "sorted", {File(3), File(2), kNone, kNone}, Resume::Compress},
      // What a node wrote into the sorted listing stays: it is archived and
      // refreshed as it is now.
      {"sorted, renamed and written since",
       "sorted",
       {File(3, 150), File(2), kNone, kNone},
       Resume::Compress},
      {"sorted, the listing another file",
       "sorted",
       {File(7), File(2), kNone, kNone},
       Resume::Changed},
      {"refreshed, not yet renamed",
       "refreshed",
       {File(3), File(2), kNone, File(4)},
       Resume::Compress},
      {"refreshed and renamed", "refreshed", {File(4), File(2), kNone, kNone}, Resume::Done},
      {"refreshed, the listing another file",
       "refreshed",
       {File(7), File(2), kNone, File(4)},
       Resume::Changed},
      {"refreshed, the old listing back",
       "refreshed",
       {File(1), File(2), kNone, kNone},
       Resume::Changed},
      {"a step of no run", "archived", {File(1), File(2), kNone, kNone}, Resume::Changed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(quorin::ResumeFrom(row.step, kRecorded, row.now), row.resume) << row.name;
  }
}

}  // namespace
