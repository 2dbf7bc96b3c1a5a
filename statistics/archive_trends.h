// The trends of the archive: the figures of each day, kept in the days
// tables and worked out by the tallies over that day's calls, as a caller
// log of them would give; per day for the last 90 days and per month for
// the whole archive.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "caller_log.h"
#include "tallies.h"

namespace quorin {

struct Archive;

constexpr int kTrendDays = 90;

// The figures of a day or a month.
struct TrendFigures {
  int64_t calls = 0;  // logons
  int64_t newCallers = 0;
  int64_t callSeconds = 0;  // time online of the calls that logged off
  int64_t downloads = 0;
  int64_t uploads = 0;
  int64_t messages = 0;  // messages left
  int64_t speedCalls[kSpeedClassCount] = {};
  int64_t protocolDownloads[kProtocolCount] = {};
};

struct TrendDay {
  std::string date;  // yyyy-mm-dd
  TrendFigures figures;
};

struct TrendMonth {
  std::string month;  // yyyy-mm
  int days = 0;       // days of the calendar month
  TrendFigures figures;
};

struct ArchiveTrends {
  bool present = false;            // read from an archive
  std::vector<TrendDay> days;      // the last kTrendDays days up to the newest call, oldest first
  std::vector<TrendMonth> months;  // every month from the first call to the newest
  int64_t calls = 0;               // calls in the archive
  std::string firstDate;           // of its first call with a date
};

// The utilisation of the figures over a number of days.
double TrendUtilisation(const TrendFigures& figures, int days);

// Works out the figures of each date anew from its calls.
void RecomputeDays(Archive& archive, const std::set<std::string>& dates);

ArchiveTrends ReadTrends(Archive& archive);

}  // namespace quorin
