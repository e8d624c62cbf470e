// What the desktop hears of a download queue without a window: when a "Download" command's
// last row has ended, with its counts, and whether any download runs or waits. Every download
// goes through libcurl to a loopback server.
#include "downloads/CommandWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kFileBytes = 4096;

// A loopback server as every download's proxy, answering by the URL's path:
//   /held/...     no answer while held is set (then the file)
//   /missing/...  404
//   anything else kFileBytes bytes
// and a queue followed by a watch that records what it tells.
class CommandWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<LoopbackProxy>(
        [this](const httplib::Request& request, httplib::Response& response) {
          Answer(request, response);
        });
    setenv("http_proxy", server->Url().c_str(), 1);
    queue = std::make_unique<DownloadQueue>();
    watch = std::make_unique<CommandWatch>(
        *queue, CommandWatch::Hooks{[this](const CommandEnded& one) { ended.push_back(one); },
                                    [this](bool running) { told.push_back(running); }});
  }

  void TearDown() override {
    held = false;
    // The server goes first, ending every held answer, then the queue's workers end.
    server.reset();
    watch.reset();
    queue.reset();
  }

  void Answer(const httplib::Request& request, httplib::Response& response) {
    const std::string& target = request.target;
    if (target.find("/held/") != std::string::npos) {
      while (held.load() && server->WaitUnlessStopping(std::chrono::milliseconds(10))) {
      }
    }
    if (target.find("/missing/") != std::string::npos) {
      response.status = 404;
      return;
    }
    response.set_content(SilentMp3(kFileBytes), "audio/mpeg");
  }

  // Adds one row per path, in order, as one command saving into the test's folder, and
  // tells the watch their transfer ids as the download command does.
  void AddCommand(const std::vector<std::string>& paths) {
    std::vector<int> ids;
    for (const std::string& path : paths) {
      const std::string name = std::to_string(queue->RowCount()) + ".mp3";
      const int row = queue->Add(name, "http://files.example" + path, dir.File(name));
      ids.push_back(queue->At(row).item.transferId);
    }
    watch->CommandAdded(ids, dir.path());
  }

  TransferStatus StatusOf(int row) const { return queue->At(row).item.status; }

  // Delivers the queue's reports until done holds (30 s at most); false if it never did.
  bool DeliverUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      queue->WaitForPosts(std::chrono::milliseconds(50));
      queue->Deliver();
    }
    return true;
  }

  TempDir dir;
  std::unique_ptr<LoopbackProxy> server;
  std::atomic<bool> held{true};
  ScopedEnv proxy{"http_proxy", std::nullopt};
  ScopedEnv noProxy{"no_proxy", std::nullopt};
  ScopedEnv noProxyUpper{"NO_PROXY", std::nullopt};
  std::unique_ptr<DownloadQueue> queue;
  std::unique_ptr<CommandWatch> watch;
  std::vector<CommandEnded> ended;
  std::vector<bool> told;
};

// A finished and a failed row end their parts; the command ends with its held row, once.
// A "Retry" of the failed row is a new attempt, whose end belongs to no command.
TEST_F(CommandWatchTest, ACommandEndsOnceWithItsLastRowAndARetryCountsForNone) {
  AddCommand({"/a/done.mp3", "/missing/gone.mp3", "/held/late.mp3"});
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(1) == TransferStatus::Error; }));
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(0) == TransferStatus::Finished; }));
  EXPECT_TRUE(ended.empty());
  held = false;
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(2) == TransferStatus::Finished; }));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].downloaded, 2u);
  EXPECT_EQ(ended[0].failed, 1u);
  EXPECT_EQ(ended[0].folder, dir.path());

  queue->Retry(1);
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(1) == TransferStatus::Error; }));
  EXPECT_EQ(ended.size(), 1u) << "the retried row belongs to no command";
}

// Under a limit of one: a queued row cancelled and a queued row removed from the list end
// their parts uncounted; the command ends as its running row finishes. The queue ran or
// waited throughout: it was told running once, and idle once at the end.
TEST_F(CommandWatchTest, CancelledAndRemovedQueuedRowsEndTheirPartsUncounted) {
  queue->SetLimit(1);
  AddCommand({"/held/first.mp3", "/b/cancelled.mp3", "/c/removed.mp3"});
  EXPECT_TRUE(watch->Running());
  ASSERT_EQ(StatusOf(1), TransferStatus::Queued);
  queue->Cancel(1);
  queue->Remove(2);
  EXPECT_TRUE(ended.empty());
  held = false;
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(0) == TransferStatus::Finished; }));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].downloaded, 1u);
  EXPECT_EQ(ended[0].failed, 0u);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_FALSE(watch->Running());
}

// A queued row keeps the queue running between its predecessor's end and its own start:
// running is told once, not again as each place changes hands.
TEST_F(CommandWatchTest, QueuedRowsKeepTheQueueRunningUntilTheLastEnds) {
  queue->SetLimit(1);
  AddCommand({"/a/one.mp3", "/b/two.mp3", "/c/three.mp3"});
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(2) == TransferStatus::Finished; }));
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].downloaded, 3u);
}

// StopAll (the transfers window's close, the program's) ends every command untold, the
// late "finished" of a worker that had placed its file too; the queue is idle at once.
// A command added afterwards is followed as ever.
TEST_F(CommandWatchTest, StopAllEndsEveryCommandUntold) {
  AddCommand({"/a/done.mp3", "/held/stopped.mp3"});
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(0) == TransferStatus::Finished; }));
  queue->StopAll();
  EXPECT_FALSE(watch->Running());
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  ASSERT_TRUE(queue->WaitForWorkersToEnd(std::chrono::seconds(30)));
  queue->Deliver();
  queue->Apply({TransferReport::Kind::Done, queue->At(1).item.transferId});
  ASSERT_EQ(StatusOf(1), TransferStatus::Finished);
  EXPECT_TRUE(ended.empty());

  AddCommand({"/c/after.mp3"});
  ASSERT_TRUE(DeliverUntil([&] { return StatusOf(2) == TransferStatus::Finished; }));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].downloaded, 1u);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace velmora::testing
