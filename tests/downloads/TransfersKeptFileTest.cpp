// A partial file kept for "Retry" in the transfers window: a real cut download keeps it and
// "Retry" goes on from it; every way a row or its window goes removes it, and only it.
#include <fcntl.h>
#include <sys/stat.h>
#include <QTreeView>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TransfersTestSupport.h"
#include "WorkerReports.h"
#include "downloads/DownloadWorker.h"
#include "support/RawResponseServer.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kBytes = 1'000'000;
constexpr std::size_t kCut = 200'000;

// A body whose bytes differ along it, so that a piece in the wrong place shows; an MP3 by
// its first frame, as a download must be to be placed.
std::string Body() {
  std::string body(kBytes, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 251);
  return WithMp3Start(std::move(body));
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

  // The partial file a download of name keeps, and its record. Its times are set an hour
  // back, as a file kept a while ago: a file written within the same tick of the file
  // system's clock would have the same ones.
  KeptPartialFile WritePartialFile(const std::string& name) const {
    const std::string part = Part(name);
    WriteFile(part, body.substr(0, kCut));
    struct timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    EXPECT_EQ(utimensat(AT_FDCWD, part.c_str(), times, 0), 0);
    return KeptFileRecord(part, LinkInfo(part), "\"e\"", static_cast<std::int64_t>(kBytes));
  }

  static struct stat LinkInfo(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
  }

  // The row with this transfer id (its own worker held before the server's answer, so it
  // reports nothing) as a worker leaves it after its tries to go on failed: the partial file
  // kept, the reason, then "error".
  static void FailKeeping(TransfersWindow* transfers, int transferId, const KeptPartialFile& kept) {
    WorkerReports worker(*transfers);
    worker.PostTransferStatus(transferId, kTransferOpened);
    worker.PostTransferKept(transferId, kept);
    worker.PostTransferReason(transferId, "transfer closed with 800000 bytes remaining to read");
    worker.PostTransferStatus(transferId, kTransferFailed);
  }

  void FailKeepingPartialFile(TransfersWindow* transfers, int transferId, const std::string& name) {
    FailKeeping(transfers, transferId, WritePartialFile(name));
  }

  // What is done to a kept file after it was kept, so that its name no longer names it.
  enum class Change { Replaced, ItsInodeReused, Appended };

  // Makes the name of the kept file name another file (or changes it); returns what its name
  // holds then. Replaced: the kept file moves to "moved", the user's file takes its name.
  // ItsInodeReused: the kept file goes, and the user's file of the same size gets its name
  // and its inode (where the file system gives it another, the record names the new one, as a
  // reuse would have). Appended: another writer appends to the kept file.
  std::string ChangeKeptFile(KeptPartialFile& kept, Change change) const {
    switch (change) {
      case Change::Replaced:
        EXPECT_EQ(std::rename(kept.path.c_str(), dir.File("moved").c_str()), 0);
        WriteFile(kept.path, "the user's own file");
        return "the user's own file";
      case Change::ItsInodeReused: {
        std::filesystem::remove(kept.path);
        const std::string users(kCut, 'u');
        WriteFile(kept.path, users);
        const struct stat info = LinkInfo(kept.path);
        kept.device = static_cast<std::uint64_t>(info.st_dev);
        kept.inode = static_cast<std::uint64_t>(info.st_ino);
        return users;
      }
      case Change::Appended:
        std::ofstream(kept.path, std::ios::binary | std::ios::app) << "another writer's bytes";
        return body.substr(0, kCut) + "another writer's bytes";
    }
    return {};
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
// file that is not the one kept (row 1's: one put at its name since, one that got its inode
// too, the kept file once another writer appended to it).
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
  const struct {
    const char* name;
    Change change;
  } changes[] = {{"replaced", Change::Replaced},
                 {"its inode reused", Change::ItsInodeReused},
                 {"appended to", Change::Appended}};
  int round = 0;
  for (const auto& change : changes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.way) + ", the other file " + change.name);
      // One download at a time: "swapped.mp3" starts when "own.mp3" has failed.
      TransfersWindow* transfers = OpenTransfersWithLimit(1);
      const std::string held = "/held/" + std::to_string(round++) + "/";
      for (const char* name : {"own.mp3", "swapped.mp3"}) {
        transfers->AddTransfer(name, Url(held) + name, dir.File(name));
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url(held + "own.mp3")); }, 20000));
      FailKeepingPartialFile(transfers, 0, "own.mp3");
      ASSERT_EQ(CellText(transfers, 1, 1), "connecting");
      KeptPartialFile swapped = WritePartialFile("swapped.mp3");
      const std::string atName = ChangeKeptFile(swapped, change.change);
      FailKeeping(transfers, 1, swapped);
      c.go(transfers);
      EXPECT_FALSE(FileExists(Part("own.mp3")));
      EXPECT_TRUE(ReadFile(Part("swapped.mp3")) == atName) << "left byte for byte";
      if (change.change == Change::Replaced) {
        EXPECT_TRUE(FileExists(dir.File("moved"))) << "no longer at the name the row knows";
      }
      EXPECT_EQ(TimesRequested(Url(held + "own.mp3")), 1u) << "no row started again";
      if (QWidget* open = window->TransfersWindow()) delete open;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      ReleaseHeld();
      std::filesystem::remove(Part("swapped.mp3"));
      std::filesystem::remove(dir.File("moved"));
    }
  }
}

// "Retry" of a row whose kept file is no longer the one kept leaves that file alone and
// downloads the file anew beside it; closing the window then leaves it alone too.
TEST_F(TransfersKeptFileTest, ARetryStartsAnewBesideAFileThatIsNotTheKeptOne) {
  TransfersWindow* transfers = OpenTransfers();
  const struct {
    const char* name;
    Change change;
  } rows[] = {{"reused.mp3", Change::ItsInodeReused}, {"appended.mp3", Change::Appended}};
  std::string atName[std::size(rows)];
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    const std::string name = rows[row].name;
    transfers->AddTransfer(name, Url("/held/") + name, dir.File(name));
    // Held from here on: the server answers only a later request, Retry's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Requested(Url("/held/") + name); }, 20000));
    KeptPartialFile kept = WritePartialFile(name);
    atName[row] = ChangeKeptFile(kept, rows[row].change);
    FailKeeping(transfers, row, kept);
  }
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    SCOPED_TRACE(rows[row].name);
    RightClickRow(transfers, row, "Retry");
    EXPECT_TRUE(WaitForStatus(transfers, row, "finished"));
    EXPECT_EQ(ReadFile(dir.File(rows[row].name)).size(), kFileBytes) << "downloaded anew";
    EXPECT_TRUE(ReadFile(Part(rows[row].name)) == atName[row]) << "left byte for byte";
  }
  Find<QPushButton>(transfers, "closeButton")->click();
  for (int row = 0; row < static_cast<int>(std::size(rows)); ++row) {
    SCOPED_TRACE(rows[row].name);
    EXPECT_TRUE(ReadFile(Part(rows[row].name)) == atName[row]) << "left byte for byte";
  }
}

}  // namespace
}  // namespace velmora::testing
