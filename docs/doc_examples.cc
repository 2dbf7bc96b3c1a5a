/*
 * Reads the examples out of Markdown and manual page text and compares the output shown there with
 * that of a run. Both readers cut the text into lines, gather each code block with the line number
 * it starts at, and hand it to AddExamples, which splits it into commands and shown output. The
 * manual page reader first undoes the formatter's escapes and joins continued lines. ShowsLines is
 * the other half: it trims both sides alike and lets MatchFrom try the places where "..." may end.
 * No state is kept between calls.
 */
#include "doc_examples.h"

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>

namespace quorin_test {

// The loop stops once start reaches the end, so a final LF adds no empty line, while empty lines
// in between are kept.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {

// CR counts as a trailing blank here, which lets CR LF output match text shown with LF.
std::string TrimEnd(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

size_t Indent(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

bool Blank(const std::string& line) {
  return TrimEnd(line).empty();
}

// lines[k] stands at firstLine + k in the file. AddExamples works out the line numbers from this,
// so a reader must not leave lines out without filling the gap.
struct Block {
  int firstLine = 0;               // 1-based line of lines[0]
  std::vector<std::string> lines;  // as in the file, indentation removed
};

// A block's examples: each "$ " line with the lines after it as its shown
// output, or, in a block without one, each line that is not blank.
void AddExamples(const std::string& file, const Block& block, int number,
                 std::vector<DocExample>& out) {
  bool dollar = false;
  for (const auto& line : block.lines) dollar = dollar || line.rfind("$ ", 0) == 0;
  // Points into out and is valid only until the next push_back, which may move the elements. It is
  // therefore set anew after each one, and between two of them only shown grows.
  DocExample* last = nullptr;
  for (size_t i = 0; i < block.lines.size(); ++i) {
    std::string line = TrimEnd(block.lines[i]);
    if (dollar && last != nullptr && line.rfind("$ ", 0) != 0) {
      last->shown.push_back(line);
      continue;
    }
    if (line.empty()) continue;
    bool prompt = dollar && line.rfind("$ ", 0) == 0;
    DocExample example{file,   block.firstLine + static_cast<int>(i), number,
                       prompt, prompt ? line.substr(2) : line,        {}};
    out.push_back(example);
    last = dollar ? &out.back() : nullptr;
  }
  if (last != nullptr) {
    while (!last->shown.empty() && last->shown.back().empty()) last->shown.pop_back();
  }
}

// Codes below 0x80 take one byte, below 0x800 two, the rest up to 0xFFFF three. 0x2588 becomes E2
// 96 88.
void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A named character, as in \(aq or \[aq].
std::string NamedCharacter(const std::string& name, const std::string& file) {
  static const std::map<std::string, std::string> kNames = {
      {"aq", "'"}, {"dq", "\""}, {"rs", "\\"}, {"ga", "`"}, {"ti", "~"}, {"ha", "^"}, {"em", "—"}};
  auto it = kNames.find(name);
  if (it != kNames.end()) return it->second;
  // A name such as u2588 is the letter u and a code in hexadecimal; stoul throws if no hexadecimal
  // digit follows the u.
  if (name.size() >= 5 && name[0] == 'u') {
    std::string out;
    AppendUtf8(static_cast<uint32_t>(std::stoul(name.substr(1), nullptr, 16)), out);
    return out;
  }
  throw std::runtime_error(file + ": unknown character \\[" + name + "] in an example");
}

std::string Unescape(const std::string& line, const std::string& file) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\') {
      out += line[i];
      continue;
    }
    // Steps from the backslash to the character after it, so the branches below see the escape's
    // own letter.
    if (++i == line.size()) throw std::runtime_error(file + ": a line of an example ends in \\");
    char c = line[i];
    if (c == '-' || c == '.' || c == '\\') {
      out += c == '\\' ? '\\' : c;
    } else if (c == 'e') {
      out += '\\';
    } else if (c == '&') {
    } else if (c == ' ' || c == '~') {
      out += ' ';
    } else if (c == '(' && i + 2 < line.size()) {
      out += NamedCharacter(line.substr(i + 1, 2), file);
      // Leaves i on the second letter of the name; the loop's own step then moves past it.
      i += 2;
    } else if (c == '[') {
      size_t end = line.find(']', i);
      if (end == std::string::npos) throw std::runtime_error(file + ": unclosed \\[ in an example");
      out += NamedCharacter(line.substr(i + 1, end - i - 1), file);
      i = end;
    } else {
      throw std::runtime_error(file + ": unknown escape \\" + std::string(1, c) + " in an example");
    }
  }
  return out;
}

bool MatchFrom(const std::vector<std::string>& shown, size_t i,
               const std::vector<std::string>& lines, size_t j) {
  if (i == shown.size()) return j == lines.size();
  if (shown[i] == "...") {
    // Tries "..." as zero lines first, then one more each time. k may equal the number of lines,
    // so a "..." at the end takes whatever is left. With a, "...", c shown and a, b, c given, k =
    // 1 fails on b and k = 2 matches.
    for (size_t k = j; k <= lines.size(); ++k) {
      if (MatchFrom(shown, i + 1, lines, k)) return true;
    }
    return false;
  }
  return j < lines.size() && shown[i] == lines[j] && MatchFrom(shown, i + 1, lines, j + 1);
}

std::vector<std::string> TrimmedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(TrimEnd(line));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

std::vector<DocExample> MarkdownExamples(const std::string& file, const std::string& content) {
  std::vector<DocExample> out;
  auto lines = SplitLines(content);
  int number = 0;
  bool fenced = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    // rfind searches backwards from the indentation, so the two are equal only if the fence marks
    // are the first thing on the line.
    if (lines[i].rfind("```", Indent(lines[i])) == Indent(lines[i])) fenced = !fenced;
    bool starts =
        !fenced && !Blank(lines[i]) && Indent(lines[i]) >= 4 && (i == 0 || Blank(lines[i - 1]));
    if (!starts) continue;
    // The block runs on over blank lines while indented lines follow.
    size_t end = i;
    for (size_t k = i; k < lines.size(); ++k) {
      if (Blank(lines[k])) continue;
      if (Indent(lines[k]) < 4) break;
      // Moves on at lines with text only, so blank lines after the block do not become part of it.
      end = k;
    }
    size_t indent = SIZE_MAX;
    for (size_t k = i; k <= end; ++k) {
      if (!Blank(lines[k])) indent = std::min(indent, Indent(lines[k]));
    }
    Block block{static_cast<int>(i) + 1, {}};
    for (size_t k = i; k <= end; ++k) {
      // A blank line may be shorter than the indentation, where substr would throw. Lines indented
      // by 4 and 6 come out with 0 and 2 blanks.
      block.lines.push_back(Blank(lines[k]) ? "" : lines[k].substr(indent));
    }
    AddExamples(file, block, ++number, out);
    i = end;
  }
  return out;
}

