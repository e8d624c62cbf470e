#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engines/HostSlots.h"
#include "engines/HttpAnswer.h"
#include "engines/PageFetch.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/ScopedEnv.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using velmora::testing::LoopbackProxy;
using velmora::testing::ScopedEnv;
using Clock = std::chrono::steady_clock;

// The services' hosts are reached the way a user behind a proxy reaches them: http_proxy
// points libcurl at the loopback server, which sees each request's host in its Host header.
class ThroughProxy {
 public:
  // The variables besides http_proxy are given no value because libcurl reads them too: a no_proxy
  // inherited from the developer's shell could send a request past the loopback server.
  explicit ThroughProxy(const std::string& proxyUrl)
      : http_("http_proxy", proxyUrl),
        noProxy_("no_proxy", std::nullopt),
        noProxyUpper_("NO_PROXY", std::nullopt),
        all_("all_proxy", std::nullopt),
        allUpper_("ALL_PROXY", std::nullopt) {}

 private:
  ScopedEnv http_, noProxy_, noProxyUpper_, all_, allUpper_;
};

// The cast drops fractions, so 900.9 ms counts as 900 ms. The steady clock keeps the measurement
// independent of changes to the system time.
std::chrono::milliseconds Since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// Sets a stop flag from another thread, as ending a search run does, once ready() holds and
// at least `after` has passed (checked every 5 ms, ready() waited for up to 30 s). What the
// stop must follow is waited for, not guessed, so a slow start cannot put the stop first.
class StopLater {
 public:
  StopLater(
      std::atomic<bool>& stop, std::chrono::milliseconds after,
      std::function<bool()> ready = [] { return true; })
      : thread_([this, &stop, after, ready = std::move(ready)] {
          const auto start = Clock::now();
          while (!(ready() && Clock::now() - start >= after) && Clock::now() - start < 30s) {
            std::this_thread::sleep_for(5ms);
          }
          stoppedAt_ = Clock::now();
          stop = true;
        }) {}
  ~StopLater() { Join(); }
  StopLater(const StopLater&) = delete;
  StopLater& operator=(const StopLater&) = delete;

  // Waits for the stop to be set and tells when it was.
  Clock::time_point StoppedAt() {
    Join();
    return stoppedAt_;
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  Clock::time_point stoppedAt_;
  std::thread thread_;
};

// Counts, at the server, the requests it is answering at once, per host and in all. Each
// answer waits (at most 2 s) until `peak` requests have been under way together, then holds
// another 50 ms: requests that may overlap then do, however the threads happen to be run.
class InFlight {
 public:
  // `peak` is the number of requests a test expects together over all hosts, not per host. It only
  // decides how long answers are held; it does not limit anything.
  explicit InFlight(int peak) : peak_(peak) {}

  void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string host = request.get_header_value("Host");
    {
      std::unique_lock lock(mutex_);
      // Counts the request in first and then keeps the maximum: two overlapping requests give 1,
      // then 2, and the 2 stays after both have left.
      highest_[host] = std::max(highest_[host], ++current_[host]);
      highestOfAll_ = std::max(highestOfAll_, ++currentOfAll_);
      peakSeen_.notify_all();
      // Waiting releases the mutex, so further requests can come in and be counted. The condition
      // looks at the highest count, which never falls, so once the peak has been reached later
      // answers pass straight through. A timeout is not reported here; it shows as a highest count
      // below what the test expects.
      peakSeen_.wait_for(lock, 2s, [this] { return highestOfAll_ >= peak_; });
    }
    // Slept without the mutex, so the answers are held side by side and a request beyond the limit
    // has time to arrive and be counted.
    std::this_thread::sleep_for(50ms);
    {
      std::lock_guard lock(mutex_);
      // Counted out before the answer is filled in. If it were done after the client had its
      // answer, the next request could arrive first and look like one too many.
      --current_[host];
      --currentOfAll_;
    }
    response.set_content("page of " + host, "text/plain");
  }

  int Highest(const std::string& host) {
    std::lock_guard lock(mutex_);
    // A host that was never asked for gets an entry of 0 here, which is why this method is not
    // const.
    return highest_[host];
  }
  int HighestOfAll() {
    std::lock_guard lock(mutex_);
    return highestOfAll_;
  }

 private:
  const int peak_;
  std::mutex mutex_;
  std::condition_variable peakSeen_;
  // Keyed by the Host header exactly as received, so two spellings of one host are counted apart.
  // The counts below and both maps are guarded by mutex_.
  std::map<std::string, int> current_;
  std::map<std::string, int> highest_;
  int currentOfAll_ = 0;
  int highestOfAll_ = 0;
};

