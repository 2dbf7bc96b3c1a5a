// The tmux pane of the real-terminal tests.
#include "tmux_pane.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "host_fixture.h"

namespace quorin_test {
namespace {

constexpr int kPollMs = 20;
constexpr char kSession[] = "quorin";
constexpr char kContinueChannel[] = "quorin-go";

// ANSI colour numbers (red before blue) to PC colours (blue before red).
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives the first executable match, or an empty string. An empty entry between colons stands for
// the current directory, as in a shell.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// it's becomes 'it'\''s': the quote is closed, an escaped quote added, and the quote opened again.
std::string Quoted(const std::string& text) {  // for the shell, in single quotes
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Changes the pen by one escape's parameters, left to right: "93;44" gives foreground 14
// (kPcColour[3] + 8) on background 1. Unlisted numbers leave it as it is.
void ApplySgr(const std::string& params, PaneCell& pen) {
  std::vector<int> values;
  std::stringstream parts(params);
  std::string part;
  while (std::getline(parts, part, ';'))
    values.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
  if (values.empty()) values.push_back(0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v >= 30 && v <= 37) {
      pen.foreground = kPcColour[v - 30];
    } else if (v >= 90 && v <= 97) {
      pen.foreground = kPcColour[v - 90] + 8;
    } else if (v == 39) {
      pen.foreground = -1;
    } else if (v >= 40 && v <= 47) {
      pen.background = kPcColour[v - 40];
    } else if (v >= 100 && v <= 107) {
      // Backgrounds have just eight colours here, so 107 gives 7 like 47.
      pen.background = kPcColour[v - 100];
    } else if (v == 49) {
      pen.background = -1;
    } else if ((v == 38 || v == 48) && i + 2 < values.size() && values[i + 1] == 5) {
      // Palette entries from 16 on have no PC colour and become -1, like the default; 38;5;11
      // gives 14.
      int n = values[i + 2];
      int pc = n < 8 ? kPcColour[n] : n < 16 ? kPcColour[n - 8] + 8 : -1;
      if (v == 38) pen.foreground = pc;
      if (v == 48) pen.background = pc < 0 ? -1 : pc & 7;
      // Steps over the 5 and the index, since the 5 alone would switch blinking on.
      i += 2;
    } else if ((v == 38 || v == 48) && i + 4 < values.size() && values[i + 1] == 2) {
      i += 4;  // direct colours are not PC colours
    }
  }
}

// A stray continuation byte counts as one, so ParseCapture moves forward on broken text too.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

// Turns tmux's text with escapes into cells. The pen lives across line ends, because a colour set
// in one row holds in the next until changed.
std::vector<PaneRow> ParseCapture(const std::string& capture) {
  std::vector<PaneRow> rows(1);
  PaneCell pen;
  size_t i = 0;
  while (i < capture.size()) {
    unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm')
        ApplySgr(capture.substr(i + 2, end - i - 2), pen);
      // An unterminated sequence puts i past the end, which ends the loop.
      i = end + 1;
    } else if (c == 0x1B) {
      i += 2;  // another escape: not a cell
    } else {
      size_t n = std::min(Utf8Length(c), capture.size() - i);
      PaneCell cell = pen;
      cell.glyph = capture.substr(i, n);
      rows.back().push_back(cell);
      i += n;
    }
  }
  if (rows.back().empty()) rows.pop_back();  // the capture's last line end
  return rows;
}

std::string RowText(const PaneRow& row) {
  std::string text;
  for (const PaneCell& cell : row) text += cell.glyph;
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

bool TmuxPane::Start(const std::string& directory, const std::string& path, int width, int height,
                     std::string& error) {
  tmux = FindOnPath("tmux");
  if (tmux.empty()) {
    error = "tmux is not installed (scripts/install-deps installs it)";
    return false;
  }
  static int counter = 0;
  // The process id and counter give each pane a tmux server of its own, even when tests run side
  // by side.
  socket = "quorin-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  rcFile = directory + "/../" + socket + ".rc";
  columns = width;
  rows = height;
  std::string shell =
      "exec env PATH=" + Quoted(path) +
      " LC_ALL=C.UTF-8 PS1='$ ' LESSHISTFILE=- LESS= PAGER= bash --norc --noprofile";
  Command({"new-session", "-d", "-s", kSession, "-x", std::to_string(width), "-y",
           std::to_string(height), "-c", directory, shell});
  // The pane is ready once the shell shows its prompt.
  std::vector<PaneRow> screen;
  // RowText drops the blank of the prompt "$ ", hence the comparison with "$".
  if (!WaitFor([](const std::vector<PaneRow>& s) { return !s.empty() && RowText(s[0]) == "$"; },
               screen, 10000)) {
    error = "the tmux pane did not show the shell's prompt";
    return false;
  }
  return true;
}

TmuxPane::~TmuxPane() {
  if (!socket.empty()) Command({"kill-server"});
  if (!rcFile.empty()) unlink(rcFile.c_str());
}

// Runs tmux on this pane's own socket and without the user's configuration, which could change
// keys or sizes. Returns its standard output; the exit code is dropped.
std::string TmuxPane::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> all = {"-u", "-f", "/dev/null", "-L", socket};
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.env["LC_ALL"] = "C.UTF-8";
  return Run(tmux, all, options).out;
}

// With -l the text is typed letter by letter, so "Enter" is five letters here but a key in
// SendKey.
void TmuxPane::SendText(const std::string& text) const {
  Command({"send-keys", "-t", kSession, "-l", text});
}

void TmuxPane::SendKey(const std::string& key) const {
  Command({"send-keys", "-t", kSession, key});
}

// Removes the old exit code first, or WaitForExit would return the last program's. After writing
// the new one the shell blocks in wait-for, so no prompt disturbs the program's final screen
// before Continue.
void TmuxPane::RunProgram(const std::string& commandLine) const {
  unlink(rcFile.c_str());
  SendText(commandLine + "; echo $? >" + Quoted(rcFile) + "; " + Quoted(tmux) + " wait-for " +
           kContinueChannel);
  SendKey("Enter");
}

int TmuxPane::WaitForExit(int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::string text = ReadFile(rcFile);
    // The redirection creates the file before echo fills it; the line end shows that the number is
    // complete.
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

// tmux remembers a signal sent before anyone waits, so this may come before the shell has reached
// its wait-for.
void TmuxPane::Continue() const {
  Command({"wait-for", "-S", kContinueChannel});
}

std::vector<PaneRow> TmuxPane::Capture() const {
  std::vector<PaneRow> screen = ParseCapture(Command({"capture-pane", "-p", "-e", "-t", kSession}));
  // Brings the capture to the pane's height, so callers can index each row.
  screen.resize(static_cast<size_t>(rows));
  return screen;
}

std::vector<std::string> TmuxPane::CaptureText() const {
  std::vector<std::string> text;
  for (const PaneRow& row : Capture()) text.push_back(RowText(row));
  return text;
}

bool TmuxPane::WaitFor(const std::function<bool(const std::vector<PaneRow>&)>& done,
                       std::vector<PaneRow>& last, int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Captures at least once, and on a timeout leaves the final screen in last for the failure
    // message.
    last = Capture();
    if (done(last)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
}

bool TmuxPane::CursorVisible() const {
  return Command({"display-message", "-p", "-t", kSession, "#{cursor_flag}"}) == "1\n";
}

}  // namespace quorin_test
