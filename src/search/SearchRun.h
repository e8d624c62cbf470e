#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engines/AcceptFilter.h"
#include "engines/PageFetch.h"
#include "search/ResultStore.h"
#include "search/RunSettings.h"
#include "search/SearchRunOrder.h"

namespace velmora {

// A term as a run takes it: its identity in the store and the text it is searched for, a view
// of what the run's RunTermList keeps alive.
struct RunTerm {
  TreeItem item = kNoItem;
  std::string_view text;
};

// The terms of a run, in store order (identities ascending), held until its last worker ends
// whatever the store does meanwhile: a term table whole, term n with the identity
// TermItem(firstSerial + n), when table is set; else terms, views of what texts keeps alive.
struct RunTermList {
  std::shared_ptr<const TermTable> table;
  std::uint32_t firstSerial = 1;
  std::vector<RunTerm> terms;
  std::shared_ptr<const void> texts;

  std::size_t Count() const { return table ? table->spans.size() : terms.size(); }
  RunTerm At(std::size_t n) const;
  // Where the term with this identity is among the terms; nothing for one it does not hold.
  std::optional<std::size_t> IndexOf(TreeItem item) const;
};

// What one engine's page gave a term: the accepted hits, and what the term's new label counts
// across its engines so far. termText is the text the run searched the term for, a view the
// run keeps alive; the receiver makes the label (Label()), so a worker allocates none.
struct EngineResults {
  std::vector<SearchResult> hits;
  std::string_view termText;
  int accepted = 0;
  int found = 0;

  std::string Label() const;
};

// One value a worker posts. A run posts one EngineSearched per enabled engine of each term
// (with results when the page was fetched and read), in table order per term, then one
// TermSearched for the term; each worker posts one WorkerEnded as it ends. A term's engines
// may be searched by different workers, but their reports come in that order all the same.
// EngineWaiting comes whenever a request of an engine begins to wait for its service (its
// rate limits, a Retry-After: waitSeconds, the wait asked), and again with 0 when it ended.
struct SearchReport {
  enum class Kind { EngineSearched, TermSearched, WorkerEnded, EngineWaiting };
  int runId = 0;
  Kind kind = Kind::EngineSearched;
  TreeItem term = kNoItem;
  std::optional<EngineResults> results;
  int engine = -1;      // EngineWaiting: the engine's index in the table
  int waitSeconds = 0;  // EngineWaiting: the wait begun, or 0 for its end
};

// A run never starts more workers than this, whatever the setting asks: each is a thread and
// a connection to the services.
inline constexpr int kMaxSearchWorkers = 64;

// Where the workers of a run post their reports, from worker threads; a post hands the values
// over and returns without waiting for the receiver. Every post names a lane, below
// kMaxSearchWorkers: a worker posts on its own (its index in the run), except that all of a
// term's reports go on the lane its first one went on. A receiver keeps each lane's reports
// in the order posted, and what it takes at once holds everything posted before any of it,
// but it may take different lanes' reports in either order; so a worker's posts never meet
// another's on the way, and a term's still read in order.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  virtual void Post(SearchReport report) = 0;
  // Posts the reports in their order on the lane, as Post one after another would; a sink may
  // hand them over in one step (a page's reports under one lock instead of one each).
  virtual void PostAll(std::span<SearchReport> reports, std::size_t lane) {
    (void)lane;
    for (SearchReport& report : reports) Post(std::move(report));
  }
};

// How many page requests one engine of a run made and how many failed, with the first
// failure's reason; engine is its index in the engine table.
struct EngineRequests {
  int engine = -1;
  int made = 0;
  int failed = 0;
  std::string firstFailure;
};

// How many page requests a run made and how many failed, with the first failure's reason;
// and the same for each engine that made a request, in table order.
struct RequestCounts {
  int made = 0;
  int failed = 0;
  std::string firstFailure;
  std::vector<EngineRequests> engines;
};

// The counts of one run, added to by its workers from any thread. SizeFor is called once,
// before any worker counts; a request of an engine outside that size counts in the run's
// totals only. worker is the counting worker's index in its run (below kMaxSearchWorkers),
// which no other worker of the run counts under.
class RequestTally {
 public:
  void SizeFor(std::size_t engines);
  void Count(std::size_t worker, int engine, bool ok, const std::string& failure);
  // The failed requests so far, without a lock: what a window asks after every step.
  int Failed() const { return failedCount_.load(); }
  RequestCounts Snapshot() const;

 private:
  struct Failures {
    int failed = 0;
    std::string first;
  };

  // A block of counters, kWrittenApart long. Each worker counts in the blocks of its own row,
  // which only its thread writes: a count is a plain increment, no locked instruction and no
  // line another core writes, and a run's count is its rows' sum.
  struct alignas(kWrittenApart) CounterLine {
    static constexpr std::size_t kCounters = kWrittenApart / sizeof(std::atomic<int>);
    std::array<std::atomic<int>, kCounters> counters{};
  };
  static constexpr std::size_t kRows = kMaxSearchWorkers;

