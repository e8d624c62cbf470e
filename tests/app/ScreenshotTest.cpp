// Pictures of the main window and the Options dialog, with a check that every control and
// its caption fit inside the window.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTreeWidget>

#include "app/MainWindow.h"
#include "config/OptionsDialog.h"
#include "downloads/ConfirmCancelDialog.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransfersWindow.h"
#include "playback/PlaylistPromptDialog.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

QString ScreenshotDir() {
  QString dir = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir;
}

// What a control must lie inside: the content of the scroll area it is in (which may be
// taller than the window, and scrolls), else the window; nullptr for a scroll area's content
// itself.
QWidget* ContainerOf(QWidget* window, QWidget* control) {
  for (QWidget* up = control->parentWidget(); up != nullptr && up != window;
       up = up->parentWidget()) {
    if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
      if (control == scroll->widget()) return nullptr;
      if (scroll->widget() != nullptr && scroll->widget()->isAncestorOf(control)) {
        return scroll->widget();
      }
    }
  }
  return window;
}

// Every visible button, check box, label and group box lies inside the window (or the
// scroll area it is in) and is wide enough for its caption.
void ExpectCaptionsFit(QWidget* window) {
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisible()) continue;
    if (QWidget* container = ContainerOf(window, control)) {
      const QRect area(control->mapTo(container, QPoint(0, 0)), control->size());
      EXPECT_TRUE(container->rect().contains(area)) << control->objectName().toStdString();
    }

    QString caption;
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
  WriteFile(dir.File("windows.txt"), "Caf\xE9 del Mar\r\n\x93Quoted\x94 \x96 Cr\xE8me\r\n");
  prompts.openAnswers.push_back(QString::fromStdString(dir.File("windows.txt")));
  window->OnBrowse();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/windows-1252-list.png"));

  QString shown;
  WhenModal(
      [&](QWidget* editor) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
        shown = Find<QPlainTextEdit>(editor, "listEdit")->toPlainText();
        EXPECT_TRUE(editor->grab().save(ScreenshotDir() + "/windows-1252-editor.png"));
        ClickButton(editor, "cancelButton");
      },
      "velmora::ListEditorDialog");
  window->OnEditList();
  EXPECT_TRUE(shown.startsWith(QString::fromUtf8("Caf\xC3\xA9 del Mar\n"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
}

TEST_F(ScreenshotTest, OptionsDialogShowsEveryControlWithItsCaption) {
  OptionsDialog options(SettingsValues::FirstRunDefaults());
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  ExpectCaptionsFit(&options);
  EXPECT_TRUE(options.grab().save(ScreenshotDir() + "/options-dialog.png"));
}

// The player group with commands of the user's own: "Custom", both fields open for typing.
TEST_F(ScreenshotTest, OptionsDialogShowsThePlayerGroupWithCustomCommands) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.playCommand = "\"/opt/My Player/player\" --play-now %U";
  values.enqueueCommand = "\"/opt/My Player/player\" --append %U";
  OptionsDialog options(values);
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  EXPECT_EQ(Find<QComboBox>(&options, "playerCombo")->currentText(), "Custom");
  EXPECT_FALSE(Find<QLineEdit>(&options, "playCommandEdit")->isReadOnly());
  ExpectCaptionsFit(&options);
  EXPECT_TRUE(options.grab().save(ScreenshotDir() + "/options-dialog-player.png"));
}

// Rows in each state, set by the reports a worker would post; none is started.
TEST_F(ScreenshotTest, TransfersWindowShowsRowsInSeveralStates) {
  TransfersWindow transfers([] { return PlayerCommand{}; });
  transfers.setMinimumSize(QSize(400, 150));
  const char* names[] = {
      "Marlow Vance - Harbour Lights.mp3", "The Quiet Orchards - Night Day Shift.mp3",
      "Copperline & Sons - Railway Hymn.mp3", "Ylva Brennh\xC3\xB8lt - Fjordlys.mp3",
      "Deep Field Radio - Station ID.mp3"};
  for (const char* name : names)
    transfers.AddTransfer(name, "http://files.example/x.mp3", "", false);
  transfers.OnTransferStatus(0, kTransferOpened);
  transfers.OnTransferProgress(0, 100);
  transfers.OnTransferDone(0);
  transfers.OnTransferStatus(1, kTransferOpened);
  transfers.OnTransferProgress(1, 42);
  transfers.OnTransferStatus(2, kTransferOpened);
  transfers.OnTransferProgress(2, 7);
  transfers.OnTransferStatus(2, kTransferFailed);
  transfers.OnTransferStatus(3, kTransferFailed);
  transfers.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&transfers));
  EXPECT_EQ(transfers.windowTitle(), "File Transfers");
  // The fixed 80-pixel "Status" column shows its longest text whole (with the cell's margins).
  QTreeWidget* list = Find<QTreeWidget>(&transfers, "transferList");
  EXPECT_LE(list->fontMetrics().horizontalAdvance(QStringLiteral("downloading")) + 8,
            list->columnWidth(1));
  ExpectCaptionsFit(&transfers);
  EXPECT_TRUE(transfers.grab().save(ScreenshotDir() + "/transfers-window.png"));
}

TEST_F(ScreenshotTest, ActiveTransfersQuestionShowsBothLinesAndButtons) {
  ConfirmCancelDialog confirm;
  confirm.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&confirm));
  ExpectCaptionsFit(&confirm);
  EXPECT_TRUE(confirm.grab().save(ScreenshotDir() + "/active-transfers.png"));
}

TEST_F(ScreenshotTest, PlaylistPromptShowsItsTextAndButtons) {
  PlaylistPromptDialog prompt;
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
