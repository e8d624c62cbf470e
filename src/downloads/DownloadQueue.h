#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "downloads/DownloadWorker.h"
#include "downloads/TransferItem.h"
#include "downloads/TransferState.h"

namespace velmora {

class QueueMailbox;

// One worker's report as a value: a status (kTransferOpened, kTransferFailed), a percentage,
// a byte count, a reason, the end of a whole download, a partial file kept for "Retry", a
// wait before a try to go on, or the partial file an attempt writes.
struct TransferReport {
  enum class Kind { Status, Progress, Bytes, Reason, Done, Kept, Waiting, Writing };
  Kind kind = Kind::Status;
  int transferId = 0;
  int value = 0;  // the status, the percentage or the wait's seconds
  TransferBytes bytes{};
  std::string reason{};  // why the download failed
  KeptPartialFile kept{};
};

// One download of the queue: what a row of "File Transfers" shows, beside the record its
// download is started from.
struct QueuedDownload {
  std::string name;
  TransferItem item;
  int percent = -1;  // -1 until the first progress report
  TransferBytes bytes{};
  // Why the last attempt failed, or why it waits to try again ("retrying in 4 s: ...").
  std::string reason;
  // While its download waits to try to go on: how long; zero otherwise.
  std::chrono::seconds waiting{0};
  // The running attempt's own stop flag, shared with its worker.
  std::shared_ptr<std::atomic<bool>> cancel;
  // The partial file the last attempt kept for "Retry" (or a crashed run left); the row owns
  // it (see KeptPartialFile).
  std::optional<KeptPartialFile> kept;
  // The partial file the running attempt writes, as it told when its body began: what the
  // state file names, so that a crash leaves a file the next start can go on from. The
  // worker owns it while it runs.
  std::optional<KeptPartialFile> writing;
};

// What changed in a row, for an observer that redraws only what it must.
enum class QueueChange { Status, Percent, Bytes, Reason, Waiting, Attempt };

// Hears of the queue's rows on the queue's thread, in the order of the changes. Before and
// after an addition or a removal, as a Qt model tells its views.
class DownloadQueueObserver {
 public:
  virtual ~DownloadQueueObserver() = default;
  virtual void BeforeRowAdded(int row) { (void)row; }
  virtual void RowAdded(int row) { (void)row; }
  virtual void BeforeRowRemoved(int row) { (void)row; }
  virtual void RowRemoved(int row) { (void)row; }
  virtual void RowChanged(int row, QueueChange change) {
    (void)row;
    (void)change;
  }
  // The row's download has ended: finished (its file is at its destination) or an error.
  virtual void RowEnded(int row) { (void)row; }
  // StopAll begins: the rows it makes "cancelled" next are its, not a cancel of their own.
  virtual void StoppingAll() {}
};

// The downloads of a window or of a batch run: the rows in the order added, the limit of
// downloads at once, the attempts and their cancel flags, the kept partial files, and the
// state file that lets a crashed run go on. Every call but the workers' posts is made on the
// owner's thread (the GUI thread, the batch mode's main thread); the workers post into its
// mailbox under a lock and return, the wake function is called when the mailbox turns
// non-empty (it must not wait: it arranges for Deliver to run on the owner's thread).
class DownloadQueue {
 public:
  using Wake = std::function<void()>;
  // Arranges for SaveDueState to be called on the owner's thread after the given time.
  using SaveTimer = std::function<void(std::chrono::milliseconds)>;

  // statePath: where the rows are kept for the next start ("" for nowhere). A state file
  // another queue holds (TransferStateLock) is neither read nor written: RestoreState says so.
  explicit DownloadQueue(std::string statePath = {});
  // Stops every download (each removes its partial file), removes the kept ones and empties
  // the state file: the end of a run that was not a crash.
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  void SetWake(Wake wake);
  void SetSaveTimer(SaveTimer timer) { saveTimer_ = std::move(timer); }
  void AddObserver(DownloadQueueObserver* observer);
  void RemoveObserver(DownloadQueueObserver* observer);

