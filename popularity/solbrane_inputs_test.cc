// SOLBRANE refuses inputs it cannot read to an end and outputs that are one
// file with an input or another output, on a copy of the sample host,
// before it changes anything: a FIFO, a device, a directory or an unreadable
// file as the transfer log, the free-file list or DIR.IND, and SOLBRANE.TXT,
// its temporary or TOPTEN.IND named as an input in every spelling.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "odd_inputs.h"

namespace {

using namespace quorin_test;
namespace fs = std::filesystem;

// The sample host's own parameter, with the transfer log and the output
// directory given.
std::vector<std::string> Parameter(const std::string& log = "LOGS\\TRANSFER.LOG",
                                   const std::string& outputs = "TEXT\\") {
  return {"1/" + log + "/" + outputs + "/Quorin\u2588Demo/11/1/2"};
}

// The list of an earlier run, here a copy of the transfer log: a log named
// as the list would be read and then replaced.
void WriteOldList(const std::string& host, const std::string& name = "TEXT/SOLBRANE.TXT") {
  fs::copy_file(host + "/LOGS/TRANSFER.LOG", host + "/" + name);
}

RefusalCase Clash(const std::string& title, std::function<void(const std::string& host)> setUp,
                  const std::vector<std::string>& parameter, const std::string& message) {
  return {title, [setUp](const std::string& host, RunOptions&) { setUp(host); }, parameter, 1,
          message};
}

std::vector<RefusalCase> Cases() {
  std::vector<RefusalCase> cases;
  struct Input {
    const char* path;
    const char* shown;
    const char* directoryOperation;
  };
  const Input inputs[] = {{"LOGS/TRANSFER.LOG", "LOGS\\TRANSFER.LOG", "reading"},
                          {"TEXT/FREEFILE.LST", "TEXT\\FREEFILE.LST", "reading"},
                          {"INDEX/DIR.IND", "INDEX\\DIR.IND", "opening"}};
  for (const Input& input : inputs) {
    for (OddInput kind :
         {OddInput::Fifo, OddInput::DevZero, OddInput::Directory, OddInput::Unreadable}) {
      cases.push_back(OddInputCase(input.path, input.shown, kind, "SOLBRANE",
                                   input.directoryOperation, Parameter()));
    }
  }

  const std::string list = "TEXT\\SOLBRANE.TXT";
  auto asLog = [&list](const std::string& log) {
    return "I can't use " + list + "!  It is the same file as the transfer log " + log + ".";
  };
  auto oldList = [](const std::string& host) { WriteOldList(host); };
  for (const std::string& log :
       {list, std::string("text\\solbrane.txt"), ".\\" + list, "LOGS\\..\\" + list}) {
    cases.push_back(
        Clash("the list as the log, spelled " + log, oldList, Parameter(log), asLog(log)));
  }
  cases.push_back(Clash(
      "the list as the log, through a symlink",
      [](const std::string& host) {
        WriteOldList(host);
        fs::create_symlink("../TEXT/SOLBRANE.TXT", host + "/LOGS/LINK.LOG");
      },
      Parameter("LOGS\\LINK.LOG"), asLog("LOGS\\LINK.LOG")));
  cases.push_back(Clash(
      "the list as the log, through a hard link",
      [](const std::string& host) {
        WriteOldList(host);
        fs::create_hard_link(host + "/TEXT/SOLBRANE.TXT", host + "/LOGS/HARD.LOG");
      },
      Parameter("LOGS\\HARD.LOG"), asLog("LOGS\\HARD.LOG")));
  cases.push_back(Clash("the output directory spelled otherwise", oldList,
                        Parameter(list, ".\\text\\"),
                        "I can't use .\\text\\SOLBRANE.TXT!  It is the same file as the transfer "
                        "log TEXT\\SOLBRANE.TXT."));
  cases.push_back(Clash(
      "the list's temporary as the log",
      [](const std::string& host) { WriteOldList(host, "TEXT/SOLBRANE.TXT.$$$"); },
      Parameter(list + ".$$$"),
      "I can't use TEXT\\SOLBRANE.TXT.$$$!  It is the same file as the transfer log "
      "TEXT\\SOLBRANE.TXT.$$$."));
  cases.push_back(Clash(
      "the list as the free-file list",
      [](const std::string& host) {
        fs::copy_file(host + "/TEXT/FREEFILE.LST", host + "/TEXT/SOLBRANE.TXT");
        std::string settings = ReadFile(host + "/KARDUN.CFG");
        const std::string masks = "TEXT\\FREEFILE.LST";
        settings.replace(settings.find(masks), masks.size(), "TEXT\\SOLBRANE.TXT");
        WriteFile(host + "/KARDUN.CFG", settings);
      },
      Parameter(),
      "I can't use TEXT\\SOLBRANE.TXT!  It is the same file as the free-file list "
      "TEXT\\SOLBRANE.TXT."));
  cases.push_back(Clash(
      "TOPTEN.IND a symlink to DIR.IND",
      [](const std::string& host) { fs::create_symlink("DIR.IND", host + "/INDEX/TOPTEN.IND"); },
      Parameter(),
      "I can't use INDEX\\TOPTEN.IND!  It is the same file as the index INDEX\\DIR.IND."));
  return cases;
}

TEST(SolbraneInputs, RefusedBeforeAnythingChanges) {
  for (const RefusalCase& c : Cases()) ExpectRefused("solbrane", c);
}

}  // namespace
