/*
 * Makes one blocking GET through libcurl and gathers its header lines and body as text, which the
 * header lookups search afterwards. The proxy is set in the process environment, so it must be set
 * before the requests meant for it and stays for later ones. A failed transfer shows in code, an
 * HTTP error only in status.
 */
#include "CurlFetch.h"

#include <cstdlib>

#include "UrlText.h"

namespace velmora::testing {
namespace {

// Returning less than was offered would make libcurl abort the transfer.
size_t Append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

bool Fetched::HasHeader(const std::string& nameColon) const {
  // The line break ties the name to a line's start, so "length:" does not match inside
  // "Content-Length:".
  return catalogue::LowerAscii(headers).find("\n" + catalogue::LowerAscii(nameColon)) !=
         std::string::npos;
}

std::string Fetched::Header(const std::string& name) const {
  const std::string lower = catalogue::LowerAscii(headers);
  const size_t at = lower.find("\n" + catalogue::LowerAscii(name) + ":");
  if (at == std::string::npos) return {};
  // Skips the line break, the name and the colon: for "Location" the value is sought from at + 10.
  const size_t start = headers.find_first_not_of(' ', at + name.size() + 2);
  const size_t end = headers.find_first_of("\r\n", start);
  return headers.substr(start, end - start);
}

Fetched CurlGet(const std::string& url, bool direct, const std::string& hostHeader) {
  Fetched out;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  if (direct) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!hostHeader.empty()) {
    headers = curl_slist_append(headers, ("Host: " + hostHeader).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
  out.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
  curl_easy_cleanup(curl);
  // libcurl does not copy the list, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  return out;
}

void UseProxyOnPort(int port) {
  const std::string proxy = "http://127.0.0.1:" + std::to_string(port);
  setenv("http_proxy", proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
}

}  // namespace velmora::testing
