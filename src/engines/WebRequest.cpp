#include "engines/WebRequest.h"

namespace velmora {
namespace {

// The agent's name, as the header line has it after its name.
constexpr const char* kUserAgent = kUserAgentHeader + sizeof("User-Agent: ") - 1;
// Neither a URL nor a redirect may lead anywhere but to a web server (no file:, no ftp:).
constexpr char kWebProtocols[] = "http,https";

}  // namespace

// The list's calls have all run before this loop starts, so a refused option does not stop the
// later ones from being set.
bool AllOptionsTook(std::initializer_list<CURLcode> results) {
  for (CURLcode result : results) {
    if (result != CURLE_OK) return false;
  }
  return true;
}

bool SetWebGetOptions(CURL* curl, const std::string& url, const FetchLimits& limits) {
  // libcurl copies the string, so url need not outlive this call.
  return curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         SetWebRequestOptions(curl, limits);
}

bool SetWebRequestOptions(CURL* curl, const FetchLimits& limits) {
  return SetWebRequestOptionsButUserAgent(curl, limits) &&
         curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
}

bool SetWebRequestOptionsButUserAgent(CURL* curl, const FetchLimits& limits) {
  return AllOptionsTook({
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L),
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kWebProtocols),
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols),
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects),
      curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectTimeoutSec),
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedLimitBytes),
      curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedTimeSec),
      curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L),
  });
}

}  // namespace velmora
