#include "sample_host.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace interruptions {

namespace {

const std::string kFakeTime = "2026-12-21 10:00:00";
const char kSystemName[] = "Quorin\u2588Demo\u2588BBS";

Program SolbraneWith(const std::string& name, const std::string& threshold) {
  return {"solbrane", {"1/LOGS\\TRANSFER.LOG/TEXT\\/" + name + "/11/1/" + threshold}, ""};
}

bool IsZip(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.size() > 4 && upper.compare(upper.size() - 4, 4, ".ZIP") == 0;
}

std::string ZipContent(const std::string& path) {
  quorin_test::RunOptions options;
  options.timeoutSeconds = 30;
  quorin_test::RunResult names = quorin_test::Run("/usr/bin/unzip", {"-Z1", path}, options);
  quorin_test::RunResult bytes = quorin_test::Run("/usr/bin/unzip", {"-p", path}, options);
  return "zip " + std::to_string(names.exitCode) + " " + names.out + "\n" +
         std::to_string(bytes.exitCode) + " " + bytes.out;
}

}  // namespace

const Program& Keldrova() {
  // Each page's key from the end of the input.
  static const Program program{"keldrova", {}, ""};
  return program;
}

const Program& Mossgard() {
  static const Program program{"mossgard", {"14"}, ""};
  return program;
}

const Program& Pirkeld() {
  static const Program program{"pirkeld", {}, "n"};
  return program;
}

const Program& Tolvena() {
  static const Program program{"tolvena", {}, ""};
  return program;
}

const Program& Solbrane() {
  static const Program program = SolbraneWith(kSystemName, "2");
  return program;
}

quorin_test::RunOptions HostOptions(const std::string& host) {
  quorin_test::RunOptions options;
  options.directory = host;
  options.env["PATH"] = quorin_test::StagePath("libexec/quorin") + ":/usr/bin:/bin";
  options.fakeTime = kFakeTime;
  options.timeoutSeconds = 60;
  return options;
}

quorin_test::RunResult RunOn(const Program& program, const std::string& host) {
  quorin_test::RunOptions options = HostOptions(host);
  options.input = program.input;
  return quorin_test::Run(quorin_test::StagePath("bin/" + program.name), program.args, options);
}

void MakeHost(const std::string& path) {
  std::filesystem::copy(std::string(QUORIN_SOURCE_DIR) + "/examples/host", path,
                        std::filesystem::copy_options::recursive);
  quorin_test::WriteFile(path + "/DIR.ERR", "An error log of an earlier run\r\n");
  quorin_test::RunResult earlier = RunOn(SolbraneWith("Earlier", "1"), path);
  if (earlier.exitCode != 0) throw std::runtime_error("SOLBRANE's earlier run: " + earlier.err);
}

Files Snapshot(const std::string& host) {
  Files files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = std::filesystem::relative(entry.path(), host).string();
    files[name] = IsZip(name) ? ZipContent(entry.path()) : quorin_test::ReadFile(entry.path());
  }
  return files;
}

std::vector<std::string> Differences(const Files& a, const Files& b) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : a) names.insert(name);
  for (const auto& [name, bytes] : b) names.insert(name);
  std::vector<std::string> differ;
  for (const std::string& name : names) {
    auto x = a.find(name), y = b.find(name);
    if (x == a.end() || y == b.end() || x->second != y->second) differ.push_back(name);
  }
  return differ;
}

}  // namespace interruptions
