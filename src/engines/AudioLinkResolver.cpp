#include "engines/AudioLinkResolver.h"

#include "engines/AsciiText.h"

namespace velmora {
namespace {

constexpr std::string_view kAudioExtensions[] = {".mp3", ".ogg",  ".oga", ".opus",
                                                 ".m4a", ".flac", ".wav"};

bool EndsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
  return text.size() >= lowerSuffix.size() &&
         StartsWithNoCase(text.substr(text.size() - lowerSuffix.size()), lowerSuffix);
}

bool IsAudioPath(std::string_view path) {
  for (const std::string_view extension : kAudioExtensions) {
    if (EndsWithNoCase(path, extension)) return true;
  }
  return false;
}

// What a browser makes of an attribute's text before it parses it as a URL: blanks and
// control bytes around it dropped, tabs and line breaks inside it removed (pages wrap long
// links across lines).
std::string CleanHref(std::string_view href) {
  while (!href.empty() && static_cast<unsigned char>(href.front()) <= ' ') href.remove_prefix(1);
  while (!href.empty() && static_cast<unsigned char>(href.back()) <= ' ') href.remove_suffix(1);
  std::string clean;
  clean.reserve(href.size());
  for (const char c : href) {
    if (c != '\t' && c != '\n' && c != '\r') clean += c;
  }
  return clean;
}

// The part as a string, or empty when the URL has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string copy(text);
  curl_free(text);
  return copy;
}

}  // namespace

AudioLinkResolver::AudioLinkResolver(std::string_view base) : base_(curl_url()) {
  if (!base_) return;
  // A page address that does not parse leaves the handle empty, which only absolute links
  // resolve against.
  curl_url_set(base_.get(), CURLUPART_URL, std::string(base).c_str(), 0);
}

std::optional<std::string> AudioLinkResolver::AudioLink(std::string_view href) const {
  if (!base_) return std::nullopt;
  const Url link(curl_url_dup(base_.get()));
  // Without CURLU_NON_SUPPORT_SCHEME, schemes libcurl does not know (javascript:, mailto:,
  // data:) fail here already.
  if (!link || curl_url_set(link.get(), CURLUPART_URL, CleanHref(href).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const std::string scheme = UrlPart(link.get(), CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  if (!IsAudioPath(UrlPart(link.get(), CURLUPART_PATH))) return std::nullopt;
  std::string url = UrlPart(link.get(), CURLUPART_URL);
  if (url.empty()) return std::nullopt;
  return url;
}

}  // namespace velmora
