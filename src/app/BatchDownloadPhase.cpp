#include "app/BatchDownloadPhase.h"

#include <algorithm>
#include <chrono>

#include "app/BatchDownloadPlan.h"
#include "app/BatchOutput.h"
#include "downloads/DownloadQueue.h"
#include "downloads/TransferRate.h"
#include "downloads/TransferState.h"
#include "playback/Playlist.h"

namespace velmora {
namespace {

// How often the console's progress line is brought up to date while nothing ends.
constexpr std::chrono::milliseconds kBatchDownloadTick{100};
// How long stopped workers are waited for: each sees the stop within a fraction of a second.
constexpr std::chrono::seconds kStopWait{30};

// Tells the console what the downloads do and adds each finished link to the archive; counts
// what ended among this run's rows (a crashed run's rows this run does not ask for stay as
// they are).
class BatchDownloadReporter : public DownloadQueueObserver {
 public:
  BatchDownloadReporter(const DownloadQueue& queue, const BatchDownloadSetup& setup,
                        BatchConsole& console)
      : queue_(queue), setup_(setup), console_(console) {}

  // The row is one of this run's files.
  void Take(int row) {
    if (ours_.size() <= static_cast<std::size_t>(row)) ours_.resize(row + 1, false);
    ours_[static_cast<std::size_t>(row)] = true;
  }

  void RowEnded(int row) override {
    if (!Ours(row)) return;
    const QueuedDownload& download = queue_.At(row);
    if (download.item.status == TransferStatus::Finished) {
      ++downloaded_;
      // A reason on a finished row is a note on it: why its tags were not written.
      if (!download.reason.empty()) FileNoted(download.item.destinationPath, download.reason);
      AddToArchive(download.item.url);
    } else {
      ++failed_;
      FileFailed(download.item.url, download.reason);
    }
  }

  void FileNoted(const std::string& path, const std::string& note) {
    console_.Error(EscapeBatchField(path) + ": " + EscapeBatchField(note));
  }

  void FileFailed(const std::string& url, const std::string& reason) {
    console_.Error("cannot download " + EscapeBatchField(url) + ": " + EscapeBatchField(reason));
  }

  void Progressed() {
    std::int64_t bytes = 0;
    for (int row = 0; row < queue_.RowCount(); ++row) {
      if (Ours(row)) bytes += queue_.At(row).bytes.received;
    }
    rate_.Add(TransferRate::Clock::now(), bytes);
    const int ended = downloaded_ + failed_;
    console_.Progress(BatchDownloadProgressText(ended, Total(), bytes, rate_.BytesPerSecond()),
                      ended == Total());
  }

  bool Done() const { return downloaded_ + failed_ == Total(); }
  int Downloaded() const { return downloaded_; }
  int Failed() const { return failed_; }
  bool ArchiveFailed() const { return archiveFailed_; }

 private:
  bool Ours(int row) const {
    return static_cast<std::size_t>(row) < ours_.size() && ours_[static_cast<std::size_t>(row)];
  }
  int Total() const { return static_cast<int>(std::count(ours_.begin(), ours_.end(), true)); }

  void AddToArchive(const std::string& url) {
    if (setup_.archive == nullptr || archiveFailed_) return;
    if (const std::optional<std::string> error = setup_.archive->Add(url)) {
      // Said once: every later link would fail the same way.
      archiveFailed_ = true;
      console_.Error("cannot add to the archive \"" + EscapeBatchField(setup_.archivePath) +
                     "\": " + *error);
    }
  }

