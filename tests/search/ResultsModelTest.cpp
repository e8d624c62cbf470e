// The item model over the results store, checked by Qt's own model tester while the store
// changes as a search and the user change it: every notice it sends must match what it then
// reports, or views and selections go wrong.
#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>

#include <gtest/gtest.h>

#include "search/ResultStore.h"
#include "search/ResultsModel.h"

namespace velmora::testing {
namespace {

std::vector<SearchResult> Hits(const std::string& prefix, int count) {
  std::vector<SearchResult> hits;
  for (int i = 0; i < count; ++i) {
    hits.push_back({100 + i, prefix + std::to_string(i), "http://x.example/" + std::to_string(i)});
  }
  return hits;
}

TEST(ResultsModelTest, KeepsQtsModelRulesAsTermsAndHitsComeAndGo) {
  ResultStore store;
  ResultsModel model(store);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

  store.InsertTerms({"first", "second", "third"});
  ASSERT_EQ(model.rowCount(), 3);
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(0), Hits("a", 2), "first (2/2)"));
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(1), Hits("b", 3), "second (3/4)"));
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(0), Hits("c", 1), "first (3/3)"));

  const QModelIndex second = model.index(1, 0);
  EXPECT_EQ(model.rowCount(second), 3);
  EXPECT_EQ(model.data(second).toString(), "second (3/4)");
  EXPECT_EQ(model.parent(model.index(2, 0, second)), second);
  EXPECT_EQ(model.data(model.index(2, 0, model.index(0, 0))).toString(), "c0");

  // A selection held on a hit of a term that goes away must not outlive it.
  const QPersistentModelIndex held(model.index(1, 0, second));
  store.Delete(store.HitAt(0, 0));
  store.Delete(store.TermAt(1));
  EXPECT_FALSE(held.isValid());
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.data(model.index(1, 0)).toString(), "third");
  EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);

  store.DeleteAll();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace velmora::testing
