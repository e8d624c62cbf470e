// A partial file kept for "Retry" in the transfers window: a real cut download keeps it and
// "Retry" goes on from it; every way a row or its window goes removes it, and only it.
#include <sys/stat.h>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "TransfersTestSupport.h"
#include "downloads/DownloadWorker.h"
#include "support/RawResponseServer.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kBytes = 1'000'000;
constexpr std::size_t kCut = 200'000;

// A body whose bytes differ along it, so that a piece in the wrong place shows.
std::string Body() {
  std::string body(kBytes, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 251);
  return body;
}

std::string Header(const std::string& head, const std::string& name) {
  const std::size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + name.size() + 4;
  return head.substr(from, head.find("\r\n", from) - from);
}

class TransfersKeptFileTest : public TransfersTest {
 protected:
  std::string Part(const std::string& name) const { return PartialFilePath(dir.File(name), 0); }

  // Every answer is cut at kCut, until healed: then a range request for the rest that names
  // the file's ETag gets a 206 of it.
  void ServeCutting() {
    cutting = std::make_unique<RawResponseServer>([this](const std::string& head) {
      if (healed && Header(head, "Range") == "bytes=200000-" &&
          Header(head, "If-Range") == "\"e\"") {
        return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 200000-999999/1000000\r\n"
               "Content-Length: 800000\r\nETag: \"e\"\r\n\r\n" +
               body.substr(kCut);
      }
      return "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nETag: \"e\"\r\n\r\n" +
             body.substr(0, kCut);
    });
    setenv("http_proxy", cutting->Url().c_str(), 1);
  }

  // The row with this transfer id (added unstarted) as its worker leaves it after its tries
  // to go on failed: its partial file written and kept, the reason, then "error".
  void FailKeepingPartialFile(TransfersWindow* transfers, int transferId, const std::string& name) {
    const std::string part = Part(name);
    WriteFile(part, body.substr(0, kCut));
    struct stat info {};
    ASSERT_EQ(lstat(part.c_str(), &info), 0);
    transfers->OnTransferStatus(transferId, kTransferOpened);
    transfers->OnTransferKept(transferId, {part, static_cast<std::uint64_t>(info.st_dev),
                                           static_cast<std::uint64_t>(info.st_ino), "\"e\"",
                                           static_cast<std::int64_t>(kBytes)});
    transfers->OnTransferReason(transferId, "transfer closed with 800000 bytes remaining to read");
    transfers->OnTransferStatus(transferId, kTransferFailed);
  }

  const std::string body = Body();
  std::atomic<bool> healed{false};
  std::unique_ptr<RawResponseServer> cutting;
};

// Three rows cut on every try end as errors that say why, each keeping the part it got;
// "Retry" asks for the rest with Range and If-Range and finishes the file byte for byte;
// "Remove from list" and closing the window remove the other two.
TEST_F(TransfersKeptFileTest, ACutDownloadKeepsItsPartForRetryAndRemovingOrClosingDeletesIt) {
  ServeCutting();
  TransfersWindow* transfers = OpenTransfers();
  const std::string names[] = {"retried.mp3", "removed.mp3", "closed.mp3"};
  for (const std::string& name : names) Add(transfers, name, "/files/" + name);
  // The tries wait 2, 4 and 8 seconds.
  for (int row = 0; row < 3; ++row) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return CellText(transfers, row, 1) == "error"; }, 40000));
  }
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(names[row]);
    EXPECT_NE(Tooltip(transfers, row).find("bytes remaining"), std::string::npos)
        << Tooltip(transfers, row);
    EXPECT_TRUE(ReadFile(Part(names[row])) == body.substr(0, kCut));
  }

  healed = true;
  RightClickRow(transfers, 0, "Retry");
  ASSERT_TRUE(WaitForStatus(transfers, 0, "finished"));
  EXPECT_TRUE(ReadFile(dir.File("retried.mp3")) == body) << "equal byte for byte";
  const std::string retry = cutting->Requests().back();
  EXPECT_NE(retry.find("retried.mp3"), std::string::npos);
  EXPECT_EQ(Header(retry, "Range"), "bytes=200000-");
  EXPECT_EQ(Header(retry, "If-Range"), "\"e\"");
  EXPECT_FALSE(FileExists(Part("retried.mp3")));

  RightClickRow(transfers, 1, "Remove from list");
  EXPECT_FALSE(FileExists(Part("removed.mp3")));
  EXPECT_TRUE(FileExists(Part("closed.mp3")));
  Find<QPushButton>(transfers, "closeButton")->click();
  EXPECT_EQ(prompts.cancelTransfersPrompts, 0);
  EXPECT_FALSE(FileExists(Part("closed.mp3")));
  EXPECT_FALSE(FileExists(dir.File("removed.mp3")));
  EXPECT_FALSE(FileExists(dir.File("closed.mp3")));
}

