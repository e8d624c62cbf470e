// The download command, from the results tree's real menu to a finished row, and the main
// window's close procedure with a transfers window open.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "CatalogueServer.h"
#include "Mp3Stream.h"
#include "TransfersTestSupport.h"
#include "app/ProcessEnd.h"
#include "app/ResultsCommands.h"
#include "downloads/DownloadCommand.h"
#include "downloads/DownloadWorker.h"
#include "search/ResultsTree.h"

namespace velmora::testing {
namespace {

class DownloadCommandTest : public TransfersTest {
 protected:
  // The main window's transfers window, if any, watched so TearDown waits for its workers.
  TransfersWindow* OpenWindow() {
    auto* transfers = qobject_cast<TransfersWindow*>(window->TransfersWindow());
    Watch(transfers);
    return transfers;
  }

  // Answers the next save dialog with a file of the test's directory.
  void Choose(const std::string& name) {
    prompts.saveAnswers.push_back(QString::fromStdString(dir.File(name)));
  }

  // The command as the main window runs it: its settings' download directory, and its
  // transfers window.
  void Download(const std::string& title, const std::string& path) {
    MainWindow* main = window.get();
    OnDownload({main, main->CurrentSettings().downloadDir,
                [main] { return main->TransfersForDownload(); }},
               SearchResult{120, title, Url(path)});
    OpenWindow();
  }

  QPushButton* MainClose() const { return Find<QPushButton>(window.get(), "closeButton"); }

