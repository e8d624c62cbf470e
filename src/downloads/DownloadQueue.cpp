#include "downloads/DownloadQueue.h"

#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace velmora {

// The workers' reports, gathered for the queue's thread. Workers share it with the queue, so
// it outlives either: once the queue has detached it (in its destructor), reports go
// nowhere, and a kept partial file that so reaches no row is removed: by Detach for the
// reports waiting, by the worker's own post after it.
class QueueMailbox : public TransferNotify {
 public:
  void PostTransferStatus(int transferId, int status) override {
    Post({TransferReport::Kind::Status, transferId, status});
  }
  void PostTransferProgress(int transferId, int percent) override {
    Post({TransferReport::Kind::Progress, transferId, percent});
  }
  void PostTransferBytes(int transferId, TransferBytes bytes) override {
    Post({TransferReport::Kind::Bytes, transferId, 0, bytes});
  }
  void PostTransferReason(int transferId, const std::string& reason) override {
    Post({TransferReport::Kind::Reason, transferId, 0, {}, reason});
  }
  void PostTransferDone(int transferId) override {
    Post({TransferReport::Kind::Done, transferId, 0});
  }
  void PostTransferKept(int transferId, const KeptPartialFile& kept) override {
    if (!Post({TransferReport::Kind::Kept, transferId, 0, {}, {}, kept})) {
      RemoveKeptPartialFile(kept);
    }
  }
  void PostTransferWaiting(int transferId, std::chrono::seconds delay) override {
    Post({TransferReport::Kind::Waiting, transferId, static_cast<int>(delay.count())});
  }
  void PostTransferWriting(int transferId, const KeptPartialFile& writing) override {
    Post({TransferReport::Kind::Writing, transferId, 0, {}, {}, writing});
  }

  void SetWake(DownloadQueue::Wake wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }

  std::vector<TransferReport> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
  }

  void Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    posted_.wait_for(lock, timeout, [this] { return !pending_.empty(); });
  }

  void Detach() {
    std::vector<TransferReport> dropped;
    {
      std::lock_guard lock(mutex_);
      detached_ = true;
      wake_ = nullptr;
      dropped.swap(pending_);
    }
    for (const TransferReport& report : dropped) {
      if (report.kind == TransferReport::Kind::Kept) RemoveKeptPartialFile(report.kept);
    }
  }

 private:
  // False when the report went nowhere: the queue has detached. The wake function is called
  // only as the mailbox turns non-empty: the delivery it arranges takes every report posted
  // until it runs.
  bool Post(TransferReport report) {
    std::lock_guard lock(mutex_);
    if (detached_) return false;
    const bool wasEmpty = pending_.empty();
    pending_.push_back(std::move(report));
    if (wasEmpty) {
      posted_.notify_all();
      if (wake_) wake_();
    }
    return true;
  }

  std::mutex mutex_;
  std::condition_variable posted_;
  bool detached_ = false;
  DownloadQueue::Wake wake_;
  std::vector<TransferReport> pending_;  // posted, not yet applied; guarded by mutex_
};

namespace {

// The least time between two writes of the state file while rows change.
constexpr std::chrono::seconds kStateInterval{1};

// The rows worth keeping for the next start: those not ended, and a failed one whose partial
// file stays for "Retry".
bool IsUnfinished(const QueuedDownload& row) {
  switch (row.item.status) {
    case TransferStatus::Finished:
    case TransferStatus::Cancelled:
      return false;
    case TransferStatus::Error:
      return row.kept.has_value();
    default:
      return true;
  }
}

// The partial file a saved row names, while it is still the file the crashed run wrote: a
// regular file of that device and inode, not a link. Its size and times are taken as they
// are now, since the last writes before the crash may not have been saved.
std::optional<KeptPartialFile> StillThePartialFile(const KeptPartialFile& saved) {
  struct stat info {};
  if (::lstat(saved.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_dev) != saved.device ||
      static_cast<std::uint64_t>(info.st_ino) != saved.inode) {
    return std::nullopt;
  }
  KeptPartialFile still = KeptFileRecord(saved.path, info, saved.validator, saved.total);
  still.prefix = saved.prefix;
  return still;
}

}  // namespace

DownloadQueue::DownloadQueue(std::string statePath)
    : mailbox_(std::make_shared<QueueMailbox>()),
      stateLock_(statePath.empty() ? nullptr : std::make_unique<TransferStateLock>(statePath)),
      statePath_(stateLock_ && !stateLock_->Problem().empty() ? std::string()
                                                              : std::move(statePath)) {}

