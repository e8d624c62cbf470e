#include "engines/PageFetch.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "engines/QueryUrl.h"

namespace velmora {
namespace {

constexpr char kUserAgent[] = "Velmora/1.0";
// Neither a page URL nor a redirect may lead anywhere but to a web server (no file:, no ftp:).
constexpr char kWebProtocols[] = "http,https";

// libcurl's write callback: appends the chunk to the page with its LF bytes left out, so the
// body is never held twice. Returning less than the chunk's size makes libcurl end the
// transfer with an error, which is what an exception (out of memory) turns into here, since
// it must not cross libcurl's C frames.
std::size_t AppendWithoutLineFeeds(char* data, std::size_t size, std::size_t count, void* pagePtr) {
  const std::size_t total = size * count;
  auto& page = *static_cast<std::string*>(pagePtr);
  try {
    std::string_view chunk(data, total);
    for (;;) {
      const std::size_t lineFeed = chunk.find('\n');
      page.append(chunk.substr(0, lineFeed));
      if (lineFeed == std::string_view::npos) break;
      chunk.remove_prefix(lineFeed + 1);
    }
  } catch (...) {
    return 0;
  }
  return total;
}

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// Every option must take; a libcurl that refuses one (say, the protocol restriction) must
// not send the request without it. No proxy is set here: libcurl reads http_proxy,
// https_proxy and no_proxy from the environment itself.
bool ConfigureGet(CURL* curl, const std::string& url, std::string& page,
                  const FetchLimits& limits) {
  const CURLcode results[] = {
      curl_easy_setopt(curl, CURLOPT_URL, url.c_str()),
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L),
      curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kWebProtocols),
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSec),
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimitBytes),
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeSec),
      // Worker threads must not get signals from libcurl's time-outs.
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendWithoutLineFeeds),
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(&page)),
  };
  for (CURLcode result : results) {
    if (result != CURLE_OK) return false;
  }
  return true;
}

}  // namespace

bool FetchResultPage(const std::string& query, std::string& page, int engine,
                     const FetchLimits& limits) {
  const std::string url = BuildQueryUrl(query, engine, 1);
  if (url.empty()) return false;
  EasyHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl || !ConfigureGet(curl.get(), url, page, limits)) return false;
  // The HTTP status is not looked at: an error page is read like any other page.
  return curl_easy_perform(curl.get()) == CURLE_OK;
}

}  // namespace velmora
