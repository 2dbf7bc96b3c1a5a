// The counters and tables of CallerTallies that the report shows, listed
// once: the tallies of two runs of lines combine by adding each of them, and
// the JSON report writes each under its name. The remaining fields (the
// highest door, the stamps, the open call, the period) combine by rules of
// their own in MergeChunkTallies.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>

#include "tallies.h"

namespace quorin {

// A field of CallerTallies with its name in the JSON report.
template <typename Member>
struct SummedField {
  std::string_view name;
  Member CallerTallies::*member;
};
template <typename Member>
SummedField(std::string_view, Member CallerTallies::*) -> SummedField<Member>;

// In the order of the struct.
inline constexpr std::tuple kSummedFields{
    SummedField{"totalCallers", &CallerTallies::totalCallers},
    SummedField{"speedCount", &CallerTallies::speedCount},
    SummedField{"ansiCallers", &CallerTallies::ansiCallers},
    SummedField{"errorCorrectedCalls", &CallerTallies::errorCorrectedCalls},
    SummedField{"newCallers", &CallerTallies::newCallers},
    SummedField{"messagesLeft", &CallerTallies::messagesLeft},
    SummedField{"messagers", &CallerTallies::messagers},
    SummedField{"messagingMinutes", &CallerTallies::messagingMinutes},
    SummedField{"doorsOpened", &CallerTallies::doorsOpened},
    SummedField{"carrierLosses", &CallerTallies::carrierLosses},
    SummedField{"beeps", &CallerTallies::beeps},
    SummedField{"errors", &CallerTallies::errors},
    SummedField{"unknownEntries", &CallerTallies::unknownEntries},
    SummedField{"illegalAttempts", &CallerTallies::illegalAttempts},
    SummedField{"inputTimeouts", &CallerTallies::inputTimeouts},
    SummedField{"uploads", &CallerTallies::uploads},
    SummedField{"downloads", &CallerTallies::downloads},
    SummedField{"protocolCount", &CallerTallies::protocolCount},
    SummedField{"missingDownloads", &CallerTallies::missingDownloads},
    SummedField{"remarks", &CallerTallies::remarks},
    SummedField{"totalCallSeconds", &CallerTallies::totalCallSeconds},
    SummedField{"hourSeconds", &CallerTallies::hourSeconds},
    SummedField{"daySeconds", &CallerTallies::daySeconds},
    SummedField{"bulletinTotal", &CallerTallies::bulletinTotal},
    SummedField{"bulletinReads", &CallerTallies::bulletinReads},
    SummedField{"doorOpens", &CallerTallies::doorOpens},
};

// Calls visit(field) for each field of kSummedFields in turn.
template <typename Visit>
void ForEachSummedField(Visit&& visit) {
  std::apply([&](const auto&... field) { (visit(field), ...); }, kSummedFields);
}

// Adds a run's counter or table to the total's.
template <typename Value>
void AddSummed(Value& total, const Value& part) {
  total += part;
}
template <typename Value, size_t N>
void AddSummed(Value (&total)[N], const Value (&part)[N]) {
  for (size_t i = 0; i < N; ++i) total[i] += part[i];
}

}  // namespace quorin
