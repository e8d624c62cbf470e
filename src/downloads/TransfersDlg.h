#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>

#include "app/AppState.h"
#include "downloads/TransferItem.h"
#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class TransfersDlg;
}

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora {

class CMainDlg;
class TransferMailbox;

// The player a finished download is handed to, as stored on Windows; read through the same
// function as the setting.
inline constexpr char kDownloadPlayerDir[] = "C:\\Program Files\\Winamp";

// "File Transfers": one row per download started since the window opened, with its name,
// status and percentage. Adding a row starts its worker; the workers' reports keep the rows
// up to date. A top-level window of its own, modeless and resizable; GUI thread only.
class CTransfersDlg : public QDialog, public TransfersShutdown {
  Q_OBJECT

 public:
  explicit CTransfersDlg(QWidget* parent = nullptr);
  ~CTransfersDlg() override;

  // The window told (queued) when this one closes.
  void SetMainWnd(CMainDlg* mainWnd);

  // Appends a row named name and, when start is on, starts its download at once.
  void AddTransfer(const std::string& name, const std::string& url, const std::string& path,
                   bool start);
  // Starts the download of the row at the selection mark (the list's current row).
  void StartSelectedTransfer();
  // Runs OnCancel; true only when the user has just confirmed stopping active downloads.
  bool CloseForShutdown() override;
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

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;
  void customEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Row;

  Row* RowAt(int index) const;
  Row* FindRow(int transferId) const;
  void SetStatus(Row& row, TransferStatus status);
  void SetColumnWidths();
  bool AnyDownloading() const;

  std::unique_ptr<Ui::TransfersDlg> ui_;
  QPointer<CMainDlg> mainWnd_;
  int nextTransferId_ = 0;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::shared_ptr<TransferMailbox> mailbox_;
};

}  // namespace velmora
