// engines.json as the window meets it: its engines in Options and config.ini, its problems
// in one message.
#include <QCheckBox>

#include <gtest/gtest.h>

#include "config/EngineFile.h"
#include "engines/Engines.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

class EngineFileWindowTest : public GuiTest {
 protected:
  // Puts the built-in engines back, since a table set from one test's file would otherwise still
  // be in force for the next test in the same process. The window is destroyed first, so that it
  // does not outlive the table it was opened with.
  void TearDown() override {
    window.reset();
    SetEngineTable(BuiltInEngines());
    GuiTest::TearDown();
  }
};

TEST_F(EngineFileWindowTest, AFilesEngineIsTickedInOptionsAndItsProblemsAreShownOnce) {
  WriteFile(dir.File(kEngineFileName), R"({"engines": [
  {"key": "jamendo", "label": "Jamendo", "reader": "jamendo", "url": "http://j.example/{query}"},
  {"key": "feed", "label": "Feed", "reader": "rss", "url": "http://f.example/{query}"},
  {"key": "page", "label": "Page", "reader": "links"}
]})");
  OpenMainWindow();
  ASSERT_EQ(prompts.messages.size(), 1u);
  EXPECT_EQ(prompts.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(prompts.messages[0].text.toStdString(),
            "Some engines of engines.json cannot be used; the others search as usual:\n\n"
            "engines.json, line 3: the entry \"feed\" names an unknown reader \"rss\"\n"
            "engines.json, line 4: the entry \"page\" has no \"url\"");
  ASSERT_EQ(EngineCount(), static_cast<int>(BuiltInEngines().size()) + 1);
  EXPECT_EQ(EngineKey(EngineCount() - 1), "jamendo");

  // Set up before OnOptions is called, because the modal dialog holds that call until it is
  // closed.
  WhenModal(
      [&](QWidget* dialog) {
        // The box is found by the engine's key, while its text is the label.
        QCheckBox* box = Find<QCheckBox>(dialog, "jamendo");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), "Jamendo");
        EXPECT_FALSE(box->isChecked()) << "an engine of the file starts off";
        box->setChecked(true);
        ClickButton(dialog, "applyButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_TRUE(window->CurrentSettings().engineEnabled[EngineCount() - 1]);
  EXPECT_TRUE(ReadFile(ConfigPath()).ends_with("(bool)archive=\"0\"\r\n(bool)jamendo=\"1\"\r\n"))
      << ReadFile(ConfigPath());
}

// The switch of an engine the file no longer has is not read, and a start without a file says
// nothing.
TEST_F(EngineFileWindowTest, WithoutAFileTheBuiltInEnginesStartQuietly) {
  OpenMainWindow();
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(EngineCount(), static_cast<int>(BuiltInEngines().size()));
}

}  // namespace
}  // namespace velmora::testing
