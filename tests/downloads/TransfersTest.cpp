// The "File Transfers" window with real downloads from a loopback server, and its
// "Active Transfers" confirmation.
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QTreeView>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "TransfersTestSupport.h"
#include "WorkerReports.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransfersModel.h"
#include "support/RecordingProgram.h"
#include "ui/ConfirmCancelDialog.h"

namespace velmora::testing {
namespace {

// Drives the transfers window through its calls, buttons, keys and double-clicks while the
// loopback server decides by URL path how a download goes, then checks cells, files on disk, the
// server's request log and the count of running workers. Column gathers one column from top to
// bottom so that a test can compare the rows at once. Workers report asynchronously, so a test
// adds rows, waits for the status it needs and only then acts. The player tests put recording
// programs where a player would be, and the last test runs the confirmation dialog by itself.
std::vector<std::string> Column(TransfersWindow* transfers, int column) {
  std::vector<std::string> cells;
  for (int row = 0; row < transfers->RowCount(); ++row) {
    cells.push_back(CellText(transfers, row, column));
  }
  return cells;
}

// One download at a time: the first row's body stalls, so its partial file shows where it
// downloads to, and the second waits for its place. Cancelling the marked row from the
// keyboard gives its place to the waiting one.
TEST_F(TransfersTest, RowsAreListedInOrderWithIdsFromZeroAndStartConnecting) {
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  QTreeView* list = ListOf(transfers);
  transfers->AddTransfer("first.mp3", Url("/stall/1"), dir.File("first.mp3"));
  transfers->AddTransfer("second.mp3", Url("/stall-headers/2"), dir.File("second.mp3"));
  EXPECT_EQ(Column(transfers, 0), (std::vector<std::string>{"first.mp3", "second.mp3"}));
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"connecting", "queued"}));
  EXPECT_EQ(Column(transfers, 2), (std::vector<std::string>{"", ""}));
  EXPECT_TRUE(ReportsReachRow(transfers, 0, 0));
  EXPECT_TRUE(ReportsReachRow(transfers, 1, 1));
  EXPECT_EQ(list->currentIndex().row(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/stall/1")); }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return FileExists(PartialFilePath(dir.File("first.mp3"), 0)); },
                              20000));
  EXPECT_FALSE(Requested(Url("/stall-headers/2"))) << "a queued row asks nothing";

  // The marked row is the one the menu key acts on.
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  WithMenu([&] { QTest::keyClick(list, Qt::Key_Menu); }, QStringLiteral("Cancel"));
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"cancelled", "connecting"}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/stall-headers/2")); }, 20000));
}

TEST_F(TransfersTest, RowsFollowTheirWorkersToFinishedDownloadingOrError) {
  TransfersWindow* transfers = OpenTransfers();
  ASSERT_TRUE(AddFinishedDownloadingAndFailedRows(transfers, "song.mp3"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellText(transfers, 1, 2) == "9"; }, 20000));
  EXPECT_EQ(Column(transfers, 2), (std::vector<std::string>{"100", "9", ""}));
  EXPECT_EQ(ReadFile(dir.File("song.mp3")), SilentMp3(kFileBytes));
  EXPECT_FALSE(FileExists(dir.File("gone.mp3")));

  // Reports for a row that does not exist change nothing.
  WorkerReports stray(*transfers);
  stray.PostTransferStatus(42, 1);
  stray.PostTransferDone(42);
  stray.PostTransferProgress(42, 50);
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"finished", "downloading", "error"}));
}

