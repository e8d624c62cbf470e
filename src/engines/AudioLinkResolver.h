#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Resolves a page's links against the page's own address with libcurl's URL parser and keeps
// those that lead to an audio file over http or https. Parses only: nothing is fetched. One
// resolver serves one page on one thread.
class AudioLinkResolver {
 public:
  // base: the page's final address. When it is no URL, only absolute links resolve.
  explicit AudioLinkResolver(std::string_view base);

  // The absolute URL href leads to, when its scheme is http or https and its path (the query
  // does not count) ends in .mp3, .ogg, .oga, .opus, .m4a, .flac or .wav in any case.
  // Nothing for every other href, also for one that is no URL at all.
  std::optional<std::string> AudioLink(std::string_view href) const;

 private:
  struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
  };
  using Url = std::unique_ptr<CURLU, UrlFree>;

  Url base_;
};

}  // namespace velmora
