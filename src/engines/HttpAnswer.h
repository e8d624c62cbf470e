#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// A limit a service sets its clients: at most `requests` requests in any `period`.
struct RateLimit {
  int requests = 0;
  std::chrono::seconds period{0};
  friend bool operator==(const RateLimit&, const RateLimit&) = default;
};

// A rate as services built on Django REST framework write it in their
// X-RateLimit-Limit-<scope> headers: "20/min", "200/day", "1/second" (a count, a slash, a
// period whose first letter is s, m, h or d). Nothing for any other text, or a count of 0.
std::optional<RateLimit> ParseRateLimit(std::string_view value);

// The period as a limit's failure names it: "second", "minute", "hour", "day", else "N s".
std::string PeriodText(std::chrono::seconds period);

// "HTTP 404 Not Found": the status and its usual reason phrase, or "HTTP 599" for a status
// without one. The phrase is this program's, not the server's, so no text of a stranger
// reaches the words of a failure.
std::string HttpStatusText(long status);

// How long a Retry-After value asks to wait, counted from now: delta-seconds ("120"), or an
// HTTP-date (any form libcurl's curl_getdate reads), a date already past being no wait at
// all. Nothing for a value that is neither.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now);

}  // namespace velmora