TEST_F(TransfersTest, CleanUpLeavesOnlyTheRowsStillGoing) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "a.mp3", "/files/a.mp3");
  Add(transfers, "b.mp3", "/files/b.mp3");
  Add(transfers, "c.mp3", "/stall/c.mp3");
  Add(transfers, "d.mp3", "/missing/d.mp3");
  // All four rows must settle before the click. A row still connecting would survive the clean-up,
  // and the checks for c.mp3 alone would fail by timing rather than by behaviour.
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  ASSERT_TRUE(WaitForStatus(transfers, 1, "finished"));
  ASSERT_TRUE(WaitForStatus(transfers, 2, "downloading"));
  ASSERT_TRUE(WaitForStatus(transfers, 3, "error"));
  Find<QPushButton>(transfers, "cleanUpButton")->click();
  EXPECT_EQ(Column(transfers, 0), std::vector<std::string>{"c.mp3"});
  EXPECT_EQ(Column(transfers, 1), std::vector<std::string>{"downloading"});
  EXPECT_EQ(RunningWorkers(), 1) << "the running download goes on";
}

// A download that has not begun its body yet would otherwise go on without a window and
// replace its destination later; closing stops it without asking.
TEST_F(TransfersTest, ClosingWithOnlyConnectingRowsAsksNothingAndStopsThem) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "a.mp3", "/stall-headers/a.mp3");
  Add(transfers, "b.mp3", "/files/b.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 1, "finished"));
  Find<QPushButton>(transfers, "closeButton")->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0);
  EXPECT_FALSE(transfers->isVisible());
  EXPECT_TRUE(transfers->Control()->stop.load());
  EXPECT_TRUE(QTest::qWaitFor([this] { return RunningWorkers() == 0; }, 5000))
      << "the connecting download ends while the server still stalls";
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000))
      << "the main window forgets the closed window";
  EXPECT_FALSE(FileExists(dir.File("a.mp3")));
  EXPECT_EQ(ReadFile(dir.File("b.mp3")), SilentMp3(kFileBytes)) << "finished stays";
}

// One window and one download serve all three ways of closing, because a refused close must leave
// the window visible, the stop flag clear and the row downloading, which is exactly the state the
// next way starts from.
TEST_F(TransfersTest, ClosingWithADownloadingRowAsksFirstOnEveryClosePath) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "slow.mp3", "/stall/slow.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "downloading"));
  const std::function<void()> closePaths[] = {
      [&] { Find<QPushButton>(transfers, "closeButton")->click(); },
      [&] { QTest::keyClick(transfers, Qt::Key_Escape); },
      [&] { transfers->close(); },  // the caption's close box
  };
  for (const auto& close : closePaths) {
    // Counting from the value before the close makes each pass demand exactly one new prompt: a
    // second one, or none, fails.
    const int asked = prompts.cancelTransfersPrompts;
    // The answer is queued first because the prompt is raised and answered while close() is still
    // running.
    prompts.cancelTransfersAnswers.push_back(false);  // "Cancel"
    close();
    EXPECT_EQ(prompts.cancelTransfersPrompts, asked + 1);
    EXPECT_TRUE(transfers->isVisible());
    EXPECT_FALSE(transfers->Control()->stop.load());
    EXPECT_EQ(CellText(transfers, 0, 1), "downloading");
  }
  EXPECT_EQ(RunningWorkers(), 1);

  prompts.cancelTransfersAnswers.push_back(true);  // "Yes"
  Find<QPushButton>(transfers, "closeButton")->click();
  EXPECT_TRUE(transfers->Control()->stop.load());
  EXPECT_TRUE(QTest::qWaitFor([this] { return RunningWorkers() == 0; }, 5000))
      << "the stopped download ends while the server still stalls";
  // Part of the body had already arrived when the download was stopped, so both places are
  // checked: the data must neither stay in the partial file nor be moved to the destination.
  EXPECT_FALSE(FileExists(dir.File("slow.mp3")));
  EXPECT_FALSE(FileExists(PartialFilePath(dir.File("slow.mp3"), 0)));
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() == nullptr; }, 5000));
}

