// The windows under a German locale (LANG=de_DE.UTF-8, set for this test by CTest before the
// process starts, as a user's session sets it): the program's catalogue is loaded as the
// program loads it, and no text of a window, its menus or its models is still the English
// one where the catalogue has another.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AboutDialog.h"
#include "app/DesktopTexts.h"
#include "app/ListEditorDialog.h"
#include "app/MainWindow.h"
#include "config/OptionsDialog.h"
#include "config/WelcomeDialog.h"
#include "downloads/DownloadQueue.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransfersWindow.h"
#include "downloads/WorkerReports.h"
#include "resources/Strings.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/LoopbackProxy.h"
#include "support/ScopedEnv.h"
#include "support/SilentProxy.h"
#include "ui/ConfirmCancelDialog.h"
#include "ui/PlaylistPromptDialog.h"
#include "ui/Translations.h"
#include "ui/TsCatalogue.h"

namespace velmora::testing {
namespace {

// The English texts the German catalogue translates otherwise, each as a pattern that its
// placeholders (%1, %n) match any text in, so a filled-in message is caught too.
std::vector<QRegularExpression> TranslatedEnglish() {
  std::vector<QRegularExpression> patterns;
  for (const TsMessage& message : ReadTsFile(QStringLiteral(VELMORA_GERMAN_TS))) {
    if (message.forms.contains(message.source)) continue;
    QString pattern = QRegularExpression::escape(message.source);
    pattern.replace(QRegularExpression(QStringLiteral(R"(%(\d|n))")), QStringLiteral(".*"));
    patterns.emplace_back(QRegularExpression::anchoredPattern(pattern),
                          QRegularExpression::DotMatchesEverythingOption);
  }
  return patterns;
}

// The texts a model shows or says: its headings and, row by row under every parent, its cells'
// texts, tooltips and words for assistive technology.
void AddModelTexts(const QAbstractItemModel& model, const QModelIndex& parent, QStringList& texts) {
  if (!parent.isValid()) {
    for (int column = 0; column < model.columnCount(); ++column) {
      for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
        texts << model.headerData(column, Qt::Horizontal, role).toString();
      }
    }
  }
  for (int row = 0; row < model.rowCount(parent); ++row) {
    for (int column = 0; column < model.columnCount(parent); ++column) {
      const QModelIndex cell = model.index(row, column, parent);
      for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole),
                             int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)}) {
        texts << cell.data(role).toString();
      }
    }
    AddModelTexts(model, model.index(row, 0, parent), texts);
  }
}

void AddActionTexts(const QList<QAction*>& actions, QStringList& texts) {
  for (const QAction* action : actions) texts << action->text() << action->toolTip();
}

// Every text root and its children show or say: titles, captions, placeholders, tooltips,
// accessible names, their actions' and the items of their lists and views.
QStringList ShownTexts(QWidget* root) {
  QStringList texts;
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* widget : widgets) {
    texts << widget->windowTitle() << widget->toolTip() << widget->accessibleName()
          << widget->accessibleDescription();
    AddActionTexts(widget->actions(), texts);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) texts << edit->placeholderText();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      for (int item = 0; item < combo->count(); ++item) texts << combo->itemText(item);
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
      AddModelTexts(*view->model(), {}, texts);
    }
  }
  texts.removeAll(QString());
  return texts;
}

// The texts among shown that are still English where the catalogue has German.
void ExpectNoEnglishLeft(const QStringList& shown, const char* where) {
  static const std::vector<QRegularExpression> english = TranslatedEnglish();
  ASSERT_FALSE(english.empty());
  for (const QString& text : shown) {
    for (const QRegularExpression& pattern : english) {
      EXPECT_FALSE(pattern.match(text).hasMatch())
          << where << " shows the English '" << text.toStdString() << "'";
    }
  }
}

// The texts of the popup menu the window shows while open runs, closed again.
QStringList MenuTexts(const std::function<void()>& open) {
  QStringList texts;
  {
    PopupWatch watch([&](QMenu* menu) {
      AddActionTexts(menu->actions(), texts);
      menu->close();
    });
    open();
    EXPECT_TRUE(watch.Seen());
  }
  return texts;
}

QString ScreenshotPath(const char* name) {
  const QString dir = QString::fromLatin1(VELMORA_SCREENSHOT_DIR);
  QDir().mkpath(dir);
  return dir + QStringLiteral("/de-") + QLatin1String(name) + QStringLiteral(".png");
}