  const DownloadQueue& queue_;
  const BatchDownloadSetup& setup_;
  BatchConsole& console_;
  std::vector<bool> ours_;
  int downloaded_ = 0;
  int failed_ = 0;
  bool archiveFailed_ = false;
  TransferRate rate_;
};

// The interrupted row a crashed run of the same command left for this file; -1 when none.
int InterruptedRowFor(const DownloadQueue& queue, const BatchFile& file) {
  for (int row = 0; row < queue.RowCount(); ++row) {
    const QueuedDownload& download = queue.At(row);
    if (download.item.status == TransferStatus::Interrupted && download.item.url == file.url &&
        download.item.destinationPath == file.path) {
      return row;
    }
  }
  return -1;
}

// Each file in order: one a crashed run left goes on from its partial file, any other starts.
void QueueFiles(DownloadQueue& queue, const std::vector<BatchFile>& files,
                BatchDownloadReporter& reporter) {
  for (const BatchFile& file : files) {
    const int row = InterruptedRowFor(queue, file);
    if (row >= 0) {
      reporter.Take(row);
      queue.Retry(row);
    } else {
      reporter.Take(queue.RowCount());
      queue.Add(file.path.substr(file.path.rfind('/') + 1), file.url, file.path, file.declared,
                file.tags, file.foldersUnder);
    }
  }
}

// Delivers the workers' reports until every file of the run has ended, or a stop signal
// came (then the workers are stopped, each removing its partial file, and waited for);
// returns that signal's number, 0 when every download ended.
int RunQueue(DownloadQueue& queue, BatchDownloadReporter& reporter, const StopSignals& stops) {
  int stopSignal = 0;
  while (!reporter.Done()) {
    stopSignal = stops.received ? stops.received() : 0;
    if (stopSignal != 0) break;
    queue.WaitForPosts(kBatchDownloadTick);
    queue.Deliver();
    queue.SaveDueState();
    reporter.Progressed();
  }
  if (stopSignal != 0) queue.StopAll();
  queue.WaitForWorkersToEnd(kStopWait);
  queue.Deliver();
  return stopSignal;
}

}  // namespace

std::string BatchDownloadSummary(int downloaded, int skipped, int failed) {
  return std::to_string(downloaded) + " downloaded, " + std::to_string(skipped) + " skipped, " +
         std::to_string(failed) + " failed";
}

std::string BatchDownloadProgressText(int ended, int total, std::int64_t bytes,
                                      double bytesPerSecond) {
  std::string text = "downloading " + std::to_string(ended) + "/" + std::to_string(total) +
                     " files, " + SizeText(bytes);
  // A negative rate leaves the speed out of the text.
  if (bytesPerSecond >= 0) text += ", " + SpeedText(bytesPerSecond);
  return text;
}

// The queue records its rows in the batch mode's state file while they run, so that a run
// killed mid-download leaves what the next run of the same command goes on from; its end
// (every file ended, or a stop) removes the partial files it kept and empties the file.
int DownloadBatchHits(const ResultStore& store, const BatchDownloadSetup& setup,
                      BatchConsole& console, const StopSignals& stops) {
  BatchPlanInputs inputs;
  inputs.dir = setup.dir;
  inputs.archived = setup.archive ? &setup.archive->Links() : nullptr;
  inputs.overwrite = setup.overwrite;
  inputs.ownFiles = setup.ownFiles;
  inputs.nameTemplate = setup.nameTemplate;
  inputs.tags = setup.tags;
  std::vector<SearchResult> hits;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      hits.push_back(store.Hit(term, hit));
      inputs.terms.emplace_back(store.TermText(term));
    }
  }
  const BatchDownloadPlan plan = PlanBatchDownloads(hits, inputs);
  if (stops.watch) stops.watch();
  for (const std::string& link : plan.streamOnly) {
    console.Note("not downloading " + EscapeBatchField(link) + ": its artist allows no download");
  }
  DownloadQueue queue(TransferStatePath(kBatchTransfersFile));
  BatchDownloadReporter reporter(queue, setup, console);
  for (const BatchRefusedFile& refused : plan.refused) {
    reporter.FileFailed(refused.url, refused.reason);
  }
  if (const std::string problem = queue.RestoreState(); !problem.empty()) console.Error(problem);
  queue.SetLimit(setup.limit);
  queue.AddObserver(&reporter);
  QueueFiles(queue, plan.files, reporter);
  const int stopSignal = RunQueue(queue, reporter, stops);
  queue.RemoveObserver(&reporter);
  const int failed = reporter.Failed() + static_cast<int>(plan.refused.size());
  console.EndProgress();
  std::string summary = BatchDownloadSummary(reporter.Downloaded(), plan.skipped, failed);
  if (setup.stillWanted) summary += ", " + setup.stillWanted();
  console.Note(summary);
  if (stopSignal != 0) return 128 + stopSignal;
  return failed > 0 || reporter.ArchiveFailed() ? 1 : 0;
}

}  // namespace velmora
