// A search run's workers against the engine catalogue server on loopback, reporting to a
// recording sink: which terms they take, what they post, and how failures are counted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "CatalogueServer.h"
#include "EnginePages.h"
#include "config/Settings.h"
#include "engines/EngineIndex.h"
#include "search/HitText.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "support/RunTerms.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

const char* const kTenTerms[] = {"Wordzero", "Wordone", "Wordtwo",   "Wordthree", "Wordfour",
                                 "Wordfive", "Wordsix", "Wordseven", "Wordeight", "Wordnine"};

// Records what workers post, from any thread: the steps, and per term the hits and the last
// label the results gave it.
class RecordingSink : public SearchSink {
 public:
  void Post(SearchReport report) override {
    std::lock_guard lock(mutex_);
    switch (report.kind) {
      case SearchReport::Kind::EngineSearched:
        ++engineSteps;
        if (report.results) {
          std::vector<SearchResult>& termHits = hits[report.term];
          termHits.insert(termHits.end(), report.results->hits.begin(), report.results->hits.end());
          labels[report.term] = report.results->Label();
        }
        return;
      case SearchReport::Kind::TermSearched:
        ++termSteps;
        return;
      case SearchReport::Kind::WorkerEnded:
        ++done;
        return;
      case SearchReport::Kind::EngineWaiting:
        return;
    }
  }

  int RecordCount() const {
    int count = 0;
    for (const auto& [term, termHits] : hits) count += static_cast<int>(termHits.size());
    return count;
  }

  int engineSteps = 0;
  int termSteps = 0;
  int done = 0;
  std::map<TreeItem, std::vector<SearchResult>> hits;
  std::map<TreeItem, std::string> labels;  // a term without results has none

 private:
  std::mutex mutex_;
};

std::string LabelOf(const RecordingSink& sink, const RunTerm& term) {
  auto it = sink.labels.find(term.item);
  return it == sink.labels.end() ? std::string(term.text) : it->second;
}

void WaitForEnd(const SearchRun& run) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!run.Finished() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(run.Finished()) << "the run did not end";
}

SettingsValues WithEngines(std::array<bool, 4> engines) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = engines;
  return values;
}

class SearchRunTest : public ::testing::Test {
 protected:
  void TearDown() override {
    server.reset();
    unsetenv("http_proxy");
  }

  void StartServer(catalogue::ServerOptions options, const std::string& catalogueText) {
    WriteFile(dir.File("catalogue.tsv"), catalogueText);
    options.cataloguePath = dir.File("catalogue.tsv");
    server = std::make_unique<catalogue::CatalogueServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server->Port())).c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }

  void StartServer() {
    std::string text;
    for (const char* term : kTenTerms) text += std::string("Band\t") + term + "\t120\t.mp3\n";
    StartServer({}, text);
  }

  TempDir dir;
  std::unique_ptr<catalogue::CatalogueServer> server;
  RecordingSink sink;
};

TEST_F(SearchRunTest, AWorkerThatCannotStartIsSkippedAndTheOthersTakeEveryTerm) {
  StartServer();
  SettingsValues settings;
  settings.engineEnabled.Set(BlogPlaylists, true);
  int attempts = 0;
  auto everyOtherFails = [&](std::function<void()> work) -> std::optional<std::thread> {
    if (attempts++ % 2 == 1) return std::nullopt;
    return StartThread(std::move(work));
  };
  SearchRun run(1, RunTerms({std::begin(kTenTerms), std::end(kTenTerms)}), RunSettingsOf(settings),
                sink, everyOtherFails);
  EXPECT_EQ(run.Start(4), 2);
  WaitForEnd(run);
  EXPECT_EQ(sink.done, 2);
  EXPECT_EQ(sink.termSteps, 10);
  EXPECT_EQ(sink.engineSteps, 10);
  EXPECT_EQ(sink.RecordCount(), 10);
}

