#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/Settings.h"
#include "engines/PageFetch.h"
#include "search/ResultsTreeOps.h"

namespace velmora {

// Where the workers of a run report: each call posts a message to the main window and
// returns at once. runId tells the window which run a report belongs to.
class SearchNotify {
 public:
  virtual ~SearchNotify() = default;
  // After each enabled engine of a term (advance) and after each term (not advance).
  virtual void PostSearchStep(int runId, bool advance) = 0;
  // Once by each worker, as it ends.
  virtual void PostSearchDone(int runId) = 0;
};

// A run never starts more workers than this, whatever the setting asks: each is a thread and
// a connection to the services.
inline constexpr int kMaxSearchWorkers = 64;

// How many page requests a run made and how many failed, with the first failure's reason.
struct RequestCounts {
  int made = 0;
  int failed = 0;
  std::string firstFailure;
};

// The counts of one run, added to by its workers from any thread.
class RequestTally {
 public:
  void Count(bool ok, const std::string& failure);
  RequestCounts Snapshot() const;

 private:
  mutable std::mutex mutex_;
  RequestCounts counts_;
};

// Makes the page fetcher that one worker owns for its whole life.
using FetcherFactory = std::function<std::unique_ptr<PageFetcher>()>;
std::unique_ptr<PageFetcher> MakeReusingFetcher();

// What the workers of one run share: the terms it started with, by identity, the settings
// as they were when it started (read-only once the workers run), and the next-term counter.
struct SearchRunState {
  int id = 0;
  std::vector<TreeItem> terms;
  SettingsValues settings;
  std::atomic<int> nextTerm{0};
  std::atomic<bool> stopRequested{false};
  std::atomic<int> runningWorkers{0};
  RequestTally requests;
  FetcherFactory makeFetcher = MakeReusingFetcher;
};

// One worker's job: where it reports, the tree it searches, and its run.
struct SearchJob {
  SearchNotify* notify = nullptr;
  ResultsTreeOps* tree = nullptr;
  std::shared_ptr<SearchRunState> run;
};

// Takes terms until none is left, asks every engine enabled in the run's settings about
// each, and puts the accepted hits under the term.
void SearchWorker(SearchJob job);

// A hit's title made from its link: the text after the link's last "/", with each "%20"
// turned into one blank.
std::string TitleFromLink(std::string_view link);

// A searched term's label: "term (accepted/found)".
std::string SearchedTermLabel(std::string_view term, int accepted, int found);

// Starts a thread running work; nothing when no thread could be started.
using ThreadStarter = std::function<std::optional<std::thread>(std::function<void()> work)>;
std::optional<std::thread> StartThread(std::function<void()> work);

// The threads of one run. It takes its snapshot of the settings when it is made, on the GUI
// thread, so a change stored later counts from the next run on. Destroying it stops and
// joins them; since workers wait for the tree's owner thread, that thread must keep serving
// the tree until Finished() first.
class SearchRun {
 public:
  SearchRun(int id, std::vector<TreeItem> terms, ResultsTreeOps& tree, SearchNotify& notify,
            ThreadStarter starter = StartThread, FetcherFactory makeFetcher = MakeReusingFetcher);
  ~SearchRun();
  SearchRun(const SearchRun&) = delete;
  SearchRun& operator=(const SearchRun&) = delete;

  // Starts up to `workers` workers, and never more than kMaxSearchWorkers; returns how many
  // started.
  int Start(int workers);
  // Workers stop after their current request.
  void Stop();
  // Every started worker has posted its end.
  bool Finished() const;
  int Id() const { return state_->id; }
  // The page requests of the run so far.
  RequestCounts Requests() const { return state_->requests.Snapshot(); }

 private:
  std::shared_ptr<SearchRunState> state_;
  ResultsTreeOps& tree_;
  SearchNotify& notify_;
  ThreadStarter starter_;
  std::vector<std::thread> threads_;
};

}  // namespace velmora
