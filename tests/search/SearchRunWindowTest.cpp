// The search run end to end against the engine catalogue server on loopback: workers,
// progress, relabelled terms, and the races with rebuilding and deleting terms.
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

#include "CatalogueServer.h"
#include "EnginePages.h"
#include "app/MainWindow.h"
#include "app/ResultsCommands.h"
#include "config/EngineFile.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "search/ResultsTree.h"
#include "search/SearchRun.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/ServiceRefusals.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

// Songs whose fate in the default filter (90 < length < 900, ".mp3" only) is plain to see.
constexpr char kCatalogue[] =
    "Test Artist\tKeeper\t100\t.mp3\n"
    "Test Artist\tToo Short\t50\t.mp3\n"
    "Test Artist\tToo Long\t950\t.mp3\n"
    "Test Artist\tOther Format\t200\t.ogg\n"
    "Band\tWordzero\t120\t.mp3\n"
    "Band\tWordone\t121\t.mp3\n"
    "Band\tWordtwo\t122\t.mp3\n"
    "Band\tWordthree\t123\t.mp3\n"
    "Band\tWordfour\t124\t.mp3\n"
    "Band\tWordfive\t125\t.mp3\n"
    "Band\tWordsix\t126\t.mp3\n"
    "Band\tWordseven\t127\t.mp3\n"
    "Band\tWordeight\t128\t.mp3\n"
    "Band\tWordnine\t129\t.mp3\n";

const char* const kTenTerms[] = {"Wordzero", "Wordone", "Wordtwo",   "Wordthree", "Wordfour",
                                 "Wordfive", "Wordsix", "Wordseven", "Wordeight", "Wordnine"};

// A loopback proxy in front of the catalogue server that holds back every request whose URL
// names `held` until Release() (or its stop), so a test can act mid-run while the run is
// certain to go on, however slowly a loaded machine runs the rest.
class HoldingForwarder {
 public:
  HoldingForwarder(int cataloguePort, std::string held)
      : port_(cataloguePort),
        held_(std::move(held)),
        proxy_([this](const httplib::Request& request, httplib::Response& response) {
          Forward(request, response);
        }) {}

  std::string Url() const { return proxy_.Url(); }
  void Release() { released_ = true; }

 private:
  void Forward(const httplib::Request& request, httplib::Response& response) {
    if (request.target.find(held_) != std::string::npos) {
      while (!released_ && proxy_.WaitUnlessStopping(std::chrono::milliseconds(5))) {
      }
    }
    RelayToLoopback(port_, request, response);
  }

  const int port_;
  const std::string held_;
  std::atomic<bool> released_{false};
  LoopbackProxy proxy_;  // last: it stops while the rest is whole
};

class SearchRunTest : public GuiTest {
 protected:
  void TearDown() override {
    window.reset();  // its workers end before the servers they talk to
    forwarder.reset();
    server.reset();
    unsetenv("http_proxy");
    GuiTest::TearDown();
  }

  void StartServer(catalogue::ServerOptions options = {}) {
    WriteFile(dir.File("catalogue.tsv"), kCatalogue);
    options.cataloguePath = dir.File("catalogue.tsv");
    server = std::make_unique<catalogue::CatalogueServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(server->Port());
    setenv("http_proxy", proxy.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }

  // Puts a HoldingForwarder in front of the started server, as the workers' proxy.
  void HoldBack(const std::string& held) {
    forwarder = std::make_unique<HoldingForwarder>(server->Port(), held);
    setenv("http_proxy", forwarder->Url().c_str(), 1);
  }

  // Serves the workers until the store holds `hits` hits of the term in row `row`.
  bool ServeUntilHits(int row, int hits) {
    const ResultStore& store = window->Results();
    return QTest::qWaitFor([&] { return store.TermCount() > row && store.HitCount(row) >= hits; },
                           60000);
  }

  void OpenWindow(std::array<bool, 4> engines, int maxSearches) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = engines;
    values.maxSearches = maxSearches;
    OpenMainWindow(values);
  }

  void OpenList(const std::vector<std::string>& terms, const char* name = "list.txt") {
    std::string text;
    for (const std::string& term : terms) text += term + "\r\n";
    WriteFile(dir.File(name), text);
    ASSERT_TRUE(window->OpenListFile(dir.File(name)));
  }

