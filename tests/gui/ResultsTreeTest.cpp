// The results tree as the store of terms and hits, also when driven from worker threads.
#include <QTest>

#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "search/ResultsTree.h"

namespace velmora::testing {
namespace {

// The link is derived from the title, so different titles give different records.
SearchResult Hit(const std::string& title) {
  return SearchResult{120, title, "http://h/" + title};
}

// Each test gets a new fixture and so an empty tree. The leading :: is needed because plain
// "testing" would name velmora::testing here.
class ResultsTreeTest : public ::testing::Test {
 protected:
  ResultsTree tree;
};

// CountItems covers both levels: two terms and two hits make 4.
TEST_F(ResultsTreeTest, CountsRootsAndChildrenAndWalksThemInOrder) {
  tree.InsertTerms({"a", "b"});
  const TreeItem a = tree.FirstRoot();
  const TreeItem b = tree.NextSibling(a);
  EXPECT_EQ(tree.CountItems(), 2);
  EXPECT_EQ(tree.NextSibling(b), kNoItem);

  const TreeItem first = tree.InsertHit(a, Hit("one"));
  const TreeItem second = tree.InsertHit(a, Hit(""));
  EXPECT_EQ(tree.CountItems(), 4);
  EXPECT_TRUE(tree.HasChildren(a));
  EXPECT_FALSE(tree.HasChildren(b));
  EXPECT_EQ(tree.FirstChild(a), first);
  EXPECT_EQ(tree.NextSibling(first), second);
  EXPECT_EQ(tree.GetLabel(second), "") << "an empty title is an empty label";
  EXPECT_EQ(tree.GetRecord(first), Hit("one"));
  EXPECT_EQ(tree.GetRecord(a), std::nullopt) << "a term carries no record";
  EXPECT_EQ(tree.InsertHit(first, Hit("x")), kNoItem) << "hits go only under terms";
}

TEST_F(ResultsTreeTest, LabelsKeepTheirBytes) {
  constexpr char kRaw[] = "bad \xff\xfe utf-8 \0 inside";
  // The explicit size keeps the zero byte inside the text and drops only the terminator. With the
  // bytes that are not valid UTF-8, this would expose a label that passes through a text
  // conversion.
  const std::string bytes(kRaw, sizeof kRaw - 1);
  const TreeItem term = tree.InsertTerm(bytes);
  EXPECT_EQ(tree.GetLabel(term), bytes);
  EXPECT_TRUE(tree.SetLabel(term, bytes + " (1/2)"));
  EXPECT_EQ(tree.GetLabel(term), bytes + " (1/2)");
}

// Two terms and three hits make 5 items and 3 records. Deleting "a" takes its two hits along,
// leaving 2 items and 1 record. Identities still held afterwards must fail quietly, with false,
// nullopt or kNoItem, and must not reach another item.
TEST_F(ResultsTreeTest, DeletingATermReleasesItsHitsAndLeavesOldIdentitiesHarmless) {
  tree.InsertTerms({"a", "b"});
  const TreeItem a = tree.FirstRoot();
  const TreeItem b = tree.NextSibling(a);
  const TreeItem hit = tree.InsertHit(a, Hit("one"));
  tree.InsertHit(a, Hit("two"));
  tree.InsertHit(b, Hit("three"));
  ASSERT_EQ(tree.RecordCount(), 3);

  tree.Delete(a);
  EXPECT_EQ(tree.CountItems(), 2);
  EXPECT_EQ(tree.RecordCount(), 1);
  EXPECT_EQ(tree.FirstRoot(), b);
  EXPECT_FALSE(tree.SetLabel(a, "gone"));
  EXPECT_EQ(tree.GetLabel(hit), std::nullopt);
  EXPECT_EQ(tree.InsertHit(a, Hit("late")), kNoItem);
  EXPECT_EQ(tree.NextSibling(a), kNoItem);
  tree.Delete(a);  // twice is harmless

  tree.DeleteAll();
  EXPECT_EQ(tree.CountItems(), 0);
  EXPECT_EQ(tree.RecordCount(), 0);
  EXPECT_EQ(tree.FirstRoot(), kNoItem);
  EXPECT_EQ(tree.GetLabel(b), std::nullopt);
}

// New hits go behind those already present. A refused call, on a hit or a deleted term, must add
// nothing, which the zero counts at the end confirm.
TEST_F(ResultsTreeTest, AnEnginesResultsArriveWithTheirRecordsAndTheNewLabelInOneStep) {
  const TreeItem term = tree.InsertTerm("red sky");
  tree.InsertHit(term, Hit("first"));
  EXPECT_TRUE(tree.AddEngineResults(term, {Hit("second"), Hit("third")}, "red sky (3/5)"));
  EXPECT_EQ(tree.GetLabel(term), "red sky (3/5)");
  std::vector<std::string> titles;
  for (TreeItem h = tree.FirstChild(term); h != kNoItem; h = tree.NextSibling(h)) {
    titles.push_back(tree.GetRecord(h)->title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"first", "second", "third"}));

