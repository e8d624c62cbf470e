#pragma once

#include <string>

namespace velmora {

// Time limits of one request, all in one place.
struct FetchLimits {
  long connectTimeoutSec = 30;  // giving up on a connection that does not open
  long lowSpeedTimeSec = 60;    // a transfer that stalls this long fails
  long lowSpeedLimitBytes = 1;  // "stalls": fewer bytes per second than this
  long maxRedirects = 10;
};

// Fetches page 1 of an engine's results for a query text and appends the body, with every
// LF byte removed (CRs stay), to page. True when the request ran without a transfer error
// (whatever the HTTP status), false otherwise; text received before a failure stays appended.
bool FetchResultPage(const std::string& query, std::string& page, int engine,
                     const FetchLimits& limits = {});

}  // namespace velmora
