// Every program refuses a KARDUN.CFG it cannot read to an end (a FIFO that
// nobody writes, a device), on a copy of the sample host, before it draws or
// changes anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_fixture.h"
#include "odd_inputs.h"

namespace {

using namespace quorin_test;

struct Program {
  std::string command;
  std::string name;
  std::vector<std::string> arguments;
};

TEST(SettingsInputs, NoProgramWaitsOnASettingsFileThatIsNoFile) {
  const Program programs[] = {
      {"keldrova", "KELDROVA", {"REPORT.TXT"}},
      {"mossgard", "MOSSGARD", {}},
      {"pirkeld", "PIRKELD", {}},
      {"tolvena", "TOLVENA", {}},
      {"solbrane", "SOLBRANE", {"1/LOGS\\TRANSFER.LOG/TEXT\\/Demo/11/1/2"}},
  };
  for (const Program& program : programs) {
    for (OddInput kind : {OddInput::Fifo, OddInput::DevZero}) {
      SCOPED_TRACE(program.command + " " + OddInputName(kind));
      ExpectRefused(program.command, OddInputCase("KARDUN.CFG", "KARDUN.CFG", kind, program.name,
                                                  "reading", program.arguments));
    }
  }
}

}  // namespace