  // Serves the workers until the window shows the run's end: the bar is full once every
  // enabled engine of every term has reported.
  void WaitForRunEnd() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return ProgressBarFull(*window); }, 60000))
        << "the run did not end";
    QCoreApplication::processEvents();
  }

  // Presses Search and returns how many threads it started: one per search worker. The
  // server's delay keeps every worker busy past the count. The in-process server starts its
  // own threads a moment after it listens, so the count is taken once it holds still.
  int SearchCountingWorkers() {
    const int before = SteadyThreadCount();
    window->OnSearch();
    return ThreadCount() - before;
  }

  static int SteadyThreadCount() {
    QElapsedTimer clock;
    clock.start();
    int count = ThreadCount();
    QElapsedTimer still;
    still.start();
    while (still.elapsed() < 100 && clock.elapsed() < 3000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const int now = ThreadCount();
      if (now != count) still.restart();
      count = now;
    }
    return count;
  }

  static int ThreadCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
      ++count;
    }
    return count;
  }

  // Keeps the event loop going for a while, so late reports would arrive.
  static void Serve(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  // The records of a term's hits, each of which the tree shows as its title.
  std::vector<SearchResult> Hits(int termRow) const {
    const std::vector<SearchResult> hits = HitsOf(window->Results(), termRow);
    const QAbstractItemModel& model = *window->Tree().model();
    const QModelIndex term = model.index(termRow, 0);
    EXPECT_EQ(model.rowCount(term), static_cast<int>(hits.size()));
    for (int row = 0; row < model.rowCount(term) && row < static_cast<int>(hits.size()); ++row) {
      EXPECT_EQ(model.index(row, 0, term).data().toString(),
                QString::fromStdString(hits[row].title))
          << "a hit is labelled with its title";
    }
    return hits;
  }

  // Three terms searched in the shown window, the tree expanded and repainted.
  void ShowSearchedTree() {
    StartServer();
    OpenWindow({true, false, true, true}, 6);
    OpenList({"Test Artist", "Wordfive", "Nothing Here"});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->OnSearch();
    WaitForRunEnd();
    window->Tree().expandAll();
    Serve(100);  // the tree repaints its last changes
  }

  QProgressBar* Progress() const { return Find<QProgressBar>(window.get(), "progressBar"); }
  bool Enabled(const char* name) const {
    return Find<QPushButton>(window.get(), name)->isEnabled();
  }

  std::unique_ptr<catalogue::CatalogueServer> server;
  std::unique_ptr<HoldingForwarder> forwarder;
};

TEST_F(SearchRunTest, ThreeTermsTwoEnginesAndSixSearchesStartThreeWorkersAndFillTheBar) {
  catalogue::ServerOptions options;
  options.delayMs = 200;
  StartServer(options);
  OpenWindow({true, true, false, false}, 6);
  OpenList({"Wordzero", "Wordone", "Wordtwo"});
  EXPECT_EQ(SearchCountingWorkers(), 3);
  EXPECT_EQ(Progress()->minimum(), 0);
  EXPECT_EQ(Progress()->maximum(), 6);
  EXPECT_FALSE(Enabled("searchButton"));
  WaitForRunEnd();

  EXPECT_EQ(Progress()->value(), 6);
  EXPECT_EQ(TermLabels(),
            (std::vector<std::string>{"Wordzero (2/2)", "Wordone (2/2)", "Wordtwo (2/2)"}));
  EXPECT_FALSE(Enabled("searchButton")) << "stays disabled after the run";
  EXPECT_TRUE(Enabled("exportButton"));
  const std::vector<SearchResult> hits = Hits(0);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].lengthSec, 120);
  EXPECT_EQ(hits[0].title, "Band - Wordzero.mp3") << "the link's escapes decoded";
  EXPECT_EQ(hits[0].url, "http://files.velmora.example/songs/Band%20-%20Wordzero.mp3");
}

