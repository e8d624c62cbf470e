// The results view of the real main window: its columns and headings, sorting by a click on
// a heading, the "Filter hits" box, "show each file once" and the mark of hits already in the
// download folder.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTest>

#include <sys/stat.h>

#include "config/ConfigFile.h"
#include "search/DownloadMarks.h"
#include "support/RecordingProgram.h"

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

  // FillTree with the download folder "music" already holding Tide's file.
  void FillTreeWithTideDownloaded() {
    ASSERT_EQ(mkdir(dir.File("music").c_str(), 0755), 0);
    WriteFile(dir.File("music/Marlow Vance - Tide.mp3"), "had it");
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.downloadDir = dir.File("music");
    Open(values);
    FillTree();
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

  QLineEdit* FilterBox() const { return Find<QLineEdit>(window.get(), "filterEdit"); }

  // The shown rows as text: a term as its label, each shown hit as two blanks and its title.
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> rows;
    for (int term = 0; term < Shown().rowCount(); ++term) {
      const QModelIndex index = Shown().index(term, 0);
      rows.push_back(index.data().toString().toStdString());
      for (int hit = 0; hit < Shown().rowCount(index); ++hit) {
        rows.push_back("  " + Shown().index(hit, 0, index).data().toString().toStdString());
      }
    }
    return rows;
  }

  // Chooses an entry of the window's own menu, opened as a right-click on its background
  // opens it.
  void ChooseFromWindowMenu(const QString& entry) {
    PopupWatch watch([entry](QMenu* menu) { ChooseOrClose(*menu, entry); });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4),
                            window->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(window.get(), &event);
    EXPECT_TRUE(watch.Seen());
    QCoreApplication::processEvents();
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

// A wider window widens the title alone; the hit columns keep the widths they have, also
// those the user gave them.
TEST_F(ResultsViewTest, TheTitleTakesTheRoomTheWindowGains) {
  FillTree();
  QHeaderView& header = *Tree().header();
  auto widths = [&] {
    std::vector<int> all;
    for (int column = 0; column < header.count(); ++column)
      all.push_back(header.sectionSize(column));
    return all;
  };
  EXPECT_EQ(header.length(), Tree().viewport()->width()) << "the columns fill the tree";
  const std::vector<int> before = widths();
  const int viewportBefore = Tree().viewport()->width();
  window->resize(window->size() + QSize(500, 0));
  QCoreApplication::processEvents();
  const int gained = Tree().viewport()->width() - viewportBefore;
  ASSERT_EQ(gained, 500);
  std::vector<int> expected = before;
  expected[0] += gained;
  EXPECT_EQ(widths(), expected);

  header.resizeSection(kLength, header.sectionSize(kLength) + 30);  // as a drag would
  const int titleAfterDrag = header.sectionSize(0);
  EXPECT_EQ(titleAfterDrag, expected[0]) << "a column the user widens takes no room from the title";
  window->resize(window->size() + QSize(200, 0));
  QCoreApplication::processEvents();
  EXPECT_EQ(header.sectionSize(0), titleAfterDrag + 200);
  EXPECT_EQ(header.sectionSize(kLength), expected[kLength] + 30);
}

// Sorted by any hit column, its heading shows whole beside the sort arrow.
TEST_F(ResultsViewTest, TheSortArrowLeavesEveryHeadingWhole) {
  FillTree();
  QHeaderView& header = *Tree().header();
  for (int column = 1; column < header.count(); ++column) {
    ClickHeading(column);
    ASSERT_TRUE(header.isSortIndicatorShown());
    EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column))
        << Shown().headerData(column, Qt::Horizontal).toString().toStdString();
  }
}

// The leftmost x of a row's text pixels, left of the first column's right edge: the greys and
// blacks of text, not the white of the row. The mark is drawn in the text's colour, so the
// search starts right of the room every hit keeps for it (the style's small icon, after the
// cell's margin).
int TextStart(const QImage& image, const QRect& row, const QWidget& view) {
  const QStyle& style = *view.style();
  const int markEnd = row.left() + style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) +
                      1 + style.pixelMetric(QStyle::PM_SmallIconSize, nullptr, &view);
  for (int x = markEnd; x <= row.right(); ++x) {
    for (int y = row.top(); y <= row.bottom(); ++y) {
      const QColor pixel = image.pixelColor(x, y);
      const bool grey =
          std::abs(pixel.red() - pixel.green()) < 24 && std::abs(pixel.green() - pixel.blue()) < 24;
      if (grey && pixel.lightness() < 200) return x;
    }
  }
  return -1;
}

