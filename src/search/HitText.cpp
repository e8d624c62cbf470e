#include "search/HitText.h"

#include <optional>

#include "engines/AsciiText.h"
#include "engines/PageParsers.h"
#include "search/SearchResult.h"

namespace velmora {
namespace {

// The value of an ASCII hex digit of either case; -1 for any other byte.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = LowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// The byte a valid "%XX" at the start of text stands for; nothing for any other text.
std::optional<unsigned char> EscapedByte(std::string_view text) {
  if (text.size() < 3 || text[0] != '%') return std::nullopt;
  const int high = HexValue(text[1]);
  const int low = HexValue(text[2]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned char>(high * 16 + low);
}

// A title is shown in the tree and becomes a file name: a control byte a link spelled as an
// escape would break both, so it shows as a blank.
char TitleByte(unsigned char decoded) {
  return decoded < 0x20 || decoded == 0x7F ? ' ' : static_cast<char>(decoded);
}

// The part of a link a title is made of: what follows its last "/"; nothing without one.
std::string_view LinkSegment(std::string_view link) {
  const std::size_t slash = link.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : link.substr(slash + 1);
}

// Writes the title segment makes to out, which has room for the whole segment (a title is
// never longer); returns its length.
std::size_t DecodeLinkSegment(std::string_view segment, char* out) {
  char* const start = out;
  while (!segment.empty()) {
    if (const std::optional<unsigned char> decoded = EscapedByte(segment)) {
      *out++ = TitleByte(*decoded);
      segment.remove_prefix(3);
    } else {
      *out++ = segment.front();
      segment.remove_prefix(1);
    }
  }
  return static_cast<std::size_t>(out - start);
}

}  // namespace

std::string TitleFromLink(std::string_view link) {
  const std::string_view segment = LinkSegment(link);
  // Made in room for the whole segment, then cut to what was written: a title is made for
  // every hit of an engine without titles in a run that keeps them.
  std::string title(segment.size(), '\0');
  title.resize(DecodeLinkSegment(segment, title.data()));
  // A link is as long as its page makes it; the title made of it is bounded as a page's is.
  BoundTitle(title);
  return title;
}

void MakeTitleFromLink(std::string_view link, std::string& title) {
  const std::string_view segment = LinkSegment(link);
  title.resize(segment.size());
  title.resize(DecodeLinkSegment(segment, title.data()));
  BoundTitle(title);
}

std::string TitleOf(const SearchResult& hit) {
  return hit.titleFromLink ? TitleFromLink(hit.url) : hit.title;
}

std::string_view TitleOf(const SearchResult& hit, std::string& room) {
  if (!hit.titleFromLink) return hit.title;
  MakeTitleFromLink(hit.url, room);
  return room;
}

std::string LengthText(int lengthSec) {
  if (lengthSec < 0) return "";
  // 245 seconds give 4 and 5, and the padding makes "4:05".
  const int seconds = lengthSec % 60;
  return std::to_string(lengthSec / 60) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

std::string_view LinkSite(std::string_view url) {
  const std::size_t slashes = url.find("//");
  if (slashes == std::string_view::npos) return "";
  std::string_view rest = url.substr(slashes + 2);
  // The path goes first, so an "@" or ":" in it is not mistaken for a user part or port.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
    rest.remove_prefix(at + 1);
  }
  // A bracketed IPv6 address keeps its colons; only a port after it goes.
  const std::size_t portFrom = rest.empty() || rest.front() != '[' ? 0 : rest.find(']');
  // For "[::1]:8080" the search starts at the "]" and cuts to "[::1]"; an unclosed bracket leaves
  // the text whole.
  if (portFrom != std::string_view::npos) {
    if (const std::size_t colon = rest.find(':', portFrom); colon != std::string_view::npos) {
      rest = rest.substr(0, colon);
    }
  }
  return rest;
}

}  // namespace velmora