TEST_F(SearchRunTest, ARemovedTermHasItsRemainingEnginesSkipped) {
  catalogue::ServerOptions options;
  options.delayMs = 200;
  std::string text;
  for (const char* term : kTenTerms) text += std::string("Band\t") + term + "\t120\t.mp3\n";
  StartServer(options, text);
  const RunTermList list = RunTerms({"Wordzero", "Wordone"});
  const std::vector<RunTerm>& terms = list.terms;
  SearchRun run(1, list, RunSettingsOf(WithEngines({true, true, true, true})), sink);
  run.MarkRemoved(terms[1].item);  // before any worker takes it
  run.MarkRemoved(99);             // one the run does not hold
  run.Start(1);
  WaitForEnd(run);
  EXPECT_EQ(sink.engineSteps, 8) << "every engine still steps the bar";
  EXPECT_EQ(sink.labels.count(terms[1].item), 0u) << "no request for the removed term";
  EXPECT_EQ(run.Requests().made, 4);
  EXPECT_EQ(LabelOf(sink, terms[0]), "Wordzero (3/3)");
}

// Every tenth term's page is cut off inside its hit's link (the connection closes short of
// the announced length) while four workers search at once: no page's text may reach another
// term, neither as a hit nor in the counts.
TEST_F(SearchRunTest, APageCutOffMidBodyPutsNoHitUnderAnotherTerm) {
  std::string catalogueText;
  std::vector<std::string> labels;
  std::vector<catalogue::Song> songs;
  for (int i = 0; i < 200; ++i) {
    char artist[16];
    std::snprintf(artist, sizeof artist, "Artist%03d", i);
    labels.push_back(artist);
    songs.push_back({artist, "Song", 200, ".mp3"});
    catalogueText += std::string(artist) + "\tSong\t200\t.mp3\n";
  }
  // The names are of one length, so every page has its link at the same offset.
  const std::string page = catalogue::TrackIndexPage("Artist010", {&songs[10]});
  const std::size_t link = page.find("Play('http");
  ASSERT_NE(link, std::string::npos);
  catalogue::ServerOptions options;
  options.cutAfterBytes = link + 30;
  options.cutOnly = {"0&dur="};  // Artist000, Artist010, ...
  StartServer(options, catalogueText);
  SettingsValues values = WithEngines({false, false, true, false});
  values.saveMp3Only = false;  // so that a mixed-up link would be accepted and seen

  const RunTermList list = RunTerms(labels);
  const std::vector<RunTerm>& terms = list.terms;
  SearchRun run(1, list, RunSettingsOf(values), sink);
  run.Start(4);
  WaitForEnd(run);

  int wrongHits = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const bool cut = i % 10 == 0;
    EXPECT_EQ(LabelOf(sink, terms[i]), cut ? labels[i] : labels[i] + " (1/1)");
    for (const SearchResult& hit : sink.hits[terms[i].item]) {
      if (cut || hit.url != catalogue::SongFileUrl(songs[i])) ++wrongHits;
    }
  }
  EXPECT_EQ(wrongHits, 0);
  EXPECT_EQ(sink.RecordCount(), 180);
}

// Throws as running out of memory would while fetching one term's page.
class ThrowingFetcher : public PageFetcher {
 public:
  explicit ThrowingFetcher(std::string badQuery) : badQuery_(std::move(badQuery)) {}
  bool FetchUrl(const std::string& url, std::string& page, LineFeeds lineFeeds,
                Manners manners) override {
    if (url.find("/" + badQuery_ + "/") != std::string::npos) throw std::bad_alloc();
    return PageFetcher::FetchUrl(url, page, lineFeeds, manners);
  }

 private:
  std::string badQuery_;
};