// While a service makes a request wait, the bar reads it; once the run ends, no text again.
TEST_F(SearchRunTest, TheBarReadsAServicesWaitWhileItLasts) {
  LoopbackProxy busy([](const httplib::Request&, httplib::Response& response) {
    response.status = 429;
    response.set_header("Retry-After", "59");
    response.set_content("throttled", "text/plain");
  });
  setenv("http_proxy", busy.Url().c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  WriteFile((std::filesystem::path(ConfigPath()).parent_path() / "engines.json").string(),
            R"({"engines": [{"key": "openverse", "label": "Openverse", "reader": "openverse",
                "url": "http://svc.example/v1/audio/?q={query}"}]})");
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, false, false, false};
  values.engineEnabled.Set(BlogPlaylists + 1, true);
  values.maxSearches = 1;
  OpenMainWindow(values);
  OpenList({"Harbour"});
  EXPECT_FALSE(Progress()->isTextVisible());
  window->OnSearch();
  ASSERT_TRUE(QTest::qWaitFor(
      [this] { return Progress()->text() == QStringLiteral("Openverse asks to wait 59 s"); },
      30000));
  EXPECT_TRUE(Progress()->isTextVisible());
  OpenList({"Harbour"}, "again.txt");  // a new list ends the run
  EXPECT_FALSE(Progress()->isTextVisible());
  window.reset();
  EXPECT_EQ(busy.Requests().size(), 1u);
}

TEST_F(SearchRunTest, TwoWorkersSearchEachOfTenTermsOnce) {
  catalogue::ServerOptions options;
  options.delayMs = 50;
  StartServer(options);
  OpenWindow({false, false, false, true}, 2);
  OpenList(std::vector<std::string>(std::begin(kTenTerms), std::end(kTenTerms)));
  EXPECT_EQ(SearchCountingWorkers(), 2);
  WaitForRunEnd();
  const std::vector<std::string> labels = TermLabels();
  ASSERT_EQ(labels.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(labels[i], std::string(kTenTerms[i]) + " (1/1)");
    const std::vector<SearchResult> hits = Hits(i);
    ASSERT_EQ(hits.size(), 1u) << "each term searched exactly once";
    EXPECT_EQ(hits[0].lengthSec, -1);
    EXPECT_EQ(hits[0].title, std::string("Band - ") + kTenTerms[i]) << "the playlist's title";
  }
  EXPECT_EQ(Progress()->value(), 10);
}

TEST_F(SearchRunTest, WithNoEngineEveryTermStillReportsButNoneIsRelabelled) {
  StartServer();
  OpenWindow({false, false, false, false}, 6);
  OpenList({"Wordzero", "Wordone"});
  window->OnSearch();
  EXPECT_EQ(Progress()->value(), Progress()->minimum());
  EXPECT_LT(Progress()->minimum(), Progress()->maximum()) << "an empty bar, not a busy one";
  // Without an engine the bar has nothing to count; a term's report enables the export.
  ASSERT_TRUE(QTest::qWaitFor([this] { return Enabled("exportButton"); }, 60000));
  Serve(200);  // the other term's report too
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Wordzero", "Wordone"}));
  EXPECT_TRUE(Enabled("exportButton"));
}

TEST_F(SearchRunTest, NoWorkerStartsForAnEmptyListOrNoSearches) {
  StartServer();
  OpenWindow({true, false, false, false}, 0);
  OpenList({"Wordzero"});
  EXPECT_EQ(SearchCountingWorkers(), 0);
  EXPECT_FALSE(Enabled("searchButton"));
  EXPECT_EQ(Progress()->value(), 0);
  Serve(200);
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"Wordzero"});
}

TEST_F(SearchRunTest, FailedFetchesLeaveTheLabelAndMixedResultsCountOnlyWhatWasFetched) {
  catalogue::ServerOptions options;
  options.fileRedirects = {"/search"};  // every TrackIndex request ends in a refused redirect
  StartServer(options);
  OpenWindow({true, true, false, false}, 6);
  OpenList({"Test Artist", "Nothing Here"});
  window->OnSearch();
  WaitForRunEnd();
  // MetaSearch found four candidates and the filter took one; the TrackIndex fetch failed.
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Test Artist (1/4)", "Nothing Here (0/0)"}));
  ASSERT_EQ(Hits(0).size(), 1u);
  EXPECT_EQ(Hits(0)[0].lengthSec, 100);
  EXPECT_EQ(Progress()->value(), 4) << "a failed fetch still steps the bar";

  // With every fetch failing, the labels stay plain.
  setenv("http_proxy", "http://127.0.0.1:9", 1);
  OpenList({"Test Artist"});
  window->OnSearch();
  WaitForRunEnd();
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"Test Artist"});
  EXPECT_EQ(Progress()->value(), 2);
}