TEST_F(ResultsViewTest, AMarkedHitsTitleLinesUpWithTheOthers) {
  ASSERT_NO_FATAL_FAILURE(FillTreeWithTideDownloaded());
  Tree().clearSelection();
  Tree().setCurrentIndex({});
  const QModelIndex term = Shown().index(0, 0);
  const QModelIndex lights = Shown().index(0, 0, term);  // the term's best, with its star
  const QModelIndex tide = Shown().index(1, 0, term);
  const QModelIndex live = Shown().index(2, 0, term);
  ASSERT_FALSE(tide.data(Qt::DecorationRole).isNull()) << "the marked one";
  ASSERT_FALSE(lights.data(Qt::DecorationRole).isNull()) << "the best one";
  ASSERT_TRUE(live.data(Qt::DecorationRole).isNull());
  const QImage shown = Tree().viewport()->grab().toImage();
  const int marked = TextStart(shown, Tree().visualRect(tide), Tree());
  const int unmarked = TextStart(shown, Tree().visualRect(live), Tree());
  ASSERT_GT(unmarked, 0);
  // The muted text's first column of pixels may fall a pixel later under the threshold.
  EXPECT_NEAR(marked, unmarked, 2);
  EXPECT_NEAR(TextStart(shown, Tree().visualRect(lights), Tree()), unmarked, 2);
}

// Every word, in any order and case, in the title or the link; a term without a matching hit
// goes while the box holds a word.
TEST_F(ResultsViewTest, TheFilterBoxShowsTheMatchingHitsAndTheirTerms) {
  FillTree();
  const std::vector<std::string> all = ShownRows();
  struct Case {
    const char* typed;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"lights",
       {"Marlow Vance", "  Marlow Vance - Lights.mp3", "  Marlow Vance - Lights (live).mp3"}},
      {"LIVE vance", {"Marlow Vance", "  Marlow Vance - Lights (live).mp3"}},
      {"a.example", {"Marlow Vance", "  Marlow Vance - Tide.mp3"}},  // the link's host
      {"song HARBOUR", {"Harbour", "  Harbour Song.mp3"}},
      {"c.example",
       {"Marlow Vance", "  Marlow Vance - Lights (live).mp3", "Harbour", "  Harbour Song.mp3"}},
      {"tide live", {}},
      {"nothing like it", {}},
      {"  ", all},
      {"", all},
  };
  for (const Case& c : cases) {
    QTest::keySequence(FilterBox(), QKeySequence::SelectAll);
    QTest::keyClick(FilterBox(), Qt::Key_Backspace);
    QTest::keyClicks(FilterBox(), c.typed);
    EXPECT_EQ(ShownRows(), c.rows) << "'" << c.typed << "'";
  }
  EXPECT_EQ(StoreRows(Results()).size(), all.size()) << "the store keeps every hit";
}

// A term hidden by the filter comes back as it was; a sort leaves the terms as they were.
TEST_F(ResultsViewTest, TermsKeepTheirExpandedStateThroughAFilterAndASort) {
  FillTree();
  Tree().collapse(Shown().index(1, 0));
  FilterBox()->setFocus();
  QTest::keyClicks(FilterBox(), "harbour song");
  ASSERT_EQ(ShownRows(), (std::vector<std::string>{"Harbour", "  Harbour Song.mp3"}));
  EXPECT_FALSE(Tree().isExpanded(Shown().index(0, 0))) << "collapsed as it was";
  Tree().expand(Shown().index(0, 0));
  QTest::keyClick(FilterBox(), Qt::Key_Escape);
  ASSERT_EQ(Shown().rowCount(), 2);
  EXPECT_TRUE(Tree().isExpanded(Shown().index(0, 0))) << "as it was before the filter";
  EXPECT_TRUE(Tree().isExpanded(Shown().index(1, 0))) << "expanded while it showed alone";
  Tree().collapse(Shown().index(0, 0));
  ClickHeading(kLength);
  EXPECT_FALSE(Tree().isExpanded(Shown().index(0, 0)));
  EXPECT_TRUE(Tree().isExpanded(Shown().index(1, 0)));
}

