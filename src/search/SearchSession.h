#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "search/AdaptiveMutex.h"
#include "search/ResultStore.h"
#include "search/RunSettings.h"
#include "search/SearchRun.h"

namespace velmora {

// What the session tells its owner about the current run, on the session's thread.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;
  // After each enabled engine of a term (advance) and after each term (not advance).
  virtual void RunStepped(bool advance) = 0;
  // What the run is waiting for, "Openverse asks to wait 59 s" (WaitingText), while one of its
  // requests waits for its service; "" once none does (or the run ended).
  virtual void RunWaiting(const std::string& text) { (void)text; }
};

// "LABEL asks to wait N s": a service's wait as the window and the batch progress show it.
std::string WaitingText(std::string_view engineLabel, int seconds);

// The search session: the term list's text and path, the terms with their labels and
// accepted hits, and the runs over them. Window-free; it lives on one thread (the session's
// thread: the GUI thread in the window, the main thread in the batch mode) and every call but
// the workers' posts is made there.
//
// Workers post their reports to the session's mailbox and never wait. The wake function,
// called from a worker when the mailbox turns non-empty, must arrange for Deliver() to run
// soon on the session's thread, and must not wait either. Deliver applies the reports of the
// current run and drops those of an ended run; results for a removed term find no term and
// change nothing. The mailbox has a lane per worker (SearchSink), so sixteen workers posting
// at once each write memory of their own and take a lock no other worker takes.
class SearchSession : private SearchSink {
 public:
  explicit SearchSession(std::function<void()> wake = {});
  // Stops every run and joins its workers.
  ~SearchSession() override;
  SearchSession(const SearchSession&) = delete;
  SearchSession& operator=(const SearchSession&) = delete;

  void SetProgress(SearchProgress* progress) { progress_ = progress; }

  // The whole text of the term list, lines separated by CR LF; "" at start. The terms built
  // from it share it.
  const std::string& ListText() const { return *listText_; }
  void SetListText(std::string text);
  // The list's file path as shown; "" until a list is opened or saved.
  const std::string& ListPath() const { return listPath_; }
  void SetListPath(std::string path) { listPath_ = std::move(path); }

  ResultStore& Store() { return store_; }
  const ResultStore& Store() const { return store_; }

  // Ends the current run and replaces every term with one per non-empty line of text, in one
  // pass over it that also judges its encoding. The terms view the list text when text is
  // ListText(), else a copy of text.
  void RebuildTerms(std::string_view text);
  // Whether the text the terms were last built from is UTF-8 throughout (true at start).
  bool TermTextIsUtf8() const { return termTextIsUtf8_; }
  // Deletes a term (telling the current run, which then skips its remaining engines) or a
  // hit; an identity that names nothing is harmless.
  void DeleteItem(TreeItem item);

  // Ends the current run, then starts one over every term with these settings, asking for
  // as many workers as there are terms, but no more than settings.maxSearches (none: no
  // run). Workers of ended runs that are still ending count against kMaxSearchWorkers, so
  // the run may start with fewer, even none; it is topped up to the number it asked for as
  // they end, while it still has terms no worker has taken.
  void StartRun(const RunSettings& settings, ThreadStarter starter = StartThread,
                FetcherFactory makeFetcher = MakeReusingFetcher);
  // The current run's workers stop, their requests under way ending within about a second;
  // nothing they still post reaches the store. Does not wait for them.
  void EndRun();
  // Whether the current run has workers that have not reported their end, or is still to
  // get the workers it asked for.
  bool Running() const;
  // The page requests of the current run so far (none before a run).
  RequestCounts Requests() const;
  // How many of them failed, without the snapshot's lock and copies.
  int FailedRequests() const;

  // Applies what workers posted: each lane's reports in the order posted, lane after lane.
  // Session's thread only.
  void Deliver();
  // Blocks until a worker posts something, then up to a millisecond more while posts gather
  // (for an owner without an event loop: it is woken about once per delivery, not per post).
  // The gathering ends at once when a worker posts that it ended, since the run may then be
  // over and nothing more come.
  void WaitForPosts();

 private:
  // One lane of the mailbox, kWrittenApart from the others: the reports a worker posted since
  // the last delivery, under a lock only that worker and the delivery take.
  struct alignas(kWrittenApart) PostLane {
    AdaptiveMutex mutex;
    std::vector<SearchReport> reports;
  };

  void Post(SearchReport report) override;
  void PostAll(std::span<SearchReport> reports, std::size_t lane) override;
  void RingDoorbell(bool workerEnded);
  bool DeliverEachLane();
  void Apply(SearchReport& report);
  void AddResults(TreeItem term, EngineResults& results);
  void ApplyWorkerEnded(const SearchReport& report);
  void ApplyWaiting(const SearchReport& report);
  void ShowWaits();
  void ReapEndedRuns();
  void TopUpWorkers();
  bool RunOver() const;

  std::shared_ptr<const std::string> listText_;
  std::string listPath_;
  bool termTextIsUtf8_ = true;
  ResultStore store_;
  SearchProgress* progress_ = nullptr;
  std::function<void()> wake_;

  std::array<PostLane, kMaxSearchWorkers> lanes_;
  // Whether anything was posted since the last delivery took the lanes: set by the post that
  // finds it clear (which wakes the owner), so the others only read it.
  alignas(kWrittenApart) std::atomic<bool> posted_{false};
  std::mutex doorbellMutex_;
  std::condition_variable doorbell_;  // a first post since the delivery, or a WorkerEnded
  bool workerEndedPosted_ = false;    // under the doorbell's lock: a WorkerEnded since then
  // Session's thread: each lane's room from its last delivery, emptied.
  std::array<std::vector<SearchReport>, kMaxSearchWorkers> spareLanes_;

  // The current run's waits under way, (engine, seconds), the latest last; the latest shows.
  std::vector<std::pair<int, int>> waits_;
  std::string waitShown_;

  std::unique_ptr<SearchRun> currentRun_;
  std::vector<std::unique_ptr<SearchRun>> endingRuns_;  // stopped, workers finishing
  int nextRunId_ = 1;
  int liveWorkers_ = 0;  // started by any run and not yet reported ended: the cap's count
  // The current run's workers: asked for, started, and reported ended.
  int workersWanted_ = 0;
  int workersStarted_ = 0;
  int workersDone_ = 0;
};

}  // namespace velmora
