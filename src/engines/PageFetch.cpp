#include "engines/PageFetch.h"

#include <algorithm>
#include <ctime>
#include <string_view>
#include <thread>

#include "engines/AsciiText.h"
#include "engines/HostSlots.h"
#include "engines/HttpAnswer.h"
#include "engines/ServiceToken.h"
#include "engines/WebRequest.h"

namespace velmora {

// One request's state, which the callbacks see. Every field but the limits is set afresh
// before each request, so nothing of one request reaches the next.
struct PageTransfer {
  std::string* page = nullptr;
  std::uint64_t received = 0;  // body bytes, line feeds included, over every answer
  std::uint64_t maxBytes = 0;
  bool tooLarge = false;
  bool headersEnded = false;  // the last header block seen so far has had its blank line
  bool keepLineFeeds = false;
  const std::atomic<bool>* stop = nullptr;
  bool stopped = false;
  char errorText[CURL_ERROR_SIZE] = "";

  // A request's first answer; Next() for each answer a redirect leads to, whose bodies
  // count against the same cap.
  void Begin(std::string& into, bool keep) {
    received = 0;
    Next(into, keep);
  }
  void Next(std::string& into, bool keep) {
    page = &into;
    tooLarge = false;
    headersEnded = false;
    keepLineFeeds = keep;
    stopped = false;
    errorText[0] = '\0';
  }
};

namespace {

constexpr char kStoppedText[] = "the search was stopped";
// How often a Retry-After wait looks at the stop flag.
constexpr std::chrono::milliseconds kStopCheck{25};

// Sleeps for delay, or less once *stop is set; false when it was.
bool WaitUnlessStopped(std::chrono::seconds delay, const std::atomic<bool>* stop) {
  const auto until = std::chrono::steady_clock::now() + delay;
  for (;;) {
    if (stop != nullptr && stop->load()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(until - now, kStopCheck));
  }
}

// libcurl's progress callback, called at least once a second while a transfer runs, also
// when nothing arrives: a non-zero return aborts the transfer, so a stop is seen in time.
int WatchStop(void* sinkPtr, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& sink = *static_cast<PageTransfer*>(sinkPtr);
  sink.stopped = sink.stop->load();
  return sink.stopped ? 1 : 0;
}

// Only a fetcher with a stop flag to watch has a progress callback.
bool ConfigureStopWatch(CURL* curl, PageTransfer& sink) {
  if (sink.stop == nullptr) return true;
  return AllOptionsTook({
      curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchStop),
      curl_easy_setopt(curl, CURLOPT_XFERINFODATA, static_cast<void*>(&sink)),
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L),
  });
}

// libcurl's header callback: it sees every header line of every answer (a redirect's, a
// proxy's, an interim 1xx one's), each block ending in a blank line. An answer cut inside its
// headers is a transfer libcurl may still call complete; the page is only whole when the
// last block ended.
std::size_t WatchHeaderEnd(char* data, std::size_t size, std::size_t count, void* sinkPtr) {
  const std::size_t total = size * count;
  const std::string_view line(data, total);
  static_cast<PageTransfer*>(sinkPtr)->headersEnded = line == "\r\n" || line == "\n";
  return total;
}

// libcurl's write callback: appends the chunk to the page, with its LF bytes left out unless
// the page keeps them, so the body is never held twice. Returning less than the chunk's size makes
// libcurl end the transfer with an error; that is how a body over the cap ends, and what an
// exception (out of memory) turns into here, since it must not cross libcurl's C frames.
std::size_t AppendWithoutLineFeeds(char* data, std::size_t size, std::size_t count, void* sinkPtr) {
  const std::size_t total = size * count;
  auto& sink = *static_cast<PageTransfer*>(sinkPtr);
  sink.received += total;
  if (sink.received > sink.maxBytes) {
    sink.tooLarge = true;
    return 0;
  }
  try {
    std::string_view chunk(data, total);
    if (sink.keepLineFeeds) {
      sink.page->append(chunk);
      return total;
    }
    for (;;) {
      const std::size_t lineFeed = chunk.find('\n');
      sink.page->append(chunk.substr(0, lineFeed));
      if (lineFeed == std::string_view::npos) break;
      chunk.remove_prefix(lineFeed + 1);
    }
  } catch (...) {
    return 0;
  }
  return total;
}

