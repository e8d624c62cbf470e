// The real dialogs behind the prompts: what the folder picker says on its button and where
// the file dialogs put a name typed into them.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "support/GuiTestSupport.h"
#include "ui/DialogPrompts.h"

namespace velmora::testing {
namespace {

// The button that accepts a Qt file dialog.
QPushButton* AcceptButton(QWidget* dialog) {
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  if (!buttons) return nullptr;
  for (QAbstractButton* button : buttons->buttons()) {
    if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
      return qobject_cast<QPushButton*>(button);
    }
  }
  return nullptr;
}

class DialogPromptsTest : public GuiTest {
 protected:
  DialogPrompts real;
};

// Its title asks the user to press 'OK', so the button says "OK".
TEST_F(DialogPromptsTest, TheFolderPickerShowsFoldersOnlyAndItsButtonSaysOk) {
  std::filesystem::create_directory(dir.File("start"));
  QString button, title, shownDir;
  bool foldersOnly = false;
  WhenModal([&](QWidget* modal) {
    auto* picker = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(picker, nullptr);
    QPushButton* accept = AcceptButton(picker);
    ASSERT_NE(accept, nullptr);
    button = accept->text();
    title = picker->windowTitle();
    shownDir = picker->directory().absolutePath();
    foldersOnly = picker->fileMode() == QFileDialog::Directory &&
                  picker->testOption(QFileDialog::ShowDirsOnly);
    picker->reject();
  });
  const std::optional<QString> picked = real.PickFolder(
      nullptr, "Please select a folder and press 'OK'.", QString::fromStdString(dir.File("start")));
  EXPECT_FALSE(picked.has_value()) << "rejected";
  EXPECT_EQ(button, "OK");
  EXPECT_EQ(title, "Please select a folder and press 'OK'.");
  EXPECT_EQ(shownDir.toStdString(), dir.File("start"));
  EXPECT_TRUE(foldersOnly);
}

TEST_F(DialogPromptsTest, OkInTheFolderPickerGivesTheShownFolder) {
  std::filesystem::create_directory(dir.File("start"));
  WhenModal([](QWidget* picker) { AcceptButton(picker)->click(); });
  const std::optional<QString> picked =
      real.PickFolder(nullptr, "pick", QString::fromStdString(dir.File("start")));
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->toStdString(), dir.File("start"));
}

// A folder typed into the picker, as a path or as a name in the folder shown, and Enter give
// that folder, not the one it stands in.
TEST_F(DialogPromptsTest, AFolderTypedIntoThePickerWithEnterIsTheOnePicked) {
  std::filesystem::create_directories(dir.File("start/typed"));
  std::filesystem::create_directories(dir.File("elsewhere/deep"));
  struct Case {
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {dir.File("elsewhere/deep"), dir.File("elsewhere/deep")},
      {dir.File("elsewhere/deep") + "/", dir.File("elsewhere/deep")},
      {"typed", dir.File("start/typed")},
      {dir.File("start"), dir.File("start")},
      {"typed/", dir.File("start/typed")},
      {"../elsewhere/deep", dir.File("elsewhere/deep")},
      {"../elsewhere", dir.File("elsewhere")},
      {dir.File("elsewhere"), dir.File("elsewhere")},
      {dir.File("elsewhere") + "/", dir.File("elsewhere")},
      {dir.path(), dir.path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WhenModal([&](QWidget* picker) {
      auto* name = Find<QLineEdit>(picker, "fileNameEdit");
      // Typed as a user types: through the window system into the name box of the active
      // picker, so its name completer sees the keys as it does in use.
      picker->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
      name->setFocus();
      for (const char key : c.typed) QTest::keyClick(picker->windowHandle(), key);
      QTest::keyClick(picker->windowHandle(), Qt::Key_Return);
      EXPECT_FALSE(picker->isVisible()) << "one Enter picks the folder";
      if (picker->isVisible()) qobject_cast<QDialog*>(picker)->reject();
    });
    const std::optional<QString> picked =
        real.PickFolder(nullptr, "pick", QString::fromStdString(dir.File("start")));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->toStdString(), c.expected);
  }
}

// A relative name typed into the dialog names a file of the folder the dialog shows.
TEST_F(DialogPromptsTest, ATypedNameComesBackAsAPathInTheDialogsFolder) {
  std::filesystem::create_directory(dir.File("shown"));
  WriteFile(dir.File("shown/old.txt"), "x");
  struct Case {
    const char* typed;
    bool save;
    std::string expected;
  };
  const Case cases[] = {
      {"old.txt", false, dir.File("shown/old.txt")},
      {"new.txt", false, dir.File("shown/new.txt")},
      {"fresh.txt", true, dir.File("shown/fresh.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    WhenModal([&](QWidget* dialog) {
      auto* name = Find<QLineEdit>(dialog, "fileNameEdit");
      QTest::keyClicks(name, c.typed);
      QTest::keyClick(name, Qt::Key_Return);
    });
    FileDialogRequest request;
    request.filter = "Text Files (*.txt)";
    request.initialDir = QString::fromStdString(dir.File("shown"));
    const std::optional<QString> chosen =
        c.save ? real.SaveFile(nullptr, request) : real.OpenFile(nullptr, request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->toStdString(), c.expected);
  }
}

}  // namespace
}  // namespace velmora::testing
