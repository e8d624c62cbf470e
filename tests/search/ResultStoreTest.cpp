// The results store of terms and hits, and the session that applies what workers post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/Settings.h"
#include "search/ResultStore.h"
#include "search/SearchSession.h"
#include "search/TermList.h"
#include "support/CurlEnvironment.h"
#include "support/LoopbackProxy.h"
#include "support/StoreRows.h"

namespace velmora::testing {
namespace {

// The link is made from the title, so hits of one title compare equal and hits of different titles
// do not. The tests lean on this when they compare whole records.
SearchResult Hit(const std::string& title) {
  return SearchResult{120, title, "http://h/" + title};
}

// Where the store finds an item, as {term row, hit row}; nothing when it is gone.
std::optional<std::pair<int, int>> PlaceOf(const ResultStore& store, TreeItem item) {
  const std::optional<ResultStore::Place> place = store.Find(item);
  if (!place) return std::nullopt;
  return std::pair{place->termRow, place->hitRow};
}

// Each test gets a fresh store, so identities taken in one test mean nothing in another.
class ResultStoreTest : public ::testing::Test {
 protected:
  ResultStore store;
};

TEST_F(ResultStoreTest, RowsHoldTheTermsAndEachTermsHitsInOrder) {
  FillStore(store, {{"a", {Hit("one"), Hit("")}}, {"b", {}}});
  // StoreRows gives a term as its label and a hit as its title after two spaces, so the untitled
  // hit shows as two spaces alone. A term without hits still has its row.
  EXPECT_EQ(StoreRows(store), (std::vector<std::string>{"a", "  one", "  ", "b"}))
      << "an empty title stays an empty title";
  ASSERT_EQ(store.HitCount(0), 2);
  EXPECT_EQ(store.HitCount(1), 0);

  const TreeItem a = store.TermAt(0);
  const TreeItem second = store.HitAt(0, 1);
  EXPECT_TRUE(store.IsTerm(a));
  EXPECT_FALSE(store.IsTerm(second)) << "a hit is no term";
  // A hit row of -1 marks the place as that of the term itself.
  EXPECT_EQ(PlaceOf(store, a), (std::pair{0, -1}));
  EXPECT_EQ(PlaceOf(store, second), (std::pair{0, 1}));
  EXPECT_EQ(PlaceOf(store, kNoItem), std::nullopt);
  EXPECT_EQ(store.GetRecord(store.HitAt(0, 0)), Hit("one"));
  EXPECT_EQ(store.GetRecord(a), std::nullopt) << "a term carries no record";
}

TEST_F(ResultStoreTest, LabelsAndTitlesKeepTheirBytes) {
  constexpr char kRaw[] = "bad \xff\xfe utf-8 \0 inside";
  // The length is given because the text holds a zero byte, at which a plain C string would end.
  // Taking one off sizeof leaves out the closing zero.
  const std::string bytes(kRaw, sizeof kRaw - 1);
  InsertLabels(store, {bytes});
  EXPECT_EQ(store.TermLabel(0), bytes);
  EXPECT_TRUE(store.AddEngineResults(store.TermAt(0), {Hit(bytes)}, bytes + " (1/2)"));
  EXPECT_EQ(store.TermLabel(0), bytes + " (1/2)");
  EXPECT_EQ(store.Hit(0, 0).title, bytes);
}

TEST_F(ResultStoreTest, DeletingATermReleasesItsHitsAndLeavesOldIdentitiesHarmless) {
  FillStore(store, {{"a", {Hit("one"), Hit("two")}}, {"b", {Hit("three")}}});
  const TreeItem a = store.TermAt(0);
  const TreeItem b = store.TermAt(1);
  // Identities are taken before the deletion so that the test can ask for them afterwards. This
  // hit is never deleted by itself; it has to go with its term.
  const TreeItem hit = store.HitAt(0, 0);
  ASSERT_EQ(HitTotal(store), 3);

  store.Delete(a);
  EXPECT_EQ(StoreRows(store), (std::vector<std::string>{"b", "  three"}));
  // The remaining term moves from row 1 to row 0 under its old identity. Rows change with
  // deletions, so code that must find an item again later has to keep the identity, not the row.
  EXPECT_EQ(store.TermAt(0), b);
  EXPECT_FALSE(store.IsTerm(a));
  EXPECT_EQ(PlaceOf(store, a), std::nullopt);
  EXPECT_EQ(PlaceOf(store, hit), std::nullopt);
  EXPECT_EQ(store.GetRecord(hit), std::nullopt);
  // Results can come in after their term was deleted. The store answers false and takes neither
  // the hits nor the label.
  EXPECT_FALSE(store.AddEngineResults(a, {Hit("late")}, "gone (1/1)"));
  store.Delete(a);  // twice is harmless
  store.Delete(hit);
  EXPECT_EQ(StoreRows(store), (std::vector<std::string>{"b", "  three"}));

  ClearStore(store);
  EXPECT_EQ(store.TermCount(), 0);
  // Clearing the whole store ends identities just as deleting single items does, and late results
  // are refused in the same way.
  EXPECT_EQ(PlaceOf(store, b), std::nullopt);
  EXPECT_FALSE(store.IsTerm(b));
  EXPECT_FALSE(store.AddEngineResults(b, {Hit("late")}, "b (1/1)"));
  EXPECT_EQ(StoreRows(store), std::vector<std::string>{});
}

TEST_F(ResultStoreTest, AnEnginesResultsArriveWithTheirRecordsAndTheNewLabelInOneStep) {
  FillStore(store, {{"red sky", {Hit("first")}}});
  const TreeItem term = store.TermAt(0);
  // New hits go after those already there, and the label given replaces the old one whole; the
  // store adds no counts of its own.
  EXPECT_TRUE(store.AddEngineResults(term, {Hit("second"), Hit("third")}, "red sky (3/5)"));
  EXPECT_EQ(StoreRows(store),
            (std::vector<std::string>{"red sky (3/5)", "  first", "  second", "  third"}));
  EXPECT_EQ(HitsOf(store, 0),
            (std::vector<SearchResult>{Hit("first"), Hit("second"), Hit("third")}));

  EXPECT_TRUE(store.AddEngineResults(term, {}, "red sky (3/9)")) << "no hits still relabels";
  EXPECT_EQ(store.TermLabel(0), "red sky (3/9)");

  const TreeItem hit = store.HitAt(0, 0);
  // A hit's identity is still valid here, but it names no term, so the call returns false and
  // leaves the rows as they were.
  EXPECT_FALSE(store.AddEngineResults(hit, {Hit("x")}, "x")) << "results go only under terms";
  EXPECT_EQ(StoreRows(store),
            (std::vector<std::string>{"red sky (3/9)", "  first", "  second", "  third"}));
  store.Delete(term);
  EXPECT_FALSE(store.AddEngineResults(term, {Hit("late")}, "late (1/1)"));
  EXPECT_EQ(store.TermCount(), 0);
}

TEST_F(ResultStoreTest, RowsCloseUpAfterDeletingAnyItemAndIdentitiesAreNeverReused) {
  FillStore(store, {{"a", {Hit("1"), Hit("2"), Hit("3")}}, {"b", {}}, {"c", {}}});
  const TreeItem a = store.TermAt(0);
  const TreeItem b = store.TermAt(1);
  const TreeItem c = store.TermAt(2);
  const TreeItem h1 = store.HitAt(0, 0);
  const TreeItem h2 = store.HitAt(0, 1);
  const TreeItem h3 = store.HitAt(0, 2);

  // With row 1 gone, the third hit moves up from row 2 to row 1 and keeps its identity.
  store.Delete(h2);
  EXPECT_EQ(store.HitAt(0, 1), h3);
  EXPECT_EQ(PlaceOf(store, h3), (std::pair{0, 1}));
  // The last hit is deleted and another appended in the row it had. An identity worked out from
  // the row or the number of hits would now come out the same as the deleted one's.
  store.Delete(h3);
  AddHits(store, 0, {Hit("4")});
  const TreeItem h4 = store.HitAt(0, 1);
  EXPECT_NE(h4, h3) << "a hit appended after deleting the last one has a new identity";
  EXPECT_EQ(store.GetRecord(h2), std::nullopt) << "no deleted identity comes back";
  EXPECT_EQ(store.GetRecord(h3), std::nullopt);
  EXPECT_EQ(store.GetRecord(h4), Hit("4"));
  EXPECT_EQ(PlaceOf(store, h1), (std::pair{0, 0}));

  store.Delete(b);
  EXPECT_EQ(store.TermAt(1), c);
  // The term moves from row 2 to row 1 as the one before it goes.
  EXPECT_EQ(PlaceOf(store, c), (std::pair{1, -1}));
  store.Delete(c);
  EXPECT_FALSE(store.IsTerm(c));
  EXPECT_EQ(store.TermCount(), 1);

  // The list is rebuilt: its terms come back under new identities.
  ClearStore(store);
  // The labels and rows are the same as before, so only the identities can tell the new terms from
  // the old.
  InsertLabels(store, {"a", "b", "c"});
  for (const TreeItem gone : {a, b, c}) {
    EXPECT_EQ(PlaceOf(store, gone), std::nullopt) << "not even after deleting everything";
  }
  EXPECT_NE(store.TermAt(2), c);
}

// A term's hits are numbered as they come until one of them is deleted; identities stay
// each hit's own through appends, deletions of any hit, and appends after all are gone.
TEST_F(ResultStoreTest, HitIdentitiesStayTheirsThroughAppendsAndDeletions) {
  FillStore(store, {{"a", {Hit("1"), Hit("2")}}});
  AddHits(store, 0, {Hit("3"), Hit("4")});
  std::vector<TreeItem> hits;
  for (int row = 0; row < 4; ++row) hits.push_back(store.HitAt(0, row));
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(PlaceOf(store, hits[static_cast<std::size_t>(row)]), (std::pair{0, row}));
  }
  // Four hits stand in rows 0 to 3. Counting on from the first identity without checking the end
  // would give this one row 4, which does not exist.
  EXPECT_EQ(store.Find(hits[3] + 1), std::nullopt) << "no hit has an identity yet to come";