DownloadQueue::~DownloadQueue() {
  mailbox_->Detach();
  observers_.clear();
  StopAll();
}

void DownloadQueue::SetWake(Wake wake) {
  mailbox_->SetWake(std::move(wake));
}

void DownloadQueue::AddObserver(DownloadQueueObserver* observer) {
  observers_.push_back(observer);
}

void DownloadQueue::RemoveObserver(DownloadQueueObserver* observer) {
  std::erase(observers_, observer);
}

void DownloadQueue::SetLimit(int limit) {
  limit_ = limit;
  StartQueued();
}

int DownloadQueue::Add(std::string name, std::string url, std::string path,
                       std::optional<DeclaredFile> declared, std::optional<FileTags> tags,
                       std::string foldersUnder) {
  const int row = RowCount();
  for (DownloadQueueObserver* observer : observers_) observer->BeforeRowAdded(row);
  QueuedDownload added;
  added.name = std::move(name);
  added.item = {TransferStatus::Paused, nextTransferId_++, std::move(url),         std::move(path),
                std::move(declared),    std::move(tags),   std::move(foldersUnder)};
  rows_.push_back(std::move(added));
  for (DownloadQueueObserver* observer : observers_) observer->RowAdded(row);
  StartOrQueue(row);
  return row;
}

void DownloadQueue::Retry(int row) {
  if (IsRetried(At(row).item.status)) StartOrQueue(row);
}

void DownloadQueue::ResumeAll() {
  for (int row = 0; row < RowCount(); ++row) {
    if (At(row).item.status == TransferStatus::Interrupted) StartOrQueue(row);
  }
}

// A row queued by "Retry" holds the partial file it would have gone on from: that goes too.
void DownloadQueue::Cancel(int row) {
  const TransferStatus status = At(row).item.status;
  if (!IsRunning(status) && status != TransferStatus::Queued) return;
  if (const auto& cancel = At(row).cancel; cancel && IsRunning(status)) cancel->store(true);
  RemoveKeptFile(row);
  RowAt(row).writing.reset();
  SetStatus(row, TransferStatus::Cancelled);
  StartQueued();
}

void DownloadQueue::Remove(int row) {
  if (!IsRunning(At(row).item.status)) DropRow(row);
}

void DownloadQueue::CleanUp() {
  for (int row = 0; row < RowCount();) {
    if (IsCleanedUp(At(row).item.status)) {
      DropRow(row);
    } else {
      ++row;
    }
  }
}

void DownloadQueue::StopAll() {
  for (DownloadQueueObserver* observer : observers_) observer->StoppingAll();
  control_->stop.store(true);
  for (int row = 0; row < RowCount(); ++row) {
    RemoveKeptFile(row);
    QueuedDownload& stopped = RowAt(row);
    stopped.writing.reset();
    const TransferStatus status = stopped.item.status;
    if (IsRunning(status) || status == TransferStatus::Queued ||
        status == TransferStatus::Interrupted || status == TransferStatus::Paused) {
      SetStatus(row, TransferStatus::Cancelled);
    }
  }
  WriteState();
}

bool DownloadQueue::AnyDownloading() const {
  return CountWith(TransferStatus::Downloading) > 0;
}

bool DownloadQueue::WaitForWorkersToEnd(std::chrono::milliseconds limit) const {
  std::vector<std::shared_ptr<const TransferControl>> controls = ending_;
  controls.push_back(control_);
  return velmora::WaitForWorkersToEnd(controls, limit);
}

std::string DownloadQueue::RestoreState() {
  if (stateLock_ && !stateLock_->Problem().empty()) return stateLock_->Problem();
  TransferStateRead read = ReadTransferState(statePath_);
  for (SavedTransfer& saved : read.rows) {
    const int row = RowCount();
    for (DownloadQueueObserver* observer : observers_) observer->BeforeRowAdded(row);
    QueuedDownload restored;
    restored.name = std::move(saved.name);
    restored.item = {TransferStatus::Interrupted,  nextTransferId_++,         std::move(saved.url),
                     std::move(saved.path),        std::move(saved.declared), std::move(saved.tags),
                     std::move(saved.foldersUnder)};
    if (saved.partial) restored.kept = StillThePartialFile(*saved.partial);
    rows_.push_back(std::move(restored));
    for (DownloadQueueObserver* observer : observers_) observer->RowAdded(row);
  }
  return read.problem;
}

