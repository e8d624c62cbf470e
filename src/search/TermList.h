#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A term holds at most this many characters (UTF-8 sequences); longer lines are cut.
inline constexpr std::size_t kMaxTermChars = 255;

// A term's bytes in the list text it was split from.
struct TermSpan {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;

  std::string_view In(std::string_view text) const { return text.substr(offset, length); }
  bool operator==(const TermSpan&) const = default;
};

// What one pass over a list text finds: its terms, in line order, and whether the whole text
// is well-formed UTF-8 (as IsUtf8 judges it; the bytes a cut leaves out count too).
struct TermLines {
  std::vector<TermSpan> terms;
  bool utf8 = true;
};

// A list's terms as one read-only value that the results store and the search runs share, on
// any thread: the text, and where each term lies in it, in line order.
struct TermTable {
  std::shared_ptr<const std::string> text;
  std::vector<TermSpan> spans;

  std::string_view Term(std::size_t n) const { return spans[n].In(*text); }
};

// The terms of a list text (shorter than 4 GiB), in line order. CR LF ends a line, and so
// do a lone LF and a lone CR; empty lines are skipped; nothing is trimmed but a UTF-8 byte order
// mark at the text's start. A line longer than
// kMaxTermChars characters is cut after its first kMaxTermChars characters, never inside a UTF-8
// sequence. The terms are views of the text, so a list costs eight bytes a term however long its
// lines. The terms are written into room (its contents dropped) when its capacity suits the text,
// so a vector used before lends its memory.
TermLines SplitTermLines(std::string_view listText, std::vector<TermSpan> room = {});

// The line end a list text uses, so that an edited list keeps it: its first one (CR LF, a lone
// LF or a lone CR), or CR LF when it has none. Pure.
std::string_view ListLineEnd(std::string_view listText);

// The first kMaxTermChars characters of a line.
std::string_view CutTerm(std::string_view line);

}  // namespace velmora