// Beyond the limit of downloads at once a row waits as "queued" and starts, in the order
// added, once a place is free; the server never has more answers under way than the limit
// allows. No limit (0 or less) starts every row at once.
TEST_F(TransfersTest, TheDownloadLimitQueuesRowsAndStartsThemInOrder) {
  const struct {
    int limit;
    std::vector<std::string> statuses;
  } cases[] = {
      {1, {"connecting", "queued", "queued", "queued", "queued"}},
      {2, {"connecting", "connecting", "queued", "queued", "queued"}},
      {0, std::vector<std::string>(5, "connecting")},
      {-1, std::vector<std::string>(5, "connecting")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    mostInFlight = 0;
    TransfersWindow* transfers = OpenTransfersWithLimit(c.limit);
    const std::string tag = "limit" + std::to_string(c.limit) + "-";
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
      const std::string name = tag + std::to_string(i) + ".mp3";
      Add(transfers, name, "/slow/" + name);
      urls.push_back(Url("/slow/" + name));
    }
    EXPECT_EQ(Column(transfers, 1), c.statuses);
    for (int row = 0; row < 5; ++row) ASSERT_TRUE(WaitForStatus(transfers, row, "finished"));
    if (c.limit > 0) {
      EXPECT_LE(mostInFlight.load(), c.limit);
    }
    std::vector<std::string> asked;
    for (const SeenRequest& seen : server->Requests()) {
      if (seen.target.find(tag) != std::string::npos) asked.push_back(seen.target);
    }
    // Rows that start together reach the server in any order; one at a time, in the
    // order added.
    if (c.limit == 1) {
      EXPECT_EQ(asked, urls) << "started in the order added";
    }
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, urls);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(ReadFile(dir.File(tag + std::to_string(i) + ".mp3")), SilentMp3(kFileBytes));
    }
    delete transfers;
  }
}

// A download that fails has ended as one that finishes has: the queued row takes its place.
TEST_F(TransfersTest, AFailedDownloadGivesItsPlaceToTheNextQueuedRow) {
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  Add(transfers, "gone.mp3", "/missing/gone.mp3");
  Add(transfers, "next.mp3", "/files/next.mp3");
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"connecting", "queued"}));
  ASSERT_TRUE(WaitForStatus(transfers, 0, "error"));
  ASSERT_TRUE(WaitForStatus(transfers, 1, "finished"));
  EXPECT_EQ(ReadFile(dir.File("next.mp3")), SilentMp3(kFileBytes));
}

// A queued row has not begun: "Clean up" leaves it, closing does not ask for it, and once
// the window is closed it never starts.
TEST_F(TransfersTest, QueuedRowsStayOnCleanUpAndCloseWithoutAsking) {
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  Add(transfers, "a.mp3", "/files/a.mp3");
  // The first row must have given back the only place before the others are added. Then b.mp3
  // takes it and, being never answered, keeps c.mp3 queued.
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  Add(transfers, "b.mp3", "/stall-headers/b.mp3");
  Add(transfers, "c.mp3", "/files/c.mp3");
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"finished", "connecting", "queued"}));
  Find<QPushButton>(transfers, "cleanUpButton")->click();
  EXPECT_EQ(Column(transfers, 1), (std::vector<std::string>{"connecting", "queued"}));
  Find<QPushButton>(transfers, "closeButton")->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0) << "neither row is downloading";
  EXPECT_TRUE(QTest::qWaitFor([this] { return RunningWorkers() == 0; }, 5000));
  // That something does not happen can't be waited for, so a fixed pause is used. Stopping b.mp3
  // frees the only place, and this is the moment when c.mp3 would start if the closed window still
  // handed places out.
  QTest::qWait(200);
  EXPECT_FALSE(Requested(Url("/files/c.mp3")));
  EXPECT_FALSE(FileExists(dir.File("c.mp3")));
}

