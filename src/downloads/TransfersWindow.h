#pragma once

#include <QDialog>
#include <QSortFilterProxyModel>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "downloads/DownloadQueue.h"
#include "engines/DeclaredFile.h"
#include "playback/PlayerCommand.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class TransfersWindow;
}

class QKeyEvent;

namespace velmora {

class TransfersModel;

// "File Transfers": a view of a download queue, one row per download of this run (and the
// interrupted ones of a run that crashed), with its name, status, percentage, size, speed and
// time left, the row menu and "Clean up" and "Resume all". The queue schedules, starts and
// stops; closing the window stops every download that has not finished. A top-level window
// of its own, modeless and resizable; GUI thread only; the queue must outlive it.
class TransfersWindow : public QDialog {
  Q_OBJECT

 public:
  // The player setting in use; asked on the GUI thread each time a finished row is played.
  using PlayerSource = std::function<PlayerCommand()>;

  TransfersWindow(DownloadQueue& queue, PlayerSource player, QWidget* parent = nullptr);
  ~TransfersWindow() override;

  // Appends a row named name to the queue, makes it the selection mark; the queue starts its
  // download at once, or queues it while the limit of downloads at once is reached. declared
  // is what the hit's source declares of the file, which the finished file is checked against;
  // tags, when given, go into the file before it takes its place, and the folders between
  // foldersUnder and path that are missing are made (TransferJob).
  // Returns the row's transfer id: the one its first attempt reports under, and the row's
  // item.transferId until a "Retry" starts another attempt.
  int AddTransfer(const std::string& name, const std::string& url, const std::string& path,
                  const std::optional<DeclaredFile>& declared = std::nullopt,
                  std::optional<FileTags> tags = std::nullopt,
                  const std::string& foldersUnder = {});
  // Runs the close path; true only when the user has just confirmed stopping active
  // downloads.
  bool CloseForShutdown();
  // The record the queue shares with its running workers (see DownloadQueue::Control).
  std::shared_ptr<const TransferControl> Control() const { return queue_.Control(); }
  DownloadQueue& Queue() const { return queue_; }
  // The close path of "Close", Esc and the close box: asks first while a row is
  // downloading, and stays open, every download going on, when the user says "Cancel";
  // otherwise stops every download not finished (each removes its partial file), tells
  // Closed, and closes.
  void OnCancel();

  int RowCount() const;

 signals:
  // The window closes, its downloads told to stop.
  void Closed();

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnListDoubleClick();
  void EnableResumeAll();

  // The row at the selection mark (the list's current row); -1 when there is none. Rows are
  // the model's; the list shows them through the sort proxy.
  int CurrentRow() const;
  int ModelRow(const QModelIndex& shown) const;
  QModelIndex ShownIndex(int row) const;
  TransferStatus StatusOf(int row) const;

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
  void SetColumnWidths();
  // OnCancel; true when the user was asked and confirmed.
  bool CloseStoppingDownloads();

  DownloadQueue& queue_;
  std::unique_ptr<Ui::TransfersWindow> ui_;
  TransfersModel* model_;  // owned by this window, as its child
  // Between the model and the list: the rows in the order added until a heading is clicked,
  // then sorted by that column. Owned by this window, as its child.
  QSortFilterProxyModel* sorted_;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  PlayerSource player_;
};

// Has the queue's reports delivered on context's thread (the GUI thread): the reports of
// 40 ms are gathered and applied together, so fast downloads cost the GUI thread a few
// repaints a second; and the state file's delayed writes run there too. context must
// outlive the queue's workers' wake-ups, that is the queue (which detaches its mailbox as
// it goes).
void DeliverOnGuiThread(DownloadQueue& queue, QObject* context);

}  // namespace velmora
