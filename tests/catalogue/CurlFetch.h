#pragma once

#include <curl/curl.h>

#include <string>

namespace velmora::testing {

// One GET as a plain client sees it. Redirects are not followed.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headers;  // the response's header lines as received
  std::string body;

  bool HasHeader(const std::string& nameColon) const;  // e.g. "content-length:"
  // The value of a header (without surrounding blanks), "" when it is missing.
  std::string Header(const std::string& name) const;
};

// libcurl takes the proxy from http_proxy, which the tests point at the catalogue server;
// direct bypasses it and sends hostHeader (when not empty) as the Host header.
Fetched CurlGet(const std::string& url, bool direct = false, const std::string& hostHeader = {});

// Points libcurl at the catalogue server on port as the HTTP proxy for every host.
void UseProxyOnPort(int port);

}  // namespace velmora::testing
