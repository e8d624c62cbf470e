// The results store of terms and hits, and the session that applies what workers post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "search/ResultStore.h"
#include "search/SearchSession.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"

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

// Runs the session's delivery on this thread until its run has ended, as the batch mode does.
void DeliverToTheEnd(SearchSession& session) {
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
}

// A playlist page of `count` entries for the term searched, titled "term n".
std::string PlaylistFor(const std::string& target, int count) {
  const std::string search = "/playlist/search/";
  const std::size_t at = target.find(search) + search.size();
  const std::string term = target.substr(at, target.find('/', at) - at);
  std::string page = "#EXTM3U\n";
  for (int n = 0; n < count; ++n) {
    page += "#EXTINF:-1," + term + " " + std::to_string(n) + "\nhttp://f.example/" + term + "/" +
            std::to_string(n) + ".mp3\n";
  }
  return page;
}

SettingsValues PlaylistsOnly(int workers) {
  SettingsValues settings = SettingsValues::FirstRunDefaults();
  settings.engineEnabled = {false, false, false, true};
  settings.maxSearches = workers;
  return settings;
}

class SearchSessionTest : public ::testing::Test {
 protected:
  void Serve(int hitsPerPage) {
    proxy = std::make_unique<LoopbackProxy>(
        [hitsPerPage](const httplib::Request& request, httplib::Response& response) {
          response.set_content(PlaylistFor(request.target, hitsPerPage), "audio/x-mpegurl");
        });
    setenv("http_proxy", proxy->Url().c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }
  void TearDown() override { unsetenv("http_proxy"); }

  std::unique_ptr<LoopbackProxy> proxy;
};

TEST_F(SearchSessionTest, ResultsPostedFromWorkerThreadsArriveInOrderOnTheSessionsThread) {
  constexpr int kHitsPerPage = 200;
  Serve(kHitsPerPage);
  std::atomic<int> wakes{0};
  SearchSession session([&] { ++wakes; });
  session.RebuildTerms("a\r\nb\r\nc\r\nd");
  session.StartRun(PlaylistsOnly(4));
  EXPECT_EQ(session.WorkersStarted(), 4);
  DeliverToTheEnd(session);

  EXPECT_GT(wakes.load(), 0);
  const ResultStore& store = session.Store();
  ASSERT_EQ(store.TermCount(), 4);
  for (int row = 0; row < store.TermCount(); ++row) {
    const std::string term(1, static_cast<char>('a' + row));
    EXPECT_EQ(store.TermLabel(row), term + " (200/200)");
    ASSERT_EQ(store.HitCount(row), kHitsPerPage);
    for (int n = 0; n < kHitsPerPage; ++n) {
      EXPECT_EQ(store.Hit(row, n).title, term + " " + std::to_string(n))
          << "hits keep the order they came in";
    }
  }
}

TEST_F(SearchSessionTest, ReportsOfAnEndedRunOrForADeletedTermChangeNothing) {
  Serve(1);
  SearchSession session;
  session.RebuildTerms("a\r\nb");
  const TreeItem a = session.Store().TermAt(0);
  const TreeItem b = session.Store().TermAt(1);
  session.StartRun(PlaylistsOnly(1));
  // The first run's reports wait in the mailbox, undelivered, when the second run ends it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (proxy->Requests().size() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session.StartRun(PlaylistsOnly(1));
  session.DeleteItem(a);
  DeliverToTheEnd(session);

  const ResultStore& store = session.Store();
  ASSERT_EQ(store.TermCount(), 1);
  EXPECT_EQ(store.TermAt(0), b);
  EXPECT_EQ(store.TermLabel(0), "b (1/1)") << "one run's results only";
  ASSERT_EQ(store.HitCount(0), 1);
  EXPECT_EQ(store.Hit(0, 0).title, "b 0");
}

}  // namespace
}  // namespace velmora::testing
