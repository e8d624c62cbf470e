#include "search/TermList.h"

namespace velmora {
namespace {

// A UTF-8 sequence has at most three bytes after its first one.
constexpr int kMaxContinuationBytes = 3;

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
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

std::vector<std::string> SplitTermLines(std::string_view listText) {
  // The bytes of a line lie together in the text, so a line is taken as a view and only its
  // cut is copied. The end of the text ends the last line.
  std::vector<std::string> terms;
  std::size_t lineStart = 0;
  while (lineStart < listText.size()) {
    std::size_t lineEnd = listText.find('\r', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = listText.size();
    const std::string_view line = listText.substr(lineStart, lineEnd - lineStart);
    if (!line.empty()) terms.emplace_back(CutTerm(line));
    // CR LF is one line end and a lone CR another (lists saved by old Mac editors); the byte
    // after a lone CR starts the next line, so no byte of the list is ever lost.
    lineStart = lineEnd + 1;
    if (lineStart < listText.size() && listText[lineStart] == '\n') ++lineStart;
  }
  return terms;
}

}  // namespace velmora