TEST_F(TransfersTest, WideningTheWindowWidensOnlyTheNameColumn) {
  TransfersWindow* transfers = OpenTransfers();
  // Wide enough for the fixed columns beside a readable name.
  EXPECT_EQ(transfers->minimumSize(), QSize(552, 150));
  QTreeView* list = ListOf(transfers);
  QStringList shown;
  for (int column = 0; column < list->model()->columnCount(); ++column)
    shown << list->model()->headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(shown, (QStringList{"Name", "Status", "Percent", "Size", "Speed", "Time left"}));
  // Widths of columns 1 to 5, from "Status" to "Time left"; they add up to 364, the number taken
  // off the viewport's width below.
  const int fixed[] = {80, 60, 72, 80, 72};
  // Gives window widths of 600, 800, 1200 and 560. The last step shrinks the window again to just
  // above its minimum of 552, so the name column must give width back as well as take it.
  for (int extra : {0, 200, 600, -40}) {
    SCOPED_TRACE(extra);
    transfers->resize(600 + extra, 276);
    // Lets the resize reach the list, so that the column widths are recomputed before they are
    // read.
    QCoreApplication::processEvents();
    for (int column = 1; column <= 5; ++column)
      EXPECT_EQ(list->columnWidth(column), fixed[column - 1]);
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - 364);
  }
  // The last column starts 72 before the right edge and is 72 wide, so the columns fill the
  // viewport with neither a gap nor an overhang.
  EXPECT_EQ(list->header()->sectionPosition(5) + 72, list->viewport()->width());
}

// A finished download is played in the player directory of the settings in use when it is
// double-clicked; the Windows default in the Wine prefix is a decoy that must stay unused.
class TransfersPlayerTest : public TransfersTest {
 protected:
  void SetUp() override {
    TransfersTest::SetUp();
    const std::string winamp = dir.File("wine/dosdevices/c:/Program Files/Winamp");
    // mkdir makes one level at a time, so every parent stands before its children in this list.
    for (const std::string& sub :
         {dir.File("wine"), dir.File("wine/dosdevices"), dir.File("wine/dosdevices/c:"),
          dir.File("wine/dosdevices/c:/Program Files"), winamp, dir.File("calls"),
          dir.File("player"), dir.File("decoy-calls")}) {
      ASSERT_EQ(mkdir(sub.c_str(), 0755), 0) << sub;
    }
    decoy.emplace(winamp + "/winamp.exe", dir.File("decoy-calls"));
    player.emplace(dir.File("player/winamp.exe"), dir.File("calls"));
    // Points the Wine prefix at the test's own tree, so that a Windows path such as C:\Program
    // Files\Winamp leads to the decoy and not to anything installed on the machine.
    setenv("WINEPREFIX", dir.File("wine").c_str(), 1);
  }
  void TearDown() override {
    // Checked at teardown so that it holds for every test of this fixture without each one
    // repeating it.
    EXPECT_TRUE(decoy->Calls().empty()) << "the fixed Windows directory was used";
    unsetenv("WINEPREFIX");
    TransfersTest::TearDown();
  }

  // Sets the player directory in the Options dialog, through its folder picker.
  void UsePlayerDir(const std::string& playerDir) {
    // Both the folder answer and the handler for the dialog are set up before the click, because
    // the click opens a modal dialog and returns only after that has closed.
    prompts.folderAnswers.push_back(QString::fromStdString(playerDir));
    WhenModal(
        [](QWidget* options) {
          ClickButton(options, "winampBrowseButton");
          ClickButton(options, "applyButton");
        },
        "velmora::OptionsDialog");
    Find<QPushButton>(window.get(), "optionsButton")->click();
    // Confirms that the directory really was applied; otherwise a later check that the player was
    // not called could pass for the wrong reason.
    ASSERT_EQ(window->CurrentSettings().winampDir, playerDir);
  }

