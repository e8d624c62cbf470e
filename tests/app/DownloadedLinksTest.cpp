// "Already have": the links the window downloaded, kept in $XDG_DATA_HOME/velmora/downloaded.txt,
// mark their hits wherever the files went; so do files under the names older versions gave and
// files in the template's folders.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>

#include <filesystem>

#include "app/MainWindow.h"
#include "downloads/DownloadedLinks.h"
#include "downloads/TransfersWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/Mp3Frames.h"
#include "support/ScopedEnv.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kLights[] = "http://b.example/lights.mp3";
constexpr char kTide[] = "http://a.example/tide.mp3";

class DownloadedLinksTest : public GuiTest {
 protected:
  void Open(const SettingsValues& values) {
    OpenMainWindow(values);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->RebuildTermItems("Marlow Vance\r\n");
    AddHits(window->Results(), 0,
            {{245, "Marlow Vance - Lights.mp3", kLights, 0},
             {200, "Marlow Vance - Tide.mp3", kTide, 1},
             {200, "Marlow Vance - Rock&Roll.mp3",
              "http://c.example/Marlow%20Vance%20-%20Rock%26Roll.mp3", 0}});
    window->Tree().expandAll();
    QCoreApplication::processEvents();
  }

  SettingsValues InMusic() {
    fs::create_directories(dir.File("music"));
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.downloadDir = dir.File("music");
    return values;
  }

  // The mark's words (the best hit has a decoration of its own, its star).
  bool Marked(int hit) const {
    const QAbstractItemModel& shown = *window->Tree().model();
    return shown.index(hit, 0, shown.index(0, 0))
        .data(Qt::AccessibleTextRole)
        .toString()
        .endsWith(QStringLiteral("(already downloaded)"));
  }

  std::string Record() const { return homeDir.File("data/velmora/downloaded.txt"); }
};

TEST_F(DownloadedLinksTest, ALinkDownloadedBeforeIsMarkedThoughItsFileIsGone) {
  fs::create_directories(homeDir.File("data/velmora"));
  WriteFile(Record(), std::string(kTide) + "\r\n");
  ASSERT_NO_FATAL_FAILURE(Open(InMusic()));
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(Marked(1)) << "its link is in the record, its file nowhere";
  EXPECT_EQ(DownloadedLinksPath(), Record());
}

// A finished download adds its link; its file moved away, the mark stays; "Forget downloaded
// links" empties the record, and only the files still there mark their hits.
TEST_F(DownloadedLinksTest, AFinishedDownloadIsRememberedAfterAMoveUntilForgotten) {
  // The song's server, reached as the proxy of its link's host.
  const LoopbackProxy files([](const httplib::Request&, httplib::Response& response) {
    response.set_content(SilentMp3(20'000), "audio/mpeg");
  });
  const ScopedEnv proxy("http_proxy", files.Url());
  const ScopedEnv noProxy("no_proxy", std::nullopt);
  const ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  ASSERT_NO_FATAL_FAILURE(Open(InMusic()));
  TransfersWindow* transfers = window->TransfersForDownload();
  const std::string lights = dir.File("music/Marlow Vance - Lights.mp3");
  transfers->AddTransfer("Marlow Vance - Lights.mp3", kLights, lights);
  QTRY_VERIFY_WITH_TIMEOUT(window->Downloads().At(0).item.status == TransferStatus::Finished,
                           30'000);
  EXPECT_EQ(ReadFile(Record()), std::string(kLights) + "\n");
  EXPECT_TRUE(Marked(0));
  WriteFile(dir.File("music/Marlow Vance - Tide.mp3"), "song");
  fs::rename(lights, dir.File("moved.mp3"));

  WhenModal([](QWidget* options) { ClickButton(options, "applyButton"); },
            "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_TRUE(Marked(0)) << "the record holds its link";
  EXPECT_TRUE(Marked(1)) << "its file is in the folder";

  WhenModal(
      [](QWidget* options) {
        auto* forget = Find<QPushButton>(options, "forgetLinksButton");
        EXPECT_EQ(forget->text(), "Forget downloaded links");
        forget->click();
        ClickButton(options, "cancelButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_FALSE(FileExists(Record()));
  EXPECT_FALSE(Marked(0));
  EXPECT_TRUE(Marked(1));
}

// A file an older version saved keeps its "%26": its hit counts as downloaded.
TEST_F(DownloadedLinksTest, AFileUnderAnOlderVersionsNameMarksItsHit) {
  const SettingsValues values = InMusic();
  WriteFile(dir.File("music/Marlow Vance - Rock%26Roll.mp3"), "song");
  ASSERT_NO_FATAL_FAILURE(Open(values));
  EXPECT_TRUE(Marked(2));
  EXPECT_FALSE(Marked(0));
}

// The template set in Options names the files the marks look for, folders and all, and is
// kept in config.ini with "Write tags into downloaded files".
TEST_F(DownloadedLinksTest, OptionsFileNamesAndTagsAreKeptAndNameTheFilesLookedFor) {
  const SettingsValues values = InMusic();
  fs::create_directories(dir.File("music/Marlow Vance"));
  WriteFile(dir.File("music/Marlow Vance/Lights.mp3"), "song");
  ASSERT_NO_FATAL_FAILURE(Open(values));
  EXPECT_FALSE(Marked(0)) << "not the default template's name";
  WhenModal(
      [](QWidget* options) {
        auto* names = Find<QLineEdit>(options, "nameTemplateEdit");
        EXPECT_EQ(names->text(), "{artist} - {title}");
        names->setText("{artist}/{title}");
        auto* tags = Find<QCheckBox>(options, "writeTagsCheck");
        EXPECT_EQ(tags->text(), "Write tags into downloaded files");
        EXPECT_TRUE(tags->isChecked()) << "on for a first run";
        tags->setChecked(false);
        ClickButton(options, "applyButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_EQ(window->CurrentSettings().nameTemplate, "{artist}/{title}");
  EXPECT_FALSE(window->CurrentSettings().writeTags);
  const std::string written = ReadFile(ConfigPath());
  EXPECT_NE(written.find("(CString)file name template=\"{artist}/{title}\"\r\n"
                         "(bool)write tags=\"0\"\r\n"),
            std::string::npos)
      << written;
  EXPECT_TRUE(Marked(0));
}

}  // namespace
}  // namespace velmora::testing
