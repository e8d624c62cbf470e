#include "search/TermList.h"

#include <cstring>

#include "ui/CodePage.h"

namespace velmora {
namespace {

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

// The end of the line starting at `start`: its CR, or the end of the text.
std::size_t LineEnd(std::string_view text, std::size_t start) {
  const void* cr = std::memchr(text.data() + start, '\r', text.size() - start);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) : text.size();
}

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

TermLines SplitTermLines(std::string_view listText, std::vector<TermSpan> room) {
  TermLines lines;
  // Every term but the last takes at least two bytes (itself and its CR): room reserved for
  // that many is never outgrown, and the pages never reached are never touched. Room far
  // larger than that (a longer list's) is let go rather than kept for a short one.
  const std::size_t most = listText.size() / 2 + 1;
  if (room.capacity() <= 2 * most) {
    room.clear();
    lines.terms = std::move(room);
  }
  lines.terms.reserve(most);
  std::size_t lineStart = 0;
  while (lineStart < listText.size()) {
    const std::size_t lineEnd = LineEnd(listText, lineStart);
    const std::string_view line = listText.substr(lineStart, lineEnd - lineStart);
    if (!line.empty()) {
      // CR and LF are ASCII, so the text is UTF-8 exactly when each of its lines is.
      const bool ascii = IsAscii(line);
      if (!ascii && lines.utf8) lines.utf8 = IsUtf8(line);
      const std::size_t kept = ascii ? std::min(line.size(), kMaxTermChars) : CutTerm(line).size();
      lines.terms.push_back(
          {static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(kept)});
    }
    // CR LF is one line end and a lone CR another (lists saved by old Mac editors); the byte
    // after a lone CR starts the next line, so no byte of the list is ever lost.
    lineStart = lineEnd + 1;
    if (lineStart < listText.size() && listText[lineStart] == '\n') ++lineStart;
  }
  return lines;
}

}  // namespace velmora