// Each way a row leaves, or its window goes, removes the row's kept partial file, and never a
// file put at its name since (row 1's is replaced by another file after it was kept).
TEST_F(TransfersKeptFileTest, EveryWayARowGoesRemovesItsKeptPartAndNothingPutInItsPlace) {
  const auto retryThenCancel = [this](TransfersWindow* transfers) {
    // One place, taken by a running download: "Retry" queues both rows.
    Add(transfers, "busy.mp3", "/stall/busy.mp3");
    ASSERT_TRUE(WaitForStatus(transfers, 2, "downloading"));
    for (int row : {0, 1}) RightClickRow(transfers, row, "Retry");
    ASSERT_EQ(CellText(transfers, 1, 1), "queued");
    for (int row : {0, 1}) RightClickRow(transfers, row, "Cancel");
    EXPECT_EQ(CellText(transfers, 0, 1), "cancelled");
  };
  const struct {
    const char* way;
    std::function<void(TransfersWindow*)> go;
  } cases[] = {
      {"Remove from list",
       [this](TransfersWindow* transfers) {
         for (int times = 0; times < 2; ++times) RightClickRow(transfers, 0, "Remove from list");
       }},
      {"the Delete key",
       [](TransfersWindow* transfers) {
         QTreeView* list = ListOf(transfers);
         for (int times = 0; times < 2; ++times) {
           list->setCurrentIndex(list->model()->index(0, 0));
           QTest::keyClick(list, Qt::Key_Delete);
         }
       }},
      {"Clean up", [](TransfersWindow* t) { Find<QPushButton>(t, "cleanUpButton")->click(); }},
      {"closing the window",
       [](TransfersWindow* t) { Find<QPushButton>(t, "closeButton")->click(); }},
      {"the program's close procedure",
       [this](TransfersWindow* transfers) {
         // Its first step closes the transfers window.
         Find<QPushButton>(window.get(), "closeButton")->click();
         EXPECT_FALSE(transfers->isVisible());
       }},
      {"the window destroyed", [](TransfersWindow* transfers) { delete transfers; }},
      {"Retry queued, then Cancel", retryThenCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    TransfersWindow* transfers = OpenTransfersWithLimit(1);
    for (const char* name : {"own.mp3", "swapped.mp3"}) {
      transfers->AddTransfer(name, Url("/files/") + name, dir.File(name), false);
    }
    FailKeepingPartialFile(transfers, 0, "own.mp3");
    FailKeepingPartialFile(transfers, 1, "swapped.mp3");
    ASSERT_EQ(std::rename(Part("swapped.mp3").c_str(), dir.File("moved").c_str()), 0);
    WriteFile(Part("swapped.mp3"), "the user's own file");
    c.go(transfers);
    EXPECT_FALSE(FileExists(Part("own.mp3")));
    EXPECT_EQ(ReadFile(Part("swapped.mp3")), "the user's own file");
    EXPECT_TRUE(FileExists(dir.File("moved"))) << "no longer at the name the row knows";
    EXPECT_FALSE(Requested(Url("/files/own.mp3"))) << "no row started";
    if (QWidget* open = window->TransfersWindow()) delete open;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::filesystem::remove(Part("swapped.mp3"));
    std::filesystem::remove(dir.File("moved"));
  }
}

}  // namespace
}  // namespace velmora::testing