  // Deleting the first hit leaves a gap before the others, so from here on a hit's row no longer
  // equals its distance from the first identity: the third hit is now in row 1.
  store.Delete(hits[0]);
  EXPECT_EQ(PlaceOf(store, hits[2]), (std::pair{0, 1}));
  AddHits(store, 0, {Hit("5")});
  // Three of the old hits are left in rows 0 to 2, so the appended one is in row 3.
  const TreeItem fifth = store.HitAt(0, 3);
  EXPECT_EQ(store.GetRecord(fifth), Hit("5"));
  for (const TreeItem hit : {hits[1], hits[2], hits[3], fifth}) store.Delete(hit);
  EXPECT_EQ(store.HitCount(0), 0);

  // The term has no hit left to number on from, yet the new one must not start again at an
  // identity already used.
  AddHits(store, 0, {Hit("6")});
  const TreeItem sixth = store.HitAt(0, 0);
  for (const TreeItem old : hits) EXPECT_NE(sixth, old);
  EXPECT_NE(sixth, fifth);
  EXPECT_EQ(store.GetRecord(sixth), Hit("6"));
  EXPECT_EQ(store.GetRecord(fifth), std::nullopt);
}

// What only some services declare of a hit (its file's size and digest, its type) comes back
// whole with the record, and a hit without it compares as one that never had it.
TEST_F(ResultStoreTest, ARecordKeepsWhatItsServiceDeclared) {
  SearchResult declared = Hit("1");
  declared.fileType = "ogg";
  // A SHA-1 digest is 160 bits, which makes 40 hexadecimal digits.
  declared.declared = DeclaredFile{1234, DigestKind::Sha1, std::string(40, 'a')};
  FillStore(store, {{"a", {declared, Hit("2")}}});

  const std::optional<SearchResult> first = store.GetRecord(store.HitAt(0, 0));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first, declared);
  EXPECT_EQ(std::string_view(first->fileType), "ogg");
  const std::optional<DeclaredFile>& file = first->declared;
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->size, 1234);
  EXPECT_EQ(file->digest, std::string(40, 'a'));

  const std::optional<SearchResult> second = store.GetRecord(store.HitAt(0, 1));
  ASSERT_TRUE(second.has_value());
  // The second hit declared nothing, and must not pick up what its neighbour under the same term
  // did.
  EXPECT_TRUE(second->fileType.empty());
  EXPECT_FALSE(static_cast<const std::optional<DeclaredFile>&>(second->declared).has_value());
  EXPECT_NE(*second, declared);
  SearchResult copy = declared;
  // Both fields were filled before they are emptied, so equality must look at what they hold now,
  // not at whether they were ever set.
  copy.declared = std::optional<DeclaredFile>();
  copy.fileType = "";
  EXPECT_EQ(copy, Hit("1")) << "a field set back to none is none";
}