  // A double-click at a point of the list's viewport, through the window system.
  void DoubleClickAt(TransfersWindow* transfers, const QPoint& viewportPoint) {
    // The click is sent to the native window, so the point has to be converted from the viewport's
    // coordinates to the window's.
    const QPoint at = ListOf(transfers)->viewport()->mapTo(transfers, viewportPoint);
    QTest::mouseDClick(transfers->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
  }

  void DoubleClickRow(TransfersWindow* transfers, int row) {
    QTreeView* list = ListOf(transfers);
    DoubleClickAt(transfers, list->visualRect(list->model()->index(row, 0)).center());
  }

  // Optional because a recording program can be put in place only after SetUp has made its
  // directories.
  std::optional<RecordingProgram> player;
  std::optional<RecordingProgram> decoy;
};

TEST_F(TransfersPlayerTest, DoubleClickPlaysAFinishedRowAndNothingElse) {
  UsePlayerDir("C:\\Program Files\\Winamp");
  TransfersWindow* transfers = OpenTransfers();
  ASSERT_TRUE(AddFinishedDownloadingAndFailedRows(transfers, "done.mp3"));
  UsePlayerDir(dir.File("player"));  // Options changed while the window is open
  DoubleClickRow(transfers, 1);
  DoubleClickRow(transfers, 2);
  // No time can show that nothing started; the finished row's play is the marker instead. A
  // play of either row above would start before it and show as a call that is not the
  // marker's, or as a third call by the end, and a window that plays neither passes however
  // loaded the machine.
  DoubleClickRow(transfers, 0);
  EXPECT_EQ(player->NextCall(), RecordingProgram::Call{dir.File("done.mp3")})
      << "downloading and failed rows are not played";

  // Empty space acts on the marked row.
  QTreeView* list = ListOf(transfers);
  DoubleClickAt(transfers, QPoint(10, list->viewport()->height() - 5));
  EXPECT_EQ(player->NextCall(), RecordingProgram::Call{dir.File("done.mp3")});
  EXPECT_EQ(player->Calls().size(), 2u) << "downloading and failed rows are not played";
}

// The row plays in the player of the settings, a command as much as Winamp.
TEST_F(TransfersPlayerTest, AFinishedRowPlaysInTheUsersPlayer) {
  ASSERT_EQ(mkdir(dir.File("bin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("vlc-calls").c_str(), 0755), 0);
  RecordingProgram vlc(dir.File("bin/vlc"), dir.File("vlc-calls"));
  // Puts the recording vlc within reach of a plain "vlc" in the command, which names no directory.
  PathPrefix path(dir.File("bin"));
  SettingsValues settings = window->CurrentSettings();
  settings.playCommand = "vlc --one-instance %U";
  settings.enqueueCommand = "vlc --one-instance --playlist-enqueue %U";
  OpenMainWindow(settings);
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "done.mp3", "/files/done.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  DoubleClickRow(transfers, 0);
  // %U becomes the file's path, and the recorded arguments leave out the program's name. The
  // missing --playlist-enqueue shows that the play command ran and not the enqueue command.
  EXPECT_EQ(vlc.WaitForCalls(1),
            (std::vector<RecordingProgram::Call>{{"--one-instance", dir.File("done.mp3")}}));
  EXPECT_TRUE(player->Calls().empty());
}

TEST_F(TransfersPlayerTest, AFinishedFileGoesToTheDesktopWhenNoPlayerIsThere) {
  ASSERT_EQ(mkdir(dir.File("bin").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.File("opener-calls").c_str(), 0755), 0);
  RecordingProgram opener(dir.File("bin/xdg-open"), dir.File("opener-calls"));
  PathPrefix path(dir.File("bin"));
  // This directory is never created, so the settings lead to no player. The decoy stays in place,
  // and TearDown checks that it was not used as a substitute.
  UsePlayerDir(dir.File("no-player-here"));
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "done.mp3", "/files/done.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  DoubleClickRow(transfers, 0);
  EXPECT_EQ(opener.WaitForCalls(1), std::vector<RecordingProgram::Call>{{dir.File("done.mp3")}});
  EXPECT_TRUE(player->Calls().empty());
}

// The cells of a row of the model, by column, as UTF-8 bytes.
std::string ModelCell(const TransfersModel& model, int row, TransferColumn column) {
  return model.data(model.index(row, static_cast<int>(column)), Qt::DisplayRole)
      .toString()
      .toStdString();
}

// While a download waits to try again its "Status" says for how long, and its speed and time
// left are not told (no bytes flow); the next byte count ends the wait, and the speed is then
// worked out from the counts that follow it alone.
TEST(TransfersModelTest, AWaitToRetryShowsInStatusAndClearsSpeedAndTimeLeftUntilBytesFlow) {
  // The row's own worker fails at once on its empty URL; its reports stay in the queue's
  // mailbox, never delivered, while the test plays the reports it means.
  DownloadQueue queue;
  TransferRate::Clock::time_point now{};
  TransfersModel model(queue, nullptr, [&now] { return now; });
  const auto at = [&now](int seconds) {
    now = TransferRate::Clock::time_point{} + std::chrono::seconds(seconds);
  };
  const int row = queue.Add("wait.mp3", "", "");
  const int id = queue.At(row).item.transferId;
  WorkerReports reports(queue);
  reports.PostTransferStatus(id, kTransferOpened);
  reports.PostTransferProgress(id, 42);
  at(0);
  reports.PostTransferBytes(id, {400'000, 1'000'000});
  at(1);
  reports.PostTransferBytes(id, {600'000, 1'000'000});
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Status), "downloading");
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Speed), "195.3 KB/s");
  EXPECT_EQ(ModelCell(model, row, TransferColumn::TimeLeft), "0:02");

  reports.PostTransferWaiting(id, std::chrono::seconds(4));
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Status), "retrying in 4 s");
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Speed), "");
  EXPECT_EQ(ModelCell(model, row, TransferColumn::TimeLeft), "");
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Percent), "42") << "what arrived stays told";
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Size), "976.6 KB");
  EXPECT_TRUE(IsRunning(model.At(row).item.status)) << "it still takes its place";

  at(6);
  reports.PostTransferBytes(id, {600'000, 1'000'000});
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Status), "downloading");
  at(7);
  reports.PostTransferBytes(id, {800'000, 1'000'000});
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Speed), "195.3 KB/s") << "not over the wait";
  EXPECT_EQ(ModelCell(model, row, TransferColumn::TimeLeft), "0:01");

  reports.PostTransferWaiting(id, std::chrono::seconds(8));
  reports.PostTransferStatus(id, kTransferFailed);
  EXPECT_EQ(ModelCell(model, row, TransferColumn::Status), "error") << "a failure ends the wait";
}