TEST_F(SearchRunTest, ABlankInATermIsSentAsAPlus) {
  catalogue::ServerOptions options;
  // Only a request whose query reads "Test+Artist" is refused, which leaves that term plain.
  options.fileRedirects = {"/search?q=Test+Artist&"};
  StartServer(options);
  OpenWindow({false, true, false, false}, 6);
  OpenList({"Test Artist", "Wordone"});
  window->OnSearch();
  WaitForRunEnd();
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Test Artist", "Wordone (1/1)"}));
}

TEST_F(SearchRunTest, RebuildingTheTermsEndsTheRunAndNothingLateReachesTheNewTree) {
  catalogue::ServerOptions options;
  options.delayMs = 300;
  StartServer(options);
  OpenWindow({true, true, true, true}, 2);
  OpenList(std::vector<std::string>(std::begin(kTenTerms), std::end(kTenTerms)));
  window->OnSearch();
  Serve(450);  // the first answers are in, the next requests under way

  OpenList({"Fresh One", "Fresh Two"}, "other.txt");
  Serve(1200);  // long enough for every request still under way to come back
  EXPECT_EQ(StoreRows(window->Results()), (std::vector<std::string>{"Fresh One", "Fresh Two"}));
  EXPECT_EQ(Progress()->value(), 0);
  EXPECT_FALSE(Enabled("exportButton"));

  // A new run on the new terms is not disturbed by the old one.
  OpenList({"Wordone"}, "third.txt");
  window->OnSearch();
  WaitForRunEnd();
  // The artist-only engine finds nothing: the artist is "Band".
  EXPECT_EQ(TermLabels(), std::vector<std::string>{"Wordone (3/3)"});
  EXPECT_EQ(Progress()->value(), 4);
  EXPECT_EQ(Progress()->maximum(), 4);
}

TEST_F(SearchRunTest, DeletingATermMidRunDropsItsHitsAndTheOthersGoOn) {
  catalogue::ServerOptions options;
  options.delayMs = 250;
  StartServer(options);
  HoldBack("Wordtwo");  // the others go on after the deletion
  OpenWindow({true, true, false, false}, 3);
  OpenList({"Wordzero", "Wordone", "Wordtwo"});
  window->OnSearch();
  ASSERT_TRUE(ServeUntilHits(0, 2)) << "the first term's engines answered";
  const ResultStore& tree = window->Results();
  ASSERT_EQ(tree.TermCount(), 3);
  window->Tree().Select(tree.TermAt(1));
  QTest::keyClick(&window->Tree(), Qt::Key_Delete);
  ASSERT_EQ(tree.TermCount(), 2);
  forwarder->Release();
  WaitForRunEnd();

  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Wordzero (2/2)", "Wordtwo (2/2)"}));
  EXPECT_EQ(HitTotal(tree), 4);
  EXPECT_EQ(Hits(1)[0].title, "Band - Wordtwo.mp3") << "no hit went to the wrong term";
}

