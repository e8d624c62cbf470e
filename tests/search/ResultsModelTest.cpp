// The item model over the results store and the proxy the tree shows it through, checked by
// Qt's own model tester while the store changes as a search and the user change it, and as
// the view sorts and filters it: every notice they send must match what they then report,
// or views and selections go wrong.
#include <QAbstractItemModelTester>
#include <QFont>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include "engines/Engines.h"
#include "search/ResultStore.h"
#include "search/ResultsModel.h"
#include "search/ResultsProxy.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

constexpr int kLength = static_cast<int>(ResultsColumn::Length);
constexpr int kSource = static_cast<int>(ResultsColumn::Source);
constexpr int kSite = static_cast<int>(ResultsColumn::Site);

std::vector<SearchResult> Hits(const std::string& prefix, int count) {
  std::vector<SearchResult> hits;
  for (int i = 0; i < count; ++i) {
    hits.push_back({100 + i, prefix + std::to_string(i), "http://x.example/" + std::to_string(i)});
  }
  return hits;
}

// The texts a column shows for a shown term's hits, in the order shown.
QStringList ShownColumn(const QAbstractItemModel& model, int termRow, int column) {
  QStringList texts;
  const QModelIndex term = model.index(termRow, 0);
  for (int row = 0; row < model.rowCount(term); ++row) {
    texts << model.index(row, column, term).data().toString();
  }
  return texts;
}

TEST(ResultsModelTest, KeepsQtsModelRulesAsTermsAndHitsComeAndGo) {
  ResultStore store;
  ResultsModel model(store);
  ResultsProxy proxy(model);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QAbstractItemModelTester proxyTester(&proxy,
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);

  InsertLabels(store, {"first", "second", "third"});
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(0), Hits("a", 2), "first (2/2)"));
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(1), Hits("b", 3), "second (3/4)"));
  proxy.SortHits(kLength, Qt::DescendingOrder);
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(0), Hits("c", 1), "first (3/3)"));

  const QModelIndex second = model.index(1, 0);
  EXPECT_EQ(model.rowCount(second), 3);
  EXPECT_EQ(model.data(second).toString(), "second (3/4)");
  EXPECT_EQ(model.parent(model.index(2, 0, second)), second);
  EXPECT_EQ(model.data(model.index(2, 0, model.index(0, 0))).toString(), "c0");
  EXPECT_EQ(ShownColumn(proxy, 0, 0), (QStringList{"a1", "a0", "c0"})) << "sorted as they came";

  // A selection held on a hit of a term that goes away must not outlive it.
  const QPersistentModelIndex held(model.index(1, 0, second));
  const QPersistentModelIndex heldShown(proxy.index(1, 0, proxy.index(1, 0)));
  proxy.SetFilterText("b");
  store.Delete(store.HitAt(0, 0));
  store.Delete(store.TermAt(1));
  EXPECT_FALSE(held.isValid());
  EXPECT_FALSE(heldShown.isValid());
  EXPECT_EQ(proxy.rowCount(), 0) << "no term left with a hit holding \"b\"";
  proxy.SetFilterText("");
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "third");
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
  proxy.SetEachFileOnce(true);
  proxy.SortHits(-1, Qt::AscendingOrder);
  EXPECT_EQ(ShownColumn(proxy, 0, 0), (QStringList{"a1", "c0"})) << "c0 has a0's link";

  ClearStore(store);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(proxy.rowCount(), 0);
}

