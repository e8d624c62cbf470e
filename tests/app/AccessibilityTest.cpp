// The main window, the Options dialog and the "File Transfers" window as assistive technology
// sees them: every element a user can operate has a name, and a hit already downloaded says so
// in words, not only by its colour and its check mark.
#include <QAccessible>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <map>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "config/OptionsDialog.h"
#include "downloads/DownloadWorker.h"
#include "downloads/DownloadQueue.h"
#include "downloads/TransfersWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/ScopedEnv.h"

namespace velmora::testing {
namespace {

// The roles of elements a user operates. Scroll bars are left out: assistive technology tells
// them by their role, orientation and value, and they belong to the view around them, whose
// name they are read with.
bool Operable(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::ColumnHeader:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Link:
      return true;
    default:
      return false;
  }
}

// A cell right of a row's first one may be blank (a term has no length, a hit may have none):
// it is no control of its own, and its row is named by its first cell.
bool CellBesideItsRow(QAccessibleInterface& element) {
  QAccessibleTableCellInterface* cell = element.tableCellInterface();
  return cell != nullptr && cell->columnIndex() > 0;
}

std::string Describe(QAccessibleInterface& element, const std::string& where) {
  std::string text = where + " role " + std::to_string(element.role());
  if (QObject* object = element.object(); object && !object->objectName().isEmpty()) {
    text += " '" + object->objectName().toStdString() + "'";
  }
  if (QAccessibleTableCellInterface* cell = element.tableCellInterface()) {
    text += " cell " + std::to_string(cell->rowIndex()) + "," + std::to_string(cell->columnIndex());
  }
  return text;
}

struct Walk {
  int operable = 0;
  std::vector<std::string> unnamed;     // each described by its place, role and object name
  std::map<QString, int> controlNames;  // how many of the window's own controls bear each name
};

// Walks the element and everything under it, hidden ones left out (nobody reaches them).
void WalkShown(QAccessibleInterface* element, const std::string& where, Walk& walk) {
  if (element == nullptr || element->state().invisible) return;
  if (Operable(element->role())) {
    ++walk.operable;
    const QString name = element->text(QAccessible::Name).trimmed();
    if (name.isEmpty() && !CellBesideItsRow(*element))
      walk.unnamed.push_back(Describe(*element, where));
    if (!name.isEmpty() && qobject_cast<QWidget*>(element->object()) != nullptr) {
      ++walk.controlNames[name];
    }
  }
  for (int at = 0; at < element->childCount(); ++at) {
    WalkShown(element->child(at), where + "/" + std::to_string(at), walk);
  }
}

// Every shown element a user operates in the widget has a name, and no two of its controls
// share one (two "Browse..." buttons read alike); a walk that meets no element at all would
// prove nothing.
void ExpectEveryOperableElementNamed(QObject* root, const char* what) {
  Walk walk;
  WalkShown(QAccessible::queryAccessibleInterface(root), what, walk);
  EXPECT_GT(walk.operable, 0) << what;
  for (const std::string& offender : walk.unnamed) {
    ADD_FAILURE() << "no accessible name: " << offender;
  }
  for (const auto& [name, count] : walk.controlNames) {
    EXPECT_EQ(count, 1) << what << ": " << count << " controls named '" << name.toStdString()
                        << "'";
  }
}

// The texts assistive technology reads of every element under root: names and descriptions.
QStringList SpokenTexts(QAccessibleInterface* element) {
  QStringList texts;
  if (element == nullptr) return texts;
  texts << element->text(QAccessible::Name) << element->text(QAccessible::Description);
  for (int at = 0; at < element->childCount(); ++at) texts << SpokenTexts(element->child(at));
  return texts;
}

class AccessibilityTest : public GuiTest {
 protected:
  // A window with two terms, one hit of the first already in the download folder.
  void OpenWindowWithAMarkedHit() {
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
         {-1, "Marlow Vance - Tide Song.mp3", "http://songs.example/tide.mp3", 1}},
        "Marlow Vance (2/2)");
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Tree().expandAll();
  }

  // The names in a popup menu the window shows while open runs.
  void ExpectMenuNamed(const std::function<void()>& open, const char* what) {
    bool seen = false;
    {
      PopupWatch watch([&](QMenu* menu) {
        seen = true;
        ExpectEveryOperableElementNamed(menu, what);
        menu->close();
      });
      open();
    }
    EXPECT_TRUE(seen) << what;
  }
};

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowAndItsMenusHasAName) {
  OpenWindowWithAMarkedHit();
  ExpectEveryOperableElementNamed(window.get(), "main window");

  ResultsTree& tree = window->Tree();
  const QModelIndex hit = tree.model()->index(0, 0, tree.model()->index(0, 0));
  tree.setCurrentIndex(hit);
  tree.setFocus();
  ExpectMenuNamed([&] { QTest::keyClick(&tree, Qt::Key_Menu); }, "results menu");
  ExpectMenuNamed(
      [&] {
        const QPoint background(window->width() - 4, 4);
        QContextMenuEvent event(QContextMenuEvent::Mouse, background,
                                window->mapToGlobal(background));
        QCoreApplication::sendEvent(window.get(), &event);
      },
      "window menu");
}

TEST_F(AccessibilityTest, TheResultsTreeNamesItsColumnsAndSaysWhichHitIsAlreadyDownloaded) {
  OpenWindowWithAMarkedHit();
  const QAbstractItemModel* model = window->Tree().model();
  for (int column = 0; column < model->columnCount(); ++column) {
    EXPECT_FALSE(
        model->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString().isEmpty())
        << "column " << column;
  }
  const QModelIndex term = model->index(0, 0);
  const QString marked = model->index(0, 0, term).data(Qt::AccessibleTextRole).toString();
  EXPECT_TRUE(marked.startsWith("Marlow Vance - Harbour Lights.mp3")) << marked.toStdString();
  EXPECT_TRUE(marked.contains("already downloaded")) << marked.toStdString();
  EXPECT_FALSE(
      model->index(1, 0, term).data(Qt::AccessibleTextRole).toString().contains("already"));

  // As the tree's accessible cells read them.
  const QStringList spoken = SpokenTexts(QAccessible::queryAccessibleInterface(&window->Tree()));
  EXPECT_EQ(spoken.filter("already downloaded").size(), 1) << spoken.join(" | ").toStdString();
}

TEST_F(AccessibilityTest, EveryControlOfTheOptionsDialogHasAName) {
  OptionsDialog options(SettingsValues::FirstRunDefaults());
  options.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&options));
  ExpectEveryOperableElementNamed(&options, "Options");
}

// Rows whose downloads fail at once: their requests go to a loopback port nobody listens on.
TEST_F(AccessibilityTest, EveryControlOfTheTransfersWindowHasAName) {
  ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
  ScopedEnv noProxy("no_proxy", std::nullopt);
  ScopedEnv noProxyUpper("NO_PROXY", std::nullopt);
  DownloadQueue queue;
  TransfersWindow transfers(queue, [] { return PlayerCommand{}; });
  const std::shared_ptr<const TransferControl> control = transfers.Control();
  transfers.AddTransfer("Marlow Vance - Harbour Lights.mp3", "http://files.example/a.mp3",
                        dir.File("a.mp3"));
  transfers.AddTransfer("The Quiet Orchards - Night.mp3", "http://files.example/b.mp3",
                        dir.File("b.mp3"));
  transfers.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&transfers));
  ExpectEveryOperableElementNamed(&transfers, "File Transfers");
  EXPECT_TRUE(QTest::qWaitFor([&] { return control->running.load() == 0; }, 20000));
}

}  // namespace
}  // namespace velmora::testing
