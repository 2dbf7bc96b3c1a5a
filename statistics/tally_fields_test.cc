#include "tally_fields.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <type_traits>

#include "web_report.h"

namespace quorin {
namespace {

using json = nlohmann::ordered_json;

// Tallies whose every reported field holds values of its own, so that a
// field written under another's name shows.
CallerTallies DistinctTallies() {
  CallerTallies t;
  Count next = 1;
  ForEachSummedField([&](const auto& field) {
    auto& value = t.*field.member;
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>) {
      for (auto& entry : value) entry = next++;
    } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Count>) {
      value = next++;
    } else {
      value = (next++) * kMessagingUnitsPerMinute;  // whole minutes
    }
  });
  t.highestDoor = kDoors;
  return t;
}

// The JSON report writes every counter and table that the merge adds up,
// under the field's name and with the field's values.
TEST(SummedFields, TheJsonReportWritesEachUnderItsName) {
  const CallerTallies t = DistinctTallies();
  const GraphHistory history;
  const json document = json::parse(ReportJson({t, history, 1, 0}));
  const json& tallies = document.at("tallies");
  ForEachSummedField([&](const auto& field) {
    const std::string name(field.name);
    ASSERT_TRUE(tallies.contains(name)) << name;
    const json& written = tallies.at(name);
    const auto& value = t.*field.member;
    if constexpr (std::is_array_v<std::remove_cvref_t<decltype(value)>>) {
      if (written.is_array() && !written.empty() && written[0].is_number()) {
        EXPECT_EQ(written, json(std::vector<Count>(std::begin(value), std::end(value)))) << name;
      } else if (written.is_array()) {
        // {number, count} for each entry in use.
        ASSERT_FALSE(written.empty()) << name;
        for (const json& entry : written)
          EXPECT_EQ(entry.at("count"), value[entry.at("number").get<int>()]) << name;
      } else {
        // By protocol, in the order of the table.
        ASSERT_EQ(written.size(), std::size(value)) << name;
        size_t index = 0;
        for (const auto& [protocol, count] : written.items())
          EXPECT_EQ(count, value[index++]) << name;
      }
    } else if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, Count>) {
      EXPECT_EQ(written, value) << name;
    } else {
      EXPECT_EQ(written, static_cast<double>(value / kMessagingUnitsPerMinute)) << name;
    }
  });
}

}  // namespace
}  // namespace quorin
