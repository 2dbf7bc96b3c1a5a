// Tidying of an upload entry on its way into the listing: the entry line goes
// out unchanged, the description lines get their tabs expanded, runs of "!"
// and "?" reduced, two blanks after a sentence and a wrap at 70 characters,
// the cut words carried to the front of the next line.
#pragma once

#include <array>
#include <string_view>

#include "text.h"

namespace quorin {

// The entry buffer holds the entry line and up to 99 description lines.
constexpr int kEntryBufferLines = 100;
// Description texts are tidied in pieces of at most this length.
constexpr size_t kEntryLineWidth = 128;
// A tab becomes 8 blanks while the line is shorter than this, else one.
constexpr size_t kTabGrowthLimit = 122;

// Receives each tidied line to write.
using LineSink = void (*)(std::string_view line, void* context);

struct EntryBuffer {
  std::array<Text, kEntryBufferLines> lines;  // [0] entry line, then descriptions
  int count = 0;                              // lines held
  bool buffered = false;                      // an entry is being collected
  bool entryWritten = false;                  // a full buffer already sent line 1
  Text carry;                                 // words cut from the last line written
};

// Starts collecting a new entry with its entry line (the previous one must
// have been flushed).
void StartEntry(EntryBuffer& entry, std::string_view entryLine);
// Adds a description line to the buffered entry. A full buffer is written
// out first and its carry kept, so a long entry is tidied exactly as if the
// buffer had no end and never overflows.
void AddDescriptionLine(EntryBuffer& entry, std::string_view line, LineSink sink, void* context);
// Writes the buffered entry: its entry line, its tidied description lines,
// and the carried words as a last line. The buffer is then empty.
void FlushEntry(EntryBuffer& entry, LineSink sink, void* context);

// One description line as read: tabs expanded, the indent dropped, the carry
// put in front, marks collapsed, sentences spaced, wrapped; carry gets the
// words cut off. Gives the line to write (indent included).
Text TidyDescriptionLine(std::string_view line, Text& carry);

// Every tab becomes a blank, followed by 7 more while the line is shorter
// than 122 characters.
void ExpandTabs(Text& line);
// A second blank after "!", "." and "?" ending a sentence: the mark is
// followed by a blank, the character two before it is not a blank (so an
// initial like "J. Smith" stays) and the character after the blank is not
// one either.
void SpaceSentences(Text& text);

}  // namespace quorin
