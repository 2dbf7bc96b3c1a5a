// The archive's trends on the web page and in the JSON: per day for the
// last 90 days and per month for the whole archive (archive_trends.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "archive_trends.h"
#include "web_report.h"

namespace quorin {

// The page's section of the trends; nothing without an archive.
std::string TrendsHtml(const WebReportInput& input);

// {"archiveCalls", "days": [...], "months": [...]}.
nlohmann::ordered_json TrendsJson(const ArchiveTrends& trends);

}  // namespace quorin
