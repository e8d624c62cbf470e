#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/HostSlots.h"
#include "engines/HttpAnswer.h"

namespace velmora {

// What one page request may cost, all in one place. A page comes from a stranger, so every
// request ends: within the overall time, or when it stays below the low speed for the
// low-speed time, or when its body outgrows the cap.
struct FetchLimits {
  long connectTimeoutSec = 30;    // giving up on a connection that does not open
  long totalTimeoutMs = 60000;    // the whole request, redirects included
  long lowSpeedTimeSec = 20;      // a transfer this slow for this long fails
  long lowSpeedLimitBytes = 100;  // "this slow": fewer bytes per second than this
  std::uint64_t maxPageBytes = std::uint64_t{16} << 20;  // a bigger body fails the request
  long maxRedirects = 10;
};

// Whether a fetched page keeps its LF bytes. The original engines' readers take pages without
// them; the readers of JSON and HTML take the page as served.
enum class LineFeeds { Remove, Keep };

// How a request treats the service it asks. The original engines' services are asked plainly,
// as many at once as the user allows; public services ask their clients to go easy on them and
// say so with their status codes.
enum class Manners {
  Plain,   // one request; an answer of any HTTP status is a page
  Polite,  // at most kPoliteRequestsPerHost (HostSlots.h) under way to one server in the whole
           // process, counted where each answer comes from (a redirect takes a place of the
           // server it leads to before it is followed), paced by the rate limits the server's
           // answers announce (else the documented ones, SetPacing); a 429 or 503 with a
           // Retry-After of at most kLongestPoliteWait is waited out and asked once more; a
           // final status of 400 or more is a failed request
};

// Whether a fetcher's requests may share connections.
enum class Connections {
  Reuse,          // an open connection to the same host or proxy carries the next request
  NewPerRequest,  // every request opens a connection of its own
};

struct PageTransfer;

// Fetches engines' result pages for one thread at a time: a search worker owns one for its
// whole life, so that its requests to one service, or through one proxy, reuse the
// connection. The handle's options are set once, when it is made (none but the URL, the time
// left and the header lists change from one request to the next; the header lists name the
// agent, made once, as WebRequest.h says why), and what a request leaves in the fetcher (its
// counts, its error text, the page it writes) is set afresh before the next; a failed
// request's connection is closed by libcurl, so nothing of it reaches the next request.
// A fetcher given a stop flag watches it during every request: once it is set (from any
// thread), the request under way ends within about a second as a failure. The flag must
// outlive the fetcher.
class PageFetcher {
 public:
  explicit PageFetcher(FetchLimits limits = {}, Connections connections = Connections::Reuse,
                       const std::atomic<bool>* stop = nullptr);
  virtual ~PageFetcher();
  PageFetcher(const PageFetcher&) = delete;
  PageFetcher& operator=(const PageFetcher&) = delete;

  // Fetches url and appends its body to page, with its LF bytes removed (CRs stay) or kept as
  // asked. Plainly: true when the request ran without a transfer error and the answer's
  // headers ended (whatever the HTTP status), false otherwise, with Failure() saying why (in
  // libcurl's words where it is libcurl's error); text received before a failure stays
  // appended. Politely, also false for a final status of 400 or more, with Failure() "HTTP 404
  // Not Found"; waiting for a place among the host's requests, or out a Retry-After, ends as
  // "the search was stopped" once the stop flag is set. A retried request's body replaces the
  // first answer's in page. Every request, a retry too, is bounded by the limits.
  virtual bool FetchUrl(const std::string& url, std::string& page,
                        LineFeeds lineFeeds = LineFeeds::Remove, Manners manners = Manners::Plain);
  // The documented rate limits of the service the next polite requests ask, until set again
  // (none at first): they pace its host until its answers announce limits of their own.
  void SetPacing(std::vector<RateLimit> documented) { pacing_ = std::move(documented); }
  // Told of every wait of the polite requests that follow, for their host's rates or a
  // Retry-After, on the fetcher's thread (HostSlots.h); none at first.
  void SetWaitNotice(WaitNotice notice) { waitNotice_ = std::move(notice); }
  // The application's credentials at the service the next polite requests ask, until set
  // again (none at first): each answer asked of the host of the service's token address
  // (TokenUrlOf apiUrl) carries "Authorization: Bearer" with a token taken for them
  // (ServiceToken.h), and an answer 401 to it is asked once more with a new token. A token
  // that cannot be taken fails the request with the reason.
  void SetCredentials(std::string clientId, std::string clientSecret, const std::string& apiUrl);

  // Why the last FetchUrl() failed; empty after one that succeeded.
  const std::string& Failure() const { return failure_; }
  // The address the last request's answer came from, after its redirects; the address asked
  // for when libcurl gives none.
  const std::string& FinalUrl() const { return finalUrl_; }

 private:
  // What the answers of one request so far have used of its limits.
  struct RequestProgress {
    int answers = 0;
    long spentMs = 0;
  };

  bool ReadyHandle();
  // One answer of a request: no redirect is followed.
  bool Perform(const std::string& url, std::string& page, LineFeeds lineFeeds,
               RequestProgress& progress);
  // A request with its redirects, politely or plainly.
  bool PerformFollowing(const std::string& url, std::string& page, LineFeeds lineFeeds,
                        Manners manners);
  bool PerformPolitely(const std::string& url, std::string& page, LineFeeds lineFeeds);
  // Where the last answer redirects to; nothing when it is no redirect to follow.
  std::optional<std::string> RedirectTarget() const;
  // What the last request's answer asks of a polite client; only after a request that ran.
  long ResponseStatus() const;
  std::optional<std::chrono::seconds> RetryWait() const;
  // The last answer's X-RateLimit-Limit-* and X-RateLimit-Available-* headers.
  std::vector<RateHeader> RateHeaders() const;
  bool WaitOut(std::chrono::seconds wait);
  // Whether url's answer is to carry the token; false (with the failure) when one was due
  // and none could be taken.
  bool Authorise(const std::string& url, const std::string& refused, bool& authorised);
  bool PerformAuthorised(const std::string& url, std::string& page, LineFeeds lineFeeds,
                         RequestProgress& progress);
  // The answer's header lists: the user agent (and the Authorization header when the answer
  // carries the token) to the server, and the user agent to the proxy of an https URL's
  // tunnel. Only the tunnel's CONNECT gets the proxy's list: libcurl adds it to a plain
  // request through a proxy as well, which would then name the agent twice.
  bool SetRequestHeaders(const std::string& url);
  bool StatusIsAPage();
  bool FailAsStopped();

  using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
  FetchLimits limits_;
  Connections connections_;
  const std::atomic<bool>* stop_;
  std::unique_ptr<PageTransfer> transfer_;  // what the handle's callbacks write; outlives it
  EasyHandle handle_;
  std::string failure_;
  std::string finalUrl_;
  std::vector<RateLimit> pacing_;
  WaitNotice waitNotice_;
  std::string clientId_;
  std::string clientSecret_;
  std::string tokenUrl_;
  std::string tokenHost_;
  std::string token_;          // the token the next answer carries, or empty
  std::string authorization_;  // the next answer's Authorization header, or empty
  using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
  HeaderList userAgent_{nullptr, &curl_slist_free_all};   // made with the first handle
  HeaderList authorised_{nullptr, &curl_slist_free_all};  // the agent and the token's header
};

}  // namespace velmora
