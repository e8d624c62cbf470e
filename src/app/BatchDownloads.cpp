#include "app/BatchDownloads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "downloads/DownloadWorker.h"
#include "downloads/KeptPartialFile.h"
#include "downloads/TransferRate.h"

namespace velmora {
namespace {

// How long stopped workers are waited for: each sees the stop within a fraction of a second.
constexpr std::chrono::seconds kStopWait{30};

// A download that ended: finished, or failed with the reason given last.
struct EndedDownload {
  int id = 0;
  bool finished = false;
  std::string reason;
};

// What the workers report, gathered for the thread that runs the downloads. The workers'
// calls take a lock for a moment and return; ids are the files' places in the list.
class BatchTransferEvents : public TransferNotify {
 public:
  explicit BatchTransferEvents(std::size_t files) : received_(files, 0), reasons_(files) {}

  void PostTransferStatus(int id, int status) override {
    if (status != kTransferFailed) return;
    std::lock_guard lock(mutex_);
    ended_.push_back({id, false, reasons_[Place(id)]});
    changed_.notify_one();
  }
  void PostTransferProgress(int, int) override {}
  void PostTransferBytes(int id, TransferBytes bytes) override {
    std::lock_guard lock(mutex_);
    std::int64_t& received = received_[Place(id)];
    bytes_ += bytes.received - received;
    received = bytes.received;
  }
  void PostTransferReason(int id, const std::string& reason) override {
    std::lock_guard lock(mutex_);
    reasons_[Place(id)] = reason;
  }
  // The batch mode has no "Retry": a partial file kept for one goes, so none is left in
  // the folder, and the next run starts that file again.
  void PostTransferKept(int, const KeptPartialFile& kept) override { RemoveKeptPartialFile(kept); }
  // A reason before the end of a download that finished is a note on it (no tags).
  void PostTransferDone(int id) override {
    std::lock_guard lock(mutex_);
    ended_.push_back({id, true, reasons_[Place(id)]});
    changed_.notify_one();
  }

  // The downloads that ended since the last call, after waiting up to timeout for one.
  std::vector<EndedDownload> TakeEnded(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return !ended_.empty(); });
    return std::exchange(ended_, {});
  }

  std::int64_t Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  static std::size_t Place(int id) { return static_cast<std::size_t>(id); }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<EndedDownload> ended_;
  std::vector<std::int64_t> received_;
  std::vector<std::string> reasons_;
  std::int64_t bytes_ = 0;
};

// The run over the list: starts workers while places are free and counts what ends.
class BatchDownloadRun {
 public:
  BatchDownloadRun(const std::vector<BatchFile>& files, int limit, BatchDownloadWatcher& watcher)
      : files_(files),
        atOnce_(limit > 0 ? static_cast<std::size_t>(limit) : files.size()),
        watcher_(watcher),
        events_(std::make_shared<BatchTransferEvents>(files.size())),
        control_(std::make_shared<TransferControl>()) {}

  BatchDownloadTally Run() {
    while (next_ < files_.size() || running_ > 0) {
      tally_.stopSignal = watcher_.StopSignal();
      if (tally_.stopSignal != 0) break;
      StartWhilePlacesAreFree();
      Count(events_->TakeEnded(kBatchDownloadTick));
      ReportProgress();
    }
    if (tally_.stopSignal != 0) control_->stop = true;
    WaitForWorkersToEnd({control_}, kStopWait);
    Count(events_->TakeEnded(std::chrono::milliseconds(0)));
    return tally_;
  }

 private:
  void StartWhilePlacesAreFree() {
    for (; running_ < atOnce_ && next_ < files_.size(); ++next_, ++running_) {
      const BatchFile& file = files_[next_];
      StartDownloadWorker({static_cast<int>(next_),
                           events_,
                           file.url,
                           file.path,
                           control_,
                           {},
                           {},
                           file.tags,
                           file.foldersUnder});
    }
  }

  void Count(const std::vector<EndedDownload>& ended) {
    for (const EndedDownload& download : ended) {
      --running_;
      const BatchFile& file = files_[static_cast<std::size_t>(download.id)];
      if (download.finished) {
        ++tally_.downloaded;
        if (!download.reason.empty()) watcher_.FileNoted(file, download.reason);
        watcher_.FileFinished(file);
      } else {
        ++tally_.failed;
        watcher_.FileFailed(file, download.reason);
      }
    }
  }

  void ReportProgress() {
    const std::int64_t bytes = events_->Bytes();
    rate_.Add(TransferRate::Clock::now(), bytes);
    watcher_.Progressed({tally_.downloaded + tally_.failed, static_cast<int>(files_.size()), bytes,
                         rate_.BytesPerSecond()});
  }

  const std::vector<BatchFile>& files_;
  const std::size_t atOnce_;
  BatchDownloadWatcher& watcher_;
  std::shared_ptr<BatchTransferEvents> events_;
  std::shared_ptr<TransferControl> control_;
  std::size_t next_ = 0;
  std::size_t running_ = 0;
  TransferRate rate_;
  BatchDownloadTally tally_;
};

}  // namespace

BatchDownloadTally DownloadBatchFiles(const std::vector<BatchFile>& files, int limit,
                                      BatchDownloadWatcher& watcher) {
  return BatchDownloadRun(files, limit, watcher).Run();
}

}  // namespace velmora
