// A run's requests to a public service: however many workers, few at once to its host.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "engines/HostSlots.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"

namespace velmora {
namespace {

using velmora::testing::LoopbackProxy;

class CountingSink : public SearchSink {
 public:
  void Post(SearchReport report) override {
    std::lock_guard lock(mutex_);
    if (report.kind == SearchReport::Kind::EngineSearched && report.results) {
      hits += static_cast<int>(report.results->hits.size());
      for (const SearchResult& hit : report.results->hits) fileTypes.emplace(hit.fileType.Get());
    }
  }
  std::set<std::string> FileTypes() {
    std::lock_guard lock(mutex_);
    return fileTypes;
  }
  int Hits() {
    std::lock_guard lock(mutex_);
    return hits;
  }

 private:
  std::mutex mutex_;
  int hits = 0;
  std::set<std::string> fileTypes;
};

class PoliteSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    proxy_ = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          // A proxied request names its full URL as the target, so the host can be read from it.
          const bool service = request.target.find("//svc.example/") != std::string::npos;
          std::atomic<int>& now = service ? serviceNow_ : otherNow_;
          std::atomic<int>& most = service ? serviceMost_ : otherMost_;
          const int at = ++now;
          int seen = most.load();
          // A failed exchange reloads seen, so the loop ends once the peak is at least at. With at
          // 2 and a peak of 1 it stores 2; if another thread stored 2 first, it stops without
          // writing.
          while (at > seen && !most.compare_exchange_weak(seen, at)) {
          }
          // Holding the answer makes requests overlap; instant answers might never show the peak.
          proxy_->WaitUnlessStopping(std::chrono::milliseconds(40));
          // Counted down before the answer leaves, so the worker's next request is not counted on
          // top of this one.
          --now;
          response.set_content(
              R"({"results": [{"url": "http://f.example/a.mp3", "title": "A",
                               "duration": 200000, "filetype": "mp3"}]})",
              "application/json");
        });
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    setenv("http_proxy", proxy_->Url().c_str(), 1);
  }

  void TearDown() override {
    SetEngineTable(BuiltInEngines());
    unsetenv("http_proxy");
  }

  // The built-in table with the services pointed at loopback hosts: Openverse at svc.example,
  // a second Openverse-format engine at other.example.
  static void UseServiceEngines() {
    std::vector<Engine> engines = BuiltInEngines();
    Engine& openverse = engines[BlogPlaylists + 1];
    openverse.urlForm = "http://svc.example/v1/audio/?q={query}";
    // As engines.json would make the row: the published limits are api.openverse.org's.
    openverse.documentedPace = DocumentedPaceOf(openverse.urlForm);
    Engine other = openverse;
    other.configName = "other";
    other.urlForm = "http://other.example/v1/audio/?q={query}";
    engines.push_back(other);
    SetEngineTable(std::move(engines));
  }

  std::unique_ptr<LoopbackProxy> proxy_;
  std::atomic<int> serviceNow_{0}, serviceMost_{0}, otherNow_{0}, otherMost_{0};
};

// Sixteen workers over forty terms never have more than two requests to one service host
// under way, at the server's count; a second host has its own two; every term gets its hit.
TEST_F(PoliteSearchTest, SixteenWorkersAskEachServiceHostAtMostTwoAtOnce) {
  UseServiceEngines();
  SettingsValues settings;
  settings.engineEnabled.Set(BlogPlaylists + 1, true);
  settings.engineEnabled.Set(EngineCount() - 1, true);
  settings.maxSongLength = 900;
  auto texts = std::make_shared<std::vector<std::string>>();
  for (int n = 1; n <= 40; ++n) texts->push_back("term" + std::to_string(n));
  RunTermList terms;
  terms.texts = texts;
  for (const std::string& text : *texts) terms.terms.push_back({terms.terms.size() + 1, text});
  CountingSink sink;
  {
    SearchRun run(1, terms, RunSettingsOf(settings), sink);
    ASSERT_EQ(run.Start(16), 16);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!run.Finished() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(run.Finished());
    EXPECT_EQ(run.Requests().made, 80);
    EXPECT_EQ(run.Requests().failed, 0) << run.Requests().firstFailure;
  }
  EXPECT_EQ(sink.Hits(), 80);
  // The type each service hit declares goes with it, for its download's name and its term's
  // best.
  EXPECT_EQ(sink.FileTypes(), std::set<std::string>{"mp3"});
  EXPECT_EQ(serviceMost_.load(), kPoliteRequestsPerHost);
  EXPECT_EQ(otherMost_.load(), kPoliteRequestsPerHost);
}

// What a session told of its run's waits, in order.
class WaitTexts : public SearchProgress {
 public:
  void RunStepped(bool) override {}
  void RunWaiting(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// A service that asks to come back in about a minute: the session shows the wait as the
// engine's, "Openverse asks to wait 59 s", and a stop ends the wait at once and clears it.
TEST_F(PoliteSearchTest, AServicesWaitIsShownUntilTheRunIsStopped) {
  LoopbackProxy busy([](const httplib::Request&, httplib::Response& response) {
    response.status = 429;
    response.set_header("Retry-After", "59");
    response.set_content("throttled", "text/plain");
  });
  setenv("http_proxy", busy.Url().c_str(), 1);
  UseServiceEngines();
  SettingsValues settings;
  settings.engineEnabled.Set(BlogPlaylists + 1, true);
  settings.maxSearches = 1;
  WaitTexts waits;
  SearchSession session;
  session.SetProgress(&waits);
  session.RebuildTerms("Harbour\r\n");
  session.StartRun(RunSettingsOf(settings));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waits.texts.empty() && std::chrono::steady_clock::now() < until) {
    session.WaitForPosts();
    session.Deliver();
  }
  EXPECT_EQ(waits.texts, std::vector<std::string>{"Openverse asks to wait 59 s"});
  session.EndRun();
  EXPECT_EQ(waits.texts, (std::vector<std::string>{"Openverse asks to wait 59 s", ""}));
  session.SetProgress(nullptr);
  EXPECT_EQ(busy.Requests().size(), 1u);
}

}  // namespace
}  // namespace velmora
