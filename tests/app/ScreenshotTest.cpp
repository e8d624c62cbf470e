// Pictures of the main window and the Options dialog, with a check that every control and
// its caption fit inside the window.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include "app/MainWindow.h"
#include "config/OptionsDialog.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransfersWindow.h"
#include "downloads/WorkerReports.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/ScopedEnv.h"
#include "support/SilentProxy.h"
#include "ui/ConfirmCancelDialog.h"
#include "ui/PlaylistPromptDialog.h"

namespace velmora::testing {
namespace {

// Waits, as it goes, until the workers of a window gone before it have ended, so that none
// outlives the server it waits for.
struct WorkersEnded {
  std::shared_ptr<const TransferControl> control;
  ~WorkersEnded() {
    if (control) {
      EXPECT_TRUE(QTest::qWaitFor([this] { return control->running.load() == 0; }, 20000));
    }
  }
};

// build/screenshots, and its "scale-2" folder for the pictures taken at twice the pixels
// (QT_SCALE_FACTOR=2, scripts/screenshots.sh), so neither set replaces the other.
QString ScreenshotDir() {
  QString dir = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  if (qApp->devicePixelRatio() > 1)
    dir += QStringLiteral("/scale-%1").arg(qApp->devicePixelRatio());
  QDir().mkpath(dir);
  return dir;
}

// A dark theme as a desktop's dark palette gives it: light text on dark ground.
QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x2b, 0x2b, 0x2b);
  const QColor base(0x1e, 0x1e, 0x1e);
  const QColor text(0xe6, 0xe6, 0xe6);
  const QColor muted(0x80, 0x80, 0x80);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::BrightText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
  dark.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
  dark.setColor(QPalette::Link, QColor(0x7a, 0xb8, 0xf5));
  dark.setColor(QPalette::PlaceholderText, muted);
  for (const QPalette::ColorRole role :
       {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
    dark.setColor(QPalette::Disabled, role, muted);
  }
  return dark;
}

// The application under the Fusion style and a dark palette for a scope, as under a dark
// desktop theme; the style and palette it had come back after.
class DarkTheme {
 public:
  DarkTheme() : palette_(QApplication::palette()), style_(QApplication::style()->name()) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(DarkPalette());
  }
  ~DarkTheme() {
    QApplication::setStyle(style_);
    QApplication::setPalette(palette_);
  }

 private:
  QPalette palette_;
  QString style_;
};

// The colour of a mark's strokes: its most opaque pixel's.
QColor InkOf(const QIcon& icon, QIcon::Mode mode) {
  const QImage image = icon.pixmap(QSize(16, 16), mode).toImage();
  QColor ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (!ink.isValid() || pixel.alpha() > ink.alpha()) ink = pixel;
    }
  }
  ink.setAlpha(255);
  return ink;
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

// The results view's columns, a filter typed in its box, and a hit already in the download
// folder, muted with its check mark.
TEST_F(ScreenshotTest, TheResultsViewShowsColumnsAFilterAndAnAlreadyDownloadedHit) {
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("music"))));
  WriteFile(dir.File("music/Marlow Vance - Harbour Lights.mp3"), "had it");
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.downloadDir = dir.File("music");
  OpenMainWindow(values);
  window->RebuildTermItems("Marlow Vance\r\nThe Quiet Orchards\r\n");
  ResultStore& store = window->Results();
  store.AddEngineResults(
      store.TermAt(0),
      {{245, "Marlow Vance - Harbour Lights.mp3", "http://files.example/mv/harbour.mp3", 0},
       {-1, "Marlow Vance - Tide Song.mp3", "http://songs.example/tide.mp3", 1},
       {198, "Marlow Vance - Harbour Lights (live).mp3", "http://live.example/hl.mp3", 2}},
      "Marlow Vance (3/5)");
  store.AddEngineResults(
      store.TermAt(1),
      {{312, "The Quiet Orchards - Night Day Shift.mp3", "http://files.example/qo/night.mp3", 1}},
      "The Quiet Orchards (1/1)");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->Tree().expandAll();
  auto* filter = Find<QLineEdit>(window.get(), "filterEdit");
  filter->setFocus();
  QTest::keyClicks(filter, "harbour");
  QCoreApplication::processEvents();
  const QAbstractItemModel* shown = window->Tree().model();
  ASSERT_EQ(shown->rowCount(), 1) << "the other term has no matching hit";
  const QModelIndex marked = shown->index(0, 0, shown->index(0, 0));
  EXPECT_FALSE(marked.data(Qt::DecorationRole).isNull());
  EXPECT_EQ(marked.siblingAtColumn(1).data().toString(), "4:05");
  ExpectCaptionsFit(window.get());
  EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/results-view.png"));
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