  EXPECT_TRUE(tree.AddEngineResults(term, {}, "red sky (3/9)")) << "no hits still relabels";
  EXPECT_EQ(tree.GetLabel(term), "red sky (3/9)");

  const TreeItem hit = tree.FirstChild(term);
  EXPECT_FALSE(tree.AddEngineResults(hit, {Hit("x")}, "x")) << "results go only under terms";
  tree.Delete(term);
  EXPECT_FALSE(tree.AddEngineResults(term, {Hit("late")}, "late (1/1)"));
  EXPECT_EQ(tree.CountItems(), 0);
  EXPECT_EQ(tree.RecordCount(), 0);
}

// Removes a middle, a last and a first item, since each touches different sibling links. Appending
// after the last one was deleted matters most: a remembered last item that is out of date would
// leave h4 or "d" unreachable from its neighbour. The final count is 1 because deleting "a" also
// removes h1 and h4.
TEST_F(ResultsTreeTest, WalksStayRightAfterDeletingAnyItem) {
  tree.InsertTerms({"a", "b", "c"});
  const TreeItem a = tree.FirstRoot();
  const TreeItem b = tree.NextSibling(a);
  const TreeItem c = tree.NextSibling(b);
  const TreeItem h1 = tree.InsertHit(a, Hit("1"));
  const TreeItem h2 = tree.InsertHit(a, Hit("2"));
  const TreeItem h3 = tree.InsertHit(a, Hit("3"));

  tree.Delete(h2);
  EXPECT_EQ(tree.NextSibling(h1), h3);
  tree.Delete(h3);
  const TreeItem h4 = tree.InsertHit(a, Hit("4"));
  EXPECT_EQ(tree.NextSibling(h1), h4) << "a hit appended after deleting the last one";

  tree.Delete(b);
  EXPECT_EQ(tree.NextSibling(a), c);
  tree.Delete(c);
  const TreeItem d = tree.InsertTerm("d");
  EXPECT_EQ(tree.NextSibling(a), d);
  tree.Delete(a);
  EXPECT_EQ(tree.FirstRoot(), d);
  EXPECT_EQ(tree.CountItems(), 1);
}

TEST_F(ResultsTreeTest, WorkerThreadsHaveTheirCallsCarriedOutOnTheGuiThread) {
  tree.InsertTerms({"a", "b", "c", "d"});
  std::vector<TreeItem> terms;
  for (TreeItem t = tree.FirstRoot(); t != kNoItem; t = tree.NextSibling(t)) terms.push_back(t);

  constexpr int kHitsPerWorker = 200;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (TreeItem term : terms) {
    // The term is copied because the loop variable changes with each pass; the other captures are
    // references that stay valid until the join.
    workers.emplace_back([&, term] {
      // Each pass adds two hits by different routes, i through InsertHit and i + 1 through
      // AddEngineResults, so 100 passes give the titles 0 to 199 in order.
      for (int i = 0; i < kHitsPerWorker; i += 2) {
        tree.InsertHit(term, Hit(std::to_string(i)));
        // Passing the current label back leaves it unchanged until the final SetLabel.
        tree.AddEngineResults(term, {Hit(std::to_string(i + 1))}, *tree.GetLabel(term));
      }
      tree.SetLabel(term, *tree.GetLabel(term) + " (200/200)");
      // Counted last, so once the total reaches the number of workers none of them has a tree call
      // outstanding.
      ++finished;
    });
  }
  // The GUI thread keeps serving the workers' calls until they are all done.
  while (finished.load() < static_cast<int>(workers.size())) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Joining has to wait for the loop above: a worker whose call needs the GUI thread could not
  // finish while that thread was blocked in join.
  for (auto& worker : workers) worker.join();

  // Four terms with 200 hits each give 804 items, of which 800 carry a record.
  EXPECT_EQ(tree.CountItems(), 4 + 4 * kHitsPerWorker);
  EXPECT_EQ(tree.RecordCount(), 4 * kHitsPerWorker);
  for (TreeItem term : terms) {
    // Cutting off the one-letter term leaves the suffix, which must appear exactly once.
    EXPECT_EQ(tree.GetLabel(term)->substr(1), " (200/200)");
    int n = 0;
    for (TreeItem h = tree.FirstChild(term); h != kNoItem; h = tree.NextSibling(h)) {
      // Workers may interleave across terms, but each term is filled by one worker, so its hits
      // must count up from 0 without a gap.
      EXPECT_EQ(tree.GetLabel(h), std::to_string(n++)) << "hits keep the order they came in";
    }
    EXPECT_EQ(n, kHitsPerWorker);
  }
}

}  // namespace
}  // namespace velmora::testing
