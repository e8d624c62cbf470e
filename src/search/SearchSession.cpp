#include "search/SearchSession.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <new>
#include <thread>

#include "engines/Engines.h"
#include "search/TermList.h"

namespace velmora {
namespace {

// How long an owner without an event loop lets posts gather once one has come: short beside
// any request, long beside a delivery.
constexpr std::chrono::milliseconds kPostGathering{1};

// What a run keeps alive for the views its terms are when they are not the table's: the
// table, and a copy of each label a search has given a term since (the store may relabel it
// again while the run reads it).
struct RunTermTexts {
  std::shared_ptr<const TermTable> table;
  std::deque<std::string> labels;  // grows without moving its strings
};

// The store's terms for a run, on the session's thread. Terms as they came from the list are
// the table itself, shared with no copy; otherwise each term is a view, and only a relabelled
// one's text is copied.
RunTermList TermsToSearch(const ResultStore& store) {
  RunTermList list;
  if (store.TermsAreTheTable()) {
    list.table = store.Table();
    list.firstSerial = store.TableFirstSerial();
    return list;
  }
  auto texts = std::make_shared<RunTermTexts>();
  texts->table = store.Table();
  list.terms.reserve(static_cast<std::size_t>(store.TermCount()));
  for (int row = 0; row < store.TermCount(); ++row) {
    std::string_view text = store.TermLabel(row);
    if (store.Relabelled(row)) text = texts->labels.emplace_back(text);
    list.terms.push_back(RunTerm{store.TermAt(row), text});
  }
  list.texts = std::move(texts);
  return list;
}

}  // namespace

std::string WaitingText(std::string_view engineLabel, int seconds) {
  return std::string(engineLabel) + " asks to wait " + std::to_string(seconds) + " s";
}

SearchSession::SearchSession(std::function<void()> wake)
    : listText_(std::make_shared<const std::string>()), wake_(std::move(wake)) {}

SearchSession::~SearchSession() {
  // The owner may be partly gone by now: it is told nothing more.
  progress_ = nullptr;
  EndRun();
  endingRuns_.clear();  // each run joins its workers
}

void SearchSession::SetListText(std::string text) {
  listText_ = std::make_shared<const std::string>(std::move(text));
}

void SearchSession::RebuildTerms(std::string_view text) {
  // A running search belongs to the terms it started with; it ends with them.
  EndRun();
  const bool ownText = text.data() == listText_->data() && text.size() == listText_->size();
  std::shared_ptr<const std::string> shared =
      ownText ? listText_ : std::make_shared<const std::string>(text);
  // The old terms go first, so the list's rows are never held twice; the view sees one reset.
  store_.ReplaceTerms([&](std::vector<TermSpan> room) {
    TermLines lines = SplitTermLines(*shared, std::move(room));
    termTextIsUtf8_ = lines.utf8;
    return std::make_shared<TermTable>(TermTable{std::move(shared), std::move(lines.terms)});
  });
}

void SearchSession::DeleteItem(TreeItem item) {
  if (currentRun_ && store_.IsTerm(item)) currentRun_->MarkRemoved(item);
  store_.Delete(item);
}

void SearchSession::StartRun(const RunSettings& settings, ThreadStarter starter,
                             FetcherFactory makeFetcher) {
  EndRun();
  ReapEndedRuns();
  const int workers = std::min(store_.TermCount(), settings.maxSearches);
  if (workers <= 0) return;
  SearchSink& sink = *this;
  currentRun_ = std::make_unique<SearchRun>(nextRunId_++, TermsToSearch(store_), settings, sink,
                                            std::move(starter), std::move(makeFetcher));
  workersWanted_ = workers;
  workersStarted_ = 0;
  workersDone_ = 0;
  TopUpWorkers();
}

// Starts as many of the workers the current run still wants as the cap leaves beside the
// live ones of every run. A worker that cannot be started is not asked for again: the
// others take its terms.
void SearchSession::TopUpWorkers() {
  ReapEndedRuns();
  if (!currentRun_ || currentRun_->Stopped() || !currentRun_->HasUnclaimedRequests()) return;
  const int wanted = std::min(workersWanted_ - workersStarted_, kMaxSearchWorkers - liveWorkers_);
  if (wanted <= 0) return;
  const int started = currentRun_->Start(wanted);
  workersWanted_ -= wanted - started;
  workersStarted_ += started;
  liveWorkers_ += started;
}

// Every started worker has ended and none is still to come: the last ones found no term
// left, or the run has all it asked for.
bool SearchSession::RunOver() const {
  return workersDone_ == workersStarted_ &&
         (workersStarted_ == workersWanted_ || !currentRun_->HasUnclaimedRequests());
}

void SearchSession::EndRun() {
  if (!currentRun_) return;
  currentRun_->Stop();
  endingRuns_.push_back(std::move(currentRun_));
  // The stopped run's reports of its waits' ends are dropped: none of its waits shows on.
  waits_.clear();
  ShowWaits();
}

void SearchSession::ReapEndedRuns() {
  std::erase_if(endingRuns_, [](const std::unique_ptr<SearchRun>& run) { return run->Finished(); });
}

bool SearchSession::Running() const {
  return currentRun_ && !RunOver();
}

RequestCounts SearchSession::Requests() const {
  return currentRun_ ? currentRun_->Requests() : RequestCounts{};
}

int SearchSession::FailedRequests() const {
  return currentRun_ ? currentRun_->FailedRequests() : 0;
}

void SearchSession::Post(SearchReport report) {
  PostAll(std::span<SearchReport>(&report, 1), 0);
}

void SearchSession::PostAll(std::span<SearchReport> reports, std::size_t lane) {
  bool workerEnded = false;
  {
    PostLane& into = lanes_[lane % lanes_.size()];
    std::lock_guard lock(into.mutex);
    for (SearchReport& report : reports) {
      workerEnded = workerEnded || report.kind == SearchReport::Kind::WorkerEnded;
      into.reports.push_back(std::move(report));
    }
  }
  // Read before it is written: only the first post after a delivery writes the flag, so the
  // others leave its cache line shared by every core. The owner clears it before it takes the
  // lanes, so a post it misses finds it clear and wakes it again.
  const bool first = !posted_.load() && !posted_.exchange(true);
  // One wake per batch: the owner takes everything posted until it delivers, and a waiter
  // only waits for a first post, or gathers until a worker ends, so other posts have no one
  // to tell.
  if (first || workerEnded) RingDoorbell(workerEnded);
  if (first && wake_) wake_();
}

void SearchSession::RingDoorbell(bool workerEnded) {
  {
    // Under the waiter's lock, so that a waiter between its test and its wait is not missed.
    std::lock_guard lock(doorbellMutex_);
    workerEndedPosted_ = workerEndedPosted_ || workerEnded;
  }
  doorbell_.notify_all();
}

void SearchSession::WaitForPosts() {
  std::unique_lock lock(doorbellMutex_);
  doorbell_.wait(lock, [this] { return posted_.load(); });
  // A post after the first wakes no one, so a moment's gathering lets the workers add theirs
  // to this delivery instead of waking the owner for each; a worker's end ends it, so the
  // run's last delivery waits for nothing.
  doorbell_.wait_for(lock, kPostGathering, [this] { return workerEndedPosted_; });
}

void SearchSession::Deliver() {
  posted_.store(false);
  {
    std::lock_guard lock(doorbellMutex_);
    workerEndedPosted_ = false;
  }
  // A worker's reports on another lane (a term's later engines go on the lane of its first)
  // were posted before its end: once an end is applied, the lanes are taken again, so that
  // no run is seen over without every report its workers posted.
  while (DeliverEachLane()) {
  }
}

// Takes each lane's reports in turn, swapping its vector for the lane's spare under the lock
// (a moment no worker waits for), and applies them outside it; true when a worker's end was
// among them. The lanes keep their room, so posting seldom grows a vector. A Deliver called
// again from inside Apply (by the owner's event loop) finds the lane's spare taken and makes
// do with an empty one.
bool SearchSession::DeliverEachLane() {
  bool workerEnded = false;
  for (std::size_t lane = 0; lane < lanes_.size(); ++lane) {
    std::vector<SearchReport> reports = std::move(spareLanes_[lane]);
    {
      std::lock_guard lock(lanes_[lane].mutex);
      reports.swap(lanes_[lane].reports);
    }
    for (SearchReport& report : reports) {
      workerEnded = workerEnded || report.kind == SearchReport::Kind::WorkerEnded;
      Apply(report);
    }
    reports.clear();
    if (reports.capacity() >= spareLanes_[lane].capacity()) {
      spareLanes_[lane] = std::move(reports);
    }
  }
  return workerEnded;
}

void SearchSession::Apply(SearchReport& report) {
  if (report.kind == SearchReport::Kind::WorkerEnded) {
    ApplyWorkerEnded(report);
    return;
  }
  if (!currentRun_ || report.runId != currentRun_->Id()) return;  // an ended run's
  switch (report.kind) {
    case SearchReport::Kind::EngineSearched:
      if (report.results) AddResults(report.term, *report.results);
      if (progress_) progress_->RunStepped(true);
      return;
    case SearchReport::Kind::TermSearched:
      if (progress_) progress_->RunStepped(false);
      return;
    case SearchReport::Kind::EngineWaiting:
      ApplyWaiting(report);
      return;
    case SearchReport::Kind::WorkerEnded:
      return;
  }
}

void SearchSession::ApplyWaiting(const SearchReport& report) {
  if (report.waitSeconds > 0) {
    waits_.emplace_back(report.engine, report.waitSeconds);
  } else {
    const auto ended = std::find_if(waits_.begin(), waits_.end(),
                                    [&](const auto& wait) { return wait.first == report.engine; });
    if (ended != waits_.end()) waits_.erase(ended);
  }
  ShowWaits();
}

void SearchSession::ShowWaits() {
  std::string text;
  if (!waits_.empty()) text = WaitingText(EngineLabel(waits_.back().first), waits_.back().second);
  if (text == waitShown_) return;
  waitShown_ = std::move(text);
  if (progress_) progress_->RunWaiting(waitShown_);
}

// A label that cannot be made (out of memory) leaves the term as the engines before it left
// it, as a failed request does.
void SearchSession::AddResults(TreeItem term, EngineResults& results) {
  std::string label;
  try {
    label = results.Label();
  } catch (const std::bad_alloc&) {
    return;
  }
  store_.AddEngineResults(term, std::move(results.hits), std::move(label));
}

// A worker of any run that ends leaves room under the cap, which the current run may take.
void SearchSession::ApplyWorkerEnded(const SearchReport& report) {
  --liveWorkers_;
  const bool current = currentRun_ && report.runId == currentRun_->Id();
  if (current) ++workersDone_;
  TopUpWorkers();
}

}  // namespace velmora
