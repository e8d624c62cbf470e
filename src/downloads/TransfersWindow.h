#pragma once

#include <QDialog>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/TransfersShutdown.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransferItem.h"
#include "playback/PlayerCommand.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class TransfersWindow;
}

class QKeyEvent;

namespace velmora {

class TransferMailbox;
class TransfersModel;
struct TransferReport;

// "File Transfers": one row per download started since the window opened, with its name,
// status, percentage, size, speed and time left. Adding a row starts its worker; the workers'
// reports keep the rows up to date; closing the window stops every download that has not finished.
// A top-level window of its own, modeless and resizable; GUI thread only.
class TransfersWindow : public QDialog, public TransfersShutdown {
  Q_OBJECT

 public:
  // The player setting in use; asked on the GUI thread each time a finished row is played.
  using PlayerSource = std::function<PlayerCommand()>;
  // How many downloads may run at once (0 or less: no limit); asked on the GUI thread each
  // time a row is to start.
  using LimitSource = std::function<int()>;

  TransfersWindow(PlayerSource player, LimitSource limit, QWidget* parent = nullptr);
  // Stops the downloads still running: nobody could see them end.
  ~TransfersWindow() override;

  // Appends a row named name, makes it the selection mark, and starts its download at once,
  // or queues it while the limit of downloads at once is reached; tags, when given, go into
  // the file before it takes its place, and the folders between foldersUnder and path that
  // are missing are made (TransferJob).
  void AddTransfer(const std::string& name, const std::string& url, const std::string& path,
                   std::optional<FileTags> tags = std::nullopt,
                   const std::string& foldersUnder = {});
  // Runs the close path; true only when the user has just confirmed stopping active
  // downloads.
  bool CloseForShutdown() override;
  // The record this window shares with its workers; it lives on while anyone holds it, so a
  // caller may wait for the workers to end after the window is gone.
  std::shared_ptr<const TransferControl> Control() const { return control_; }
  // The close path of "Close", Esc and the close box: asks first while a row is
  // downloading, and stays open, every download going on, when the user says "Cancel";
  // otherwise stops every download not finished (each removes its partial file), tells
  // Closed, and closes.
  void OnCancel();

  int RowCount() const;

 signals:
  // The window closes, its downloads told to stop: whoever keeps the control record may
  // wait for its workers to end (each removes its partial file as it does).
  void Closed(std::shared_ptr<const TransferControl> control);
  // A row's download of url has finished: its file is now at path.
  void TransferFinished(const std::string& path, const std::string& url);

 public:
  // A worker's report, delivered on the GUI thread by the mailbox: the one way reports
  // reach the rows.
  void ApplyReport(const TransferReport& report);

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // "Clean up": the finished and failed rows leave the list.
  void OnCleanUp();
  void OnListDoubleClick();
  // The reports ApplyReport hands on, one kind each. A report for a row that is gone or
  // cancelled changes nothing.
  void OnTransferStatus(int transferId, int status);
  void OnTransferProgress(int transferId, int percent);
  void OnTransferBytes(int transferId, TransferBytes bytes);
  void OnTransferReason(int transferId, const std::string& reason);
  void OnTransferDone(int transferId);
  void OnTransferWaiting(int transferId, std::chrono::seconds delay);
  // The row's worker kept its partial file for "Retry": the row takes it over, or, when the
  // row no longer runs that attempt (cancelled, retried, gone) or the window is closing,
  // the file is removed at once.
  void OnTransferKept(int transferId, const KeptPartialFile& kept);

  // The row at the selection mark (the list's current row); -1 when there is none. Rows are
  // the model's; the list shows them through the sort proxy.
  int CurrentRow() const;
  int ModelRow(const QModelIndex& shown) const;
  QModelIndex ShownIndex(int row) const;
  TransferStatus StatusOf(int row) const;
  // The row a worker's report is for; -1 when it has none, or has been cancelled since.
  int ReportedRow(int transferId) const;
  // Starts the row's worker, or marks it queued when no place is free under the limit.
  void StartOrQueue(int row);
  void StartWorker(int row);
  bool PlaceFree() const;
  // A running row has ended: the queued rows take the free places, in the order added.
  void StartQueued();

  // The row menu and its commands (TransfersRowCommands.cpp). Each acts on one row, when the
  // row's status allows it, and does nothing otherwise.
  bool HandleMenuEvent(QObject* watched, QEvent* event);
  bool HandleKey(QKeyEvent* key);
  void ShowRowMenu(int row, const QPoint& screenPoint);
  void OpenRow(int row);
  void OpenRowFolder(int row);
  void CopyRowLink(int row);
  void CancelRow(int row);
  void RetryRow(int row);
  void RemoveRow(int row);
  void RemoveSelectedRows();
  // A row leaves the list, and its kept partial file (if any) the disk.
  void DropRow(int row);
  void RemoveKeptFile(int row);
  // The window ends: no report reaches it any more, no download goes on, and no kept
  // partial file stays.
  void StopEverything();
  void SetColumnWidths();
  bool AnyDownloading() const;
  // OnCancel; true when the user was asked and confirmed.
  bool CloseStoppingDownloads();

  std::unique_ptr<Ui::TransfersWindow> ui_;
  TransfersModel* model_;  // owned by this window, as its child
  // Between the model and the list: the rows in the order added until a heading is clicked,
  // then sorted by that column. Owned by this window, as its child.
  QSortFilterProxyModel* sorted_;
  int nextTransferId_ = 0;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  PlayerSource player_;
  LimitSource limit_;
  std::shared_ptr<TransferMailbox> mailbox_;
  // Shared with this window's workers: stop is set as the window closes.
  std::shared_ptr<TransferControl> control_ = std::make_shared<TransferControl>();
};

}  // namespace velmora
