// The transfers window's row menu, its Delete key and the error row's tooltip, with real
// downloads from a loopback server.
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>

#include <filesystem>

#include "TransfersTestSupport.h"
#include "WorkerReports.h"
#include "downloads/DownloadWorker.h"
#include "support/RawResponseServer.h"
#include "support/RecordingProgram.h"

namespace velmora::testing {
namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class TransfersRowMenuTest : public TransfersTest {};

TEST_F(TransfersRowMenuTest, EachRowOffersWhatItsStatusAllows) {
  TransfersWindow* transfers = OpenTransfers();
  ASSERT_TRUE(AddFinishedDownloadingAndFailedRows(transfers, "done.mp3"));
  const QStringList always = {"Open containing folder", "Copy link"};
  // Only the finished row offers "Open", and only the downloading one "Cancel"; "Retry" is for the
  // failed row alone.
  EXPECT_EQ(RightClickRow(transfers, 0),
            QStringList("Open") + always + QStringList("Remove from list"));
  EXPECT_EQ(RightClickRow(transfers, 1), always + QStringList("Cancel"));
  EXPECT_EQ(RightClickRow(transfers, 2), always + QStringList({"Retry", "Remove from list"}));
  // The menu key below depends on this mark, as it names no row itself.
  EXPECT_EQ(CurrentRowOf(transfers), 2) << "a right-click marks its row";

  // The menu key opens the marked row's menu.
  ListOf(transfers)->setFocus();
  const QStringList fromKey =
      WithMenu([&] { QTest::keyClick(ListOf(transfers), Qt::Key_Menu); }, QString());
  EXPECT_EQ(fromKey, always + QStringList({"Retry", "Remove from list"}));
}

TEST_F(TransfersRowMenuTest, CancelStopsOnlyItsRowAndDeletesOnlyItsPartialFile) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "one.mp3", "/stall/one.mp3");
  Add(transfers, "two.mp3", "/stall/two.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "downloading"));
  ASSERT_TRUE(WaitForStatus(transfers, 1, "downloading"));
  const std::string onePart = PartialFilePath(dir.File("one.mp3"), 0);
  const std::string twoPart = PartialFilePath(dir.File("two.mp3"), 0);
  // Both partial files must be seen first, or the later check that one is gone would pass for a
  // file that never existed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return FileExists(onePart) && FileExists(twoPart); }, 20000));
  RightClickRow(transfers, 0, "Cancel");
  EXPECT_EQ(CellText(transfers, 0, 1), "cancelled");
  // The cell changes at once, but the worker ends in its own time, so the count is polled before
  // the files are looked at.
  EXPECT_TRUE(QTest::qWaitFor([&] { return RunningWorkers() == 1; }, 5000));
  EXPECT_FALSE(FileExists(onePart));
  EXPECT_FALSE(FileExists(dir.File("one.mp3")));
  EXPECT_TRUE(FileExists(twoPart)) << "the other download goes on";
  EXPECT_EQ(CellText(transfers, 1, 1), "downloading");

  // Closing asks only for the row still downloading.
  prompts.cancelTransfersAnswers.push_back(true);
  Find<QPushButton>(transfers, "closeButton")->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 1);
}