// The options of every web request, then what only a page request has: redirects followed
// by the fetcher itself (PerformFollowing), the size cap and the write into the transfer's
// page. Every option must take; a libcurl that refuses one must not send the request without
// it. Set once per handle: none of them changes from one request to the next (the URL, the
// time left and the header lists are set per request), and the transfer they point at lives
// as long as the fetcher.
bool ConfigureHandle(CURL* curl, PageTransfer& sink, const FetchLimits& limits) {
  return SetWebRequestOptionsButUserAgent(curl, limits) &&
         AllOptionsTook({
             // The server's and the proxy's header lists apart (PageFetcher::SetRequestHeaders
             // relies on it; libcurl's default, set so that none other can be).
             curl_easy_setopt(curl, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE),
             curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L),
             // An announced size over the cap fails before the body is read.
             curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(limits.maxPageBytes)),
             curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, sink.errorText),
             curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendWithoutLineFeeds),
             curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(&sink)),
             curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &WatchHeaderEnd),
             curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(&sink)),
             // The system's certificate store decides whom https reaches; nothing turns the
             // checks off, and they are set here so that no default can.
             curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L),
             curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L),
         }) &&
         ConfigureStopWatch(curl, sink);
}

// Whether url goes through a tunnel (CONNECT) when it goes through a proxy: https, in any case.
bool IsHttpsUrl(std::string_view url) {
  return StartsWithNoCase(url, "https:");
}

// libcurl's detailed text when it wrote one, else its text for the code.
std::string FailureText(CURLcode code, const char* errorText) {
  return errorText[0] != '\0' ? std::string(errorText) : std::string(curl_easy_strerror(code));
}

}  // namespace

PageFetcher::PageFetcher(FetchLimits limits, Connections connections, const std::atomic<bool>* stop)
    : limits_(limits),
      connections_(connections),
      stop_(stop),
      transfer_(std::make_unique<PageTransfer>()),
      handle_(nullptr, &curl_easy_cleanup) {
  transfer_->maxBytes = limits_.maxPageBytes;
  transfer_->stop = stop_;
}

PageFetcher::~PageFetcher() = default;

bool PageFetcher::FetchUrl(const std::string& url, std::string& page, LineFeeds lineFeeds,
                           Manners manners) {
  failure_.clear();
  if (manners == Manners::Polite) return PerformPolitely(url, page, lineFeeds);
  return PerformFollowing(url, page, lineFeeds, Manners::Plain);
}

bool PageFetcher::PerformPolitely(const std::string& url, std::string& page, LineFeeds lineFeeds) {
  const std::size_t pageStart = page.size();
  if (!PerformFollowing(url, page, lineFeeds, Manners::Polite)) return false;
  if (const auto wait = RetryWait()) {
    // No place is held while waiting: the host's other requests go on meanwhile.
    if (!WaitOut(*wait)) return FailAsStopped();
    page.resize(pageStart);
    if (!PerformFollowing(url, page, lineFeeds, Manners::Polite)) return false;
  }
  return StatusIsAPage();
}

// Each answer of the request is asked for on its own: a polite one takes a place of the
// server it goes to (HostKeyOf) for as long as that answer takes, the first one's and each
// redirect's alike, so engines whose addresses lead to one server share its places. A
// redirect's body is dropped; the limits hold for the request as a whole (the redirects
// libcurl would follow, their number, the overall time, the size cap) and only http and https
// are asked (the handle's protocols).
bool PageFetcher::PerformFollowing(const std::string& url, std::string& page, LineFeeds lineFeeds,
                                   Manners manners) {
  const std::size_t pageStart = page.size();
  RequestProgress progress;
  // The URL asked: the caller's until a redirect leads elsewhere, so a request without one
  // copies nothing.
  std::string redirected;
  const std::string* asked = &url;
  for (long redirects = 0;; ++redirects) {
    const std::string& next = *asked;
    const bool polite = manners == Manners::Polite;
    PacedSlot taken =
        polite ? TakePacedSlot(HostKeyOf(next), stop_, pacing_, waitNotice_) : PacedSlot{};
    if (polite) {
      if (!taken.slot && taken.refusal.empty()) return FailAsStopped();
      if (!taken.slot) {
        failure_ = std::move(taken.refusal);
        return false;
      }
    }
    const bool performed = polite ? PerformAuthorised(next, page, lineFeeds, progress)
                                  : Perform(next, page, lineFeeds, progress);
    // Counted as answered while the place is still held, so the next request of the host
    // is paced by what this answer said.
    if (polite && performed) taken.slot->Answered(RateHeaders());
    if (!performed) return false;
    std::optional<std::string> target = RedirectTarget();
    if (!target) return true;
    if (redirects == limits_.maxRedirects) {
      failure_ = "Maximum (" + std::to_string(limits_.maxRedirects) + ") redirects followed";
      return false;
    }
    page.resize(pageStart);
    redirected = std::move(*target);
    asked = &redirected;
  }
}