// Replaces the store's terms with a list text's, as opening a list does.
void ReplaceWithList(ResultStore& store, const std::string& text) {
  // The table made below holds this pointer along with the spans, so the text lives as long as
  // anyone keeps the table.
  auto shared = std::make_shared<const std::string>(text);
  // The store passes in a vector of spans whose memory may be used again. SplitTermLines fills it
  // by move, and the finished table goes back to the store.
  store.ReplaceTerms([&](std::vector<TermSpan> room) {
    TermLines lines = SplitTermLines(*shared, std::move(room));
    return std::make_shared<TermTable>(TermTable{shared, std::move(lines.terms)});
  });
}

// A rebuild writes its terms into the old table's room only when nothing else holds that
// table: a run still searching the old terms keeps reading them as they were.
TEST_F(ResultStoreTest, ARebuildLeavesATableARunHoldsAsItWas) {
  ReplaceWithList(store, "alpha\r\nbeta\r\ngamma\r\n");
  const TreeItem alpha = store.TermAt(0);
  // This second owner stands in for a run: while it holds the table, the store may not write into
  // its spans.
  const std::shared_ptr<const TermTable> held = store.Table();

  ReplaceWithList(store, "x\r\ny\r\n");
  EXPECT_EQ(TermLabels(store), (std::vector<std::string>{"x", "y"}));
  // Had the two-term list been written into this table's room, two spans would be left here
  // instead of three.
  ASSERT_EQ(held->spans.size(), 3u);
  EXPECT_EQ(held->Term(0), "alpha");
  EXPECT_EQ(held->Term(2), "gamma");
  EXPECT_FALSE(store.IsTerm(alpha)) << "a rebuild's terms are new identities";

  // Unshared now: the next rebuilds take its room, longer and shorter lists alike.
  ReplaceWithList(store, "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(TermLabels(store), (std::vector<std::string>{"one", "two", "three", "four"}));
  // From four terms down to one: spans left over from the longer list must not show up as rows.
  ReplaceWithList(store, "z\r\n");
  EXPECT_EQ(TermLabels(store), std::vector<std::string>{"z"});
}

// A list's terms are the table's rows until the first change that needs rows of their own;
// whichever change comes first, every other term keeps its identity, row and label.
TEST_F(ResultStoreTest, TheFirstChangeToAListsTermsKeepsTheOthersIdentities) {
  // The name of a change, which picks the call made below, and the rows the store must show after
  // it.
  struct Case {
    const char* change;
    std::vector<std::string> rows;
  };
  const std::vector<Case> cases = {
      {"delete b", {"a", "c", "d"}},
      {"results for c", {"a", "b", "c (1/1)", "  hit", "d"}},
      {"join e", {"a", "b", "c", "d", "e"}},
      {"delete the last", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // A new store for each case, because only the first change after a list is opened is of
    // interest.
    ResultStore fresh;
    ReplaceWithList(fresh, "a\r\nb\r\nc\r\nd\r\n");
    std::vector<TreeItem> ids;
    for (int row = 0; row < fresh.TermCount(); ++row) ids.push_back(fresh.TermAt(row));
    const std::string change = c.change;
    if (change == "delete b") fresh.Delete(ids[1]);
    if (change == "results for c") fresh.AddEngineResults(ids[2], {Hit("hit")}, "c (1/1)");
    if (change == "join e") InsertLabels(fresh, {"e"});
    if (change == "delete the last") fresh.Delete(ids[3]);

    EXPECT_EQ(StoreRows(fresh), c.rows);
    for (std::size_t n = 0; n < ids.size(); ++n) {
      const std::optional<ResultStore::Place> place = fresh.Find(ids[n]);
      if (!place) continue;  // the deleted one
      EXPECT_EQ(fresh.TermAt(place->termRow), ids[n]);
      // Only the first letter is compared, since results relabel a term: "c" becomes "c (1/1)".
      // The identity at index 2 must still lead to a label starting with 'a' + 2, which is 'c'.
      EXPECT_EQ(fresh.TermLabel(place->termRow).substr(0, 1), std::string(1, char('a' + n)));
    }
    // Of these changes only joining a term leaves the store's terms and the table the same.
    // Deleting needs rows of the store's own, even for the last term, and so do results.
    EXPECT_EQ(fresh.TermsAreTheTable(), change == "join e")
        << "terms joined in order are still the table's";
    if (change == "join e") {
      EXPECT_EQ(fresh.Find(fresh.TermAt(4))->termRow, 4);
    }
  }
}

// Runs the session's delivery on this thread until its run has ended, as the batch mode does.
void DeliverToTheEnd(SearchSession& session) {
  // Posted reports change the store only when Deliver applies them on this thread. The loop has no
  // time limit, so a run that never ended would hang the test.
  while (session.Running()) {
    session.WaitForPosts();
    session.Deliver();
  }
}

// A playlist page of `count` entries for the term searched, titled "term n".
std::string PlaylistFor(const std::string& target, int count) {
  const std::string search = "/playlist/search/";
  // The target must contain this path. The term is what stands between it and the next slash,
  // still encoded as in the request; the tests that compare titles use single letters, which need
  // no encoding.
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
  // Only the fourth engine is on, so a term costs one request. The tests below count requests on
  // that basis.
  settings.engineEnabled = {false, false, false, true};
  settings.maxSearches = workers;
  return settings;
}

class SearchSessionTest : public ::testing::Test {
 protected:
  // Call this before a run starts: the workers' requests reach the local server only through the
  // proxy variable set here.
  void Serve(int hitsPerPage) {
    proxy = std::make_unique<LoopbackProxy>(
        [hitsPerPage](const httplib::Request& request, httplib::Response& response) {
          response.set_content(PlaylistFor(request.target, hitsPerPage), "audio/x-mpegurl");
        });
    setenv("http_proxy", proxy->Url().c_str(), 1);
    // A host listed in either variable would be asked directly, past the proxy.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
  }
  // The server goes with the fixture, so the variable must not send a later test to its closed
  // port.
  void TearDown() override { unsetenv("http_proxy"); }

  std::unique_ptr<LoopbackProxy> proxy;
};

TEST_F(SearchSessionTest, ResultsPostedFromWorkerThreadsArriveInOrderOnTheSessionsThread) {
  constexpr int kHitsPerPage = 200;
  Serve(kHitsPerPage);
  // Atomic because the session may call the wake function from a worker's thread.
  std::atomic<int> wakes{0};
  SearchSession session([&] { ++wakes; });
  session.RebuildTerms("a\r\nb\r\nc\r\nd");
  int started = 0;
  // Wraps the usual way of starting a thread in order to count. StartThread returns nothing when
  // no thread could be made, so only real workers are counted.
  session.StartRun(RunSettingsOf(PlaylistsOnly(4)), [&started](std::function<void()> work) {
    std::optional<std::thread> thread = StartThread(std::move(work));
    if (thread) ++started;
    return thread;
  });
  EXPECT_EQ(started, 4);
  DeliverToTheEnd(session);

  EXPECT_GT(wakes.load(), 0);
  const ResultStore& store = session.Store();
  ASSERT_EQ(store.TermCount(), 4);
  for (int row = 0; row < store.TermCount(); ++row) {
    const std::string term(1, static_cast<char>('a' + row));
    EXPECT_EQ(store.TermLabel(row), term + " (200/200)");
    ASSERT_EQ(store.HitCount(row), kHitsPerPage);
    // Four workers answer for four terms at once, so reports of different terms may mix, but
    // within a term the hits must keep the page's order.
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
  session.StartRun(RunSettingsOf(PlaylistsOnly(1)));
  // The first run's reports wait in the mailbox, undelivered, when the second run ends it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Two terms and one engine make two requests, so the second one seen means that the first run
  // has asked for everything. The time limit keeps a stuck run from hanging the test.
  while (proxy->Requests().size() < 2 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The server has seen the last request before its answer is read and reported; this pause gives
  // the worker time to post it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session.StartRun(RunSettingsOf(PlaylistsOnly(1)));
  // Nothing has been delivered yet, so the second run's report for this term can only arrive after
  // the term is gone.
  session.DeleteItem(a);
  DeliverToTheEnd(session);

  const ResultStore& store = session.Store();
  ASSERT_EQ(store.TermCount(), 1);
  EXPECT_EQ(store.TermAt(0), b);
  EXPECT_EQ(store.TermLabel(0), "b (1/1)") << "one run's results only";
  // Had the first run's waiting reports been applied as well, this term would hold two hits.
  ASSERT_EQ(store.HitCount(0), 1);
  EXPECT_EQ(store.Hit(0, 0).title, "b 0");
}

// A run started after a term was deleted, or after a run relabelled the terms, searches the
// terms the store holds then, each by its label, and no deleted one.
TEST_F(SearchSessionTest, ARunSearchesTheTermsAsTheStoreHoldsThem) {
  Serve(1);
  SearchSession session;
  session.RebuildTerms("a\r\nb\r\nc");
  // The middle term goes before the run starts, so the run must take its terms from the store's
  // rows and not from the text they were built from.
  session.DeleteItem(session.Store().TermAt(1));
  session.StartRun(RunSettingsOf(PlaylistsOnly(2)));
  DeliverToTheEnd(session);
  EXPECT_EQ(TermLabels(session.Store()), (std::vector<std::string>{"a (1/1)", "c (1/1)"}));
  EXPECT_EQ(proxy->Requests().size(), 2u) << "no request for the deleted term";

  session.StartRun(RunSettingsOf(PlaylistsOnly(2)));
  DeliverToTheEnd(session);
  // The second run searches for the label the first one left, "a (1/1)", and puts its own count
  // after it.
  EXPECT_EQ(TermLabels(session.Store()),
            (std::vector<std::string>{"a (1/1) (1/1)", "c (1/1) (1/1)"}));
}

}  // namespace
}  // namespace velmora::testing