int DownloadQueue::RowOf(int transferId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].item.transferId == transferId) return static_cast<int>(i);
  }
  return -1;
}

int DownloadQueue::CountWith(TransferStatus status) const {
  return static_cast<int>(std::count_if(
      rows_.begin(), rows_.end(), [status](const auto& row) { return row.item.status == status; }));
}

// A cancelled row's worker may have posted before it saw the cancel: what it says no longer
// counts, lest a cancelled row read "downloading" again and hold a place for good.
int DownloadQueue::ReportedRow(int transferId) const {
  const int row = RowOf(transferId);
  return row >= 0 && At(row).item.status != TransferStatus::Cancelled ? row : -1;
}

void DownloadQueue::StartOrQueue(int row) {
  if (PlaceFree()) {
    StartWorker(row);
  } else {
    SetStatus(row, TransferStatus::Queued);
  }
}

// A row's first worker reports under the row's id; every later attempt under a new one, so
// the late reports of an attempt that was cancelled find no row. After StopAll the stopped
// workers keep their stopped record, and new ones get a fresh one.
void DownloadQueue::StartWorker(int row) {
  if (control_->stop.load()) {
    std::erase_if(ending_, [](const auto& ended) { return ended->running.load() == 0; });
    ending_.push_back(std::move(control_));
    control_ = std::make_shared<TransferControl>();
  }
  QueuedDownload& started = RowAt(row);
  const int id = started.cancel ? nextTransferId_++ : started.item.transferId;
  started.item.transferId = id;
  started.percent = -1;
  started.bytes = {};
  started.reason.clear();
  started.waiting = std::chrono::seconds(0);
  started.cancel = std::make_shared<std::atomic<bool>>(false);
  started.writing = std::exchange(started.kept, std::nullopt);
  Changed(row, QueueChange::Attempt);
  const TransferItem& item = started.item;
  TransferJob job{id,        mailbox_,         item.url,        item.destinationPath,
                  control_,  started.cancel,   started.writing, item.declared,
                  item.tags, item.foldersUnder};
  SetStatus(row, TransferStatus::Connecting);
  StartDownloadWorker(std::move(job));
}

bool DownloadQueue::PlaceFree() const {
  if (limit_ <= 0) return true;
  int running = 0;
  for (const QueuedDownload& row : rows_) {
    if (IsRunning(row.item.status)) ++running;
  }
  return running < limit_;
}

// A stopped queue starts nothing more until a row is added or retried.
void DownloadQueue::StartQueued() {
  for (int row = 0; row < RowCount() && !control_->stop.load(); ++row) {
    if (At(row).item.status != TransferStatus::Queued) continue;
    if (!PlaceFree()) return;
    StartWorker(row);
  }
}

void DownloadQueue::SetStatus(int row, TransferStatus status) {
  QueuedDownload& changed = RowAt(row);
  changed.item.status = status;
  changed.waiting = std::chrono::seconds(0);
  Changed(row, QueueChange::Status);
  StateChanged();
}

void DownloadQueue::Changed(int row, QueueChange change) {
  for (DownloadQueueObserver* observer : observers_) observer->RowChanged(row, change);
}

void DownloadQueue::Ended(int row) {
  for (DownloadQueueObserver* observer : observers_) observer->RowEnded(row);
}

void DownloadQueue::RemoveKeptFile(int row) {
  if (std::optional<KeptPartialFile> kept = std::exchange(RowAt(row).kept, std::nullopt)) {
    RemoveKeptPartialFile(*kept);
    StateChanged();
  }
}

void DownloadQueue::DropRow(int row) {
  RemoveKeptFile(row);
  for (DownloadQueueObserver* observer : observers_) observer->BeforeRowRemoved(row);
  rows_.erase(rows_.begin() + row);
  for (DownloadQueueObserver* observer : observers_) observer->RowRemoved(row);
  StateChanged();
}

void DownloadQueue::Deliver() {
  for (const TransferReport& report : mailbox_->Take()) Apply(report);
}

void DownloadQueue::WaitForPosts(std::chrono::milliseconds timeout) {
  mailbox_->Wait(timeout);
}