TEST(ResultsModelTest, AHitShowsItsLengthEngineAndSiteAndATermOnlyItsLabel) {
  ResultStore store;
  ResultsModel model(store);
  FillStore(store, {{"term (2/5)",
                     {{245, "Harbour.mp3", "http://files.example:81/h.mp3", 0},
                      {-1, "Unknown.mp3", "https://other.example/u.mp3", -1}}}});
  const QModelIndex term = model.index(0, 0);
  EXPECT_EQ(model.columnCount(), 4);
  const QStringList headings = {"Title", "Length", "Source", "Site"};
  for (int column = 0; column < 4; ++column) {
    EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headings[column]);
    if (column > 0) {
      EXPECT_EQ(model.index(0, column).data().toString(), "") << column;
    }
  }
  EXPECT_EQ(term.data().toString(), "term (2/5)");
  const auto cell = [&](int row, int column) { return model.index(row, column, term).data(); };
  EXPECT_EQ(cell(0, 0).toString(), "Harbour.mp3");
  EXPECT_EQ(cell(0, kLength).toString(), "4:05");
  EXPECT_EQ(cell(0, kSource).toString(), QString::fromUtf8(EngineLabel(0).data()));
  EXPECT_FALSE(cell(0, kSource).toString().isEmpty());
  EXPECT_EQ(cell(0, kSite).toString(), "files.example");
  EXPECT_EQ(cell(1, kLength).toString(), "");
  EXPECT_EQ(cell(1, kSource).toString(), "");
  EXPECT_EQ(model.index(1, kSite, term).data(Qt::ToolTipRole).toString(),
            "https://other.example/u.mp3");
  EXPECT_EQ(model.index(0, 0).data(Qt::ToolTipRole).toString(), "no hit has every word of the term")
      << "a term has none unless it is still wanted";
}

// A model made over a store that has hits already (a tree attached to it anew) knows each
// term's best from the start, as one that saw the hits arrive.
TEST(ResultsModelTest, AModelOverAStoreWithHitsKnowsEachTermsBest) {
  ResultStore store;
  FillStore(store,
            {{"Ann - One",
              {{245, "Ann - One (Live)", "http://files.example/live.mp3", 0},
               {245, "Ann - One", "http://files.example/one.mp3", 0}}},
             {"Bo - Two", {{245, "Bo - Two (Remix)", "http://files.example/remix.mp3", 0}}}});
  ResultsModel model(store);
  EXPECT_EQ(model.BestFileRow(0), 1);
  EXPECT_FALSE(model.BestFileRow(1).has_value());
  EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(),
            "only live, remix or preview versions");
  const QModelIndex best = model.index(1, 0, model.index(0, 0));
  EXPECT_TRUE(best.data(Qt::FontRole).value<QFont>().bold());
}

// Unknown values go last in both orders; equal values keep the found order; terms keep the
// list's order whatever the sort.
TEST(ResultsModelTest, SortingOrdersEachTermsHitsByAColumnAndKeepsTheTermsInOrder) {
  ResultStore store;
  ResultsModel model(store);
  ResultsProxy proxy(model);
  QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
  FillStore(store, {{"one",
                     {{300, "a", "http://b.example/a", 1},
                      {-1, "b", "http://A.example/b", -1},
                      {120, "c", "no link", 0},
                      {300, "d", "http://c.example/d", 0},
                      {-1, "e", "http://a.example/e", 2}}},
                    {"two", {{50, "f", "http://z.example/f", 0}}}});
  struct Case {
    int column;
    Qt::SortOrder order;
    QStringList titles;
  };
  const Case cases[] = {
      {kLength, Qt::AscendingOrder, {"c", "a", "d", "b", "e"}},
      {kLength, Qt::DescendingOrder, {"a", "d", "c", "b", "e"}},
      {kSite, Qt::AscendingOrder, {"b", "e", "a", "d", "c"}},
      {kSite, Qt::DescendingOrder, {"d", "a", "b", "e", "c"}},
      {-1, Qt::AscendingOrder, {"a", "b", "c", "d", "e"}},
      {0, Qt::DescendingOrder, {"a", "b", "c", "d", "e"}},  // the label: the found order
  };
  for (const Case& c : cases) {
    proxy.SortHits(c.column, c.order);
    EXPECT_EQ(ShownColumn(proxy, 0, 0), c.titles) << c.column << " " << c.order;
    EXPECT_EQ(proxy.index(0, 0).data().toString(), "one");
    EXPECT_EQ(proxy.index(1, 0).data().toString(), "two");
  }
  // By engine label: whatever the labels, the hits without an engine are last.
  proxy.SortHits(kSource, Qt::AscendingOrder);
  EXPECT_EQ(ShownColumn(proxy, 0, 0).last(), "b");
  proxy.SortHits(kSource, Qt::DescendingOrder);
  EXPECT_EQ(ShownColumn(proxy, 0, 0).last(), "b");
  EXPECT_EQ(StoreRows(store),
            (std::vector<std::string>{"one", "  a", "  b", "  c", "  d", "  e", "two", "  f"}))
      << "the store keeps the found order";
}

}  // namespace
}  // namespace velmora::testing