  // How many downloads may run at once (0 or less: no limit, as until it is set); a larger
  // limit starts queued rows at once.
  void SetLimit(int limit);
  // Appends a row and starts its download, or queues it while the limit is reached; returns
  // its index. declared: what the hit's source declares of the file, which the finished file
  // must match; tags: what is written into the file before it takes its place (none: no
  // tags); foldersUnder: the download directory under which the destination's missing
  // folders are made (TransferJob).
  int Add(std::string name, std::string url, std::string path,
          std::optional<DeclaredFile> declared = std::nullopt,
          std::optional<FileTags> tags = std::nullopt, std::string foldersUnder = {});
  // Starts an ended row again ("Retry": an error, cancelled or interrupted row), or queues
  // it; it goes on from its kept partial file when it has one.
  void Retry(int row);
  // "Resume all": every interrupted row, in order.
  void ResumeAll();
  // Stops a running or queued row: its partial file goes, it reads "cancelled", and its
  // place goes to the next queued row.
  void Cancel(int row);
  // A row that is not running leaves the list, and its kept partial file the disk.
  void Remove(int row);
  // Every finished, failed and cancelled row leaves ("Clean up").
  void CleanUp();
  // Stops every download not finished (each removes its partial file): running and queued
  // rows read "cancelled", interrupted ones too, every kept partial file goes, and the state
  // file is emptied. A worker that had placed its file before it saw the stop still makes
  // its row "finished" when its report is delivered. Rows added later start under a new
  // control record.
  void StopAll();
  bool AnyDownloading() const;
  // Waits until no worker this queue started runs, at most for limit; true when none does.
  // Blocks the calling thread.
  bool WaitForWorkersToEnd(std::chrono::milliseconds limit) const;

  // The state file's rows as interrupted rows, each with the partial file it names while
  // that is still the file the crashed run wrote. Call once, before any Add. A torn or
  // unreadable file is renamed aside; the returned text says so ("" when there was none), as
  // it says that the file is another queue's (no rows then).
  std::string RestoreState();

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const QueuedDownload& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // The row whose running attempt has this id; -1 when none has.
  int RowOf(int transferId) const;
  int CountWith(TransferStatus status) const;
  // The record the running workers share: its stop flag is set by StopAll.
  std::shared_ptr<const TransferControl> Control() const { return control_; }

  // Applies every report posted so far, in order; owner's thread.
  void Deliver();
  // Waits until a report is posted, at most for timeout (for an owner without an event loop).
  void WaitForPosts(std::chrono::milliseconds timeout);
  // Applies one report as Deliver does.
  void Apply(const TransferReport& report);
  // Writes the state file when rows changed since it was last written.
  void SaveDueState();

 private:
  QueuedDownload& RowAt(int row) { return rows_[static_cast<std::size_t>(row)]; }
  int ReportedRow(int transferId) const;
  void StartOrQueue(int row);
  void StartWorker(int row);
  bool PlaceFree() const;
  void StartQueued();
  void SetStatus(int row, TransferStatus status);
  void Changed(int row, QueueChange change);
  void Ended(int row);
  void RemoveKeptFile(int row);
  void DropRow(int row);
  void OnStatus(int transferId, int status);
  void OnDone(int transferId);
  void OnKept(int transferId, const KeptPartialFile& kept);
  void OnWriting(int transferId, const KeptPartialFile& writing);
  // The state changed: written now when a second has passed since the last write, else
  // once it has.
  void StateChanged();
  void WriteState();
  std::vector<SavedTransfer> StateRows() const;

  std::vector<QueuedDownload> rows_;
  std::vector<DownloadQueueObserver*> observers_;
  std::shared_ptr<QueueMailbox> mailbox_;
  std::shared_ptr<TransferControl> control_ = std::make_shared<TransferControl>();
  // Control records of earlier StopAll calls whose workers may still be ending.
  std::vector<std::shared_ptr<const TransferControl>> ending_;
  int limit_ = 0;
  int nextTransferId_ = 0;
  std::unique_ptr<TransferStateLock> stateLock_;
  std::string statePath_;
  SaveTimer saveTimer_;
  bool stateDirty_ = false;
  bool saveScheduled_ = false;
  std::chrono::steady_clock::time_point lastSave_{};
};

}  // namespace velmora