void Choose(QMenu* menu, const QString& text) {
  for (QAction* entry : menu->actions()) {
    if (entry->text() == text) {
      menu->setActiveAction(entry);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  ADD_FAILURE() << "no entry " << text.toStdString();
  menu->close();
}

TEST_F(SearchRunTest, TheDeleteCommandRemovesATermAndAHitWhileWorkersFillTheTree) {
  catalogue::ServerOptions options;
  options.delayMs = 250;
  StartServer(options);
  HoldBack("Wordtwo");  // the run goes on while the user deletes
  OpenWindow({true, true, false, false}, 3);
  OpenList({"Wordzero", "Wordone", "Wordtwo"});
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->OnSearch();
  ASSERT_TRUE(ServeUntilHits(0, 2)) << "the first term's engines answered";
  ASSERT_FALSE(ProgressBarFull(*window)) << "the run goes on";
  ResultsTree& tree = window->Tree();
  const ResultStore& store = window->Results();
  ASSERT_EQ(store.TermCount(), 3);
  ASSERT_GT(store.HitCount(0), 0);
  const TreeItem second = store.TermAt(1);

  tree.setFocus();
  tree.Select(store.HitAt(0, 0));
  QTest::keyClick(&tree, Qt::Key_Delete);
  tree.Select(second);
  {
    PopupWatch watch([](QMenu* menu) { Choose(menu, "Delete"); });
    QTest::keyClick(&tree, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(watch.Seen());
  }
  forwarder->Release();
  WaitForRunEnd();

  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Wordzero (2/2)", "Wordtwo (2/2)"}));
  const std::vector<SearchResult> firstHits = Hits(0);
  ASSERT_EQ(firstHits.size(), 1u) << "the deleted hit stays gone; the second engine's came";
  EXPECT_NE(firstHits[0].url.find("Wordzero"), std::string::npos);
  for (const SearchResult& hit : Hits(1)) {
    EXPECT_NE(hit.url.find("Wordtwo"), std::string::npos) << "no hit went to the wrong term";
  }
  EXPECT_EQ(store.TermCount(), 2);
  EXPECT_EQ(HitTotal(store), 3);
}

TEST_F(SearchRunTest, ScreenshotOfTheContextMenuOnAHitAfterASearch) {
  ShowSearchedTree();
  ResultsTree& tree = window->Tree();
  const ResultStore& store = window->Results();
  ASSERT_GE(store.TermCount(), 2);
  ASSERT_GT(store.HitCount(1), 0);
  const TreeItem hit = store.HitAt(1, 0);

  QString popupName;
  QStringList enabled;
  QImage picture;
  PopupWatch watch([&](QMenu* menu) {
    popupName = menu->objectName();
    for (QAction* entry : menu->actions()) {
      if (!entry->isSeparator() && entry->isEnabled()) enabled << entry->text();
    }
    // The menu is a window of its own: paint it over the main window where it stands.
    const QImage main = window->grab().toImage();
    const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
    const QRect both = QRect(QPoint(0, 0), main.size()).united(QRect(at, menu->size()));
    picture = QImage(both.size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(-both.topLeft(), main);
    painter.drawPixmap(at - both.topLeft(), menu->grab());
    painter.end();
    menu->close();
  });
  const QPoint at = tree.viewport()->mapTo(window.get(), tree.LabelRect(hit).center());
  QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  EXPECT_TRUE(watch.Seen());

  EXPECT_EQ(popupName, "Popup Top");
  EXPECT_EQ(enabled, (QStringList{"Play selection", "Enqueue selection", "Download",
                                  "Play all results", "Enqueue all results",
                                  "Export all results...", "Download &best of each term",
                                  "Save the terms still &wanted...", "Delete", "Copy link"}));
  EXPECT_EQ(tree.Selected(), hit);
  const QString dirName = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dirName);
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(dirName + "/context-menu.png"));
}

TEST_F(SearchRunTest, ScreenshotOfASearchedTreeWithTheBarFull) {
  ShowSearchedTree();
  EXPECT_EQ(Progress()->value(), Progress()->maximum());
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Test Artist (6/12)", "Wordfive (2/2)",
                                                    "Nothing Here (0/0)"}));
  const QString dirName = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dirName);
  EXPECT_TRUE(window->grab().save(dirName + "/searched-tree.png"));
}

TEST_F(SearchRunTest, ARunStartsAtMostSixtyFourWorkersWhateverTheSetting) {
  catalogue::ServerOptions options;
  options.delayMs = 200;
  StartServer(options);
  OpenWindow({false, false, false, true}, std::numeric_limits<int>::max());
  std::vector<std::string> terms;
  for (int i = 0; i < 100; ++i) terms.push_back(kTenTerms[i % 10]);
  OpenList(terms);
  EXPECT_EQ(SearchCountingWorkers(), kMaxSearchWorkers);
  WaitForRunEnd();
  EXPECT_EQ(window->CurrentSettings().maxSearches, std::numeric_limits<int>::max())
      << "the setting stays";
  EXPECT_EQ(HitTotal(window->Results()), 100);
}

// A proxy in front of the catalogue server whose host "refusing.example" refuses every request
// with HTTP 200, as Jamendo refuses a wrong client id and the Archive a query it cannot parse.
class RefusingForwarder {
 public:
  explicit RefusingForwarder(int cataloguePort)
      : port_(cataloguePort),
        proxy_([this](const httplib::Request& request, httplib::Response& response) {
          Answer(request, response);
        }) {}

  std::string Url() const { return proxy_.Url(); }

 private:
  void Answer(const httplib::Request& request, httplib::Response& response) {
    if (request.target.starts_with("http://refusing.example/v3.0/")) {
      response.set_content(kJamendoInvalidClientId, "application/json");
      return;
    }
    if (request.target.starts_with("http://refusing.example/")) {
      response.set_content(kArchiveRefusedQuery, "application/json");
      return;
    }
    RelayToLoopback(port_, request, response);
  }

  const int port_;
  LoopbackProxy proxy_;  // last: it stops while the rest is whole
};