std::vector<DocExample> ManPageExamples(const std::string& file, const std::string& content) {
  std::vector<DocExample> out;
  auto lines = SplitLines(content);
  bool inSection = false;
  int number = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SH", 0) == 0) inSection = lines[i].find("EXAMPLES") != std::string::npos;
    if (!inSection || lines[i] != ".EX") continue;
    Block block;
    for (++i; i < lines.size() && lines[i] != ".EE"; ++i) {
      if (lines[i].rfind(".", 0) == 0 || lines[i].rfind("'", 0) == 0) continue;
      std::string text = Unescape(lines[i], file);
      bool continued = !block.lines.empty() && block.lines.back().size() > 0 &&
                       block.lines.back().back() == '\\';
      if (continued) {
        std::string& joined = block.lines.back();
        // Drops the final backslash and the blanks around the break, then puts one blank in their
        // place.
        joined = TrimEnd(joined.substr(0, joined.size() - 1)) + " " + text.substr(Indent(text));
        continue;
      }
      if (block.lines.empty()) block.firstLine = static_cast<int>(i) + 1;
      // Continuation lines stand where the first line is: one example.
      while (static_cast<int>(block.lines.size()) < static_cast<int>(i) + 1 - block.firstLine) {
        // Fills up for joined lines and skipped requests, so that positions still give line
        // numbers. With the first line at 10, its continuation at 11 and the next at 12, one empty
        // line is added and the next gets index 2.
        block.lines.push_back("");
      }
      block.lines.push_back(text);
    }
    AddExamples(file, block, ++number, out);
  }
  return out;
}

bool ShowsLines(const std::vector<std::string>& shown, const std::string& actual,
                std::string& why) {
  auto want = TrimmedLines(shown);
  auto have = TrimmedLines(SplitLines(actual));
  if (MatchFrom(want, 0, have, 0)) return true;
  why = "shown:\n";
  for (const auto& line : want) why += "  " + line + "\n";
  why += "the run gave:\n";
  for (const auto& line : have) why += "  " + line + "\n";
  return false;
}

}  // namespace quorin_test
