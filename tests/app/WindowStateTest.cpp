// What the windows remember between runs, in $XDG_STATE_HOME/velmora: the main window's and
// the transfers window's sizes, the results tree's column widths and sort, and the last term
// list, reopened as "Browse..." would open it. Each test closes a real window and starts the
// next one as the program would.
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <vector>

#include "app/MainWindow.h"
#include "downloads/TransfersWindow.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {
namespace {

class WindowStateTest : public GuiTest {
 protected:
  // The state file: the one file in the state folder.
  std::string StateFile() const { return StateDir() + "/window-state"; }

  void ShowWindow() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  // The window closes as the user closes it, and the next run starts as the program starts:
  // a new window on the same start directory and home.
  void Restart() {
    window->CloseProcedure();
    ASSERT_EQ(endedWith.size(), 1U);
    endedWith.clear();
    window.reset();
    window.reset();
    window = std::make_unique<MainWindow>();
    window->Initialise();
  }

  std::vector<int> ColumnWidths() const {
    std::vector<int> widths;
    for (int column = 0; column < window->Tree().header()->count(); ++column) {
      widths.push_back(window->Tree().columnWidth(column));
    }
    return widths;
  }

  // A click on a heading of the results tree, as the user sorts by it.
  void ClickHeading(int column) {
    QHeaderView* header = window->Tree().header();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }

  // The titles under the first term, in the order shown.
  std::vector<std::string> ShownTitlesOfFirstTerm() const {
    const QAbstractItemModel* shown = window->Tree().model();
    const QModelIndex term = shown->index(0, 0);
    std::vector<std::string> titles;
    for (int row = 0; row < shown->rowCount(term); ++row) {
      titles.push_back(shown->index(row, 0, term).data().toString().toStdString());
    }
    return titles;
  }
};

TEST_F(WindowStateTest, SizesColumnsSortAndTheLastListComeBackAfterARestart) {
  OpenMainWindow();
  ShowWindow();
  window->resize(700, 480);
  OpenListText("Marlow Vance\nThe Quiet Orchards\n", "terms.txt");
  window->Tree().header()->resizeSection(1, 90);
  window->Tree().header()->resizeSection(3, 150);
  ClickHeading(1);
  ClickHeading(1);  // the second click turns the order
  QCoreApplication::processEvents();
  const std::vector<int> widths = ColumnWidths();
  velmora::TransfersWindow* transfers = window->TransfersForDownload();
  transfers->resize(660, 300);
  ClickButton(transfers, "closeButton");
  QCoreApplication::processEvents();

  Restart();
  EXPECT_EQ(window->size(), QSize(700, 480));
  EXPECT_EQ(ShownListPath(), dir.File("terms.txt"));
  EXPECT_EQ(TermLabels(), (std::vector<std::string>{"Marlow Vance", "The Quiet Orchards"}));
  EXPECT_TRUE(Find<QPushButton>(window.get(), "searchButton")->isEnabled())
      << "ready to search, as after Browse..., and no search started by itself";
  EXPECT_TRUE(prompts.messages.empty());
  ShowWindow();
  EXPECT_EQ(ColumnWidths(), widths);
  QHeaderView* header = window->Tree().header();
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // The hits a search brings are sorted by their length, longest first.
  ResultStore& store = window->Results();
  store.AddEngineResults(store.TermAt(0),
                         {{120, "Short.mp3", "http://a.example/1.mp3", 0},
                          {300, "Long.mp3", "http://a.example/2.mp3", 0},
                          {200, "Middle.mp3", "http://a.example/3.mp3", 0}},
                         "Marlow Vance (3/3)");
  EXPECT_EQ(ShownTitlesOfFirstTerm(),
            (std::vector<std::string>{"Long.mp3", "Middle.mp3", "Short.mp3"}));
  EXPECT_EQ(window->TransfersForDownload()->size(), QSize(660, 300));
}

// Whatever the state file holds, the window starts as on a first start, says nothing, and its
// next close writes the file anew.
TEST_F(WindowStateTest, ABrokenStateFileIsAFirstStart) {
  OpenMainWindow();
  const QSize firstSize = window->size();
  const std::vector<int> firstWidths = ColumnWidths();
  const char* broken[] = {
      "",
      "\x89PNG\r\n\x1a\n\0\0\0\rIHDR",
      "main_window=huge\n",
      "main_window=700x480\nlast_list=/tmp/%zz\n",
      "main_window=-700x480\n",
      "results_columns=1,2,x\n",
      "results_sort=1,sideways\n",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(StateDir())));
    WriteFile(StateFile(), text);
    window.reset();
    window.reset();
    window = std::make_unique<MainWindow>();
    window->Initialise();
    EXPECT_EQ(window->size(), firstSize);
    EXPECT_EQ(ColumnWidths(), firstWidths);
    EXPECT_FALSE(window->Tree().header()->isSortIndicatorShown());
    EXPECT_EQ(ShownListPath(), "");
    EXPECT_TRUE(prompts.messages.empty());
  }
  window->resize(640, 400);
  window->CloseProcedure();
  EXPECT_NE(ReadFile(StateFile()).find("main_window=640x400"), std::string::npos);
}

// A list moved away since the last run is simply not opened: no message, no path, no terms.
TEST_F(WindowStateTest, ALastListThatIsGoneOpensNothingAndSaysNothing) {
  OpenMainWindow();
  OpenListText("Marlow Vance\n", "terms.txt");
  Restart();
  ASSERT_EQ(ShownListPath(), dir.File("terms.txt"));
  std::remove(dir.File("terms.txt").c_str());
  Restart();
  EXPECT_TRUE(prompts.messages.empty());
  EXPECT_EQ(ShownListPath(), "");
  EXPECT_TRUE(TermLabels().empty());
  EXPECT_FALSE(Find<QPushButton>(window.get(), "searchButton")->isEnabled());
}

}  // namespace
}  // namespace velmora::testing
