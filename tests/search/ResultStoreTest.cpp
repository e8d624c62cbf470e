// The results store of terms and hits, and the session that applies what workers post.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "search/ResultStore.h"
#include "search/SearchSession.h"

namespace velmora::testing {
namespace {

SearchResult Hit(const std::string& title) {
  return SearchResult{120, title, "http://h/" + title};
}

class ResultStoreTest : public ::testing::Test {
 protected:
  ResultStore tree;
};

TEST_F(ResultStoreTest, CountsRootsAndChildrenAndWalksThemInOrder) {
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

TEST_F(ResultStoreTest, LabelsKeepTheirBytes) {
  constexpr char kRaw[] = "bad \xff\xfe utf-8 \0 inside";
  const std::string bytes(kRaw, sizeof kRaw - 1);
  const TreeItem term = tree.InsertTerm(bytes);
  EXPECT_EQ(tree.GetLabel(term), bytes);
  EXPECT_TRUE(tree.SetLabel(term, bytes + " (1/2)"));
  EXPECT_EQ(tree.GetLabel(term), bytes + " (1/2)");
}

TEST_F(ResultStoreTest, DeletingATermReleasesItsHitsAndLeavesOldIdentitiesHarmless) {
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

TEST_F(ResultStoreTest, AnEnginesResultsArriveWithTheirRecordsAndTheNewLabelInOneStep) {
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

TEST_F(ResultStoreTest, WalksStayRightAfterDeletingAnyItem) {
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

// Posts reports into a session as a run's workers would, from any thread.
class PostingThreads {
 public:
  static SearchReport Engine(int runId, TreeItem term, std::vector<SearchResult> hits,
                             std::string label) {
    SearchReport report;
    report.runId = runId;
    report.term = term;
    report.results = EngineResults{std::move(hits), std::move(label)};
    return report;
  }
};

// Runs the session's delivery on this thread until done() holds, as the window's event loop
// would.
template <typename Done>
void DeliverUntil(SearchSession& session, Done done) {
  while (!done()) {
    session.WaitForPosts();
    session.Deliver();
  }
}

TEST(SearchSessionTest, ResultsPostedFromWorkerThreadsArriveInOrderOnTheSessionsThread) {
  std::atomic<int> wakes{0};
  SearchSession session([&] { ++wakes; });
  session.RebuildTerms("a\r\nb\r\nc\r\nd");
  std::vector<TreeItem> terms;
  for (TreeItem t = session.Store().FirstRoot(); t != kNoItem; t = session.Store().NextSibling(t)) {
    terms.push_back(t);
  }
  ASSERT_EQ(terms.size(), 4u);

  // A run whose workers all fail to start: it is current, so its id's reports are applied.
  auto noThread = [](std::function<void()>) -> std::optional<std::thread> { return std::nullopt; };
  SettingsValues settings;
  session.StartRun(settings, 4, noThread);
  SearchSink& sink = session.Sink();
  const int runId = session.CurrentRunId();

  constexpr int kHitsPerWorker = 200;
  std::vector<std::thread> workers;
  for (TreeItem term : terms) {
    workers.emplace_back([&, term] {
      for (int i = 0; i < kHitsPerWorker; i += 2) {
        sink.Post(PostingThreads::Engine(runId, term,
                                         {Hit(std::to_string(i)), Hit(std::to_string(i + 1))},
                                         "t (" + std::to_string(i + 2) + "/200)"));
      }
    });
  }
  for (auto& worker : workers) worker.join();
  session.Deliver();

  EXPECT_GT(wakes.load(), 0);
  EXPECT_EQ(session.Store().CountItems(), 4 + 4 * kHitsPerWorker);
  EXPECT_EQ(session.Store().RecordCount(), 4 * kHitsPerWorker);
  for (TreeItem term : terms) {
    EXPECT_EQ(session.Store().GetLabel(term), "t (200/200)");
    int n = 0;
    for (TreeItem h = session.Store().FirstChild(term); h != kNoItem;
         h = session.Store().NextSibling(h)) {
      EXPECT_EQ(session.Store().GetLabel(h), std::to_string(n++))
          << "hits keep the order they came in";
    }
    EXPECT_EQ(n, kHitsPerWorker);
  }
}

TEST(SearchSessionTest, ReportsOfAnEndedRunOrForADeletedTermChangeNothing) {
  SearchSession session;
  session.RebuildTerms("a\r\nb");
  const TreeItem a = session.Store().FirstRoot();
  const TreeItem b = session.Store().NextSibling(a);
  auto noThread = [](std::function<void()>) -> std::optional<std::thread> { return std::nullopt; };
  session.StartRun(SettingsValues{}, 1, noThread);
  const int oldRun = session.CurrentRunId();
  session.StartRun(SettingsValues{}, 1, noThread);  // ends the first run
  const int run = session.CurrentRunId();
  ASSERT_NE(run, oldRun);

  session.DeleteItem(a);
  session.Sink().Post(PostingThreads::Engine(oldRun, b, {Hit("late")}, "b (1/1)"));
  session.Sink().Post(PostingThreads::Engine(run, a, {Hit("gone")}, "a (1/1)"));
  session.Sink().Post(PostingThreads::Engine(run, b, {Hit("kept")}, "b (1/2)"));
  DeliverUntil(session, [&] { return session.Store().RecordCount() > 0; });
  EXPECT_EQ(session.Store().CountItems(), 2);
  EXPECT_EQ(session.Store().GetLabel(b), "b (1/2)");
  EXPECT_EQ(session.Store().GetRecord(session.Store().FirstChild(b)), Hit("kept"));
}

}  // namespace
}  // namespace velmora::testing
