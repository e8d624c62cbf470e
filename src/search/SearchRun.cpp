#include "search/SearchRun.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <system_error>

#include "engines/AcceptFilter.h"
#include "engines/EngineQuery.h"
#include "engines/Engines.h"
#include "engines/PageFetch.h"
#include "engines/PageParsers.h"
#include "search/HitText.h"

namespace velmora {
namespace {

std::string HitTitleOf(const Engine& engine, const Candidate& candidate) {
  switch (engine.hitTitle) {
    case HitTitle::FromLink:
      return TitleFromLink(candidate.link);
    case HitTitle::FromPage:
      return candidate.title;
    case HitTitle::FromPageElseLink:
      break;
  }
  return candidate.title.empty() ? TitleFromLink(candidate.link) : candidate.title;
}

// Whether a hit's title is the one its link makes: its engine gives none, or its page gave
// this hit none.
bool TitleIsTheLinks(const Engine& engine, const Candidate& candidate) {
  return engine.hitTitle == HitTitle::FromLink ||
         (engine.hitTitle == HitTitle::FromPageElseLink && candidate.title.empty());
}

// While an engine is asked, its fetcher's waits for the service are posted as the engine's,
// from the worker's thread, so the owner can show them.
class WaitsTold {
 public:
  WaitsTold(PageFetcher& fetcher, const SearchJob& job, int engine) : fetcher_(fetcher) {
    fetcher_.SetWaitNotice([&job, engine](std::chrono::seconds wait) {
      SearchReport report;
      report.runId = job.run->id;
      report.kind = SearchReport::Kind::EngineWaiting;
      report.engine = engine;
      report.waitSeconds = static_cast<int>(wait.count());
      job.sink->PostAll(std::span<SearchReport>(&report, 1), job.lane);
    });
  }
  ~WaitsTold() { fetcher_.SetWaitNotice({}); }
  WaitsTold(const WaitsTold&) = delete;
  WaitsTold& operator=(const WaitsTold&) = delete;

 private:
  PageFetcher& fetcher_;
};

// One worker's request: one enabled engine of one term, handed to the run's TermReportOrder.
class EngineRequest {
 public:
  EngineRequest(const SearchJob& job, std::size_t termIndex, PageFetcher& fetcher,
                QueryBuffers& buffers, std::vector<SearchResult>& gathered)
      : job_(job),
        termIndex_(termIndex),
        term_(job.run->terms.At(termIndex)),
        fetcher_(fetcher),
        buffers_(buffers),
        limits_(job.run->limits),
        gathered_(gathered) {}

  void Run(int slot) {
    SearchRunState& run = *job_.run;
    const bool hasEngine = !run.engines.empty();
    std::optional<EngineOutcome> outcome;
    // A term removed meanwhile has its remaining engines skipped.
    if (hasEngine && !run.removed[termIndex_].load() && !run.stopRequested.load()) {
      outcome = SearchEngineSafely(run.engines[static_cast<std::size_t>(slot)]);
    }
    run.order->Finish(*job_.sink, job_.lane, termIndex_, term_.item, term_.text, slot,
                      std::move(outcome), hasEngine);
  }

 private:
  // A page whose results cannot be held (out of memory) adds nothing to the term.
  std::optional<EngineOutcome> SearchEngineSafely(int engine) {
    try {
      return SearchEngine(engine);
    } catch (...) {
      return std::nullopt;
    }
  }

  // Every request of the engine is counted; anything thrown (out of memory) ends the engine's
  // search as a failed request, not the program.
  // The counting function captures `this` alone, so std::function holds it without an
  // allocation: it is made for every request.
  std::optional<int> AskCounted(const Engine& engine, const OnCandidate& onCandidate) {
    counted_ = false;
    RequestTally& requests = job_.run->requests;
    const OnRequest count = [this](bool ok, const std::string& failure) {
      counted_ = true;
      job_.run->requests.Count(job_.lane, engineIndex_, ok, failure);
    };
    try {
      return AskEngine(engine, term_.text, fetcher_, buffers_, count, onCandidate);
    } catch (const std::exception& error) {
      if (!counted_) requests.Count(job_.lane, engineIndex_, false, error.what());
    } catch (...) {
      if (!counted_) requests.Count(job_.lane, engineIndex_, false, "an unknown error");
    }
    return std::nullopt;
  }