// Fetches every URL at once, each on a thread of its own with a fetcher of its own, as the
// search workers do; returns how many succeeded.
int FetchAllAtOnce(const std::vector<std::string>& urls, Manners manners) {
  // Atomic because the fetching threads add to it at the same time; it is read only after all of
  // them are joined.
  std::atomic<int> succeeded{0};
  std::vector<std::thread> threads;
  for (const std::string& url : urls) {
    // Holding `url` by reference is sound because it refers to an element of `urls`, which the
    // caller keeps alive until the joins below are done.
    threads.emplace_back([&succeeded, &url, manners] {
      PageFetcher fetcher;
      std::string page;
      if (fetcher.FetchUrl(url, page, LineFeeds::Keep, manners)) ++succeeded;
    });
  }
  for (std::thread& thread : threads) thread.join();
  return succeeded;
}

// Takes the hosts in turn, so requests to different hosts start close together: hosts a and b with
// perHost 2 give a/page0, b/page0, a/page1, b/page1.
std::vector<std::string> UrlsOf(const std::vector<std::string>& hosts, int perHost) {
  std::vector<std::string> urls;
  for (int i = 0; i < perHost; ++i) {
    for (const std::string& host : hosts)
      urls.push_back("http://" + host + "/page" + std::to_string(i));
  }
  return urls;
}

// Fixture for the limit tests. Its members depend on each other in order: the proxy's handler uses
// inFlight_, and env_ needs the proxy's URL. Destruction runs the other way, so the environment is
// put aside first and the counters go last.
class HostLimitTest : public ::testing::Test {
 protected:
  // Each test calls this before it fetches anything, since the members are empty until then.
  // `peak` goes to InFlight unchanged.
  void Serve(int peak) {
    inFlight_ = std::make_unique<InFlight>(peak);
    proxy_ = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          inFlight_->Answer(request, response);
        });
    env_.emplace(proxy_->Url());
  }

  std::unique_ptr<InFlight> inFlight_;
  std::unique_ptr<LoopbackProxy> proxy_;
  std::optional<ThroughProxy> env_;
};

// The equality tests both sides: a highest count of 1 would mean requests were needlessly queued,
// 3 that the limit leaked. All sixteen must still succeed, so waiting for a place is not a
// failure.
TEST_F(HostLimitTest, SixteenWorkersAskOneHostAtMostTwoAtOnce) {
  Serve(2);
  EXPECT_EQ(FetchAllAtOnce(UrlsOf({"api.one.example"}, 16), Manners::Polite), 16);
  EXPECT_EQ(inFlight_->Highest("api.one.example"), 2);
  EXPECT_EQ(proxy_->Requests().size(), 16u);
}

// The host is the URL's host name, whatever its case: both spellings share the two places.
TEST_F(HostLimitTest, AHostIsOneHostInAnyCase) {
  Serve(2);
  // Four requests for each spelling. InFlight counts the spellings apart, so only the count over
  // all hosts can show the sharing: with separate places it could rise to 4.
  std::vector<std::string> urls = UrlsOf({"case.example", "CASE.Example"}, 4);
  EXPECT_EQ(FetchAllAtOnce(urls, Manners::Polite), 8);
  EXPECT_EQ(inFlight_->HighestOfAll(), 2);
}

// The host a request goes to, normalised: the case, a final dot and the scheme's own port
// written out make no other host.
TEST_F(HostLimitTest, AHostIsOneHostHoweverItIsSpelt) {
  Serve(2);
  std::vector<std::string> urls =
      UrlsOf({"svc.example", "svc.example.", "SVC.Example.:80", "svc.example:80"}, 4);
  EXPECT_EQ(FetchAllAtOnce(urls, Manners::Polite), 16);
  EXPECT_EQ(inFlight_->HighestOfAll(), 2);
}

// Another port is another server, with places of its own.
TEST_F(HostLimitTest, AnotherPortIsAnotherHost) {
  Serve(4);
  EXPECT_EQ(FetchAllAtOnce(UrlsOf({"svc.example", "svc.example:8080"}, 4), Manners::Polite), 8);
  EXPECT_EQ(inFlight_->HighestOfAll(), 4);
}

// Engines whose addresses redirect to one host ask that host through its two places: a
// redirect takes the place of the host it leads to before it is followed.
TEST_F(HostLimitTest, RedirectsToOneHostShareItsPlaces) {
  Serve(2);
  proxy_ = std::make_unique<LoopbackProxy>(
      [this](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        if (host != "one.example") {
          response.set_redirect("http://one.example/from-" + host);
          return;
        }
        inFlight_->Answer(request, response);
      });
  env_.emplace(proxy_->Url());
  const std::vector<std::string> urls =
      UrlsOf({"e1.example", "e2.example", "e3.example", "e4.example"}, 4);
  EXPECT_EQ(FetchAllAtOnce(urls, Manners::Polite), 16);
  EXPECT_EQ(inFlight_->Highest("one.example"), 2);
}

