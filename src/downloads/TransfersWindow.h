#pragma once

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>
#include <string>

#include "app/TransfersShutdown.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransferItem.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class TransfersWindow;
}

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class MainWindow;
class TransferMailbox;
struct TransferReport;

// The player a finished download is handed to, as stored on Windows; read through the same
// function as the setting.
inline constexpr char kDownloadPlayerDir[] = "C:\\Program Files\\Winamp";

// "File Transfers": one row per download started since the window opened, with its name,
// status and percentage. Adding a row starts its worker; the workers' reports keep the rows
// up to date. A top-level window of its own, modeless and resizable; GUI thread only.
class TransfersWindow : public QDialog, public TransfersShutdown {
  Q_OBJECT

 public:
  explicit TransfersWindow(QWidget* parent = nullptr);
  ~TransfersWindow() override;

  // The window told (queued) when this one closes.
  void SetMainWnd(MainWindow* mainWnd);

  // Appends a row named name and, when start is on, starts its download at once.
  void AddTransfer(const std::string& name, const std::string& url, const std::string& path,
                   bool start);
  // Starts the download of the row at the selection mark (the list's current row).
  void StartSelectedTransfer();
  // Runs OnCancel; true only when the user has just confirmed stopping active downloads.
  bool CloseForShutdown() override;
  // Whether the user has confirmed cancelling this window's downloads.
  bool StopAsked() const { return control_->stop.load(); }
  // The record this window shares with its workers; it lives on while anyone holds it, so a
  // caller may wait for the workers to end after the window is gone.
  std::shared_ptr<const TransferControl> Control() const { return control_; }
  // The close path of "Close", Esc and the close box: asks first while a row is
  // downloading; stays open when the user says "Cancel".
  void OnCancel();

  QTreeWidget* List() const;
  int RowCount() const;
  const TransferItem& Item(int row) const;
  std::string CellText(int row, int column) const;

 public slots:
  void OnCleanUp();
  void OnListDoubleClick();
  void OnTransferStatus(int transferId, int status);
  void OnTransferProgress(int transferId, int percent);
  void OnTransferDone(int transferId);
  // A worker's report, delivered on the GUI thread by the mailbox.
  void ApplyReport(const TransferReport& report);

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Row;

  Row* RowAt(int index) const;
  Row* FindRow(int transferId) const;
  void SetStatus(Row& row, TransferStatus status);
  void SetColumnWidths();
  bool AnyDownloading() const;

  std::unique_ptr<Ui::TransfersWindow> ui_;
  QPointer<MainWindow> mainWnd_;
  int nextTransferId_ = 0;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::shared_ptr<TransferMailbox> mailbox_;
  // Shared with this window's workers: stop is set once the user confirms cancelling them.
  std::shared_ptr<TransferControl> control_ = std::make_shared<TransferControl>();
};

}  // namespace velmora
