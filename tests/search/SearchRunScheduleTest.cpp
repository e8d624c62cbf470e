// How a run spreads a term's engines over its workers, against a loopback server that answers
// the four original engines and can hold one engine's page back: the term's hits still come
// in engine order, its label is final with its last engine, every worker has a request under
// way to the end, and removing a term or stopping the run mid-term still works.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EnginePages.h"
#include "config/Settings.h"
#include "engines/EngineDomains.h"
#include "engines/EngineIndex.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/RunTerms.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The original engine a request is for, by its URL.
int EngineOf(const std::string& target) {
  if (target.find(kMetaSearchDomain) != std::string::npos) return MetaSearch;
  if (target.find(kBlogPlaylistsDomain) != std::string::npos) return BlogPlaylists;
  return target.find("q=artist:") != std::string::npos ? TrackIndexArtist : TrackIndex;
}

// One song per engine and term, named after both, in the engine's page format.
std::string PageFor(int engine, const std::string& term) {
  const catalogue::Song song{term, "E" + std::to_string(engine), 200, ".mp3"};
  switch (engine) {
    case MetaSearch:
      return catalogue::MetaSearchPage(term, {&song});
    case BlogPlaylists:
      return catalogue::BlogPlaylist({&song});
    default:
      return catalogue::TrackIndexPage(term, {&song});
  }
}

// The term a request asks for: the first of terms its URL names.
std::string TermOf(const std::string& target, const std::vector<std::string>& terms) {
  for (const std::string& term : terms) {
    if (target.find(term) != std::string::npos) return term;
  }
  return "";
}

// Holds in place of a delay in EngineServer's `slowMs`: a page held until every other page
// of the run (each term's four engines) has been answered, or until the test lets it go. A
// test whose premise is an order of answers holds for that event, since on a loaded machine
// the others may take longer than any delay.
constexpr int kUntilTheRestAnswered = -1;
constexpr int kUntilLetGo = -2;

// Answers every engine's page for the terms, holding back the pages of (term, engine) pairs
// in `slow` for their delay (or hold); counts the requests under way at once.
class EngineServer {
 public:
  EngineServer(std::vector<std::string> terms, std::map<std::pair<std::string, int>, int> slowMs)
      : terms_(std::move(terms)), slowMs_(std::move(slowMs)) {
    proxy_ = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          Answer(request, response);
        });
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    setenv("http_proxy", proxy_->Url().c_str(), 1);
  }
  ~EngineServer() { unsetenv("http_proxy"); }

  // Every request is held until `count` have been under way at once (or `most` passed).
  void HoldUntilUnderWay(int count, std::chrono::milliseconds most) {
    holdFor_ = count;
    holdMost_ = most;
  }
  // Ends the holds kUntilLetGo.
  void LetGo() { letGo_ = true; }
  int MostAtOnce() const { return most_.load(); }
  // The requests answered so far, as (term, engine), in the order they were answered.
  std::vector<std::pair<std::string, int>> Answered() const {
    std::lock_guard lock(mutex_);
    return answered_;
  }
  int RequestsFor(const std::string& term) const {
    int count = 0;
    for (const SeenRequest& seen : proxy_->Requests()) count += TermOf(seen.target, terms_) == term;
    return count;
  }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    const int engine = EngineOf(request.target);
    const std::string term = TermOf(request.target, terms_);
    {
      std::unique_lock lock(mutex_);
      most_ = std::max(most_.load(), ++now_);
      released_ = released_ || now_ >= holdFor_;
      changed_.notify_all();
      changed_.wait_for(lock, holdMost_, [this] { return released_; });
    }
    const auto slow = slowMs_.find({term, engine});
    if (slow != slowMs_.end()) HoldBack(slow->second);
    response.set_content(PageFor(engine, term), "text/html");
    std::lock_guard lock(mutex_);
    --now_;
    answered_.emplace_back(term, engine);
  }

  // A hold ends with its event or the server's stop, and at the latest after 30 s.
  void HoldBack(int hold) {
    if (hold >= 0) {
      proxy_->WaitUnlessStopping(std::chrono::milliseconds(hold));
      return;
    }
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!HoldEnded(hold) && std::chrono::steady_clock::now() < until &&
           proxy_->WaitUnlessStopping(2ms)) {
    }
  }
  bool HoldEnded(int hold) const {
    if (hold == kUntilLetGo) return letGo_;
    std::lock_guard lock(mutex_);
    return answered_.size() + 1 >= terms_.size() * 4;
  }

  const std::vector<std::string> terms_;
  const std::map<std::pair<std::string, int>, int> slowMs_;
  std::atomic<bool> letGo_{false};
  int holdFor_ = 0;
  std::chrono::milliseconds holdMost_{0};
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int now_ = 0;
  bool released_ = false;  // holdFor_ were under way once: nothing is held any more
  std::atomic<int> most_{0};
  std::vector<std::pair<std::string, int>> answered_;
  // Last, so that it goes first: the server stops while everything its answers use is whole,
  // and proxy_ still points at it meanwhile (an explicit reset() would empty proxy_ before the
  // server's threads have ended, and an answer under way would read null).
  std::unique_ptr<LoopbackProxy> proxy_;
};