  // One engine's requests; a fetched page gives its accepted hits and its candidates' count.
  // The hits are gathered in the worker's own vector and handed over in one of their exact
  // size, so a page's hits cost one allocation of the vector, not one per doubling.
  std::optional<EngineOutcome> SearchEngine(int engine) {
    engine_ = &EngineTable()[static_cast<std::size_t>(engine)];
    engineIndex_ = engine;
    gathered_.clear();
    const WaitsTold waits(fetcher_, job_, engine);
    const std::optional<int> found = AskCounted(*engine_, [this](const Candidate& candidate) {
      if (!AcceptResult(candidate.link, candidate.length, limits_, candidate.fileType)) return;
      // A run that keeps no title its link makes marks the hit instead (TitleOf makes it).
      const bool titleFromLink = !job_.run->keepLinkTitles && TitleIsTheLinks(*engine_, candidate);
      gathered_.push_back(
          SearchResult{.lengthSec = candidate.length,
                       .title = titleFromLink ? std::string() : HitTitleOf(*engine_, candidate),
                       .url = candidate.link,
                       .engine = engineIndex_,
                       .streamOnly = candidate.streamOnly,
                       .titleFromLink = titleFromLink,
                       .fileType = RareText(candidate.fileType),
                       .declared = candidate.declared,
                       .source = SharedHitSource(candidate.source)});
    });
    if (!found) return std::nullopt;
    EngineOutcome outcome;
    outcome.found = *found;
    outcome.hits = TakeGathered();
    return outcome;
  }

  // The gathered hits moved into a vector of their own size; the worker's vector keeps its
  // room for the next request unless one page made it large.
  std::vector<SearchResult> TakeGathered() {
    constexpr std::size_t kKeptRoom = 64;
    std::vector<SearchResult> hits;
    hits.reserve(gathered_.size());
    std::move(gathered_.begin(), gathered_.end(), std::back_inserter(hits));
    gathered_.clear();
    if (gathered_.capacity() > kKeptRoom) std::vector<SearchResult>().swap(gathered_);
    return hits;
  }

