// The main window's start after a run that did not close: the rows its state file names come
// back as "interrupted" in a "File Transfers" window that opens by itself, and "Resume all"
// goes on from their partial files; a state file that cannot be read is reported and set
// aside.
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

#include "TransfersTestSupport.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransferState.h"
#include "downloads/TransfersWindow.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/ScopedEnv.h"

namespace velmora::testing {
namespace {

constexpr std::size_t kBytes = 400'000;
constexpr std::size_t kWritten = 150'000;

std::string Body() {
  std::string body(kBytes, '\0');
  for (std::size_t i = 0; i < kBytes; ++i) body[i] = static_cast<char>('a' + i % 251);
  return WithMp3Start(std::move(body));
}

// A server of one file with a strong ETag; the server library answers a Range with a 206 of
// it. The requests' Range and If-Range are recorded.
class TransfersRestoreTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    files = std::make_unique<LoopbackProxy>([this](const httplib::Request& request,
                                                   httplib::Response& response) {
      {
        std::lock_guard lock(mutex);
        asked.emplace_back(request.get_header_value("Range"), request.get_header_value("If-Range"));
      }
      response.set_header("ETag", "\"v3\"");
      response.set_content(Body(), "audio/mpeg");
    });
    proxy.emplace("http_proxy", files->Url());
  }

  void TearDown() override {
    window.reset();
    proxy.reset();
    files.reset();
    GuiTest::TearDown();
  }

  std::string StatePath() const { return homeDir.File("state/velmora/transfers.json"); }

  std::unique_ptr<LoopbackProxy> files;
  std::optional<ScopedEnv> proxy;
  ScopedEnv noProxy{"no_proxy", std::nullopt};
  ScopedEnv noProxyUpper{"NO_PROXY", std::nullopt};
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> asked;
};

TEST_F(TransfersRestoreTest, InterruptedRowsOpenFileTransfersAndResumeAllGoesOnFromTheirFiles) {
  const std::string song = dir.File("song.mp3");
  const std::string part = PartialFilePath(song, 0);
  WriteFile(part, Body().substr(0, kWritten));
  struct stat info {};
  ASSERT_EQ(::stat(part.c_str(), &info), 0);
  KeptPartialFile partial = KeptFileRecord(part, info, "\"v3\"", kBytes);
  ASSERT_FALSE(WriteTransferState(StatePath(), {{"song.mp3", "http://files.example/song.mp3", song,
                                                 TransferStatus::Downloading, partial}}));

  OpenMainWindow();
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->TransfersWindow() != nullptr; }, 5000))
      << "opened by itself";
  auto* transfers = qobject_cast<TransfersWindow*>(window->TransfersWindow());
  ASSERT_NE(transfers, nullptr);
  ASSERT_EQ(transfers->RowCount(), 1);
  EXPECT_EQ(CellText(transfers, 0, 0), "song.mp3");
  EXPECT_EQ(CellText(transfers, 0, 1), "interrupted");
  auto* resumeAll = Find<QPushButton>(transfers, "resumeAllButton");
  ASSERT_NE(resumeAll, nullptr);
  EXPECT_TRUE(resumeAll->isEnabled());
  resumeAll->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return CellText(transfers, 0, 1) == "finished"; }, 20000))
      << CellText(transfers, 0, 1);
  EXPECT_FALSE(resumeAll->isEnabled());
  EXPECT_TRUE(ReadFile(song) == Body()) << "byte for byte";
  EXPECT_FALSE(FileExists(part));
  std::lock_guard lock(mutex);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].first, "bytes=" + std::to_string(kWritten) + "-");
  EXPECT_EQ(asked[0].second, "\"v3\"");
}

TEST_F(TransfersRestoreTest, ATornStateFileIsReportedAndSetAside) {
  std::filesystem::create_directories(homeDir.File("state/velmora"));
  WriteFile(StatePath(), "{\"version\":1,\"transfers\":[{\"name\":\"a.mp3\",\"url\"");
  OpenMainWindow();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].kind, MessageKind::Warning);
  EXPECT_TRUE(prompts.messages[0].text.contains("moved to"))
      << prompts.messages[0].text.toStdString();
  EXPECT_TRUE(FileExists(StatePath() + ".broken"));
  EXPECT_FALSE(FileExists(StatePath()));
  QCoreApplication::processEvents();
  EXPECT_EQ(window->TransfersWindow(), nullptr) << "no rows to offer";
}

}  // namespace
}  // namespace velmora::testing
