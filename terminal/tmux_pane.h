// A real terminal for the tests: a private tmux server with one pane running
// a plain shell, keys sent to it and its screen read back with colours, so a
// test sees what a user of the programs sees.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorin_test {

// One character cell of the pane as capture-pane shows it. Colours are PC
// colours (foreground 0-15, background 0-7), -1 for the terminal's default.
struct PaneCell {
  std::string glyph = " ";  // UTF-8
  int foreground = -1;
  int background = -1;
  bool blink = false;
};
using PaneRow = std::vector<PaneCell>;

// Turns the output of "capture-pane -p -e" into rows of cells. Attributes
// run on across lines as tmux writes them; cells past a row's last written
// one are not part of the row.
std::vector<PaneRow> ParseCapture(const std::string& capture);
// A row's text with trailing blanks removed.
std::string RowText(const PaneRow& row);

struct TmuxPane {
  std::string tmux;    // path of the tmux program
  std::string socket;  // private server name (-L)
  std::string rcFile;  // where the shell leaves a finished program's exit code
  int columns = 80;
  int rows = 25;

  // Starts the server with one pane of columns x rows running bash without
  // start-up files in directory, PATH set to path. False when tmux is missing
  // or does not start; error then says why.
  bool Start(const std::string& directory, const std::string& path, int columns, int rows,
             std::string& error);
  ~TmuxPane();  // ends the server

  // tmux with these arguments against the private server; its output.
  std::string Command(const std::vector<std::string>& args) const;
  void SendText(const std::string& text) const;  // typed literally
  void SendKey(const std::string& key) const;    // a tmux key name: Enter, Escape, ...

  // Types the command line and Enter. When the program ends the shell writes
  // its exit code to rcFile and then waits until Continue, so the program's
  // last screen stays as it left it.
  void RunProgram(const std::string& commandLine) const;
  // The exit code of the program started by RunProgram, once it has ended;
  // -1 when it has not ended within the timeout.
  int WaitForExit(int timeoutMs = 20000) const;
  void Continue() const;  // lets the shell go on to its prompt

  std::vector<PaneRow> Capture() const;
  std::vector<std::string> CaptureText() const;  // rows 1..rows, trailing blanks removed
  // Captures until done accepts the screen or the timeout passes; the last
  // capture is left in last. True when done accepted it.
  bool WaitFor(const std::function<bool(const std::vector<PaneRow>&)>& done,
               std::vector<PaneRow>& last, int timeoutMs = 20000) const;
  bool CursorVisible() const;
};

}  // namespace quorin_test
