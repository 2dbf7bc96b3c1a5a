// The examples of README.md and of the manual pages' EXAMPLES sections, read
// from the files themselves, so that a test can run every one of them and
// notice an example no test knows.
#pragma once

#include <string>
#include <vector>

namespace quorin_test {

// One example: a command line ("$ " removed) with the output the docs show
// after it, or one line of a block that shows no "$ " (a command, a line of
// a file, a line of output).
struct DocExample {
  std::string file;                // as given to the reader, such as "README.md"
  int line = 0;                    // 1-based line of the example in that file
  int block = 0;                   // examples of one block share this number
  bool prompt = false;             // shown after "$ " (removed from text)
  std::string text;                // the line, its indentation and trailing blanks removed
  std::vector<std::string> shown;  // output lines shown after a "$ " line
};

// The lines of text ended by LF (a last line without one too), each as it
// stands, a CR before its LF kept.
std::vector<std::string> SplitLines(const std::string& text);

// The indented code blocks of a Markdown file (4 or more blanks).
std::vector<DocExample> MarkdownExamples(const std::string& file, const std::string& content);

// The .EX/.EE blocks of a manual page's EXAMPLES section, with the
// formatter's escapes read as the reader sees them and lines continued by a
// final backslash joined. An escape it does not know is thrown as an error.
std::vector<DocExample> ManPageExamples(const std::string& file, const std::string& content);

// Whether actual (text with LF or CR LF line ends) shows the lines shown:
// trailing blanks and trailing empty lines ignored, a shown line "..." stands
// for any number of lines. On a mismatch, why describes it.
bool ShowsLines(const std::vector<std::string>& shown, const std::string& actual, std::string& why);

}  // namespace quorin_test