// What a window shows, German and whole: no English left, every caption fits, and its picture.
void ExpectGermanWindow(QWidget* shown, const char* name) {
  shown->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
  ExpectNoEnglishLeft(ShownTexts(shown), name);
  ExpectCaptionsFit(shown);
  EXPECT_TRUE(shown->grab().save(ScreenshotPath(name)));
}

class GermanWindowsTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Once per process, as the program does before its first window.
    static const bool installed = InstallTranslators(*qApp);
    ASSERT_TRUE(installed) << "no German catalogue under LANG=de_DE.UTF-8";
  }

  // Two terms, the first with a hit already in the download folder and one more, the second
  // still wanted: its one hit lacks a word of it.
  void OpenWindowWithHits() {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.File("music"))));
    WriteFile(dir.File("music/Marlow Vance - Harbour Lights.mp3"), "had it");
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.downloadDir = dir.File("music");
    OpenMainWindow(values);
    OpenListText("Marlow Vance\r\nThe Quiet Orchards\r\n");
    ResultStore& store = window->Results();
    store.AddEngineResults(
        store.TermAt(0),
        {{245, "Marlow Vance - Harbour Lights.mp3", "http://files.example/mv/harbour.mp3", 0},
         {-1, "Marlow Vance - Tide Song.mp3", "http://songs.example/tide.mp3", 1}},
        "Marlow Vance (2/2)");
    store.AddEngineResults(store.TermAt(1),
                           {{200, "Quiet Orchards - Night.mp3", "http://songs.example/n.mp3", 0}},
                           "The Quiet Orchards (1/1)");
    window->Tree().expandAll();
  }
};

