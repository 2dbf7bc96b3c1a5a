// Upload entry tidying.
#include "tidy.h"

#include "listing.h"

namespace quorin {

namespace {

constexpr std::string_view kIndent = "         ";
static_assert(kIndent.size() == kDescriptionIndent);

// The words after the last blank within the first 70 characters go to the
// carry; a text without such a blank stays whole.
void Wrap(Text& text, Text& carry) {
  if (text.size() <= kDescriptionTextWidth) return;
  size_t blank = text.rfind(' ', kDescriptionTextWidth - 1);
  if (blank == Text::npos) return;
  carry.assign(text, blank + 1, Text::npos);
  text.resize(blank);
}

void WriteDescriptions(EntryBuffer& entry, LineSink sink, void* context) {
  if (!entry.entryWritten && entry.count > 0) sink(entry.lines[0], context);
  entry.entryWritten = true;
  for (int i = 1; i < entry.count; ++i) {
    Text line = TidyDescriptionLine(entry.lines[i], entry.carry);
    sink(line, context);
  }
  entry.count = 1;
}

}  // namespace

void ExpandTabs(Text& line) {
  for (size_t tab = line.find('\t'); tab != Text::npos; tab = line.find('\t', tab + 1)) {
    line[tab] = ' ';
    if (line.size() < kTabGrowthLimit) line.insert(tab + 1, 7, ' ');
  }
}

void SpaceSentences(Text& text) {
  for (char mark : {'!', '.', '?'}) {
    const char pattern[] = {mark, ' '};
    std::string_view find(pattern, 2);
    // p is the mark's 1-based position, as the rule counts.
    for (size_t at = text.find(find); at != Text::npos; at = text.find(find, at + 1)) {
      size_t p = at + 1;
      bool afterWord = p >= 3 && text[p - 3] != ' ';
      bool nextIsText = text.size() >= p + 2 && text[p + 1] != ' ';
      if (afterWord && nextIsText) text.insert(p + 1, 1, ' ');
    }
  }
}

Text TidyDescriptionLine(std::string_view line, Text& carry) {
  Text expanded(line);
  ExpandTabs(expanded);
  Text text = expanded.size() > kDescriptionIndent ? expanded.substr(kDescriptionIndent) : Text();
  if (!carry.empty()) {
    text = carry + " " + text;
    carry.clear();
  }
  // A text is tidied 128 characters at a time; what lies beyond goes on
  // after the carried words, so no part of a description is lost.
  Text rest;
  if (text.size() > kEntryLineWidth) {
    rest = text.substr(kEntryLineWidth);
    text.resize(kEntryLineWidth);
  }
  text = CollapseRepeats("?", CollapseRepeats("!", text));
  SpaceSentences(text);
  if (text.size() > kEntryLineWidth) {
    rest.insert(0, text, kEntryLineWidth, Text::npos);
    text.resize(kEntryLineWidth);
  }
  Wrap(text, carry);
  carry += rest;
  return Text(kIndent) + text;
}

void StartEntry(EntryBuffer& entry, std::string_view entryLine) {
  entry.lines[0].assign(entryLine);
  entry.count = 1;
  entry.buffered = true;
  entry.entryWritten = false;
  entry.carry.clear();
}

void AddDescriptionLine(EntryBuffer& entry, std::string_view line, LineSink sink, void* context) {
  if (!entry.buffered) return;
  if (entry.count == kEntryBufferLines) WriteDescriptions(entry, sink, context);
  entry.lines[entry.count++].assign(line);
}

void FlushEntry(EntryBuffer& entry, LineSink sink, void* context) {
  if (!entry.buffered) return;
  WriteDescriptions(entry, sink, context);
  // Long texts put their rest into the carry, so it can outgrow one piece:
  // it is then tidied piece by piece like a description line, and no line
  // grows beyond the 255 characters a reader of the listing keeps.
  while (entry.carry.size() > kEntryLineWidth) {
    Text pending = Text(kIndent) + entry.carry;
    entry.carry.clear();
    sink(TidyDescriptionLine(pending, entry.carry), context);
  }
  if (!entry.carry.empty()) sink(Text(kIndent) + entry.carry, context);
  entry.carry.clear();
  entry.count = 0;
  entry.buffered = false;
  entry.entryWritten = false;
}

}  // namespace quorin