  const SearchJob& job_;
  const std::size_t termIndex_;
  const RunTerm term_;
  PageFetcher& fetcher_;
  QueryBuffers& buffers_;
  const AcceptLimits limits_;
  // The worker's, reused from request to request; empty between requests.
  std::vector<SearchResult>& gathered_;
  const Engine* engine_ = nullptr;
  int engineIndex_ = -1;
  bool counted_ = false;  // whether the engine's request under way has been counted
};

}  // namespace

std::string EngineResults::Label() const {
  return SearchedTermLabel(termText, accepted, found);
}

std::string SearchedTermLabel(std::string_view term, int accepted, int found) {
  // Made in one allocation: a label is made for every engine of every term.
  std::array<char, 16> acceptedText;
  std::array<char, 16> foundText;
  const auto acceptedEnd =
      std::to_chars(acceptedText.data(), acceptedText.data() + acceptedText.size(), accepted).ptr;
  const auto foundEnd =
      std::to_chars(foundText.data(), foundText.data() + foundText.size(), found).ptr;
  const std::string_view acceptedDigits(
      acceptedText.data(), static_cast<std::size_t>(acceptedEnd - acceptedText.data()));
  const std::string_view foundDigits(foundText.data(),
                                     static_cast<std::size_t>(foundEnd - foundText.data()));
  std::string label;
  label.reserve(term.size() + acceptedDigits.size() + foundDigits.size() + 4);
  label.append(term).append(" (").append(acceptedDigits).append("/").append(foundDigits);
  label += ')';
  return label;
}

void RequestTally::SizeFor(std::size_t engines) {
  engines_ = engines;
  linesPerRow_ = (engines + CounterLine::kCounters - 1) / CounterLine::kCounters;
  madeBy_ = std::make_unique<CounterLine[]>(kRows * linesPerRow_);
  failuresBy_.assign(engines, Failures{});
}

std::atomic<int>& RequestTally::MadeCounter(std::size_t row, std::size_t engine) const {
  CounterLine& line = madeBy_[(row % kRows) * linesPerRow_ + engine / CounterLine::kCounters];
  return line.counters[engine % CounterLine::kCounters];
}

// Only the row's own worker writes its counters, so a load and a store add one: readers see
// the old count or the new one, never a torn one.
void RequestTally::CountOne(std::atomic<int>& counter) {
  counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void RequestTally::Count(std::size_t worker, int engine, bool ok, const std::string& failure) {
  const bool known = engine >= 0 && static_cast<std::size_t>(engine) < engines_;
  const auto at = static_cast<std::size_t>(engine);
  // A request that succeeded takes no lock and adds to one counter of the worker's row:
  // every worker counts every request, and the run's total is the engines' sum.
  if (ok) {
    if (known) {
      CountOne(MadeCounter(worker, at));
    } else {
      madeOutsideTable_.fetch_add(1);
    }
    return;
  }
  std::lock_guard lock(mutex_);
  if (known) {
    CountOne(MadeCounter(worker, at));
    if (failuresBy_[at].failed++ == 0) failuresBy_[at].first = failure;
  } else {
    madeOutsideTable_.fetch_add(1);
  }
  if (all_.failed++ == 0) all_.first = failure;
  failedCount_.fetch_add(1);
}

RequestCounts RequestTally::Snapshot() const {
  std::lock_guard lock(mutex_);
  RequestCounts counts{madeOutsideTable_.load(), all_.failed, all_.first, {}};
  for (std::size_t engine = 0; engine < engines_; ++engine) {
    int made = 0;
    for (std::size_t row = 0; row < kRows; ++row) {
      made += MadeCounter(row, engine).load(std::memory_order_relaxed);
    }
    counts.made += made;
    if (made == 0) continue;
    const Failures& failures = failuresBy_[engine];
    counts.engines.push_back(
        EngineRequests{static_cast<int>(engine), made, failures.failed, failures.first});
  }
  return counts;
}

std::unique_ptr<PageFetcher> MakeReusingFetcher(const std::atomic<bool>& stop) {
  return std::make_unique<PageFetcher>(FetchLimits{}, Connections::Reuse, &stop);
}

void SearchWorker(SearchJob job) {
  // The fetcher (with its connections) and the request texts are kept for the worker's life.
  // A worker without one (out of memory) takes no term; the others take them all.
  std::unique_ptr<PageFetcher> fetcher;
  try {
    fetcher = job.run->makeFetcher(job.run->stopRequested);
  } catch (...) {
  }
  QueryBuffers buffers;
  std::vector<SearchResult> gathered;
  SearchRunState& run = *job.run;
  while (fetcher && !run.stopRequested.load()) {
    const std::int64_t request = run.nextRequest.fetch_add(1);
    if (request >= run.requestCount) break;
    const auto termIndex = static_cast<std::size_t>(request / run.perTerm);
    EngineRequest(job, termIndex, *fetcher, buffers, gathered)
        .Run(static_cast<int>(request % run.perTerm));
  }
  fetcher.reset();
  SearchReport ended;
  ended.runId = job.run->id;
  ended.kind = SearchReport::Kind::WorkerEnded;
  job.sink->PostAll(std::span<SearchReport>(&ended, 1), job.lane);
  job.run->runningWorkers.fetch_sub(1);
}

std::optional<std::thread> StartThread(std::function<void()> work) {
  try {
    return std::thread(std::move(work));
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

RunTerm RunTermList::At(std::size_t n) const {
  if (table) return RunTerm{TermItem(firstSerial + static_cast<std::uint32_t>(n)), table->Term(n)};
  return terms[n];
}

std::optional<std::size_t> RunTermList::IndexOf(TreeItem item) const {
  if (table) {
    const TreeItem first = TermItem(firstSerial);
    if (item < first || (item & 0xFFFFFFFFu) != 0) return std::nullopt;
    const std::size_t n = static_cast<std::size_t>((item - first) >> 32);
    return n < Count() ? std::optional(n) : std::nullopt;
  }
  auto it = std::lower_bound(terms.begin(), terms.end(), item,
                             [](const RunTerm& t, TreeItem i) { return t.item < i; });
  if (it == terms.end() || it->item != item) return std::nullopt;
  return static_cast<std::size_t>(it - terms.begin());
}

SearchRun::SearchRun(int id, RunTermList terms, const RunSettings& settings, SearchSink& sink,
                     ThreadStarter starter, FetcherFactory makeFetcher)
    : state_(std::make_shared<SearchRunState>()), sink_(sink), starter_(std::move(starter)) {
  state_->id = id;
  state_->removed = std::make_unique<std::atomic<bool>[]>(terms.Count());
  state_->terms = std::move(terms);
  state_->limits = settings.limits;
  state_->keepLinkTitles = settings.keepLinkTitles;
  // Only engines of the table in use are asked, whatever the settings name.
  for (const int engine : settings.engines) {
    if (FindEngine(engine) != nullptr) state_->engines.push_back(engine);
  }
  state_->requests.SizeFor(EngineTable().size());
  state_->perTerm = std::max(static_cast<int>(state_->engines.size()), 1);
  state_->requestCount = static_cast<std::int64_t>(state_->terms.Count()) * state_->perTerm;
  state_->order = std::make_unique<TermReportOrder>(id, state_->perTerm);
  state_->makeFetcher = std::move(makeFetcher);
}

SearchRun::~SearchRun() {
  Stop();
  for (std::thread& thread : threads_) thread.join();
}

int SearchRun::Start(int workers) {
  int started = 0;
  workers = std::min(workers, kMaxSearchWorkers - static_cast<int>(threads_.size()));
  for (int w = 0; w < workers; ++w) {
    // Below kMaxSearchWorkers, and no other started worker's: the threads started so far.
    SearchJob job{&sink_, state_, threads_.size()};
    // Counted before the thread runs, so Finished() never reports a run that is starting.
    state_->runningWorkers.fetch_add(1);
    std::optional<std::thread> thread = starter_([job] { SearchWorker(job); });
    if (!thread) {
      // A worker that cannot be started is skipped; the others take every term.
      state_->runningWorkers.fetch_sub(1);
      continue;
    }
    threads_.push_back(std::move(*thread));
    ++started;
  }
  return started;
}

void SearchRun::MarkRemoved(TreeItem term) {
  if (const std::optional<std::size_t> index = state_->terms.IndexOf(term)) {
    state_->removed[*index].store(true);
  }
}

bool SearchRun::HasUnclaimedRequests() const {
  return state_->nextRequest.load() < state_->requestCount;
}

void SearchRun::Stop() {
  state_->stopRequested.store(true);
}

bool SearchRun::Finished() const {
  return state_->runningWorkers.load() == 0;
}

}  // namespace velmora