  std::atomic<int>& MadeCounter(std::size_t row, std::size_t engine) const;
  static void CountOne(std::atomic<int>& counter);

  std::atomic<int> madeOutsideTable_{0};  // requests of engines beyond SizeFor's
  std::atomic<int> failedCount_{0};
  std::size_t engines_ = 0;
  std::size_t linesPerRow_ = 0;
  std::unique_ptr<CounterLine[]> madeBy_;  // kRows rows, each a counter per engine
  mutable std::mutex mutex_;               // guards the failures
  Failures all_;
  std::vector<Failures> failuresBy_;  // one per engine of the table
};

// Makes the page fetcher that one worker owns for its whole life; the fetcher watches stop,
// its run's stop flag, so that a stopped run's requests end within about a second.
using FetcherFactory = std::function<std::unique_ptr<PageFetcher>(const std::atomic<bool>& stop)>;
std::unique_ptr<PageFetcher> MakeReusingFetcher(const std::atomic<bool>& stop);

// What the workers of one run share: the terms it started with, a removed flag per term,
// what of the settings a search reads, as they were when it started (read-only once the
// workers run): the filter's limits and the enabled engines; and the next-request counter over
// terms x engines, term-major: request r is slot r % perTerm of term r / perTerm, so the first
// terms finish first and every worker has a request until the last one is taken.

struct SearchRunState {
  int id = 0;
  RunTermList terms;
  std::unique_ptr<std::atomic<bool>[]> removed;  // one per term, set by the owner's thread
  AcceptLimits limits;
  bool keepLinkTitles = true;  // RunSettings::keepLinkTitles
  std::vector<int> engines;    // the enabled engines' indices in the table, in table order
  int perTerm = 1;             // requests per term: the enabled engines, or 1 without any
  std::int64_t requestCount = 0;
  std::unique_ptr<TermReportOrder> order;
  // The counter every worker takes a request from and the tally every worker counts in are
  // written at every request; the stop flag is read many times a request (libcurl's
  // progress callback). Each kWrittenApart from the others, and from any field the workers
  // read, so that reading does not wait for the line the other cores keep writing.
  alignas(kWrittenApart) std::atomic<std::int64_t> nextRequest{0};
  alignas(kWrittenApart) std::atomic<bool> stopRequested{false};
  std::atomic<int> runningWorkers{0};
  alignas(kWrittenApart) RequestTally requests;
  alignas(kWrittenApart) FetcherFactory makeFetcher = MakeReusingFetcher;
};

// One worker's job: where it posts, its run, and its index in the run (below
// kMaxSearchWorkers, no other worker's of the run): the lane it posts on and the row it
// counts in.
struct SearchJob {
  SearchSink* sink = nullptr;
  std::shared_ptr<SearchRunState> run;
  std::size_t lane = 0;
};

// Takes (term, engine) requests until none is left, and has each engine's accepted hits posted
// with the term's new label, in engine order per term (TermReportOrder). A term marked
// removed has its remaining engines skipped.
void SearchWorker(SearchJob job);

// A searched term's label: "term (accepted/found)".
std::string SearchedTermLabel(std::string_view term, int accepted, int found);

// Starts a thread running work; nothing when no thread could be started.
using ThreadStarter = std::function<std::optional<std::thread>(std::function<void()> work)>;
std::optional<std::thread> StartThread(std::function<void()> work);

// The threads of one run. Workers never wait for the owner, so destroying it (which stops
// and joins them) takes no longer than their requests under way.
class SearchRun {
 public:
  // The run keeps its copy of settings.
  SearchRun(int id, RunTermList terms, const RunSettings& settings, SearchSink& sink,
            ThreadStarter starter = StartThread, FetcherFactory makeFetcher = MakeReusingFetcher);
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Starts up to `workers` more workers, and never more than kMaxSearchWorkers in all;
  // returns how many started. A worker that cannot be started is skipped.
  int Start(int workers);
  // Whether a request is left that no worker has taken yet.
  bool HasUnclaimedRequests() const;
  bool Stopped() const { return state_->stopRequested.load(); }
  // Workers stop: a request under way ends within about a second, and no other starts.
  void Stop();
  // The term's remaining engines are skipped; a term the run does not hold is ignored.
  void MarkRemoved(TreeItem term);
  // Every started worker has posted its end.
  bool Finished() const;
  int Id() const { return state_->id; }
  // The page requests of the run so far.
  RequestCounts Requests() const { return state_->requests.Snapshot(); }
  int FailedRequests() const { return state_->requests.Failed(); }

 private:
  std::shared_ptr<SearchRunState> state_;
  SearchSink& sink_;
  ThreadStarter starter_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora
