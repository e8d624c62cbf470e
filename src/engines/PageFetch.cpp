#include "engines/PageFetch.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "engines/QueryUrl.h"
#include "engines/WebRequest.h"

namespace velmora {
namespace {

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

bool ConfigureGet(CURL* curl, const std::string& url, std::string& page,
                  const FetchLimits& limits) {
  return SetWebGetOptions(curl, url, limits) &&
         AllOptionsTook({
             curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendWithoutLineFeeds),
             curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(&page)),
         });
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
