/*
 * Checks OutputFileName against a table of arguments and expected names, without touching a file:
 * both kinds of slash, a trailing slash, an empty argument, and lengths where the cut to 64
 * characters takes effect.
 */
#include "keldrova_run.h"

#include <gtest/gtest.h>

#include <string>

namespace quorin {
namespace {

TEST(OutputFileName, LastComponentUpperCased) {
  struct Row {
    std::string argument;
    std::string name;
  };
  const Row rows[] = {
      {"report.txt", "REPORT.TXT"},
      {"Reports/week.txt", "Reports/WEEK.TXT"},
      {"c:\\quorin\\stats.txt", "c:\\quorin\\STATS.TXT"},
      {"/tmp/a/", "/tmp/a/"},
      {"", ""},
      {std::string(70, 'a'), std::string(64, 'A')},
      {std::string(60, 'd') + "/name.txt", std::string(60, 'd') + "/NAM"},
  };
  for (const Row& row : rows) EXPECT_EQ(OutputFileName(row.argument), row.name) << row.argument;
}

}  // namespace
}  // namespace quorin