// What a term's reports said, in the order posted: per EngineSearched the engines of its hits
// and its label ("" without results), then "done" for TermSearched.
class OrderSink : public SearchSink {
 public:
  void Post(SearchReport report) override {
    std::lock_guard lock(mutex_);
    std::vector<std::string>& steps = steps_[report.term];
    if (report.kind == SearchReport::Kind::TermSearched) steps.push_back("done");
    if (report.kind != SearchReport::Kind::EngineSearched) return;
    std::string step;
    if (report.results) {
      for (const SearchResult& hit : report.results->hits) step += std::to_string(hit.engine) + " ";
      step += report.results->Label();
    }
    steps.push_back(step);
  }
  std::vector<std::string> Steps(TreeItem term) {
    std::lock_guard lock(mutex_);
    return steps_[term];
  }

 private:
  std::mutex mutex_;
  std::map<TreeItem, std::vector<std::string>> steps_;
};

SettingsValues AllFourEngines(int workers) {
  SettingsValues settings = SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {true, true, true, true};
  settings.maxSearches = workers;
  return settings;
}

void WaitForEnd(const SearchRun& run, std::chrono::milliseconds most = 30s) {
  const auto until = std::chrono::steady_clock::now() + most;
  while (!run.Finished() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds most = 10s) {
  const auto until = std::chrono::steady_clock::now() + most;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// The reports of a term one of whose engines (before its last) answers last: the held
// engine's worker finishes after the others, and the term still reads as one worker asking
// its engines in table order would have posted it.
class HeldEngineTest : public ::testing::TestWithParam<int> {};

TEST_P(HeldEngineTest, ATermsReportsComeInEngineOrderWithItsLabelFinalAtItsLastEngine) {
  const int held = GetParam();
  EngineServer server({"Slow", "Fast"}, {{{"Slow", held}, kUntilTheRestAnswered}});
  OrderSink sink;
  const RunTermList list = RunTerms({"Slow", "Fast"});
  const std::vector<RunTerm>& terms = list.terms;
  {
    SearchRun run(1, list, RunSettingsOf(AllFourEngines(8)), sink);
    ASSERT_EQ(run.Start(8), 8);
    WaitForEnd(run);
    ASSERT_TRUE(run.Finished());
  }
  const std::vector<std::pair<std::string, int>> answered = server.Answered();
  ASSERT_EQ(answered.size(), 8u);
  EXPECT_EQ(answered.back(), (std::pair<std::string, int>{"Slow", held}))
      << "the held engine answered last";
  for (const RunTerm& term : terms) {
    const std::string text(term.text);
    EXPECT_EQ(sink.Steps(term.item),
              (std::vector<std::string>{"0 " + text + " (1/1)", "1 " + text + " (2/2)",
                                        "2 " + text + " (3/3)", "3 " + text + " (4/4)", "done"}))
        << text;
  }
}

INSTANTIATE_TEST_SUITE_P(EachEngineHeldBack, HeldEngineTest,
                         ::testing::Values(MetaSearch, TrackIndex, TrackIndexArtist));

// Records the store on the session's thread at every step of the bar: no view may ever show a
// later engine's hit before an earlier one's, nor a label that does not count the hits shown.
class StoreWatch : public SearchProgress {
 public:
  explicit StoreWatch(const ResultStore& store) : store_(store) {}
  void RunStepped(bool advance) override {
    steps += advance;
    for (int row = 0; row < store_.TermCount(); ++row) {
      const int hits = store_.HitCount(row);
      for (int n = 0; n < hits; ++n) outOfOrder += store_.Hit(row, n).engine != n;
      const std::string counts = " (" + std::to_string(hits) + "/" + std::to_string(hits) + ")";
      const std::string label(store_.TermLabel(row));
      wrongLabels +=
          hits > 0 && label.substr(label.size() - std::min(label.size(), counts.size())) != counts;
    }
  }
  int steps = 0;
  int outOfOrder = 0;
  int wrongLabels = 0;

 private:
  const ResultStore& store_;
};

void DeliverToTheEnd(SearchSession& session) {
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
  session.Deliver();
}

TEST(SearchScheduleTest, TheStoreShowsEachTermsEnginesInOrderAtEveryStep) {
  EngineServer server({"Alpha", "Beta", "Gamma", "Delta"},
                      {{{"Alpha", MetaSearch}, 300}, {{"Beta", TrackIndex}, 200}});
  SearchSession session;
  StoreWatch watch(session.Store());
  session.SetProgress(&watch);
  session.RebuildTerms("Alpha\r\nBeta\r\nGamma\r\nDelta");
  session.StartRun(RunSettingsOf(AllFourEngines(4)));
  DeliverToTheEnd(session);
  EXPECT_EQ(watch.steps, 16);
  EXPECT_EQ(watch.outOfOrder, 0);
  EXPECT_EQ(watch.wrongLabels, 0);
  const ResultStore& store = session.Store();
  for (int row = 0; row < store.TermCount(); ++row) {
    EXPECT_EQ(store.HitCount(row), 4);
    EXPECT_NE(store.TermLabel(row).find(" (4/4)"), std::string::npos) << store.TermLabel(row);
  }
}

// 8 terms x 4 engines is 32 requests: 32 workers have them all under way at once, though
// most workers never search a term's first engine.
TEST(SearchScheduleTest, ThirtyTwoWorkersHaveThirtyTwoRequestsUnderWayAtOnce) {
  std::vector<std::string> texts;
  for (int n = 0; n < 8; ++n) texts.push_back("Term" + std::to_string(n));
  EngineServer server(texts, {});
  server.HoldUntilUnderWay(32, 3s);
  OrderSink sink;
  SearchRun run(1, RunTerms(texts), RunSettingsOf(AllFourEngines(32)), sink);
  ASSERT_EQ(run.Start(32), 32);
  WaitForEnd(run);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(server.MostAtOnce(), 32);
  EXPECT_EQ(run.Requests().made, 32);
  EXPECT_EQ(run.Requests().failed, 0) << run.Requests().firstFailure;
}

// A term's two engines asked by two workers whose reports one delivery takes together: the
// worker started second asks the first engine and posts it (and then the other term); the
// worker started first (whose own reports go on a lane before the other's) asks the second,
// held back until the first is posted, and posts it and the term's end. The session still
// applies them in engine order, with the label of both.
TEST(SearchScheduleTest, ATermsEnginesPostedByTwoWorkersOneDeliveryTakesApplyInEngineOrder) {
  EngineServer server({"Alpha", "Beta"}, {{{"Alpha", TrackIndex}, kUntilLetGo}});
  server.HoldUntilUnderWay(2, 10s);
  std::atomic<int> live{0};
  int starting = 0;
  const ThreadStarter secondAsksFirst = [&](std::function<void()> work) {
    const bool first = starting++ == 0;
    ++live;
    std::optional<std::thread> thread = StartThread([&, first, work = std::move(work)] {
      if (first) WaitFor([&] { return server.RequestsFor("Alpha") == 1; });
      work();
      --live;
    });
    if (!thread) --live;
    return thread;
  };
  SettingsValues settings = SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {true, true, false, false};
  settings.maxSearches = 2;
  SearchSession session;
  session.RebuildTerms("Alpha\r\nBeta");
  session.StartRun(RunSettingsOf(settings), secondAsksFirst);
  session.WaitForPosts();  // the first engine's report: the second is held until let go
  server.LetGo();
  ASSERT_TRUE(WaitFor([&] { return live.load() == 0; })) << "the workers did not end";
  session.Deliver();

  EXPECT_FALSE(session.Running());
  const ResultStore& store = session.Store();
  ASSERT_EQ(store.HitCount(0), 2);
  EXPECT_EQ(store.Hit(0, 0).engine, MetaSearch);
  EXPECT_EQ(store.Hit(0, 1).engine, TrackIndex);
  EXPECT_EQ(store.TermLabel(0), "Alpha (2/2)");
}

// A term deleted while its first two engines are under way: its last two are never asked,
// what its first two bring reaches nothing, the bar still steps for all four, and the other
// term is searched whole.
TEST(SearchScheduleTest, DeletingATermMidTermSkipsItsRemainingEngines) {
  EngineServer server({"Slow", "Other"},
                      {{{"Slow", MetaSearch}, kUntilLetGo}, {{"Slow", TrackIndex}, kUntilLetGo}});
  SearchSession session;
  StoreWatch watch(session.Store());
  session.SetProgress(&watch);
  session.RebuildTerms("Slow\r\nOther");
  const TreeItem slow = session.Store().TermAt(0);
  session.StartRun(RunSettingsOf(AllFourEngines(2)));
  ASSERT_TRUE(WaitFor([&] { return server.RequestsFor("Slow") == 2; }));
  session.DeleteItem(slow);
  server.LetGo();
  DeliverToTheEnd(session);

  EXPECT_EQ(server.RequestsFor("Slow"), 2);
  EXPECT_EQ(watch.steps, 8);
  const ResultStore& store = session.Store();
  ASSERT_EQ(store.TermCount(), 1);
  EXPECT_EQ(store.TermLabel(0), "Other (4/4)");
  EXPECT_EQ(store.HitCount(0), 4);
}

// A run stopped while a term's first engine is held back and its others have answered: the
// workers end within about a second, and the term's reports still close in order (the session
// drops an ended run's reports).
TEST(SearchScheduleTest, StoppingMidTermEndsTheWorkersSoon) {
  EngineServer server({"Slow"}, {{{"Slow", MetaSearch}, 30000}});
  std::atomic<int> live{0};
  const ThreadStarter counting = [&live](std::function<void()> work) {
    return StartThread([&live, work = std::move(work)] {
      ++live;
      work();
      --live;
    });
  };
  OrderSink sink;
  auto run = std::make_unique<SearchRun>(1, RunTerms({"Slow"}), RunSettingsOf(AllFourEngines(4)),
                                         sink, counting);
  ASSERT_EQ(run->Start(4), 4);
  ASSERT_TRUE(WaitFor([&] { return server.Answered().size() == 3; }));
  const auto stopped = std::chrono::steady_clock::now();
  run->Stop();
  WaitForEnd(*run, 5s);
  EXPECT_TRUE(run->Finished());
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2500ms);
  const std::vector<std::string> steps = sink.Steps(1);
  ASSERT_EQ(steps.size(), 5u) << "the stopped engine posts, and the held ones after it";
  EXPECT_EQ(steps[0], "") << "the stopped request has no results";
  run.reset();
  EXPECT_EQ(live.load(), 0);
}

}  // namespace
}  // namespace velmora::testing