// The selection and the current item belong to the items, not to how the view shows them:
// they stay through a filter, a sort and the return to the found order; an item the filter
// hides is no longer selected.
TEST_F(ResultsViewTest, TheSelectionStaysThroughAFilterAndASort) {
  FillTree();
  const TreeItem lights = Results().HitAt(0, 0);
  const TreeItem live = Results().HitAt(0, 2);
  const TreeItem harbour = Results().HitAt(1, 0);
  Tree().Select(live);
  Tree().selectionModel()->select(Shown().index(0, 0, Shown().index(0, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  Tree().selectionModel()->select(Shown().index(0, 0, Shown().index(1, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(Tree().SelectedItems(), (std::vector<TreeItem>{lights, live, harbour}));

  FilterBox()->setFocus();
  QTest::keyClicks(FilterBox(), "lights");
  EXPECT_EQ(Tree().SelectedItems(), (std::vector<TreeItem>{lights, live}));
  EXPECT_EQ(Tree().Selected(), live);
  ClickHeading(kLength);
  EXPECT_EQ(Tree().SelectedItems(), (std::vector<TreeItem>{live, lights})) << "in the order shown";
  QTest::keyClick(FilterBox(), Qt::Key_Escape);
  ClickHeading(0);
  EXPECT_EQ(Tree().SelectedItems(), (std::vector<TreeItem>{lights, live}));
  EXPECT_EQ(Tree().Selected(), live);
  EXPECT_TRUE(Tree().isExpanded(Shown().index(0, 0)));
}

TEST_F(ResultsViewTest, CtrlFGoesToTheFilterBoxAndEscapeClearsIt) {
  FillTree();
  EXPECT_EQ(FilterBox()->placeholderText(), "Filter hits");
  EXPECT_TRUE(FilterBox()->isClearButtonEnabled());
  EXPECT_LT(FilterBox()->geometry().bottom(), Tree().geometry().top()) << "above the tree";
  Tree().setFocus();
  QTest::keySequence(window.get(), QKeySequence::Find);
  EXPECT_TRUE(FilterBox()->hasFocus());
  QTest::keyClicks(FilterBox(), "tide");
  EXPECT_EQ(ShownRows().size(), 2u);
  QTest::keyClick(FilterBox(), Qt::Key_Escape);
  EXPECT_EQ(FilterBox()->text(), "");
  EXPECT_EQ(ShownRows().size(), 6u);
  EXPECT_TRUE(window->isVisible()) << "Escape closes nothing";
}

// The same file found by three engines: one row, and once in every playlist written; the
// term's label keeps its counts.
TEST_F(ResultsViewTest, EachFileOnceShowsOneRowPerLinkAndWritesItOnce) {
  OpenListText("Marlow Vance\r\n");
  const SearchResult first{245, "Lights.mp3", "http://b.example/lights.mp3", 0};
  const SearchResult other{100, "Tide.mp3", "http://b.example/tide.mp3", 0};
  for (int engine = 0; engine < 3; ++engine) {
    SearchResult copy = first;
    copy.engine = engine;
    copy.title = "Lights (engine " + std::to_string(engine) + ").mp3";
    ASSERT_TRUE(Results().AddEngineResults(
        Results().TermAt(0), engine == 1 ? std::vector{copy, other} : std::vector{copy},
        "Marlow Vance (4/7)"));
  }
  Tree().expandAll();
  EXPECT_EQ(ShownRows().size(), 5u) << "every copy while the setting is off";

  ChooseFromWindowMenu("Show each file once");
  EXPECT_TRUE(window->CurrentSettings().showEachFileOnce);
  EXPECT_NE(ReadFile(ConfigPath()).find("(bool)show each file once=\"1\""), std::string::npos);
  EXPECT_EQ(ShownRows(), (std::vector<std::string>{"Marlow Vance (4/7)", "  Lights (engine 0).mp3",
                                                   "  Tide.mp3"}));

  const std::string exported = dir.File("each.m3u");
  prompts.saveAnswers = {QString::fromStdString(exported)};
  SearchToTheEnd();
  Find<QPushButton>(window.get(), "exportButton")->click();
  std::string expected = "#EXTM3U\r\n#EXTINF:245,Lights (engine 0).mp3\r\n" + first.url +
                         "\r\n#EXTINF:100,Tide.mp3\r\n" + other.url + "\r\n";
  EXPECT_EQ(ReadFile(exported), expected);

  ChooseFromWindowMenu("Show each file once");
  EXPECT_FALSE(window->CurrentSettings().showEachFileOnce);
  EXPECT_EQ(ShownRows().size(), 5u);
}

TEST_F(ResultsViewTest, TheOptionsBoxTurnsEachFileOnceOnAndTheWindowShowsItAtOnce) {
  FillTree();
  WhenModal(
      [](QWidget* options) {
        auto* box = Find<QCheckBox>(options, "eachFileOnceCheck");
        EXPECT_EQ(box->text(), "Show each file once");
        EXPECT_FALSE(box->isChecked()) << "off on a first run";
        box->setChecked(true);
        ClickButton(options, "applyButton");
      },
      "velmora::OptionsDialog");
  window->OnOptions();
  EXPECT_TRUE(window->CurrentSettings().showEachFileOnce);
  EXPECT_TRUE(Tree().Shown()->EachFileOnce());
}

// A hit whose file is in the download folder shows muted, with a check mark and a tooltip
// saying where; the others show their link.
TEST_F(ResultsViewTest, AHitAlreadyInTheDownloadFolderIsMarkedAsItArrives) {
  ASSERT_NO_FATAL_FAILURE(FillTreeWithTideDownloaded());
  const QModelIndex term = Shown().index(0, 0);
  const QModelIndex tide = Shown().index(1, 0, term);
  // Neither marked nor the term's best (that one has a star).
  const QModelIndex live = Shown().index(2, 0, term);
  ASSERT_EQ(tide.data().toString(), "Marlow Vance - Tide.mp3");
  EXPECT_FALSE(tide.data(Qt::DecorationRole).isNull());
  EXPECT_TRUE(tide.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(
      tide.data(Qt::ToolTipRole).toString(),
      "Already in " + QString::fromStdString(dir.File("music")) + "\nhttp://a.example/tide.mp3");
  EXPECT_TRUE(live.data(Qt::DecorationRole).isNull());
  EXPECT_FALSE(live.data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(live.data(Qt::ToolTipRole).toString(), "http://c.example/live.mp3");
}

}  // namespace
}  // namespace velmora::testing
