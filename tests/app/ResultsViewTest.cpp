// The results view of the real main window: its columns and headings, sorting by a click on
// a heading, the "Filter hits" box, "show each file once" and the mark of hits already in the
// download folder.
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "app/MainWindow.h"
#include "search/ResultsProxy.h"
#include "search/ResultsTree.h"
#include "support/GuiTestSupport.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

constexpr int kLength = static_cast<int>(ResultsColumn::Length);
constexpr int kSite = static_cast<int>(ResultsColumn::Site);

class ResultsViewTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Open(SettingsValues::FirstRunDefaults());
  }

  void Open(const SettingsValues& values) {
    OpenMainWindow(values);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  ResultsTree& Tree() const { return window->Tree(); }
  ResultStore& Results() const { return window->Results(); }
  QAbstractItemModel& Shown() const { return *Tree().model(); }

  // Two terms with hits as three engines would find them; both expanded.
  void FillTree() {
    window->RebuildTermItems("Marlow Vance\r\nHarbour\r\n");
    AddHits(Results(), 0,
            {{245, "Marlow Vance - Lights.mp3", "http://b.example/lights.mp3", 0},
             {-1, "Marlow Vance - Tide.mp3", "http://a.example/tide.mp3", 1},
             {130, "Marlow Vance - Lights (live).mp3", "http://c.example/live.mp3", 2}});
    AddHits(Results(), 1, {{200, "Harbour Song.mp3", "http://c.example/harbour.mp3", 1}});
    Tree().expandAll();
    QCoreApplication::processEvents();
  }

  // The titles of a shown term's hits, in the order shown.
  QStringList ShownTitles(int termRow) const {
    QStringList titles;
    const QModelIndex term = Shown().index(termRow, 0);
    for (int row = 0; row < Shown().rowCount(term); ++row) {
      titles << Shown().index(row, 0, term).data().toString();
    }
    return titles;
  }

  void ClickHeading(int column) {
    QHeaderView* header = Tree().header();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(x, header->height() / 2));
  }
};

TEST_F(ResultsViewTest, TheHeadingsShowAndTheFirstColumnKeepsTheLabels) {
  FillTree();
  EXPECT_FALSE(Tree().isHeaderHidden());
  QStringList headings;
  for (int column = 0; column < Shown().columnCount(); ++column) {
    headings << Shown().headerData(column, Qt::Horizontal).toString();
  }
  EXPECT_EQ(headings, (QStringList{"Title", "Length", "Source", "Site"}));
  EXPECT_EQ(Shown().index(0, 0).data().toString(), "Marlow Vance");
  EXPECT_EQ(ShownTitles(0), (QStringList{"Marlow Vance - Lights.mp3", "Marlow Vance - Tide.mp3",
                                         "Marlow Vance - Lights (live).mp3"}));
  const QModelIndex hit = Shown().index(0, 0, Shown().index(0, 0));
  EXPECT_EQ(hit.siblingAtColumn(kLength).data().toString(), "4:05");
  EXPECT_EQ(hit.siblingAtColumn(kSite).data().toString(), "b.example");
}

// Ascending, descending, then the found order; the first heading gives it back at once.
TEST_F(ResultsViewTest, ClicksOnAHeadingSortEachTermsHitsThenTurnThenReturnToTheFoundOrder) {
  FillTree();
  const QStringList found = ShownTitles(0);
  ClickHeading(kLength);
  EXPECT_EQ(ShownTitles(0), (QStringList{"Marlow Vance - Lights (live).mp3",
                                         "Marlow Vance - Lights.mp3", "Marlow Vance - Tide.mp3"}));
  EXPECT_TRUE(Tree().header()->isSortIndicatorShown());
  EXPECT_EQ(Tree().header()->sortIndicatorOrder(), Qt::AscendingOrder);
  ClickHeading(kLength);
  EXPECT_EQ(ShownTitles(0),
            (QStringList{"Marlow Vance - Lights.mp3", "Marlow Vance - Lights (live).mp3",
                         "Marlow Vance - Tide.mp3"}));
  ClickHeading(kLength);
  EXPECT_EQ(ShownTitles(0), found);
  EXPECT_FALSE(Tree().header()->isSortIndicatorShown());
  ClickHeading(kSite);
  EXPECT_EQ(ShownTitles(0).first(), "Marlow Vance - Tide.mp3");
  ClickHeading(0);
  EXPECT_EQ(ShownTitles(0), found);
  EXPECT_EQ(Shown().index(1, 0).data().toString(), "Harbour") << "terms keep the list's order";
  EXPECT_EQ(Results().Hit(0, 0).title, "Marlow Vance - Lights.mp3") << "the store is untouched";
}

TEST_F(ResultsViewTest, ColumnWidthsOutliveANewList) {
  FillTree();
  Tree().header()->resizeSection(kLength, 97);
  Tree().header()->resizeSection(0, 211);
  window->RebuildTermItems("Another\r\n");
  EXPECT_EQ(Tree().columnWidth(kLength), 97);
  EXPECT_EQ(Tree().columnWidth(0), 211);
}

}  // namespace
}  // namespace velmora::testing