TEST_F(GermanWindowsTest, QtsOwnTextsAreGermanToo) {
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

// What the desktop is told when downloads have ended, and why it may not sleep meanwhile.
TEST_F(GermanWindowsTest, TheDesktopIsToldInGerman) {
  EXPECT_EQ(DownloadsEndedMessage(12, 1).toStdString(),
            "12 Dateien heruntergeladen, 1 fehlgeschlagen");
  EXPECT_EQ(DownloadsEndedMessage(1, 0).toStdString(), "1 Datei heruntergeladen, 0 fehlgeschlagen");
  EXPECT_EQ(UiText(strings::kOpenFolderAction).toStdString(), "Ordner öffnen");
  EXPECT_EQ(UiText(strings::kSleepInhibitReason).toStdString(), "Dateien werden heruntergeladen");
}

TEST_F(GermanWindowsTest, TheMainWindowItsMenusAndTheResultsTreeAreGerman) {
  OpenWindowWithHits();
  const std::map<const char*, const char*> buttons = {
      {"editListButton", "Bearbeiten"}, {"browseButton", "Öffnen..."},
      {"searchButton", "Suchen"},       {"exportButton", "Suchergebnisse exportieren..."},
      {"optionsButton", "Optionen"},    {"closeButton", "Schließen"}};
  for (const auto& [name, text] : buttons) {
    EXPECT_EQ(Find<QAbstractButton>(window.get(), name)->text().toStdString(), text) << name;
  }
  ResultsTree& tree = window->Tree();
  EXPECT_EQ(tree.model()->headerData(0, Qt::Horizontal).toString(), "Titel");
  const QModelIndex wanted = tree.model()->index(1, 0);
  EXPECT_EQ(wanted.data(Qt::ToolTipRole).toString(),
            "kein Treffer enthält jedes Wort des Suchbegriffs");
  ExpectGermanWindow(window.get(), "main-window");

  tree.setCurrentIndex(tree.model()->index(1, 0, tree.model()->index(0, 0)));
  tree.setFocus();
  const QStringList results = MenuTexts([&] { QTest::keyClick(&tree, Qt::Key_Menu); });
  EXPECT_TRUE(results.contains("Herunterladen")) << results.join(" | ").toStdString();
  EXPECT_TRUE(results.contains("&Besten Treffer jedes Suchbegriffs herunterladen"));
  ExpectNoEnglishLeft(results, "the results menu");

  const QStringList background = MenuTexts([&] {
    const QPoint corner(window->width() - 4, 4);
    QContextMenuEvent event(QContextMenuEvent::Mouse, corner, window->mapToGlobal(corner));
    QCoreApplication::sendEvent(window.get(), &event);
  });
  EXPECT_TRUE(background.contains("&Dateiübertragungen")) << background.join(" | ").toStdString();
  ExpectNoEnglishLeft(background, "the window's menu");
}

TEST_F(GermanWindowsTest, TheOptionsDialogIsGerman) {
  OptionsDialog options(SettingsValues::FirstRunDefaults());
  EXPECT_EQ(Find<QGroupBox>(&options, "filtersGroup")->title(), "Suchfilter");
  EXPECT_EQ(Find<QGroupBox>(&options, "enginesGroup")->title(), "Suchdienste");
  EXPECT_EQ(Find<QAbstractButton>(&options, "applyButton")->text(), "Übernehmen");
  ExpectGermanWindow(&options, "options");
  // Each player's note under the commands, German and whole.
  auto* players = Find<QComboBox>(&options, "playerCombo");
  for (int player = 0; player < players->count(); ++player) {
    SCOPED_TRACE(players->itemText(player).toStdString());
    players->setCurrentIndex(player);
    ExpectNoEnglishLeft(ShownTexts(&options), "the Options dialog");
    ExpectCaptionsFit(&options);
  }
}

// Rows in several states, set by the reports a worker would post. The rows' own workers wait
// for a server that never answers, so they report nothing.
TEST_F(GermanWindowsTest, FileTransfersShowsItsStatusesAndRowMenuInGerman) {
  const SilentProxy silent;
  DownloadQueue queue;
  TransfersWindow transfers(queue, [] { return PlayerCommand{}; });
  const std::shared_ptr<const TransferControl> control = transfers.Control();
  WorkerReports reports(transfers);
  for (const char* name : {"Marlow Vance - Harbour Lights.mp3", "The Quiet Orchards - Night.mp3",
                           "Copperline & Sons - Railway Hymn.mp3"}) {
    transfers.AddTransfer(name, "http://files.example/x.mp3", "");
  }
  reports.PostTransferStatus(0, kTransferOpened);
  reports.PostTransferProgress(0, 100);
  reports.PostTransferDone(0);
  reports.PostTransferStatus(1, kTransferOpened);
  reports.PostTransferProgress(1, 40);
  reports.PostTransferReason(2, "HTTP 404 Not Found");
  reports.PostTransferStatus(2, kTransferFailed);
  queue.SetLimit(1);
  transfers.AddTransfer("Harrow Street Band - Last Tram.mp3", "http://files.example/x.mp3", "");
  QCoreApplication::processEvents();

  auto* list = Find<QTreeView>(&transfers, "transferList");
  const QAbstractItemModel* model = list->model();
  const char* statuses[] = {"fertig", "lädt", "Fehler", "wartet"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(model->index(row, 1).data().toString(), QString::fromUtf8(statuses[row])) << row;
  }
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Tempo");
  EXPECT_EQ(Find<QAbstractButton>(&transfers, "cleanUpButton")->text(), "Aufräumen");
  ExpectGermanWindow(&transfers, "transfers");
  // The fixed columns show their headings whole, and "Status" each status (with the cells'
  // margins).
  for (int column = 1; column < model->columnCount(); ++column) {
    const QString heading = model->headerData(column, Qt::Horizontal).toString();
    EXPECT_LE(list->header()->fontMetrics().horizontalAdvance(heading) + 12,
              list->columnWidth(column))
        << heading.toStdString();
  }
  for (const char* status : {"angehalten", "verbindet", "lädt", "fertig", "wartet", "Fehler",
                             "abgebrochen", "unfertig"}) {
    EXPECT_LE(list->fontMetrics().horizontalAdvance(QString::fromUtf8(status)) + 8,
              list->columnWidth(1))
        << status;
  }

  list->setCurrentIndex(model->index(2, 0));
  list->setFocus();
  const QStringList rowMenu = MenuTexts([&] { QTest::keyClick(list, Qt::Key_Menu); });
  EXPECT_TRUE(rowMenu.contains("Erneut versuchen")) << rowMenu.join(" | ").toStdString();
  ExpectNoEnglishLeft(rowMenu, "the row menu");
  queue.StopAll();
  EXPECT_TRUE(QTest::qWaitFor([&] { return control->running.load() == 0; }, 20000));
}

TEST_F(GermanWindowsTest, TheSmallerDialogsAreGerman) {
  const std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>> dialogs = {
      {"about", [] { return std::make_unique<AboutDialog>(); }},
      {"welcome", [] { return std::make_unique<WelcomeDialog>(); }},
      {"list-editor", [] { return std::make_unique<ListEditorDialog>(); }},
      {"active-transfers", [] { return std::make_unique<ConfirmCancelDialog>(); }},
      {"playlist-prompt", [] { return std::make_unique<PlaylistPromptDialog>(); }}};
  for (const auto& [name, make] : dialogs) {
    SCOPED_TRACE(name);
    const std::unique_ptr<QWidget> dialog = make();
    ExpectGermanWindow(dialog.get(), name);
  }
}

}  // namespace
}  // namespace velmora::testing
