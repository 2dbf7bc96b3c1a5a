// PIRKELD refuses a listing it cannot read to an end and an error log that is
// one file with the listing or the settings, on a copy of the sample host,
// before it changes anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "odd_inputs.h"

namespace {

using namespace quorin_test;
namespace fs = std::filesystem;

// Turns one link step into a refusal case. The lambda keeps its own copy of link, since the case
// outlives this call, and leaves the run options untouched, so the file layout alone must cause
// the refusal with exit code 1.
RefusalCase Clash(const std::string& title, std::function<void(const std::string& host)> link,
                  const std::string& message) {
  return {title, [link](const std::string& host, RunOptions&) { link(host); }, {}, 1, message};
}

std::vector<RefusalCase> Cases() {
  std::vector<RefusalCase> cases;
  for (OddInput kind :
       {OddInput::Fifo, OddInput::DevZero, OddInput::Directory, OddInput::Unreadable}) {
    cases.push_back(OddInputCase("DIR", "DIR", kind, "PIRKELD", "reading", {}));
  }
  const std::string asListing = "I can't use DIR.ERR!  It is the same file as the listing DIR.";
  cases.push_back(Clash(
      "error log a symlink to the listing",
      [](const std::string& host) { fs::create_symlink("DIR", host + "/DIR.ERR"); }, asListing));
  // Unlike a symlink's target, both hard link paths are resolved by this process, so both need the
  // host prefix. No link is left to follow here: the two names are equal entries for one file.
  cases.push_back(Clash(
      "error log a hard link of the listing",
      [](const std::string& host) { fs::create_hard_link(host + "/DIR", host + "/DIR.ERR"); },
      asListing));
  cases.push_back(Clash(
      "the listing a symlink to the error log",
      [](const std::string& host) {
        // The rename must come first, because create_symlink fails on a name that exists.
        // Afterwards DIR.ERR holds the listing's data and DIR only points to it.
        fs::rename(host + "/DIR", host + "/DIR.ERR");
        fs::create_symlink("DIR.ERR", host + "/DIR");
      },
      asListing));
  // The log is written under this temporary name first, so a clash here would overwrite the
  // listing even though DIR.ERR itself doesn't exist.
  cases.push_back(Clash(
      "error log's temporary a symlink to the listing",
      [](const std::string& host) { fs::create_symlink("./DIR", host + "/DIR.ERR.$$$"); },
      "I can't use DIR.ERR.$$$!  It is the same file as the listing DIR."));
  cases.push_back(Clash(
      "error log a symlink to the settings",
      [](const std::string& host) { fs::create_symlink("KARDUN.CFG", host + "/DIR.ERR"); },
      "I can't use DIR.ERR!  It is the same file as KARDUN.CFG."));
  return cases;
}

TEST(PirkeldInputs, RefusedBeforeAnythingChanges) {
  for (const RefusalCase& c : Cases()) ExpectRefused("pirkeld", c);
}

}  // namespace
