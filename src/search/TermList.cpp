#include "search/TermList.h"

#include <cstring>

#include "ui/CodePage.h"

namespace velmora {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A UTF-8 sequence has at most three bytes after its first one.
constexpr int kMaxContinuationBytes = 3;

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Whether bytes hold ASCII only, eight at a time: most lists are ASCII, and for them the cut
// and the encoding need no walk of their own.
bool IsAscii(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    if ((word & 0x8080808080808080u) != 0) return false;
  }
  for (; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// Where the next line end lies from some place on: the first CR and the first LF at or after
// it. Each is looked for again only once the walk has passed it, so a list that holds only
// one of the two is scanned for the other once, not once a line.
class LineEnds {
 public:
  explicit LineEnds(std::string_view text)
      : text_(text), nextCr_(Find('\r', 0)), nextLf_(Find('\n', 0)) {}

  // The end of the line starting at start: its CR or LF, or the end of the text.
  std::size_t LineEnd(std::size_t start) {
    if (nextCr_ < start) nextCr_ = Find('\r', start);
    if (nextLf_ < start) nextLf_ = Find('\n', start);
    return std::min(nextCr_, nextLf_);
  }

 private:
  std::size_t Find(char byte, std::size_t from) const {
    if (from >= text_.size()) return text_.size();
    const void* at = std::memchr(text_.data() + from, byte, text_.size() - from);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data())
              : text_.size();
  }

  std::string_view text_;
  std::size_t nextCr_;
  std::size_t nextLf_;
};

}  // namespace

std::string_view CutTerm(std::string_view line) {
  std::size_t chars = 0;
  int continuationRoom = 0;  // continuation bytes the current character may still take
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool continuation = IsContinuationByte(line[i]);
    if (continuation && continuationRoom > 0) {
      --continuationRoom;
      continue;
    }
    // Byte i starts a character; a stray continuation byte is a character of its own.
    if (chars == kMaxTermChars) return line.substr(0, i);
    ++chars;
    continuationRoom = continuation ? 0 : kMaxContinuationBytes;
  }
  return line;
}

std::string_view ListLineEnd(std::string_view listText) {
  const std::size_t end = listText.find_first_of("\r\n");
  if (end == std::string_view::npos) return "\r\n";
  if (listText[end] == '\n') return "\n";
  return listText.substr(end + 1, 1) == "\n" ? "\r\n" : "\r";
}

TermLines SplitTermLines(std::string_view listText, std::vector<TermSpan> room) {
  TermLines lines;
  // Every term but the last takes at least two bytes (itself and its line end): room reserved for
  // that many is never outgrown, and the pages never reached are never touched. Room far
  // larger than that (a longer list's) is let go rather than kept for a short one.
  const std::size_t most = listText.size() / 2 + 1;
  if (room.capacity() <= 2 * most) {
    room.clear();
    lines.terms = std::move(room);
  }
  lines.terms.reserve(most);
  LineEnds ends(listText);
  // A byte order mark (Notepad starts UTF-8 files with one) is no part of the first term; the
  // list text keeps it, so an edited list is saved with it.
  std::size_t lineStart = listText.starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  while (lineStart < listText.size()) {
    const std::size_t lineEnd = ends.LineEnd(lineStart);
    const std::string_view line = listText.substr(lineStart, lineEnd - lineStart);
    if (!line.empty()) {
      // CR and LF are ASCII, so the text is UTF-8 exactly when each of its lines is.
      const bool ascii = IsAscii(line);
      if (!ascii && lines.utf8) lines.utf8 = IsUtf8(line);
      const std::size_t kept = ascii ? std::min(line.size(), kMaxTermChars) : CutTerm(line).size();
      lines.terms.push_back(
          {static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(kept)});
    }
    // CR LF is one line end, a lone LF another (lists written on Linux) and a lone CR a third
    // (old Mac editors); the byte after a lone CR starts the next line, so no byte of the list
    // is ever lost.
    lineStart = lineEnd + 1;
    const bool crLf =
        lineStart < listText.size() && listText[lineEnd] == '\r' && listText[lineStart] == '\n';
    if (crLf) ++lineStart;
  }
  return lines;
}

}  // namespace velmora