void PageFetcher::SetCredentials(std::string clientId, std::string clientSecret,
                                 const std::string& apiUrl) {
  clientId_ = std::move(clientId);
  clientSecret_ = std::move(clientSecret);
  const bool given = !clientId_.empty() && !clientSecret_.empty();
  tokenUrl_ = given ? TokenUrlOf(apiUrl) : std::string();
  tokenHost_ = tokenUrl_.empty() ? std::string() : HostKeyOf(tokenUrl_);
}

bool PageFetcher::Authorise(const std::string& url, const std::string& refused, bool& authorised) {
  authorization_.clear();
  token_.clear();
  authorised = !tokenHost_.empty() && HostKeyOf(url) == tokenHost_;
  if (!authorised) return true;
  BearerToken token = TakeBearerToken(ClientCredentials{clientId_, clientSecret_}, tokenUrl_,
                                      refused, limits_, stop_);
  if (token.token.empty()) {
    failure_ = token.failure;
    return false;
  }
  token_ = std::move(token.token);
  authorization_ = "Authorization: Bearer " + token_;
  return true;
}

// An answer of the service's own host carries the token; one that says the token is no
// longer good (401) is asked once more with a new one.
bool PageFetcher::PerformAuthorised(const std::string& url, std::string& page, LineFeeds lineFeeds,
                                    RequestProgress& progress) {
  const std::size_t answerStart = page.size();
  bool authorised = false;
  if (!Authorise(url, std::string(), authorised)) return false;
  bool performed = Perform(url, page, lineFeeds, progress);
  if (performed && authorised && ResponseStatus() == 401) {
    page.resize(answerStart);
    const std::string refused = token_;
    if (!Authorise(url, refused, authorised)) return false;
    performed = Perform(url, page, lineFeeds, progress);
  }
  authorization_.clear();
  token_.clear();
  return performed;
}

bool PageFetcher::SetRequestHeaders(const std::string& url) {
  curl_slist* server = userAgent_.get();
  authorised_.reset();
  if (!authorization_.empty()) {
    authorised_.reset(curl_slist_append(nullptr, kUserAgentHeader));
    if (!authorised_ || !curl_slist_append(authorised_.get(), authorization_.c_str())) {
      return false;
    }
    server = authorised_.get();
  }
  curl_slist* tunnel = IsHttpsUrl(url) ? userAgent_.get() : nullptr;
  return AllOptionsTook({curl_easy_setopt(handle_.get(), CURLOPT_HTTPHEADER, server),
                         curl_easy_setopt(handle_.get(), CURLOPT_PROXYHEADER, tunnel)});
}

std::optional<std::string> PageFetcher::RedirectTarget() const {
  // libcurl works out where a redirect leads (relative locations resolved) only for the
  // statuses it would follow.
  char* target = nullptr;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_URL, &target) != CURLE_OK ||
      target == nullptr) {
    return std::nullopt;
  }
  return std::string(target);
}

long PageFetcher::ResponseStatus() const {
  long status = 0;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return 0;
  return status;
}