TEST_F(HostLimitTest, TwoHostsGetTwoPlacesEach) {
  // Two places for each of two hosts make 4. If the hosts shared one pair of places, the peak
  // would never be reached and the last check would see 2.
  Serve(4);
  EXPECT_EQ(FetchAllAtOnce(UrlsOf({"a.example", "b.example"}, 8), Manners::Polite), 16);
  EXPECT_EQ(inFlight_->Highest("a.example"), 2);
  EXPECT_EQ(inFlight_->Highest("b.example"), 2);
  EXPECT_EQ(inFlight_->HighestOfAll(), 4);
}

TEST_F(HostLimitTest, PlainRequestsAreNotLimited) {
  // Six together is more than the two places a polite host has, so reaching 6 shows that plain
  // requests take no place at all.
  Serve(6);
  EXPECT_EQ(FetchAllAtOnce(UrlsOf({"plain.example"}, 6), Manners::Plain), 6);
  EXPECT_EQ(inFlight_->Highest("plain.example"), 6);
}

// A server whose answers to /held wait until the test lets them go (or the server stops).
class HeldAnswers {
 public:
  void Answer(const LoopbackProxy& proxy, const httplib::Request& request,
              httplib::Response& response) {
    // A client sends a proxy the absolute URL in the request line, so `path` holds scheme and host
    // as well.
    if (request.path == "http://busy.example/held") {
      ++held_;
      // Looks again every 10 ms. Ending when the server stops keeps a failed test from hanging on
      // a handler that nobody released.
      while (!released_ && proxy.WaitUnlessStopping(10ms)) {
      }
    }
    response.set_content("answer to " + request.path, "text/plain");
  }
  int Held() const { return held_; }
  void Release() { released_ = true; }

 private:
  // Counts the held requests that have arrived and is never lowered, so reaching 2 means both
  // holders got through to the server.
  std::atomic<int> held_{0};
  std::atomic<bool> released_{false};
};

