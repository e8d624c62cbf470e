// Pictures of the main window and the Options dialog, with a check that every control and
// its caption fit inside the window.
#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "GuiTestSupport.h"
#include "app/MainDlg.h"
#include "config/OptionsDlg.h"
#include "playback/PlaylistPromptDlg.h"

namespace velmora::testing {
namespace {

// The folder is compiled in through VELMORA_SCREENSHOT_DIR. mkpath makes missing parents and
// accepts a folder that is already there, so each test can ask for the path just before it saves.
// A picture that can't be written makes save() return false, which fails the test.
QString ScreenshotDir() {
  QString dir = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// Every visible button, check box, label and group box lies inside the window and is wide
// enough for its caption.
void ExpectCaptionsFit(QWidget* window) {
  const QRect inside = window->rect();
  for (QWidget* control : window->findChildren<QWidget*>()) {
    // A widget on a hidden page counts as not visible too. The window must therefore be shown
    // before the check, or the loop would skip its controls and pass without testing them.
    if (!control->isVisible()) continue;
    // A control's own position is relative to its parent, so mapTo turns it into window
    // coordinates before the comparison.
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    EXPECT_TRUE(inside.contains(area)) << control->objectName().toStdString();

    QString caption;
    // The room for text is the width less what the control draws beside it: a push button 100
    // pixels wide leaves 92, a check box of that width 76. A word-wrapped label matches no branch,
    // so its caption stays empty and its width is not judged.
    int room = control->width();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      caption = button->text();
      room -= qobject_cast<QPushButton*>(control) ? 8 : 24;  // frame, or the check mark
    } else if (auto* label = qobject_cast<QLabel*>(control); label && !label->wordWrap()) {
      caption = label->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
      caption = group->title();
      room -= 16;
    }
    // The & marks the shortcut letter and is not drawn as such: "&Play" takes the width of "Play".
    caption.remove(QLatin1Char('&'));
    if (caption.isEmpty()) continue;
    EXPECT_LE(control->fontMetrics().horizontalAdvance(caption), room)
        << control->objectName().toStdString() << " is too narrow for '" << caption.toStdString()
        << "'";
  }
}

class ScreenshotTest : public GuiTest {};

TEST_F(ScreenshotTest, MainWindowShowsEveryControlWithItsCaption) {
  OpenMainWindow();
  window->RebuildTermItems("Red Harbour - Lanterns\r\nThe Quiet Mile\r\n");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ExpectCaptionsFit(window.get());
  EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/main-window.png"));
}

// A list written on Windows shows its letters, not replacement characters, in the tree and
// in the editor.
TEST_F(ScreenshotTest, AWindows1252ListShowsItsLettersInTheTreeAndTheEditor) {
  OpenMainWindow();
  // In Windows-1252, E9 and E8 are accented letters, 93 and 94 curly quotes and 96 a dash. E9
  // followed by a blank is not valid UTF-8, so decoding it as such would give a replacement
  // character.
  WriteFile(dir.File("windows.txt"), "Caf\xE9 del Mar\r\n\x93Quoted\x94 \x96 Cr\xE8me\r\n");
  prompts.openAnswers.push_back(QString::fromStdString(dir.File("windows.txt")));
  window->OnBrowse();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/windows-1252-list.png"));

  QString shown;
  // Registered before OnEditList because the editor is modal. The Cancel click ends it, and if the
  // callback did not run, shown would stay empty and fail the startsWith check.
  WhenModal(
      [&](QWidget* editor) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        shown = Find<QPlainTextEdit>(editor, "listEdit")->toPlainText();
        EXPECT_TRUE(editor->grab().save(ScreenshotDir() + "/windows-1252-editor.png"));
        ClickButton(editor, "cancelButton");
      },
      "velmora::CListEditorDlg");
  window->OnEditList();
  // C3 A9 is the UTF-8 form of the letter stored as E9 in the file, and the editor's text has \n
  // where the file had \r\n.
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Caf\xC3\xA9 del Mar\n"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
}

TEST_F(ScreenshotTest, OptionsDialogShowsEveryControlWithItsCaption) {
  COptionsDlg options(SettingsValues::FirstRunDefaults());
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  ExpectCaptionsFit(&options);
  EXPECT_TRUE(options.grab().save(ScreenshotDir() + "/options-dialog.png"));
}

TEST_F(ScreenshotTest, PlaylistPromptShowsItsTextAndButtons) {
  CPlaylistPromptDlg prompt;
  prompt.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
  ExpectCaptionsFit(&prompt);
  EXPECT_EQ(prompt.windowTitle(), "");
  EXPECT_FALSE(prompt.windowFlags().testFlag(Qt::WindowSystemMenuHint));
  EXPECT_FALSE(prompt.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(prompt.minimumSize(), prompt.maximumSize()) << "a fixed size";
  EXPECT_TRUE(prompt.grab().save(ScreenshotDir() + "/playlist-prompt.png"));
}

}  // namespace
}  // namespace velmora::testing