// Only a refusal for now (429, 503) that says when to come back, soon enough, is waited out.
std::optional<std::chrono::seconds> PageFetcher::RetryWait() const {
  const long status = ResponseStatus();
  if (status != 429 && status != 503) return std::nullopt;
  curl_header* header = nullptr;
  // Request -1: the last answer's headers, after every redirect.
  if (curl_easy_header(handle_.get(), "Retry-After", 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
      header == nullptr || header->value == nullptr) {
    return std::nullopt;
  }
  const auto wait = RetryAfterDelay(header->value, std::time(nullptr));
  if (!wait || *wait > kLongestPoliteWait) return std::nullopt;
  return wait;
}

// A wait of a second or more is told as it begins and as it ends.
bool PageFetcher::WaitOut(std::chrono::seconds wait) {
  const bool told = waitNotice_ && wait >= std::chrono::seconds(1);
  if (told) waitNotice_(wait);
  const bool waited = WaitUnlessStopped(wait, stop_);
  if (told) waitNotice_(std::chrono::seconds(0));
  return waited;
}

std::vector<RateHeader> PageFetcher::RateHeaders() const {
  constexpr std::string_view kLimit = "x-ratelimit-limit-";
  constexpr std::string_view kAvailable = "x-ratelimit-available-";
  std::vector<RateHeader> headers;
  const auto entry = [&](std::string_view scope) -> RateHeader& {
    for (RateHeader& header : headers) {
      if (header.scope == scope) return header;
    }
    return headers.emplace_back(RateHeader{std::string(scope), std::nullopt, std::nullopt});
  };
  curl_header* previous = nullptr;
  while (curl_header* header = curl_easy_nextheader(handle_.get(), CURLH_HEADER, -1, previous)) {
    previous = header;
    if (header->name == nullptr || header->value == nullptr) continue;
    std::string name(header->name);
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::string_view named(name);
    if (named.starts_with(kLimit) && named.size() > kLimit.size()) {
      entry(named.substr(kLimit.size())).limit = ParseRateLimit(header->value);
    } else if (named.starts_with(kAvailable) && named.size() > kAvailable.size()) {
      const std::optional<std::chrono::seconds> count = RetryAfterDelay(header->value, 0);
      // A count is digits only; a date is none.
      const std::string_view value(header->value);
      const bool digits =
          !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
      if (count && digits) {
        entry(named.substr(kAvailable.size())).available =
            static_cast<int>(std::min<long long>(count->count(), 1000000000));
      }
    }
  }
  return headers;
}

// A polite request's answer is a page only with a status below 400: a service that refuses or
// breaks must show as a failure, not as a page without hits.
bool PageFetcher::StatusIsAPage() {
  const long status = ResponseStatus();
  if (status < 400) return true;
  failure_ = HttpStatusText(status);
  return false;
}

bool PageFetcher::FailAsStopped() {
  failure_ = kStoppedText;
  return false;
}

// A handle's connection cache goes with the handle: a new one per request opens a new
// connection; a kept one keeps its open connections and its options.
bool PageFetcher::ReadyHandle() {
  if (connections_ == Connections::NewPerRequest) handle_.reset();
  if (handle_) return true;
  handle_.reset(curl_easy_init());
  if (!handle_) {
    failure_ = "cannot create a libcurl handle";
    return false;
  }
  if (!userAgent_) userAgent_.reset(curl_slist_append(nullptr, kUserAgentHeader));
  if (!userAgent_) {
    handle_.reset();
    failure_ = "libcurl refused an option of the request";
    return false;
  }
  if (ConfigureHandle(handle_.get(), *transfer_, limits_)) return true;
  handle_.reset();  // the next request tries a handle of its own
  failure_ = "libcurl refused an option of the request";
  return false;
}

bool PageFetcher::Perform(const std::string& url, std::string& page, LineFeeds lineFeeds,
                          RequestProgress& progress) {
  finalUrl_ = url;
  if (!ReadyHandle()) return false;
  PageTransfer& sink = *transfer_;
  if (progress.answers++ == 0) {
    sink.Begin(page, lineFeeds == LineFeeds::Keep);
  } else {
    sink.Next(page, lineFeeds == LineFeeds::Keep);
  }
  // The overall time is the request's, every answer's own time counted (waits for a place
  // are not): each answer has what the ones before it left, and at least 1 ms, so that
  // libcurl itself reports the time-out.
  const long timeLeftMs = std::max(1L, limits_.totalTimeoutMs - progress.spentMs);
  const bool configured =
      AllOptionsTook({curl_easy_setopt(handle_.get(), CURLOPT_URL, url.c_str()),
                      curl_easy_setopt(handle_.get(), CURLOPT_TIMEOUT_MS, timeLeftMs)}) &&
      SetRequestHeaders(url);
  // The HTTP status is not looked at: an error page is read like any other page.
  const CURLcode code = configured ? curl_easy_perform(handle_.get()) : CURLE_OK;
  sink.page = nullptr;  // the caller's page is not the fetcher's to write after this
  curl_off_t spentUs = 0;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_TOTAL_TIME_T, &spentUs) == CURLE_OK) {
    progress.spentMs += static_cast<long>(spentUs / 1000);
  }
  const char* effectiveUrl = nullptr;
  if (curl_easy_getinfo(handle_.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK &&
      effectiveUrl != nullptr) {
    finalUrl_ = effectiveUrl;
  }
  if (!configured) {
    failure_ = "libcurl refused an option of the request";
    return false;
  }
  if (code == CURLE_OK && sink.headersEnded) return true;
  if (code == CURLE_OK) {
    failure_ = "the answer ended inside its headers";
    return false;
  }
  if (sink.stopped) {
    failure_ = kStoppedText;
  } else if (sink.tooLarge) {
    failure_ = "the page is larger than " + std::to_string(limits_.maxPageBytes) + " bytes";
  } else {
    failure_ = FailureText(code, sink.errorText);
  }
  return false;
}

}  // namespace velmora