TEST_F(SearchRunTest, AnExceptionInAWorkerFailsThatRequestOnly) {
  StartServer();
  const RunTermList list = RunTerms({"Wordzero", "Wordone", "Wordtwo"});
  const std::vector<RunTerm>& terms = list.terms;
  SearchRun run(
      1, list, RunSettingsOf(WithEngines({false, false, false, true})), sink, StartThread,
      [](const std::atomic<bool>&) { return std::make_unique<ThrowingFetcher>("Wordone"); });
  run.Start(1);
  WaitForEnd(run);
  EXPECT_EQ(LabelOf(sink, terms[0]), "Wordzero (1/1)");
  EXPECT_EQ(LabelOf(sink, terms[1]), "Wordone");
  EXPECT_EQ(LabelOf(sink, terms[2]), "Wordtwo (1/1)");
  EXPECT_EQ(sink.engineSteps, 3);
  const RequestCounts counts = run.Requests();
  EXPECT_EQ(counts.made, 3);
  EXPECT_EQ(counts.failed, 1);
  EXPECT_EQ(counts.firstFailure, "std::bad_alloc");
}

// Settings changed after a run is made (no engine, a minimum no hit reaches) count from the
// next run on: the workers use the copy taken when the run was made.
TEST_F(SearchRunTest, ARunKeepsTheSettingsItWasMadeWith) {
  StartServer();
  SettingsValues values = WithEngines({false, true, false, false});
  const RunTermList list = RunTerms({"Wordzero", "Wordone"});
  const std::vector<RunTerm>& terms = list.terms;
  SearchRun run(1, list, RunSettingsOf(values), sink);
  values.engineEnabled = {false, false, false, false};
  values.minSongLength = 100000;
  run.Start(2);
  WaitForEnd(run);
  EXPECT_EQ(LabelOf(sink, terms[0]), "Wordzero (1/1)");
  EXPECT_EQ(LabelOf(sink, terms[1]), "Wordone (1/1)");
  EXPECT_EQ(sink.engineSteps, 2);
}

// A hit of an engine without titles shows the title its link makes. A run that keeps such
// titles holds it beside the link; one that keeps none (no best is chosen from it) holds the
// file name only in the link, and the same title is made from it when read. A page's own
// titles are kept either way.
TEST_F(SearchRunTest, ARunKeepingNoLinkTitlesHoldsEachFileNameOnceAndShowsTheSameTitles) {
  StartServer();
  const RunTermList list = RunTerms({"Wordzero"});
  std::map<bool, std::vector<SearchResult>> found;
  for (const bool keep : {true, false}) {
    RecordingSink recorded;
    // The first engine's hits are titled by their links, the fourth's by their page.
    RunSettings settings = RunSettingsOf(WithEngines({true, false, false, true}));
    settings.keepLinkTitles = keep;
    SearchRun run(1, list, settings, recorded);
    run.Start(1);
    WaitForEnd(run);
    found[keep] = recorded.hits[list.terms[0].item];
  }
  const std::vector<SearchResult>& kept = found[true];
  const std::vector<SearchResult>& made = found[false];
  ASSERT_EQ(made.size(), kept.size());
  int fromLinks = 0;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(kept[i].url);
    EXPECT_FALSE(kept[i].titleFromLink);
    EXPECT_EQ(TitleOf(made[i]), kept[i].title);
    EXPECT_EQ(made[i], kept[i]) << "the same hit, whether its title is kept or made";
    EXPECT_EQ(made[i].titleFromLink, made[i].engine == MetaSearch);
    if (!made[i].titleFromLink) continue;
    ++fromLinks;
    EXPECT_EQ(kept[i].title, TitleFromLink(kept[i].url));
    EXPECT_EQ(made[i].title.capacity(), std::string().capacity()) << "no second copy kept";
  }
  EXPECT_GT(fromLinks, 0);
  EXPECT_LT(fromLinks, static_cast<int>(kept.size())) << "the page's titles are there too";
}

TEST_F(SearchRunTest, RequestCountsTellFailuresWithLibcurlsReason) {
  StartServer();
  setenv("http_proxy", "http://127.0.0.1:9", 1);  // nothing listens there
  SearchRun run(1, RunTerms({"Wordzero", "Wordone"}),
                RunSettingsOf(WithEngines({true, false, true, false})), sink);
  run.Start(2);
  WaitForEnd(run);
  const RequestCounts counts = run.Requests();
  EXPECT_EQ(counts.made, 4);
  EXPECT_EQ(counts.failed, 4);
  EXPECT_NE(counts.firstFailure.find("127.0.0.1"), std::string::npos) << counts.firstFailure;
}

