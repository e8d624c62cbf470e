#pragma once

#include <curl/curl.h>

#include <initializer_list>
#include <string>

#include "engines/PageFetch.h"

namespace velmora {

// The options every request of this program carries: a GET of url as "Velmora/1.0", http and
// https only (redirects too), redirects followed up to the limit, the limits' connect
// time-out and stall limit, and no signals (requests run on worker threads). No proxy is set:
// libcurl reads http_proxy, https_proxy and no_proxy from the environment itself. False when
// libcurl refused an option; the request must then not be sent without it.
bool SetWebGetOptions(CURL* curl, const std::string& url, const FetchLimits& limits);

// The same options but the URL: what a handle that makes many requests sets once.
bool SetWebRequestOptions(CURL* curl, const FetchLimits& limits);

// The user agent as a header line, for a handle that sends it from header lists of its own:
// libcurl formats CURLOPT_USERAGENT into a header anew at every request (twice, a byte at a
// time), which costs a fetcher of thousands of small pages more than any other option. Such
// a handle sets every option of SetWebRequestOptions but that one
// (SetWebRequestOptionsButUserAgent), and sends this line in CURLOPT_HTTPHEADER and, to the
// proxy of a tunnel (an https URL's CONNECT), in CURLOPT_PROXYHEADER (WebRequestHeaders).
inline constexpr char kUserAgentHeader[] = "User-Agent: Velmora/1.0";
bool SetWebRequestOptionsButUserAgent(CURL* curl, const FetchLimits& limits);

// Whether every curl_easy_setopt of a list took.
bool AllOptionsTook(std::initializer_list<CURLcode> results);

}  // namespace velmora