// Rows in each state, set by the reports a worker would post. The rows' own workers wait
// for a server that never answers, so they report nothing.
TEST_F(ScreenshotTest, TransfersWindowShowsRowsInSeveralStates) {
  const SilentProxy silent;
  WorkersEnded ended;
  // The limit of downloads at once: none for the first four rows, then one, so the rows
  // started while another downloads wait, queued.
  DownloadQueue queue;
  TransfersWindow transfers(queue, [] { return PlayerCommand{}; });
  ended.control = transfers.Control();
  WorkerReports reports(transfers);
  const char* names[] = {
      "Marlow Vance - Harbour Lights.mp3",    "The Quiet Orchards - Night Day Shift.mp3",
      "Copperline & Sons - Railway Hymn.mp3", "Ylva Brennh\xC3\xB8lt - Fjordlys.mp3",
      "Deep Field Radio - Station ID.mp3",    "Harrow Street Band - Last Tram.mp3"};
  for (int row = 0; row < 4; ++row) {
    transfers.AddTransfer(names[row], "http://files.example/x.mp3", "");
  }
  reports.PostTransferStatus(0, kTransferOpened);
  reports.PostTransferProgress(0, 100);
  reports.PostTransferDone(0);
  reports.PostTransferBytes(0, {3'565'158, 3'565'158});
  reports.PostTransferStatus(1, kTransferOpened);
  reports.PostTransferBytes(1, {2'936'013, 7'340'032});
  reports.PostTransferProgress(1, 40);
  reports.PostTransferStatus(2, kTransferOpened);
  reports.PostTransferProgress(2, 7);
  reports.PostTransferStatus(2, kTransferFailed);
  reports.PostTransferReason(3, "HTTP 404 Not Found");
  reports.PostTransferStatus(3, kTransferFailed);
  queue.SetLimit(1);
  transfers.AddTransfer(names[4], "http://files.example/x.mp3", "");
  transfers.AddTransfer(names[5], "http://files.example/x.mp3", "");
  transfers.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&transfers));
  {
    // The last queued row is cancelled from its menu, as a user would.
    PopupWatch watch([](QMenu* menu) {
      for (QAction* action : menu->actions()) {
        if (action->text() == "Cancel") menu->setActiveAction(action);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::keyClick(Find<QTreeView>(&transfers, "transferList"), Qt::Key_Menu);
    EXPECT_TRUE(watch.Seen());
  }
  // A second count a moment later gives the downloading row its speed and time left.
  QTest::qWait(250);
  reports.PostTransferBytes(1, {3'082'813, 7'340'032});
  reports.PostTransferProgress(1, 42);
  QCoreApplication::processEvents();
  EXPECT_EQ(transfers.windowTitle(), "File Transfers");
  // The fixed 80-pixel "Status" column shows its longest text whole (with the cell's margins).
  QTreeView* list = Find<QTreeView>(&transfers, "transferList");
  const QAbstractItemModel* model = list->model();
  EXPECT_EQ(model->index(0, 3).data().toString(), "3.4 MB");
  EXPECT_EQ(model->index(1, 3).data().toString(), "7.0 MB");
  EXPECT_TRUE(model->index(1, 4).data().toString().endsWith("/s"));
  EXPECT_TRUE(model->index(1, 5).data().toString().contains(':'));
  EXPECT_EQ(model->index(0, 4).data().toString(), "") << "no speed once finished";
  EXPECT_EQ(model->index(3, 0).data(Qt::ToolTipRole).toString(), "HTTP 404 Not Found");
  EXPECT_EQ(model->index(4, 1).data().toString(), "queued");
  EXPECT_EQ(model->index(5, 1).data().toString(), "cancelled");
  EXPECT_LE(list->fontMetrics().horizontalAdvance(QStringLiteral("downloading")) + 8,
            list->columnWidth(1));
  // "Percent" keeps its bare number and its width, and draws a bar behind it: all across the
  // cell at 100, not near its right end at 42, none without a number (the queued row).
  EXPECT_EQ(model->index(1, 2).data().toString(), "42");
  EXPECT_EQ(list->columnWidth(2), 60);
  const QImage shown = list->viewport()->grab().toImage();
  // The picture has the screen's pixels: twice the window's coordinates at a scale of 2.
  const auto nearRightEnd = [&](int row) {
    const QRect cell = list->visualRect(model->index(row, 2));
    return shown.pixel(QPoint(cell.right() - 6, cell.center().y()) * shown.devicePixelRatio());
  };
  EXPECT_NE(nearRightEnd(0), nearRightEnd(4));
  EXPECT_EQ(nearRightEnd(1), nearRightEnd(4));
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

// Under a dark theme the muted colour and the check mark of a hit already downloaded are the
// palette's (the mark in the text colour, on a selected row in the selection's), not colours
// chosen for a light window.
TEST_F(ScreenshotTest, UnderADarkPaletteTheMarksTakeThePalettesColours) {
  DarkTheme theme;
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("music"))));
  WriteFile(dir.File("music/Marlow Vance - Harbour Lights.mp3"), "had it");
  WriteFile(dir.File("music/Marlow Vance - Tide Song.mp3"), "had it");
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.downloadDir = dir.File("music");
  OpenMainWindow(values);
  window->RebuildTermItems("Marlow Vance\r\nThe Quiet Orchards\r\n");
  ResultStore& store = window->Results();
  store.AddEngineResults(
      store.TermAt(0),
      {{245, "Marlow Vance - Harbour Lights.mp3", "http://files.example/mv/harbour.mp3", 0},
       {-1, "Marlow Vance - Tide Song.mp3", "http://songs.example/tide.mp3", 1},
       {198, "Marlow Vance - Harbour Lights (live).mp3", "http://live.example/hl.mp3", 2}},
      "Marlow Vance (3/5)");
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ResultsTree& tree = window->Tree();
  tree.expandAll();
  const QAbstractItemModel* shown = tree.model();
  const QModelIndex marked = shown->index(0, 0, shown->index(0, 0));
  tree.Select(tree.Model()->ItemOf(shown->index(1, 0, shown->index(0, 0))));
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(marked.data(Qt::ForegroundRole).value<QColor>(),
            palette.color(QPalette::Disabled, QPalette::Text));
  const auto mark = marked.data(Qt::DecorationRole).value<QIcon>();
  EXPECT_EQ(InkOf(mark, QIcon::Normal), palette.color(QPalette::Active, QPalette::Text));
  EXPECT_EQ(InkOf(mark, QIcon::Selected),
            palette.color(QPalette::Active, QPalette::HighlightedText));
  ExpectCaptionsFit(window.get());
  EXPECT_TRUE(window->grab().save(ScreenshotDir() + "/dark-results-view.png"));

  OptionsDialog options(values, window.get());
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  ExpectCaptionsFit(&options);
  EXPECT_TRUE(options.grab().save(ScreenshotDir() + "/dark-options-dialog.png"));
}

