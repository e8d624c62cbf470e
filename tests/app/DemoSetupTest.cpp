// The demo folder as scripts/run.sh lays it out: the window meets its config.ini as one that
// Options wrote, every value shown as it is set.
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "config/ConfigFile.h"
#include "engines/Engines.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

// Runs the demo's setup script on the test's temporary folder, then opens a new window on the
// result and checks its settings, the file's text and the Options dialog.
class DemoSetupTest : public GuiTest {
 protected:
  // The engine table outlives the window, so the built-in one is put back for later tests.
  void TearDown() override {
    window.reset();
    SetEngineTable(BuiltInEngines());
    GuiTest::TearDown();
  }
};

TEST_F(DemoSetupTest, TheDemosConfigIniHoldsEveryEntryAndOptionsShowsThem) {
  QProcess setup;
  setup.start("bash",
              {VELMORA_SOURCE_DIR "/scripts/demo/setup.sh", QString::fromStdString(dir.path())});
  // False on a timeout or if bash cannot start, so the exit code below belongs to a finished run.
  ASSERT_TRUE(setup.waitForFinished(30000));
  ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();

  // Assignment alone would build the new window while the old one still lived.
  window.reset();
  window = std::make_unique<MainWindow>();
  window->Initialise();
  EXPECT_TRUE(prompts.messages.empty()) << "the demo's engines.json has no problem";
  // With no engines, the loop over the checkboxes would pass without checking anything.
  ASSERT_EQ(EngineCount(), 8);
  EXPECT_EQ(window->CurrentSettings().maxDownloads, 4);
  EXPECT_EQ(window->CurrentSettings().EnabledEngineCount(), 8);
  EXPECT_EQ(ReadFile(ConfigPath()), FormatConfigText(window->CurrentSettings()))
      << "the file as Options writes it: every entry, in its place";

  // Set up before OnOptions, which opens the dialog this waits for.
  WhenModal(
      [&](QWidget* dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "maxDownloadsEdit")->text(), "4");
        EXPECT_EQ(Find<QLineEdit>(dialog, "maxSearchesEdit")->text(), "6");
        for (int engine = 0; engine < EngineCount(); ++engine) {
          EXPECT_TRUE(Find<QCheckBox>(dialog, std::string(EngineKey(engine)).c_str())->isChecked())
              << EngineKey(engine);
        }
        ClickButton(dialog, "cancelButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
}

}  // namespace
}  // namespace velmora::testing