class RequestFailuresWindowTest : public SearchRunTest {
 protected:
  void TearDown() override {
    SearchRunTest::TearDown();
    refusing.reset();
    SetEngineTable(BuiltInEngines());
  }

  // The built-in engines with engines.json's Archive and Jamendo at the refusing host, the
  // window open with TrackIndex and both of them on, a list of two terms.
  void OpenWindowWithRefusingServices() {
    StartServer();
    refusing = std::make_unique<RefusingForwarder>(server->Port());
    setenv("http_proxy", refusing->Url().c_str(), 1);
    WriteFile(dir.File("engines.json"), R"({"engines": [
 {"key": "archive", "label": "Internet Archive", "url": "http://refusing.example/advancedsearch.php?q={query}", "reader": "archive", "item_url": "http://refusing.example/metadata/{identifier}", "file_url": "http://refusing.example/download/{identifier}/{name}"},
 {"key": "jamendo", "label": "Jamendo", "url": "http://refusing.example/v3.0/tracks/?client_id=wrong&search={query}", "reader": "jamendo"}
]})");
    SetEngineTable(LoadEngineTable(dir.path()).engines);
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = {false, true, false, false};
    for (int engine = BlogPlaylists + 1; engine < EngineCount(); ++engine) {
      const std::string_view key = EngineKey(engine);
      values.engineEnabled.Set(engine, key == "archive" || key == "jamendo");
    }
    OpenMainWindow(values);
    OpenList({"Test Artist", "Band"});
  }

  QLabel* FailuresLine() const { return Find<QLabel>(window.get(), "requestFailuresLabel"); }

  std::unique_ptr<RefusingForwarder> refusing;
};

// After a run the line under the tree tells which engines' requests failed, how many, and the
// first reason in the service's own words; the terms keep their counts of the engine that
// answered, none reads "(0/0)" for a refused request; a new list takes the line away.
TEST_F(RequestFailuresWindowTest, TheLineUnderTheTreeTellsWhichEnginesFailedAndWhy) {
  OpenWindowWithRefusingServices();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_FALSE(FailuresLine()->isVisible()) << "nothing failed yet";
  window->OnSearch();
  WaitForRunEnd();
  const QString archive =
      "Internet Archive: 2 of 2 requests failed; the first: Internet Archive: [UNSUPPORTED_VALUE] "
      "The value specified in the request is not supported";
  const QString jamendo =
      "Jamendo: 2 of 2 requests failed; the first: Jamendo: Invalid Client Id (code 5)";
  ASSERT_TRUE(FailuresLine()->isVisible());
  EXPECT_EQ(FailuresLine()->toolTip(), archive + "\n" + jamendo) << "each engine whole";
  // Cut to the window's width, the line still names every engine that failed and begins
  // each one's reason.
  const std::string cut = FailuresLine()->text().toStdString();
  EXPECT_TRUE(cut.starts_with("Failed requests: Internet Archive 2 of 2: [")) << cut;
  EXPECT_NE(cut.find("  |  Jamendo 2 of 2: "), std::string::npos) << cut;
  EXPECT_LE(FailuresLine()->fontMetrics().horizontalAdvance(FailuresLine()->text()),
            FailuresLine()->width());
  window->resize(1600, window->height());
  EXPECT_EQ(FailuresLine()->text(),
            "Failed requests: Internet Archive 2 of 2: [UNSUPPORTED_VALUE] The value specified in "
            "the request is not supported  |  Jamendo 2 of 2: Invalid Client Id (code 5)");
  EXPECT_EQ(FailuresLine()->textFormat(), Qt::PlainText) << "a server's words are no markup";
  EXPECT_GT(FailuresLine()->geometry().top(), window->Tree().geometry().bottom())
      << "under the tree";
  EXPECT_LT(FailuresLine()->geometry().bottom(), Progress()->geometry().top());
  for (const std::string& label : TermLabels()) {
    EXPECT_FALSE(label.ends_with("(0/0)")) << label;
  }
  const QString dirName = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dirName);
  window->resize(1000, window->height());
  window->Tree().expandAll();
  Serve(100);  // the tree repaints its last changes
  EXPECT_TRUE(window->grab().save(dirName + "/request-failures.png"));

  OpenList({"Test Artist"});
  EXPECT_FALSE(FailuresLine()->isVisible()) << "the line went with the run's results";
}

}  // namespace
}  // namespace velmora::testing