  // When the process ends, every worker has ended and the download named name has left
  // neither its file nor its partial file.
  void ExpectEndAfterWorkers(const std::string& name) {
    SetProcessEnder([this, name](int code) {
      endedWith.push_back(code);
      EXPECT_EQ(RunningWorkers(), 0) << "the process ended before its downloads";
      EXPECT_FALSE(FileExists(dir.File(name)));
      EXPECT_FALSE(FileExists(PartialFilePath(dir.File(name), 0)));
    });
  }
};

TEST_F(DownloadCommandTest, ProposesTheNameMadeFromTheTitleInAnMp3SaveDialog) {
  for (const std::string downloadDir : {"", "/music/incoming"}) {
    SCOPED_TRACE(downloadDir);
    SettingsValues settings = SettingsValues::FirstRunDefaults();
    settings.downloadDir = downloadDir;
    OpenMainWindow(settings);
    Download("AC/DC: Live?", "/files/live.mp3");  // the dialog is cancelled
    ASSERT_FALSE(prompts.saveRequests.empty());
    const FileDialogRequest& asked = prompts.saveRequests.back();
    EXPECT_EQ(asked.initialName, "AC DC  Live .mp3");
    EXPECT_EQ(asked.defaultExtension, "mp3");
    EXPECT_EQ(asked.filter, "mp3 file (*.mp3)");
    EXPECT_EQ(asked.initialDir.toStdString(), downloadDir);
    EXPECT_TRUE(window->TransfersWindow() == nullptr) << "a cancelled dialog starts nothing";
    EXPECT_EQ(RunningWorkers(), 0);
  }
}

// A title that is not UTF-8 is read as the lists are, as Windows-1252 text; its name is
// proposed and listed as that text, and the file gets the name the dialog returns.
TEST_F(DownloadCommandTest, AWindows1252TitleIsProposedAndListedAsItsText) {
  Choose("Caf\xC3\xA9 song.mp3");
  Download("Caf\xE9 song", "/files/cafe.mp3");
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialName, QString::fromUtf8("Caf\xC3\xA9 song.mp3"));
  TransfersWindow* transfers = OpenWindow();
  ASSERT_NE(transfers, nullptr);
  EXPECT_EQ(CellText(transfers, 0, 0), "Caf\xC3\xA9 song.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  EXPECT_EQ(ReadFile(dir.File("Caf\xC3\xA9 song.mp3")), SilentMp3(kFileBytes));
}

// What a hit's source declares of its file reaches the download, from the one-hit command and
// from the several-hit one alike: a file of another size is an "error" that says so, and only
// the one that matches is placed.
TEST_F(DownloadCommandTest, AHitsDeclaredSizeIsCheckedWhenItsFileArrives) {
  MainWindow* main = window.get();
  const DownloadPlace place{main, "", [main] { return main->TransfersForDownload(); }};
  SearchResult wrong{120, "Wrong", Url("/files/wrong.mp3")};
  wrong.declared = DeclaredFile{static_cast<std::int64_t>(kFileBytes) + 1};
  SearchResult right{120, "Right", Url("/files/right.mp3")};
  right.declared = DeclaredFile{static_cast<std::int64_t>(kFileBytes)};
  Choose("wrong.mp3");
  OnDownload(place, wrong);
  std::filesystem::create_directories(dir.File("many"));
  prompts.folderAnswers.push_back(QString::fromStdString(dir.File("many")));
  OnDownloadMany(place, {wrong, right});
  TransfersWindow* transfers = OpenWindow();
  ASSERT_NE(transfers, nullptr);
  ASSERT_EQ(transfers->RowCount(), 3);
  for (const int row : {0, 1}) {
    ASSERT_TRUE(WaitForStatus(transfers, row, "error"));
    EXPECT_EQ(Tooltip(transfers, row), "size does not match");
  }
  ASSERT_TRUE(WaitForStatus(transfers, 2, "finished"));
  EXPECT_FALSE(FileExists(dir.File("wrong.mp3")));
  EXPECT_FALSE(FileExists(dir.File("many/Wrong.mp3")));
  EXPECT_EQ(ReadFile(dir.File("many/Right.mp3")), SilentMp3(kFileBytes));
}

TEST_F(DownloadCommandTest, DownloadsShareTheOpenWindowAndAFreshOneFollowsAClosedOne) {
  Choose("first choice.mp3");
  Download("Harbour Lights.mp3", "/files/a.mp3");
  TransfersWindow* first = OpenWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(first->parent() == nullptr) << "a top-level window of its own";
  EXPECT_EQ(first->minimumSize(), QSize(552, 150));

  Choose("typed name.mp3");
  Download("Night/Day Shift", "/files/b.mp3");
  ASSERT_EQ(OpenWindow(), first);
  ASSERT_EQ(first->RowCount(), 2);
  // The list shows the name made from the title, whatever name the user typed.
  EXPECT_EQ(CellText(first, 1, 0), "Night Day Shift.mp3");
  ASSERT_TRUE(WaitForStatus(first, 0, "finished"));
  ASSERT_TRUE(WaitForStatus(first, 1, "finished"));
  EXPECT_EQ(ReadFile(dir.File("typed name.mp3")), SilentMp3(kFileBytes))
      << "the file gets the name the user typed";
  EXPECT_TRUE(ReportsReachRow(first, 1, 1));

  Find<QPushButton>(first, "closeButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
  Choose("third.mp3");
  Download("Third", "/files/c.mp3");
  TransfersWindow* fresh = OpenWindow();
  ASSERT_NE(fresh, nullptr);
  // The rows are the run's, not the window's: the fresh window shows them all again.
  ASSERT_EQ(fresh->RowCount(), 3);
  EXPECT_EQ(CellText(fresh, 0, 0), "Harbour Lights.mp3");
  EXPECT_EQ(CellText(fresh, 0, 1), "finished");
  EXPECT_EQ(CellText(fresh, 2, 0), "Third.mp3");
  ASSERT_TRUE(WaitForStatus(fresh, 2, "finished"));
  EXPECT_TRUE(ReportsReachRow(fresh, 2, 2)) << "ids go on counting across windows";
}

// A closed "File Transfers" comes back with the run's rows, from the main window's background
// menu and from Ctrl+T.
TEST_F(DownloadCommandTest, FileTransfersComesBackWithTheRunsRowsFromTheMenuAndCtrlT) {
  Choose("song.mp3");
  Download("Song", "/files/song.mp3");
  ASSERT_TRUE(WaitForStatus(OpenWindow(), 0, "finished"));
  const struct {
    const char* way;
    std::function<void()> open;
  } ways[] = {
      {"the background menu",
       [this] {
         PopupWatch watch([](QMenu* menu) {
           EXPECT_EQ(menu->objectName(), "windowMenu");
           for (QAction* action : menu->actions()) {
             if (action->objectName() == "fileTransfersAction") {
               EXPECT_EQ(action->text(), "File &Transfers");
               menu->setActiveAction(action);
             }
           }
           QTest::keyClick(menu, Qt::Key_Return);
         });
         const QPoint background(window->width() - 20, 40);
         QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                 window->mapToGlobal(background));
         QApplication::sendEvent(window.get(), &event);
         EXPECT_TRUE(watch.Seen());
       }},
      {"Ctrl+T",
       [this] {
         window->show();
         window->activateWindow();
         ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
         QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+T")));
       }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    Find<QPushButton>(OpenWindow(), "closeButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
    w.open();
    TransfersWindow* back = OpenWindow();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(back));
    ASSERT_EQ(back->RowCount(), 1);
    EXPECT_EQ(CellText(back, 0, 0), "Song.mp3");
    EXPECT_EQ(CellText(back, 0, 1), "finished");
  }
  EXPECT_TRUE(endedWith.empty());
}

TEST_F(DownloadCommandTest, CloseWithAnIdleTransfersWindowClosesItFirstAndThenTheProgram) {
  Choose("song.mp3");
  Download("Song", "/files/song.mp3");
  ASSERT_TRUE(WaitForStatus(OpenWindow(), 0, "finished"));
  MainClose()->click();
  EXPECT_TRUE(endedWith.empty());
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
  MainClose()->click();
  EXPECT_EQ(endedWith, std::vector<int>{0});
}

// Queued rows never began: with one row connecting and another queued, the close procedure
// asks nothing, closes the transfers window, and the queued row never starts.
TEST_F(DownloadCommandTest, CloseWithConnectingAndQueuedRowsAsksNothing) {
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  Add(transfers, "waiting.mp3", "/stall-headers/waiting.mp3");
  Add(transfers, "queued.mp3", "/files/queued.mp3");
  ASSERT_EQ(CellText(transfers, 1, 1), "queued");
  MainClose()->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
  ExpectEndAfterWorkers("waiting.mp3");
  MainClose()->click();
  EXPECT_EQ(endedWith, std::vector<int>{0});
  EXPECT_FALSE(Requested(Url("/files/queued.mp3")));
}

TEST_F(DownloadCommandTest, CloseWithAnActiveDownloadAsksAndEndsOnlyAfterYes) {
  Choose("slow.mp3");
  Download("Slow", "/stall/slow.mp3");
  TransfersWindow* transfers = OpenWindow();
  ASSERT_TRUE(WaitForStatus(transfers, 0, "downloading"));

  prompts.cancelTransfersAnswers = {false};
  MainClose()->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 1);
  EXPECT_TRUE(endedWith.empty());
  EXPECT_TRUE(transfers->isVisible());
  EXPECT_EQ(RunningWorkers(), 1);

  prompts.cancelTransfersAnswers = {true};
  ExpectEndAfterWorkers("slow.mp3");
  MainClose()->click();
  EXPECT_EQ(endedWith, std::vector<int>{0});
}

// The transfers window closed a moment ago and its stopped downloads are still ending: Close
// waits for them as well, so that none leaves its partial file behind.
TEST_F(DownloadCommandTest, CloseJustAfterTheTransfersWindowClosedWaitsForItsDownloads) {
  for (bool downloading : {true, false}) {
    SCOPED_TRACE(downloading ? "a downloading row" : "a connecting row");
    const std::string name = downloading ? "slow.mp3" : "waiting.mp3";
    Choose(name);
    Download("Slow", downloading ? "/stall/slow.mp3" : "/stall-headers/waiting.mp3");
    TransfersWindow* transfers = OpenWindow();
    // The window shows the run's rows: the first round's too.
    const int row = transfers->RowCount() - 1;
    ASSERT_TRUE(WaitForStatus(transfers, row, downloading ? "downloading" : "connecting"));
    prompts.cancelTransfersAnswers = {true};
    Find<QPushButton>(transfers, "closeButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
    endedWith.clear();
    ExpectEndAfterWorkers(name);
    MainClose()->click();
    EXPECT_EQ(endedWith, std::vector<int>{0});
  }
}

// A real search against the catalogue server, then "Download" from the tree's menu.
class DownloadFromMenuTest : public DownloadCommandTest {
 protected:
  void TearDown() override {
    window.reset();
    DownloadCommandTest::TearDown();
    relay.reset();
    catalogue.reset();
  }

  // From now on downloads go through a loopback server that records each request and relays
  // it to the catalogue server, whose answer it passes on.
  void RelayToCatalogue() {
    const int port = catalogue->Port();
    relay = std::make_unique<LoopbackProxy>(
        [port](const httplib::Request& request, httplib::Response& response) {
          RelayToLoopback(port, request, response);
        });
    setenv("http_proxy", relay->Url().c_str(), 1);
  }

  bool Relayed(const std::string& url) const {
    for (const SeenRequest& seen : relay->Requests()) {
      if (seen.target == url) return true;
    }
    return false;
  }

  // Right-clicks the item's label and chooses entry from the menu with the keyboard.
  void ChooseFromMenu(TreeItem item, const QString& entry) {
    ResultsTree& tree = window->Tree();
    bool chosen = false;
    PopupWatch watch([&](QMenu* menu) {
      for (QAction* action : menu->actions()) {
        if (action->text() != entry || !action->isEnabled()) continue;
        menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
        chosen = true;
        return;
      }
      menu->close();
    });
    const QPoint at = tree.viewport()->mapTo(window.get(), tree.LabelRect(item).center());
    QTest::mousePress(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(window->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(chosen) << "no enabled entry " << entry.toStdString();
  }

  std::unique_ptr<catalogue::CatalogueServer> catalogue;
  std::unique_ptr<LoopbackProxy> relay;
};

TEST_F(DownloadFromMenuTest, DownloadFromTheResultsMenuEndsFinishedWithTheSongsFile) {
  catalogue = std::make_unique<catalogue::CatalogueServer>();
  std::string error;
  ASSERT_TRUE(catalogue->Start(error)) << error;
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(catalogue->Port())).c_str(), 1);

  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, true, false, false};
  values.maxSearches = 1;
  values.downloadDir = dir.path();
  OpenMainWindow(values);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  WriteFile(dir.File("list.txt"), "Harbour Lights\r\n");
  ASSERT_TRUE(window->OpenListFile(dir.File("list.txt")));
  Find<QPushButton>(window.get(), "searchButton")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProgressBarFull(*window); }, 30000));
  ResultsTree& tree = window->Tree();
  const ResultStore& results = window->Results();
  ASSERT_EQ(results.TermCount(), 1);
  ASSERT_GT(results.HitCount(0), 0) << "the search found the song";
  const TreeItem hit = results.HitAt(0, 0);
  const SearchResult record = *results.GetRecord(hit);
  tree.expandAll();
  tree.Select(hit);
  QCoreApplication::processEvents();

  RelayToCatalogue();
  Choose("harbour.mp3");
  ChooseFromMenu(hit, "Download");
  ASSERT_EQ(prompts.saveRequests.size(), 1u);
  EXPECT_EQ(prompts.saveRequests[0].initialName.toStdString(), record.title);
  EXPECT_EQ(prompts.saveRequests[0].initialDir.toStdString(), dir.path());
  TransfersWindow* transfers = OpenWindow();
  ASSERT_NE(transfers, nullptr);
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  EXPECT_EQ(CellText(transfers, 0, 2), "100");
  EXPECT_TRUE(Relayed(record.url)) << "the hit's own URL was downloaded";
  // A first run writes tags: the song's own bytes follow its new ID3v2 tag.
  const std::string file = ReadFile(dir.File("harbour.mp3"));
  const std::size_t song = catalogue::Mp3FileSize(record.lengthSec);
  ASSERT_GT(file.size(), song);
  EXPECT_TRUE(file.starts_with("ID3\x04"));
  EXPECT_EQ(static_cast<unsigned char>(file.at(file.size() - song)), catalogue::kMp3FrameHeader[0]);
}

}  // namespace
}  // namespace velmora::testing
