/*
 * Splits a request's target into host, path and query, and reads single values out of the query.
 * ParseRequestTarget cuts the text without decoding it, and QueryValue returns its value just as
 * raw, so percent-decoding is left to the caller. QueryNumber builds on QueryValue and adds the
 * parsing and the limits.
 */
#include "RequestTarget.h"

#include <algorithm>
#include <charconv>

#include "UrlText.h"

namespace velmora::catalogue {
namespace {

// "host", "host:port" or "[::1]:port" to the bare lower-case host.
std::string BareHost(std::string_view authority) {
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  // The last colon starts a port only when no "]" follows it. In "[::1]" it belongs to the address
  // and stays; "[::1]:80" becomes "[::1]", brackets kept.
  const size_t colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    authority = authority.substr(0, colon);
  }
  return LowerAscii(authority);
}

}  // namespace

RequestTarget ParseRequestTarget(std::string_view target, std::string_view hostHeader) {
  RequestTarget out;
  constexpr std::string_view kScheme = "http://";
  if (LowerAscii(target.substr(0, kScheme.size())) == kScheme) {
    target.remove_prefix(kScheme.size());
    const size_t end = target.find_first_of("/?");
    out.host = BareHost(target.substr(0, end));
    target = end == std::string_view::npos ? std::string_view() : target.substr(end);
  } else {
    out.host = BareHost(hostHeader);
  }
  const size_t question = target.find('?');
  out.path = target.substr(0, question);
  if (out.path.empty()) out.path = "/";
  if (question != std::string_view::npos) {
    out.query = target.substr(question + 1);
    out.hasQuery = true;
  }
  return out;
}

std::string QueryValue(std::string_view query, std::string_view name, bool& found) {
  while (true) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // The "=" must come right after the name, so "page" does not match "page_size=5", and a bare
    // "page" without "=" is passed over.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
        pair[name.size()] == '=') {
      found = true;
      return std::string(pair.substr(name.size() + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  found = false;
  return {};
}

std::int64_t QueryNumber(std::string_view query, std::string_view name, std::int64_t fallback,
                         std::int64_t low, std::int64_t high) {
  bool found = false;
  const std::string text = QueryValue(query, name, found);
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Empty text also leaves ptr at end, hence its own test. "12x" stops early and gives the
  // fallback, while a number too large is still read to its last digit and goes on to the range
  // check below.
  if (!found || text.empty() || ptr != end) return fallback;
  // A number too large for 64 bits is as far beyond the limit as any other.
  if (ec == std::errc::result_out_of_range) return text.front() == '-' ? low : high;
  if (ec != std::errc()) return fallback;
  return std::clamp(value, low, high);
}

}  // namespace velmora::catalogue
