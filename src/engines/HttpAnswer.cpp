/*
 * Turns pieces of an HTTP answer into values and wording: a status code into an error text, a
 * retry delay into seconds, a rate limit such as "60/min" into a count and a period, and a period
 * back into a word. Values that cannot be read give nothing instead of a guess, so a caller can
 * tell "no usable header" from a delay of zero. The limits read here are what HostSlots paces
 * requests by, and its refusal text names their period through PeriodText. The functions keep no
 * state between calls.
 */
#include "engines/HttpAnswer.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace velmora {
namespace {

// The reason phrases of the client and server errors in use (RFC 9110 and its companions).
constexpr std::array<std::pair<long, std::string_view>, 36> kReasonPhrases{{
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {511, "Network Authentication Required"},
}};

// A delta-seconds value: ASCII digits only. Values beyond a day are read as a day; no caller
// waits anywhere near that long, so nothing overflows.
std::optional<std::chrono::seconds> DeltaSeconds(std::string_view value) {
  constexpr long long kCap = 24 * 60 * 60;
  // Without this check an empty value would pass the loop untouched and read as a delay of zero.
  if (value.empty()) return std::nullopt;
  long long seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    // Capping at each digit keeps the product small however long the value is: "99999" becomes
    // 86400 at its fifth digit and stays there. The loop still runs to the end, so a later
    // non-digit refuses the whole value.
    seconds = std::min(kCap, seconds * 10 + (c - '0'));
  }
  return std::chrono::seconds(seconds);
}

}  // namespace

std::string HttpStatusText(long status) {
  std::string text = "HTTP " + std::to_string(status);
  const auto known = std::find_if(kReasonPhrases.begin(), kReasonPhrases.end(),
                                  [status](const auto& entry) { return entry.first == status; });
  // A code outside the table keeps just its number, as in "HTTP 599".
  if (known != kReasonPhrases.end()) {
    text += ' ';
    text += known->second;
  }
  return text;
}

std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now) {
  // Digits are tried first, so an all-digit value is a count of seconds and never reaches the date
  // parser.
  if (const auto delta = DeltaSeconds(value)) return delta;
  // curl_getdate needs a terminated string; a value with a NUL inside is no date.
  if (value.find('\0') != std::string_view::npos) return std::nullopt;
  const std::time_t date = curl_getdate(std::string(value).c_str(), nullptr);
  if (date == -1) return std::nullopt;
  // A date already past gives 0, not a negative delay. Unlike the digit form, a date far ahead is
  // not capped here.
  return std::chrono::seconds(std::max<std::time_t>(0, date - now));
}

namespace {

// Leading and trailing blanks of a header value are no part of it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<RateLimit> ParseRateLimit(std::string_view value) {
  value = Trimmed(value);
  const std::size_t slash = value.find('/');
  // Both sides of the slash must hold something, which also makes value[slash + 1] below a valid
  // read.
  if (slash == std::string_view::npos || slash == 0 || slash + 1 >= value.size()) {
    return std::nullopt;
  }
  constexpr int kMostRequests = 1000000000;
  int requests = 0;
  for (const char c : value.substr(0, slash)) {
    if (c < '0' || c > '9') return std::nullopt;
    requests = std::min(kMostRequests, requests * 10 + (c - '0'));
  }
  // With a limit of 0, WindowAllows would ask for an answer still to come even when no request is
  // under way.
  if (requests == 0) return std::nullopt;
  long long seconds = 0;
  // Only the first letter after the slash decides, in lower case: "60/min" and "60/m" both give 60
  // requests per 60 seconds.
  switch (value[slash + 1]) {
    case 's':
      seconds = 1;
      break;
    case 'm':
      seconds = 60;
      break;
    case 'h':
      seconds = 60 * 60;
      break;
    case 'd':
      seconds = 24 * 60 * 60;
      break;
    default:
      return std::nullopt;
  }
  return RateLimit{requests, std::chrono::seconds(seconds)};
}

// Words are given for exact matches only; 90 seconds reads "90 s".
std::string PeriodText(std::chrono::seconds period) {
  switch (period.count()) {
    case 1:
      return "second";
    case 60:
      return "minute";
    case 60 * 60:
      return "hour";
    case 24 * 60 * 60:
      return "day";
    default:
      return std::to_string(period.count()) + " s";
  }
}

}  // namespace velmora