// A cancelled queued row never starts; its place is not taken, so the next one starts.
TEST_F(TransfersRowMenuTest, CancellingAQueuedRowSkipsIt) {
  // With one place, the stalled first row keeps the other two queued until it is cancelled.
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  Add(transfers, "slow.mp3", "/stall/slow.mp3");
  Add(transfers, "skipped.mp3", "/files/skipped.mp3");
  Add(transfers, "next.mp3", "/files/next.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "downloading"));
  // The queued row is cancelled while the first still holds the place; the other way round, the
  // freed place could go to skipped.mp3.
  RightClickRow(transfers, 1, "Cancel");
  RightClickRow(transfers, 0, "Cancel");
  EXPECT_EQ(CellText(transfers, 1, 1), "cancelled");
  ASSERT_TRUE(WaitForStatus(transfers, 2, "finished"));
  // Looked at only after the row behind it has finished, when the queue has already gone past the
  // skipped one.
  EXPECT_FALSE(Requested(Url("/files/skipped.mp3")));
}

// A worker may post a report just before it sees its row's cancel (headers that arrived as the
// user chose "Cancel"): the row stays cancelled, and its place stays free.
TEST_F(TransfersRowMenuTest, ACancelledRowStaysCancelledWhateverItsWorkerPostedLast) {
  TransfersWindow* transfers = OpenTransfersWithLimit(1);
  Add(transfers, "late.mp3", "/stall-headers/late.mp3");
  RightClickRow(transfers, 0, "Cancel");
  ASSERT_EQ(CellText(transfers, 0, 1), "cancelled");
  WorkerReports late(*transfers);
  late.PostTransferStatus(0, kTransferOpened);
  late.PostTransferBytes(0, {1000, 1'000'000});
  late.PostTransferProgress(0, 5);
  late.PostTransferDone(0);
  EXPECT_EQ(CellText(transfers, 0, 1), "cancelled");
  EXPECT_EQ(CellText(transfers, 0, 2), "");
  Add(transfers, "next.mp3", "/files/next.mp3");
  EXPECT_EQ(CellText(transfers, 1, 1), "connecting") << "the cancelled row holds no place";
  ASSERT_TRUE(WaitForStatus(transfers, 1, "finished"));
}

TEST_F(TransfersRowMenuTest, AnErrorRowSaysWhyAndRetryFinishesIt) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "flaky.mp3", "/once-missing/flaky.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "error"));
  EXPECT_EQ(Tooltip(transfers, 0), "HTTP 404 Not Found");
  RightClickRow(transfers, 0, "Retry");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  EXPECT_EQ(Tooltip(transfers, 0), "") << "only an error row has a reason";
  EXPECT_EQ(ReadFile(dir.File("flaky.mp3")), SilentMp3(kFileBytes));
  EXPECT_EQ(CellText(transfers, 0, 2), "100");
}

// A finished file that got no tags says why in its tooltip; the download is a success.
TEST_F(TransfersRowMenuTest, AFinishedRowWithoutItsTagsSaysWhy) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "untagged.mp3", "/stall-headers/untagged.mp3");
  WorkerReports worker(*transfers);
  worker.PostTransferStatus(0, kTransferOpened);
  worker.PostTransferReason(0, "tags not written: the file could not be saved");
  worker.PostTransferDone(0);
  EXPECT_EQ(CellText(transfers, 0, 1), "finished");
  EXPECT_EQ(Tooltip(transfers, 0), "tags not written: the file could not be saved");
}

TEST_F(TransfersRowMenuTest, RemoveAndTheDeleteKeyLeaveRunningRows) {
  TransfersWindow* transfers = OpenTransfers();
  ASSERT_TRUE(AddFinishedDownloadingAndFailedRows(transfers, "done.mp3"));
  RightClickRow(transfers, 0, "Remove from list");
  EXPECT_EQ(CellText(transfers, 0, 0), "slow.mp3");
  QTreeView* list = ListOf(transfers);
  list->setFocus();
  list->setCurrentIndex(list->model()->index(0, 0));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(transfers->RowCount(), 2) << "a downloading row stays";
  list->setCurrentIndex(list->model()->index(1, 0));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(transfers->RowCount(), 1);
  EXPECT_EQ(CellText(transfers, 0, 0), "slow.mp3");
  EXPECT_EQ(ReadFile(dir.File("done.mp3")), SilentMp3(kFileBytes)) << "files stay";
}

