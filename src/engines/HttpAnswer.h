#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// "HTTP 404 Not Found": the status and its usual reason phrase, or "HTTP 599" for a status
// without one. The phrase is this program's, not the server's, so no text of a stranger
// reaches the words of a failure.
std::string HttpStatusText(long status);

// How long a Retry-After value asks to wait, counted from now: delta-seconds ("120"), or an
// HTTP-date (any form libcurl's curl_getdate reads), a date already past being no wait at
// all. Nothing for a value that is neither.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value, std::time_t now);

}  // namespace velmora