// A failed download has ended, as a finished one has: its place goes to the next queued row.
void DownloadQueue::OnStatus(int transferId, int status) {
  const int row = ReportedRow(transferId);
  if (row < 0) return;
  if (status == kTransferOpened) {
    SetStatus(row, TransferStatus::Downloading);
    return;
  }
  RowAt(row).writing.reset();
  SetStatus(row, TransferStatus::Error);
  Ended(row);
  StartQueued();
}

// A row stopped with all the others whose worker had placed its file before it saw the stop
// is finished all the same: its file is there. One cancelled on its own stays cancelled.
void DownloadQueue::OnDone(int transferId) {
  const int row = RowOf(transferId);
  if (row < 0) return;
  const QueuedDownload& done = At(row);
  if (done.item.status == TransferStatus::Cancelled && (!done.cancel || done.cancel->load())) {
    return;
  }
  RowAt(row).writing.reset();
  SetStatus(row, TransferStatus::Finished);
  Ended(row);
  StartQueued();
}

// The row takes the file over, or, when it no longer runs that attempt (cancelled, retried,
// gone) or the queue is stopping, the file is removed at once.
void DownloadQueue::OnKept(int transferId, const KeptPartialFile& kept) {
  const int row = RowOf(transferId);
  if (row < 0 || !IsRunning(At(row).item.status) || control_->stop.load()) {
    RemoveKeptPartialFile(kept);
    return;
  }
  RemoveKeptFile(row);
  RowAt(row).kept = kept;
  RowAt(row).writing.reset();
  StateChanged();
}

void DownloadQueue::OnWriting(int transferId, const KeptPartialFile& writing) {
  const int row = ReportedRow(transferId);
  if (row < 0 || !IsRunning(At(row).item.status)) return;
  RowAt(row).writing = writing;
  StateChanged();
}

void DownloadQueue::Apply(const TransferReport& report) {
  const int id = report.transferId;
  switch (report.kind) {
    case TransferReport::Kind::Status:
      OnStatus(id, report.value);
      return;
    case TransferReport::Kind::Done:
      OnDone(id);
      return;
    case TransferReport::Kind::Kept:
      OnKept(id, report.kept);
      return;
    case TransferReport::Kind::Writing:
      OnWriting(id, report.kept);
      return;
    default:
      break;
  }
  const int row = ReportedRow(id);
  if (row < 0) return;
  QueuedDownload& changed = RowAt(row);
  switch (report.kind) {
    case TransferReport::Kind::Progress:
      changed.percent = report.value;
      Changed(row, QueueChange::Percent);
      return;
    case TransferReport::Kind::Bytes:
      changed.bytes = report.bytes;
      changed.waiting = std::chrono::seconds(0);
      Changed(row, QueueChange::Bytes);
      return;
    case TransferReport::Kind::Reason:
      changed.reason = report.reason;
      Changed(row, QueueChange::Reason);
      return;
    case TransferReport::Kind::Waiting:
      changed.waiting = std::chrono::seconds(report.value);
      Changed(row, QueueChange::Waiting);
      return;
    default:
      return;
  }
}

void DownloadQueue::StateChanged() {
  if (statePath_.empty()) return;
  stateDirty_ = true;
  const auto since = std::chrono::steady_clock::now() - lastSave_;
  if (since >= kStateInterval) {
    WriteState();
    return;
  }
  if (saveScheduled_ || !saveTimer_) return;
  saveScheduled_ = true;
  saveTimer_(std::chrono::ceil<std::chrono::milliseconds>(kStateInterval - since));
}

void DownloadQueue::SaveDueState() {
  saveScheduled_ = false;
  if (stateDirty_) WriteState();
}

// A state that cannot be written costs the next start its rows, not this run its downloads.
void DownloadQueue::WriteState() {
  if (statePath_.empty()) return;
  stateDirty_ = false;
  lastSave_ = std::chrono::steady_clock::now();
  (void)WriteTransferState(statePath_, StateRows());
}

std::vector<SavedTransfer> DownloadQueue::StateRows() const {
  std::vector<SavedTransfer> saved;
  for (const QueuedDownload& row : rows_) {
    if (!IsUnfinished(row)) continue;
    SavedTransfer one{row.name,
                      row.item.url,
                      row.item.destinationPath,
                      row.item.status,
                      row.kept ? row.kept : row.writing,
                      row.item.tags,
                      row.item.foldersUnder,
                      row.item.declared};
    saved.push_back(std::move(one));
  }
  return saved;
}

}  // namespace velmora