// Rows keep the order added until a heading is clicked; a click sorts by that column, the
// next turns the order, and the menu still acts on the row it was opened on.
TEST_F(TransfersRowMenuTest, AHeadingClickSortsTheRowsAndTheMenuFollows) {
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "b.mp3", "/files/b.mp3");
  Add(transfers, "C.mp3", "/missing/C.mp3");
  Add(transfers, "a.mp3", "/files/a.mp3");
  // All three rows must have ended before a heading is clicked: the waits go by row number, and
  // the status sort below needs settled texts.
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  ASSERT_TRUE(WaitForStatus(transfers, 1, "error"));
  ASSERT_TRUE(WaitForStatus(transfers, 2, "finished"));
  const auto names = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < transfers->RowCount(); ++row)
      shown.push_back(CellText(transfers, row, 0));
    return shown;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"b.mp3", "C.mp3", "a.mp3"}));
  QHeaderView* header = ListOf(transfers)->header();
  const auto clickHeading = [&](int column) {
    // The section's position is its left edge in the viewport; 10 pixels further in, the click
    // lands on the heading and not on the border that resizes it.
    const QPoint at(header->sectionViewportPosition(column) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  clickHeading(0);
  // Compared byte by byte, "C.mp3" would come first, since 'C' is 67 and 'a' is 97.
  EXPECT_EQ(names(), (std::vector<std::string>{"a.mp3", "b.mp3", "C.mp3"})) << "any case";
  clickHeading(0);
  EXPECT_EQ(names(), (std::vector<std::string>{"C.mp3", "b.mp3", "a.mp3"}));
  // A different column starts ascending again although the names were last descending, so "error"
  // comes before "finished".
  clickHeading(1);
  EXPECT_EQ(CellText(transfers, 0, 1), "error");

  EXPECT_EQ(RightClickRow(transfers, 0),
            QStringList({"Open containing folder", "Copy link", "Retry", "Remove from list"}));
  // Row 0 on screen is now C.mp3, which was added second. A menu that took the number in the order
  // added would remove b.mp3 instead.
  RightClickRow(transfers, 0, "Remove from list");
  EXPECT_EQ(names(), (std::vector<std::string>{"b.mp3", "a.mp3"}));
}

// A connection cut mid-body: while the row waits to go on its "Status" says so, its speed and
// time left are empty and its tooltip says why; it finishes with the whole file from a range
// request.
TEST_F(TransfersRowMenuTest, ACutDownloadSaysItRetriesAndFinishesWhole) {
  constexpr std::size_t kBytes = 1'000'000;
  constexpr std::size_t kCut = 200'000;
  const std::string body = SilentMp3(kBytes);
  RawResponseServer cutting([&body](const std::string& head) {
    const std::string sized = "Content-Length: " + std::to_string(kBytes) + "\r\nETag: \"e\"\r\n";
    if (head.find("\r\nRange: bytes=200000-") == std::string::npos) {
      return "HTTP/1.1 200 OK\r\n" + sized + "\r\n" + body.substr(0, kCut);
    }
    return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 200000-999999/1000000\r\n"
           "Content-Length: 800000\r\n\r\n" +
           body.substr(kCut);
  });
  setenv("http_proxy", cutting.Url().c_str(), 1);
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "cut.mp3", "/files/cut.mp3");
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Tooltip(transfers, 0).starts_with("retrying in 2 s: "); }, 20000))
      << Tooltip(transfers, 0);
  // No report is applied before the next wait for events, so the cells are those of the wait.
  EXPECT_EQ(CellText(transfers, 0, 1), "retrying in 2 s");
  EXPECT_EQ(CellText(transfers, 0, 4), "") << "no speed while it waits";
  EXPECT_EQ(CellText(transfers, 0, 5), "") << "no time left while it waits";
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  EXPECT_TRUE(ReadFile(dir.File("cut.mp3")) == body);
  EXPECT_EQ(CellText(transfers, 0, 2), "100");
  EXPECT_EQ(Tooltip(transfers, 0), "");
  EXPECT_EQ(cutting.Requests().size(), 2u);
}

TEST_F(TransfersRowMenuTest, OpenFolderAndCopyLinkHandOverTheRowsPlaces) {
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("opener-calls"));
  RecordingProgram opener(dir.File("bin/xdg-open"), dir.File("opener-calls"));
  // With this directory put on the path, looking up xdg-open finds the recording program, and no
  // real file manager opens.
  PathPrefix path(dir.File("bin"));
  TransfersWindow* transfers = OpenTransfers();
  Add(transfers, "done.mp3", "/files/done.mp3");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  RightClickRow(transfers, 0, "Open containing folder");
  // Exactly one call with one argument, the folder itself and not the file in it. The opener is a
  // separate program, so its call has to be waited for.
  EXPECT_EQ(opener.WaitForCalls(1), std::vector<RecordingProgram::Call>{{dir.path()}});
  RightClickRow(transfers, 0, "Copy link");
  // The copied link is the address the row was added with, not the path of the saved file.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), Url("/files/done.mp3"));
}

}  // namespace
}  // namespace velmora::testing