TEST(ConfirmCancelDialogTest, AsksWithCancelAsTheDefaultAnswer) {
  ConfirmCancelDialog confirm;
  EXPECT_EQ(confirm.windowTitle(), "Active Transfers");
  QStringList lines;
  for (QLabel* label : confirm.findChildren<QLabel*>()) lines << label->text();
  // Sorted so that the test does not depend on the order in which the dialog creates its labels.
  lines.sort();
  EXPECT_EQ(lines, (QStringList{"Any active transfers will be cancelled.",
                                "Are you sure you want to continue?"}));
  auto* yes = Find<QPushButton>(&confirm, "yesButton");
  auto* cancel = Find<QPushButton>(&confirm, "cancelButton");
  EXPECT_EQ(yes->text(), "Yes");
  EXPECT_EQ(cancel->text(), "Cancel");
  // Enter presses the default button, so this is what makes an unthinking Enter keep the
  // transfers; the "Enter" case below confirms it by the result.
  EXPECT_TRUE(cancel->isDefault());
  EXPECT_FALSE(yes->isDefault());

  const struct {
    const char* how;
    std::function<void()> answer;
    int result;
  } cases[] = {
      {"Yes", [&] { yes->click(); }, QDialog::Accepted},
      {"Cancel", [&] { cancel->click(); }, QDialog::Rejected},
      {"Enter", [&] { QTest::keyClick(&confirm, Qt::Key_Return); }, QDialog::Rejected},
      {"Esc", [&] { QTest::keyClick(&confirm, Qt::Key_Escape); }, QDialog::Rejected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // exec() blocks until the dialog is answered, so the answer is scheduled first and runs once
    // the dialog's own event loop has started. The same dialog is run again for each case.
    QTimer::singleShot(0, &confirm, c.answer);
    EXPECT_EQ(confirm.exec(), c.result);
  }
}

}  // namespace
}  // namespace velmora::testing