// The percent bars under a dark theme: drawn in the palette's highlight over the list's dark
// ground, the rest of the cell left as the ground is.
TEST_F(ScreenshotTest, UnderADarkPaletteThePercentBarsTakeThePalettesColours) {
  DarkTheme theme;
  const SilentProxy silent;
  WorkersEnded ended;
  DownloadQueue queue;
  TransfersWindow transfers(queue, [] { return PlayerCommand{}; });
  ended.control = transfers.Control();
  WorkerReports reports(transfers);
  transfers.AddTransfer("Marlow Vance - Harbour Lights.mp3", "http://files.example/x.mp3", "");
  transfers.AddTransfer("The Quiet Orchards - Night Day Shift.mp3", "http://files.example/y.mp3",
                        "");
  transfers.AddTransfer("Copperline & Sons - Railway Hymn.mp3", "http://files.example/z.mp3", "");
  reports.PostTransferStatus(0, kTransferOpened);
  reports.PostTransferBytes(0, {3'565'158, 3'565'158});
  reports.PostTransferProgress(0, 100);
  reports.PostTransferDone(0);
  reports.PostTransferStatus(1, kTransferOpened);
  reports.PostTransferBytes(1, {2'936'013, 7'340'032});
  reports.PostTransferProgress(1, 40);
  reports.PostTransferReason(2, "HTTP 404 Not Found");
  reports.PostTransferStatus(2, kTransferFailed);
  transfers.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&transfers));
  QTreeView* list = Find<QTreeView>(&transfers, "transferList");
  list->clearSelection();
  list->setCurrentIndex({});
  QCoreApplication::processEvents();
  const QImage shown = list->viewport()->grab().toImage();
  const QRect cell = list->visualRect(list->model()->index(1, 2));
  const qreal density = shown.devicePixelRatio();
  const auto at = [&](int x) {
    return shown.pixelColor(QPoint(x, cell.center().y() - 4) * density);
  };
  const QPalette palette = list->palette();
  const QColor ground = at(cell.right() - 4);
  const QColor bar = at(cell.left() + 5);
  EXPECT_LT(ground.lightness(), 64) << "the cell keeps the dark ground beyond the bar";
  EXPECT_NE(bar, ground);
  EXPECT_GT(bar.blue(), bar.red()) << "the bar takes the palette's highlight, "
                                   << palette.color(QPalette::Highlight).name().toStdString();
  ExpectCaptionsFit(&transfers);
  EXPECT_TRUE(transfers.grab().save(ScreenshotDir() + "/dark-transfers-window.png"));
}

}  // namespace
}  // namespace velmora::testing