// The fetchers alive at once, each a live worker with its connections.
class LiveFetchers {
 public:
  FetcherFactory Factory() {
    return [this](const std::atomic<bool>& stop) {
      return std::make_unique<Counted>(*this, MakeReusingFetcher(stop));
    };
  }
  int Now() const { return now_.load(); }
  int Most() const { return most_.load(); }

 private:
  // A real fetcher (watching its run's stop flag) that counts itself while it lives.
  class Counted : public PageFetcher {
   public:
    Counted(LiveFetchers& live, std::unique_ptr<PageFetcher> fetcher)
        : live_(live), fetcher_(std::move(fetcher)) {
      const int now = ++live_.now_;
      int most = live_.most_.load();
      while (now > most && !live_.most_.compare_exchange_weak(most, now)) {
      }
    }
    ~Counted() override { --live_.now_; }
    bool FetchUrl(const std::string& url, std::string& page, LineFeeds lineFeeds,
                  Manners manners) override {
      return fetcher_->FetchUrl(url, page, lineFeeds, manners);
    }

   private:
    LiveFetchers& live_;
    std::unique_ptr<PageFetcher> fetcher_;
  };

  std::atomic<int> now_{0};
  std::atomic<int> most_{0};
};

// Delivers what workers post, as the window's event loop does, for a while.
void DeliverFor(SearchSession& session, std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
    session.Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Delivers what workers post until done() holds, for at most 30 s; returns done().
bool DeliverUntil(SearchSession& session, const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < until) {
    session.Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Against a server slower than any run lasts, search after search (as repeated Options,
// Apply, Search would): the ended runs' workers count against the cap until they end, which
// a stop makes them do within about a second; the current run is then topped up.
TEST_F(SearchRunTest, TheWorkerCapHoldsAcrossRunsAndStoppedWorkersEndQuickly) {
  catalogue::ServerOptions options;
  options.delayMs = 30000;
  StartServer(options, "Band\tWordzero\t120\t.mp3\n");
  SettingsValues settings = WithEngines({false, true, false, false});
  settings.maxSearches = kMaxSearchWorkers;
  LiveFetchers live;
  SearchSession session;
  std::string list;
  for (int i = 0; i < 3 * kMaxSearchWorkers; ++i) list += "term" + std::to_string(i) + "\r\n";
  session.RebuildTerms(list);

  // The threads the current run has started, counted as the session starts them.
  int started = 0;
  const ThreadStarter countingStarter = [&started](std::function<void()> work) {
    std::optional<std::thread> thread = StartThread(std::move(work));
    if (thread) ++started;
    return thread;
  };
  for (int run = 0; run < 8; ++run) {
    started = 0;
    session.StartRun(RunSettingsOf(settings), countingStarter, live.Factory());
    EXPECT_TRUE(session.Running()) << "a run waiting for workers has not ended";
    DeliverFor(session, std::chrono::milliseconds(100));
  }
  EXPECT_LE(live.Most(), kMaxSearchWorkers);

  // As the ended runs' workers go, the current run is topped up until it has them all.
  EXPECT_TRUE(DeliverUntil(
      session, [&] { return started >= kMaxSearchWorkers && live.Now() >= kMaxSearchWorkers; }));
  EXPECT_EQ(started, kMaxSearchWorkers);
  EXPECT_EQ(live.Now(), kMaxSearchWorkers);
  EXPECT_TRUE(session.Running());

  const auto stopped = std::chrono::steady_clock::now();
  session.EndRun();
  while (live.Now() > 0 && std::chrono::steady_clock::now() - stopped < std::chrono::seconds(10)) {
    session.Deliver();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(live.Now(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::milliseconds(2500));
  EXPECT_LE(live.Most(), kMaxSearchWorkers);
}

}  // namespace
}  // namespace velmora::testing
