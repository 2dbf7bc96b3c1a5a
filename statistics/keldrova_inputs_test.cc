// KELDROVA refuses inputs it cannot read to an end and names that are one
// file, on a copy of the sample host, before it changes anything: a FIFO, a
// device, a directory or an unreadable file as CALLERS or (with a web file)
// as STATGRAF.DAT, and its own files linked to each other.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "odd_inputs.h"

namespace {

using namespace quorin_test;

const std::vector<std::string> kReport = {"REPORT.TXT"};
const std::vector<std::string> kWebAndReport = {"--html", "STATS.HTML", "REPORT.TXT"};

// A line of an earlier run, so that STATGRAF.DAT is there to be read.
void WriteGraphFile(const std::string& host) {
  WriteFile(host + "/STATGRAF.DAT", "12-20-2026, 235\r\n");
}

void WriteUnknownList(const std::string& host) {
  WriteFile(host + "/KV_UNK.LST", "\xF0 an older unknown line\r\n");
}

RefusalCase Clash(const std::string& title, std::function<void(const std::string& host)> link,
                  const std::string& message) {
  return {title, [link](const std::string& host, RunOptions&) { link(host); }, kReport, 1, message};
}

std::vector<RefusalCase> Cases() {
  std::vector<RefusalCase> cases;
  for (OddInput kind :
       {OddInput::Fifo, OddInput::DevZero, OddInput::Directory, OddInput::Unreadable}) {
    cases.push_back(OddInputCase("CALLERS", "CALLERS", kind, "KELDROVA", "reading", kReport));
    // STATGRAF.DAT is read back for the web page; it is checked where it is
    // read, as the web files are written.
    RefusalCase graph =
        OddInputCase("STATGRAF.DAT", "STATGRAF.DAT", kind, "KELDROVA", "opening", kWebAndReport);
    graph.setUp = [put = graph.setUp](const std::string& host, RunOptions& options) {
      WriteGraphFile(host);
      put(host, options);
    };
    cases.push_back(graph);
  }
  namespace fs = std::filesystem;
  cases.push_back(Clash(
      "CALLERS a symlink to KV_UNK.LST",
      [](const std::string& host) {
        WriteUnknownList(host);
        fs::remove(host + "/CALLERS");
        fs::create_symlink("KV_UNK.LST", host + "/CALLERS");
      },
      "I can't use KV_UNK.LST!  It is the same file as CALLERS."));
  cases.push_back(Clash(
      "STATGRAF.DAT a hard link of CALLERS",
      [](const std::string& host) {
        fs::create_hard_link(host + "/CALLERS", host + "/STATGRAF.DAT");
      },
      "I can't use STATGRAF.DAT!  It is the same file as CALLERS."));
  cases.push_back(Clash(
      "STATGRAF.DAT a symlink to KV_UNK.LST",
      [](const std::string& host) {
        WriteUnknownList(host);
        fs::create_symlink("KV_UNK.LST", host + "/STATGRAF.DAT");
      },
      "I can't use KV_UNK.LST!  It is the same file as STATGRAF.DAT."));
  cases.push_back(Clash(
      "KV_UNK.LST a symlink to KARDUN.CFG",
      [](const std::string& host) { fs::create_symlink("./KARDUN.CFG", host + "/KV_UNK.LST"); },
      "I can't use KV_UNK.LST!  It is the same file as KARDUN.CFG."));
  return cases;
}

TEST(KeldrovaInputs, RefusedBeforeAnythingChanges) {
  for (const RefusalCase& c : Cases()) ExpectRefused("keldrova", c);
}

}  // namespace