// Polls every 5 ms for at most 10 s and returns false on timeout. The condition is tested before
// the deadline, so one that already holds returns at once.
bool WaitFor(const std::function<bool()>& condition) {
  const auto until = Clock::now() + 10s;
  while (!condition()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(HostSlotWaitTest, AStopWhileWaitingForAPlaceEndsTheWaitPromptly) {
  HeldAnswers held;
  LoopbackProxy* proxyPtr = nullptr;
  LoopbackProxy proxy([&](const httplib::Request& request, httplib::Response& response) {
    held.Answer(*proxyPtr, request, response);
  });
  proxyPtr = &proxy;
  ThroughProxy env(proxy.Url());
  std::atomic<int> heldSucceeded{0};
  std::vector<std::thread> holders;
  for (int i = 0; i < 2; ++i) {
    holders.emplace_back([&] {
      PageFetcher fetcher;
      std::string page;
      if (fetcher.FetchUrl("http://busy.example/held", page, LineFeeds::Keep, Manners::Polite)) {
        ++heldSucceeded;
      }
    });
  }
  EXPECT_TRUE(WaitFor([&] { return held.Held() == 2; }));

  std::atomic<bool> stop{false};
  PageFetcher waiting(FetchLimits{}, Connections::Reuse, &stop);
  std::string page = "kept";
  {
    StopLater stopper(stop, 300ms);
    EXPECT_FALSE(
        waiting.FetchUrl("http://busy.example/third", page, LineFeeds::Keep, Manners::Polite));
    EXPECT_LT(Since(stopper.StoppedAt()), 2s);
  }
  EXPECT_EQ(waiting.Failure(), "the search was stopped");
  EXPECT_EQ(page, "kept");

  held.Release();
  for (std::thread& holder : holders) holder.join();
  EXPECT_EQ(heldSucceeded, 2);
  EXPECT_EQ(proxy.Requests().size(), 2u) << "the stopped request was never sent";
}

// One answer of a scripted server.
struct Scripted {
  int status;
  std::string retryAfter;  // empty: no Retry-After header
  std::string body;
};

// Answers the n-th request with the n-th answer of the script (the last one again after it).
class ScriptedServer {
 public:
  // The script needs at least one answer, since the index of the last one is size() - 1.
  explicit ScriptedServer(std::vector<Scripted> script)
      : script_(std::move(script)),
        proxy_([this](const httplib::Request&, httplib::Response& response) {
          // With two answers, requests 0, 1 and 2 get answers 0, 1 and 1, so an unexpected third
          // request is still answered and shows up in Requests().
          const std::size_t n = std::min(next_++, script_.size() - 1);
          const Scripted& answer = script_[n];
          response.status = answer.status;
          if (!answer.retryAfter.empty()) response.set_header("Retry-After", answer.retryAfter);
          response.set_content(answer.body, "application/json");
        }),
        env_(proxy_.Url()) {}

  std::size_t Requests() const { return proxy_.Requests().size(); }

 private:
  // Declared before proxy_, as is next_, because the handler reads both from the server's threads.
  // env_ comes last because it needs the proxy's URL.
  std::vector<Scripted> script_;
  std::atomic<std::size_t> next_{0};
  LoopbackProxy proxy_;
  ThroughProxy env_;
};

// An HTTP-date `offset` from now.
std::string HttpDate(std::chrono::seconds offset) {
  // Whole seconds only, so the moment named is up to one second nearer than `offset`: at 10.9 s, 2
  // s ahead gives second 12, which is 1.1 s away.
  const std::time_t when = std::time(nullptr) + offset.count();
  std::tm parts{};
  gmtime_r(&when, &parts);
  // The text has a fixed 29 characters in the C locale, such as "Sun, 06 Nov 1994 08:49:37 GMT",
  // so it fits with room for the ending zero.
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

TEST(RetryAfterTest, ARefusalThatSaysWhenIsWaitedOutOnceThenTheSecondAnswerCounts) {
  const struct {
    const char* name;
    Manners manners;
    std::vector<Scripted> script;
    bool ok;
    std::string failure;
    std::string page;  // after "before|"
    std::size_t requests;
    std::chrono::milliseconds atLeast;
  } cases[] = {
      {"429, 1 s, then 200",
       Manners::Polite,
       {{429, "1", "busy"}, {200, "", "second"}},
       true,
       "",
       "second",
       2,
       900ms},
      {"503, 1 s, then 200",
       Manners::Polite,
       {{503, "1", "down"}, {200, "", "second"}},
       true,
       "",
       "second",
       2,
       900ms},
      {"429 twice",
       Manners::Polite,
       {{429, "1", "first"}, {429, "1", "again"}},
       false,
       "HTTP 429 Too Many Requests",
       "again",
       2,
       900ms},
      {"503, then 404",
       Manners::Polite,
       {{503, "1", "down"}, {404, "", "gone"}},
       false,
       "HTTP 404 Not Found",
       "gone",
       2,
       900ms},
      {"Retry-After 0 is asked again at once",
       Manners::Polite,
       {{429, "0", "busy"}, {200, "", "second"}},
       true,
       "",
       "second",
       2,
       0ms},
      {"429, 121 s is not waited",
       Manners::Polite,
       {{429, "121", "busy"}, {200, "", "second"}},
       false,
       "HTTP 429 Too Many Requests",
       "busy",
       1,
       0ms},
      {"503, 121 s is not waited",
       Manners::Polite,
       {{503, "121", "down"}, {200, "", "second"}},
       false,
       "HTTP 503 Service Unavailable",
       "down",
       1,
       0ms},
      {"429 without Retry-After",
       Manners::Polite,
       {{429, "", "busy"}, {200, "", "second"}},
       false,
       "HTTP 429 Too Many Requests",
       "busy",
       1,
       0ms},
      {"a Retry-After that is no time",
       Manners::Polite,
       {{429, "soon", "busy"}, {200, "", "second"}},
       false,
       "HTTP 429 Too Many Requests",
       "busy",
       1,
       0ms},
      {"500 with Retry-After is not retried",
       Manners::Polite,
       {{500, "1", "broken"}, {200, "", "second"}},
       false,
       "HTTP 500 Internal Server Error",
       "broken",
       1,
       0ms},
      {"plainly, a 429 is a page",
       Manners::Plain,
       {{429, "1", "busy"}, {200, "", "second"}},
       true,
       "",
       "busy",
       1,
       0ms},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    PageFetcher fetcher;
    std::string page = "before|";
    const auto start = Clock::now();
    EXPECT_EQ(fetcher.FetchUrl("http://api.retry.example/q", page, LineFeeds::Keep, c.manners),
              c.ok)
        << c.name;
    EXPECT_GE(Since(start), c.atLeast) << c.name;
    EXPECT_EQ(fetcher.Failure(), c.failure) << c.name;
    EXPECT_EQ(page, "before|" + c.page) << c.name;
    EXPECT_EQ(server.Requests(), c.requests) << c.name;
  }
}

// The date is measured from the moment the answer arrives, so each is made just before.
TEST(RetryAfterTest, AnHttpDateIsWaitedOutUntilItComes) {
  const struct {
    const char* name;
    std::chrono::seconds fromNow;
    bool ok;
    std::size_t requests;
    std::chrono::milliseconds atLeast;
  } cases[] = {
      {"2 s ahead", 2s, true, 2, 900ms},
      {"past", -60s, true, 2, 0ms},
      {"150 s ahead is not waited", 150s, false, 1, 0ms},
  };
  for (const auto& c : cases) {
    ScriptedServer server({{503, HttpDate(c.fromNow), "down"}, {200, "", "second"}});
    PageFetcher fetcher;
    std::string page;
    const auto start = Clock::now();
    EXPECT_EQ(
        fetcher.FetchUrl("http://api.retry.example/q", page, LineFeeds::Keep, Manners::Polite),
        c.ok)
        << c.name;
    EXPECT_GE(Since(start), c.atLeast) << c.name;
    EXPECT_EQ(page, c.ok ? "second" : "down") << c.name;
    EXPECT_EQ(server.Requests(), c.requests) << c.name;
  }
}

TEST(RetryAfterTest, AStopDuringTheWaitEndsItPromptly) {
  ScriptedServer server({{429, "30", "busy"}, {200, "", "second"}});
  std::atomic<bool> stop{false};
  PageFetcher fetcher(FetchLimits{}, Connections::Reuse, &stop);
  std::string page;
  {
    // After the 429 was asked for, so the stop falls in its 30 s wait.
    StopLater stopper(stop, 300ms, [&server] { return server.Requests() == 1; });
    EXPECT_FALSE(
        fetcher.FetchUrl("http://api.retry.example/q", page, LineFeeds::Keep, Manners::Polite));
    EXPECT_LT(Since(stopper.StoppedAt()), 2s);
  }
  EXPECT_EQ(fetcher.Failure(), "the search was stopped");
  EXPECT_EQ(server.Requests(), 1u);
}

// The waits a fetcher was told of, in order, from its own thread.
class WaitRecord {
 public:
  WaitNotice Notice() {
    return [this](std::chrono::seconds wait) {
      std::lock_guard lock(mutex_);
      waits_.push_back(wait);
    };
  }
  std::vector<std::chrono::seconds> Waits() const {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::chrono::seconds> waits_;
};

// A service's "about a minute" is waited out, and told, yet a stop still ends it at once.
TEST(RetryAfterTest, AWaitOfAMinuteIsToldAndAStopEndsIt) {
  ScriptedServer server({{429, "59", "busy"}, {200, "", "second"}});
  std::atomic<bool> stop{false};
  PageFetcher fetcher(FetchLimits{}, Connections::Reuse, &stop);
  WaitRecord record;
  fetcher.SetWaitNotice(record.Notice());
  std::string page;
  {
    StopLater stopper(stop, 0ms, [&record] { return !record.Waits().empty(); });
    EXPECT_FALSE(
        fetcher.FetchUrl("http://api.retry.example/q", page, LineFeeds::Keep, Manners::Polite));
    EXPECT_LT(Since(stopper.StoppedAt()), 2s);
  }
  EXPECT_EQ(fetcher.Failure(), "the search was stopped");
  EXPECT_EQ(record.Waits(), (std::vector<std::chrono::seconds>{59s, 0s}));
  EXPECT_EQ(server.Requests(), 1u);
}

// A server that keeps its own limit, as a service's throttle does: a sliding window of
// `limit` requests per host, each answer telling the limit and what is left of it, and a 429
// with a Retry-After of 59 s to a request over it.
class ThrottlingServer {
 public:
  explicit ThrottlingServer(int limit, std::string rate)
      : limit_(limit),
        rate_(std::move(rate)),
        proxy_([this](const httplib::Request&, httplib::Response& response) { Answer(response); }),
        env_(proxy_.Url()) {}

  int Refused() const { return refused_; }
  int Answered() const { return answered_; }

 private:
  void Answer(httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    while (!history_.empty() && history_.front() <= now - 1s) history_.pop_front();
    const bool allowed = static_cast<int>(history_.size()) < limit_;
    if (allowed) history_.push_back(now);
    response.set_header("X-RateLimit-Limit-anon_burst", rate_);
    response.set_header("X-RateLimit-Available-anon_burst",
                        std::to_string(limit_ - static_cast<int>(history_.size())));
    if (!allowed) {
      ++refused_;
      response.status = 429;
      response.set_header("Retry-After", "59");
      response.set_content("throttled", "text/plain");
      return;
    }
    ++answered_;
    response.set_content("answer", "text/plain");
  }

  const int limit_;
  const std::string rate_;
  std::mutex mutex_;
  std::deque<Clock::time_point> history_;
  std::atomic<int> refused_{0};
  std::atomic<int> answered_{0};
  LoopbackProxy proxy_;
  ThroughProxy env_;
};

// Requests to a host whose answers announce a limit go out no faster than it allows: four
// workers' twelve requests under "3 a second" all come through, none refused or waiting out
// a Retry-After.
TEST(RatePacingTest, AnAnnouncedLimitPacesEveryFetcherOfTheProcess) {
  ThrottlingServer server(3, "3/second");
  std::atomic<int> ok{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&ok, w] {
      PageFetcher fetcher;
      for (int r = 0; r < 3; ++r) {
        std::string page;
        const std::string url =
            "http://paced.example/q" + std::to_string(w) + "-" + std::to_string(r);
        if (fetcher.FetchUrl(url, page, LineFeeds::Keep, Manners::Polite)) ++ok;
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(ok, 12);
  EXPECT_EQ(server.Answered(), 12);
  EXPECT_EQ(server.Refused(), 0);
}

// A documented limit paces a host whose answers announce none; one that leaves no request
// within the longest wait fails at once, saying which limit.
TEST(RatePacingTest, ADocumentedLimitPacesUntilItIsUsedUp) {
  ScriptedServer server({{200, "", "answer"}});
  PageFetcher fetcher;
  fetcher.SetPacing({RateLimit{2, std::chrono::hours(1)}});
  std::string page;
  EXPECT_TRUE(
      fetcher.FetchUrl("http://documented.example/1", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_TRUE(
      fetcher.FetchUrl("http://documented.example/2", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_FALSE(
      fetcher.FetchUrl("http://documented.example/3", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_EQ(fetcher.Failure(),
            "the server allows 2 requests per hour, and waiting for the next would take over "
            "120 s");
  EXPECT_EQ(server.Requests(), 2u);
}

TEST(ParseRateLimitTest, ReadsTheRatesOfAThrottledService) {
  const struct {
    const char* value;
    std::optional<RateLimit> limit;
  } cases[] = {
      {"20/min", RateLimit{20, 60s}},
      {"200/day", RateLimit{200, 24h}},
      {"5/hour", RateLimit{5, 1h}},
      {"1/second", RateLimit{1, 1s}},
      {" 100/m ", RateLimit{100, 60s}},
      {"0/min", std::nullopt},
      {"20", std::nullopt},
      {"/min", std::nullopt},
      {"20/", std::nullopt},
      {"20/week", std::nullopt},
      {"-1/min", std::nullopt},
      {"twenty/min", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRateLimit(c.value), c.limit) << c.value;
}

// A request waiting out a Retry-After holds no place: both of the host's places serve others
// meanwhile.
TEST(RetryAfterTest, TheWaitHoldsNoPlaceOfTheHost) {
  // Static so that the waiting thread's lambda can use it without capturing anything. It is a
  // whole URL because that is what `path` holds in a request to a proxy.
  static const std::string kWaits = "http://one.wait.example/waits";
  std::atomic<int> refused{0};
  InFlight others(2);
  LoopbackProxy proxy([&](const httplib::Request& request, httplib::Response& response) {
    if (request.path != kWaits) return others.Answer(request, response);
    // Counts both requests for this URL but refuses only the first, so `refused` is 1 during the
    // wait and 2 once the retry has been answered.
    if (refused++ == 0) {
      response.status = 429;
      response.set_header("Retry-After", "2");
    }
    response.set_content("answer to the waiting one", "text/plain");
  });
  ThroughProxy env(proxy.Url());
  std::thread waiting([] {
    PageFetcher fetcher;
    std::string page;
    EXPECT_TRUE(fetcher.FetchUrl(kWaits, page, LineFeeds::Keep, Manners::Polite));
  });
  EXPECT_TRUE(WaitFor([&] { return refused == 1; }));
  // Both must be under way together for InFlight to see its peak of 2. If the waiting request kept
  // its place, just one of them could run at a time and Highest() would stay at 1.
  EXPECT_EQ(FetchAllAtOnce(UrlsOf({"one.wait.example"}, 2), Manners::Polite), 2);
  // Still 1 here means the two fetches finished before the 2 s wait was over, so they did not
  // simply profit from its end.
  EXPECT_EQ(refused, 1) << "the others were answered during the wait";
  waiting.join();
  EXPECT_EQ(others.Highest("one.wait.example"), 2);
  EXPECT_EQ(refused, 2);
}

TEST(PoliteStatusTest, AFinalStatusOf400OrMoreIsAFailedRequest) {
  const struct {
    int status;
    bool ok;
    // Status and standard reason phrase. A status with no such phrase, like 599, gives the number
    // alone.
    std::string failure;
  } cases[] = {
      {200, true, ""},
      {201, true, ""},
      {400, false, "HTTP 400 Bad Request"},
      {403, false, "HTTP 403 Forbidden"},
      {404, false, "HTTP 404 Not Found"},
      {500, false, "HTTP 500 Internal Server Error"},
      {502, false, "HTTP 502 Bad Gateway"},
      {599, false, "HTTP 599"},
  };
  for (const auto& c : cases) {
    // With one answer in the script, the plain request at the end of the loop gets the same status
    // as the polite one.
    ScriptedServer server({{c.status, "", "{\"results\": []}"}});
    PageFetcher fetcher;
    std::string page;
    EXPECT_EQ(
        fetcher.FetchUrl("http://api.status.example/q", page, LineFeeds::Keep, Manners::Polite),
        c.ok)
        << c.status;
    EXPECT_EQ(fetcher.Failure(), c.failure) << c.status;
    // Plainly, the status is not looked at.
    EXPECT_TRUE(fetcher.FetchUrl("http://api.status.example/q", page, LineFeeds::Keep)) << c.status;
  }
}

// The status that counts is the one of the answer a redirect leads to.
TEST(PoliteStatusTest, TheStatusAfterTheRedirectsCounts) {
  LoopbackProxy proxy([](const httplib::Request& request, httplib::Response& response) {
    // The redirect's own status is below 400, so judging the first answer would let this request
    // pass. Every path except /moved redirects there, which makes the chain one step long.
    if (request.path == "http://api.status.example/moved") {
      response.status = 404;
      response.set_content("gone", "text/plain");
    } else {
      response.set_redirect("http://api.status.example/moved");
    }
  });
  ThroughProxy env(proxy.Url());
  PageFetcher fetcher;
  std::string page;
  EXPECT_FALSE(
      fetcher.FetchUrl("http://api.status.example/q", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_EQ(fetcher.Failure(), "HTTP 404 Not Found");
  EXPECT_EQ(fetcher.FinalUrl(), "http://api.status.example/moved");
}

// A polite request follows redirects under the same limits as a plain one: ten at most,
// only to http or https, the answer at the end of them being the page.
TEST(PoliteRedirectTest, KeepsTheLimitsOfEveryRequest) {
  LoopbackProxy proxy([](const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    const std::string path = target.substr(target.find("/", std::string("http://").size()));
    const auto hops = std::count(path.begin(), path.end(), 'x');
    if (path == "/file") {
      response.set_redirect("file:///etc/passwd");
    } else if (path.starts_with("/forever") || hops < 10) {
      response.set_redirect(target + "x");
      response.set_content("redirect body", "text/plain");
    } else {
      response.set_content("page after " + std::to_string(hops), "text/plain");
    }
  });
  ThroughProxy env(proxy.Url());
  PageFetcher fetcher;
  std::string page;
  EXPECT_TRUE(fetcher.FetchUrl("http://r.example/to", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_EQ(page, "page after 10");
  EXPECT_EQ(fetcher.FinalUrl(), "http://r.example/toxxxxxxxxxx");
  EXPECT_EQ(proxy.Requests().size(), 11u);

  page.clear();
  EXPECT_FALSE(
      fetcher.FetchUrl("http://r.example/forever", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_EQ(fetcher.Failure(), "Maximum (10) redirects followed");
  EXPECT_EQ(proxy.Requests().size(), 22u);

  page.clear();
  EXPECT_FALSE(fetcher.FetchUrl("http://r.example/file", page, LineFeeds::Keep, Manners::Polite));
  EXPECT_NE(fetcher.Failure().find("file"), std::string::npos) << fetcher.Failure();
  EXPECT_EQ(page, "");
  EXPECT_EQ(proxy.Requests().size(), 23u);
}

// The overall time is the whole request's, its redirects included: five answers of 400 ms
// each do not fit in one second, however each alone would.
TEST(PoliteRedirectTest, TheOverallTimeCoversEveryRedirect) {
  LoopbackProxy* proxyPtr = nullptr;
  LoopbackProxy proxy([&](const httplib::Request& request, httplib::Response& response) {
    proxyPtr->WaitUnlessStopping(400ms);
    if (request.target.size() < std::string("http://slow.example/xxxxx").size()) {
      response.set_redirect(request.target + "x");
    } else {
      response.set_content("at last", "text/plain");
    }
  });
  proxyPtr = &proxy;
  ThroughProxy env(proxy.Url());
  FetchLimits limits;
  limits.totalTimeoutMs = 1000;
  for (const Manners manners : {Manners::Plain, Manners::Polite}) {
    PageFetcher fetcher(limits);
    std::string page;
    EXPECT_FALSE(fetcher.FetchUrl("http://slow.example/", page, LineFeeds::Keep, manners));
    EXPECT_NE(fetcher.Failure().find("timed out"), std::string::npos) << fetcher.Failure();
  }
}

TEST(RetryAfterDelayTest, ReadsSecondsAndDates) {
  // A fixed moment instead of the real clock, so the expected delays are exact. curl_getdate
  // returns -1 for a date it cannot read.
  const std::time_t now = curl_getdate("Sun, 06 Nov 1994 08:49:37 GMT", nullptr);
  ASSERT_NE(now, -1);
  const struct {
    const char* value;
    // No value means the header names no time, which differs from 0 s, meaning at once. Counted
    // from 08:49:37, the date 08:50:07 gives 30 s, and 08:00:00 has passed and gives 0 s. The
    // three spellings are the date forms HTTP knows. A number too large to hold is cut to 24 h
    // instead of overflowing.
    std::optional<std::chrono::seconds> delay;
  } cases[] = {
      {"0", 0s},
      {"30", 30s},
      {"31", 31s},
      {"99999999999999999999999", 24h},
      {"Sun, 06 Nov 1994 08:50:07 GMT", 30s},
      {"Sunday, 06-Nov-94 08:49:47 GMT", 10s},
      {"Sun Nov  6 08:49:52 1994", 15s},
      {"Sun, 06 Nov 1994 08:00:00 GMT", 0s},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"soon", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RetryAfterDelay(c.value, now), c.delay) << c.value;
  }
}

TEST(HostKeyOfTest, IsTheNormalisedHostAndPortOrNothing) {
  const struct {
    const char* url;
    const char* key;
  } cases[] = {
      {"https://API.Openverse.example/v1/audio/?q=x", "api.openverse.example:443"},
      {"https://api.openverse.example:443/v1/", "api.openverse.example:443"},
      {"http://user:pw@Host.example:8080/path", "host.example:8080"},
      {"http://svc.example./", "svc.example:80"},
      {"HTTP://SVC.Example.:80/x", "svc.example:80"},
      {"http://[::1]:80/", "[::1]:80"},
      {"not a url", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostKeyOf(c.url), c.key) << c.url;
}

// A certificate for 127.0.0.1 that nobody vouches for: only its trust is wrong.
struct SelfSigned {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> cert{X509_new(), &X509_free};

  // Fills in and signs the certificate; false means it must not be used. The signature covers the
  // other fields, so signing has to stay the last step.
  bool Make() {
    X509* c = cert.get();
    if (!key || !c) return false;
    // Versions are numbered from zero: 2 means X.509 version 3, the one that allows the extension
    // added below.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    // Starts a minute in the past and runs for an hour, so the dates cannot be the reason for a
    // refusal.
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed.
    X509_set_issuer_name(c, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, c, c, nullptr, nullptr, 0);
    // Clients match an IP address against this extension, so with it the address is right and
    // cannot cause the refusal.
    X509_EXTENSION* altName =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    if (altName == nullptr) return false;
    X509_add_ext(c, altName, -1);
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_EXTENSION_free(altName);
    return X509_sign(c, key.get(), EVP_sha256()) > 0;
  }
};

// https goes only to servers the system's certificate store vouches for, politely or not.
TEST(HttpsTest, ASelfSignedServerIsAFailedRequest) {
  SelfSigned identity;
  ASSERT_TRUE(identity.Make());
  httplib::SSLServer server(identity.cert.get(), identity.key.get());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"results\": []}", "application/json");
  });
  // Binding comes before the listening thread starts, so the port the system picked is known here.
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  ASSERT_TRUE(WaitFor([&] { return server.is_running(); }));

  // The server answers a client that does not check: only the certificate is refused.
  httplib::SSLClient unchecked("127.0.0.1", port);
  unchecked.enable_server_certificate_verification(false);
  const auto answer = unchecked.Get("/");
  EXPECT_TRUE(answer && answer->status == 200);

  {
    // A no_proxy of "*" makes libcurl go directly to every host, so the request meets this
    // server's certificate.
    ScopedEnv noProxy("no_proxy", "*"), https("https_proxy", std::nullopt),
        httpsUpper("HTTPS_PROXY", std::nullopt);
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
    for (const Manners manners : {Manners::Plain, Manners::Polite}) {
      PageFetcher fetcher;
      std::string page;
      EXPECT_FALSE(fetcher.FetchUrl(url, page, LineFeeds::Keep, manners));
      // Asks for the reason too, since a refused connection would also make the fetch fail.
      EXPECT_NE(fetcher.Failure().find("certificate"), std::string::npos) << fetcher.Failure();
      EXPECT_EQ(page, "");
    }
  }
  // Makes listen_after_bind return; without it the join would wait forever.
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace velmora
