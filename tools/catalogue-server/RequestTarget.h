#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::catalogue {

// Where a request goes. A client that uses the server as its HTTP proxy sends the absolute
// URL ("GET http://host/path?query HTTP/1.1"); a direct client sends "/path?query" and names
// the host in its Host header.
struct RequestTarget {
  std::string host;   // lower case, without a port
  std::string path;   // as sent, still percent-encoded; "/" when none was given
  std::string query;  // as sent, after the "?"; empty when none
  bool hasQuery = false;

  // The path and query as sent, the text that fault rules' prefixes are matched against.
  std::string PathAndQuery() const { return hasQuery ? path + "?" + query : path; }
};

// The host of an absolute target wins over the Host header.
RequestTarget ParseRequestTarget(std::string_view target, std::string_view hostHeader);

// The raw value of the first name=value pair of a query named name; found tells whether
// there was one.
std::string QueryValue(std::string_view query, std::string_view name, bool& found);

// The decimal number of the first pair named name, brought into [low, high]; fallback when
// there is no such pair or its value is not a decimal number.
std::int64_t QueryNumber(std::string_view query, std::string_view name, std::int64_t fallback,
                         std::int64_t low, std::int64_t high);

}  // namespace velmora::catalogue
