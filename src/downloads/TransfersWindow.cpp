#include "downloads/TransfersWindow.h"

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>

#include "app/MainWindow.h"
#include "downloads/DownloadWorker.h"
#include "downloads/TransferMailbox.h"
#include "playback/PlayerLauncher.h"
#include "resources/Resources.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"
#include "ui_TransfersWindow.h"

namespace velmora {
namespace {

enum Column { NameColumn = 0, StatusColumn = 1, PercentColumn = 2 };
constexpr int kStatusWidth = 80;
constexpr int kPercentWidth = 60;

}  // namespace

// A list row owns its record.
class TransfersWindow::Row : public QTreeWidgetItem {
 public:
  explicit Row(TransferItem record) : item(std::move(record)) {}
  TransferItem item;
};

TransfersWindow::TransfersWindow(PlayerSource player, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TransfersWindow>()),
      windows_(this),
      resizer_(windows_),
      player_(std::move(player)),
      mailbox_(std::make_shared<TransferMailbox>(this)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowIcon(AppIcon());
  connect(ui_->cleanUpButton, &QPushButton::clicked, this, &TransfersWindow::OnCleanUp);
  connect(ui_->closeButton, &QPushButton::clicked, this, &TransfersWindow::OnCancel);

  resizer_.Attach(QtWindowSystem::Handle(this));
  SetAnchors(resizer_, {
                           {ui_->transferList, kAnchorStretch, kAnchorStretch},
                           {ui_->cleanUpButton, kAnchorFixed, kAnchorFollow},
                           {ui_->closeButton, kAnchorFollow, kAnchorFollow},
                       });

  nextTransferId_ = 0;

  QHeaderView* header = ui_->transferList->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The Name column follows the list's width, including when a scroll bar comes or goes.
  ui_->transferList->viewport()->installEventFilter(this);
  SetColumnWidths();
}

TransfersWindow::~TransfersWindow() {
  // Workers still running report into the void from here on, and end soon.
  mailbox_->Detach();
  control_->stop.store(true);
  if (mainWnd_) mainWnd_->ForgetTransfersShutdown(this);
}

void TransfersWindow::SetMainWnd(MainWindow* mainWnd) {
  mainWnd_ = mainWnd;
}

int TransfersWindow::RowCount() const {
  return ui_->transferList->topLevelItemCount();
}

TransfersWindow::Row* TransfersWindow::RowAt(int index) const {
  return static_cast<Row*>(ui_->transferList->topLevelItem(index));
}

void TransfersWindow::AddTransfer(const std::string& name, const std::string& url,
                                  const std::string& path, bool start) {
  auto* row = new Row({TransferStatus::Paused, nextTransferId_, url, path});
  row->setText(NameColumn, PathToQString(name));
  QTreeWidget* list = ui_->transferList;
  list->addTopLevelItem(row);
  list->scrollToItem(row);
  SetStatus(*row, TransferStatus::Paused);
  list->setCurrentItem(row);
  list->setFocus();
  ++nextTransferId_;
  if (start) StartSelectedTransfer();
}

void TransfersWindow::StartSelectedTransfer() {
  auto* row = static_cast<Row*>(ui_->transferList->currentItem());
  if (row == nullptr) return;
  TransferJob job{row->item.transferId, mailbox_, row->item.url, row->item.destinationPath,
                  control_};
  SetStatus(*row, TransferStatus::Connecting);
  StartDownloadWorker(std::move(job));
}

void TransfersWindow::SetStatus(Row& row, TransferStatus status) {
  row.item.status = status;
  row.setText(StatusColumn, QString::fromLatin1(StatusText(status)));
}

TransfersWindow::Row* TransfersWindow::FindRow(int transferId) const {
  for (int i = 0; i < RowCount(); ++i) {
    if (RowAt(i)->item.transferId == transferId) return RowAt(i);
  }
  return nullptr;
}

void TransfersWindow::OnTransferStatus(int transferId, int status) {
  if (Row* row = FindRow(transferId)) {
    SetStatus(*row,
              status != kTransferOpened ? TransferStatus::Error : TransferStatus::Downloading);
  }
}

void TransfersWindow::OnTransferProgress(int transferId, int percent) {
  if (Row* row = FindRow(transferId)) row->setText(PercentColumn, QString::number(percent));
}

void TransfersWindow::OnTransferDone(int transferId) {
  if (Row* row = FindRow(transferId)) SetStatus(*row, TransferStatus::Finished);
}

void TransfersWindow::ApplyReport(const TransferReport& report) {
  switch (report.kind) {
    case TransferReport::Kind::Status:
      OnTransferStatus(report.transferId, report.value);
      return;
    case TransferReport::Kind::Progress:
      OnTransferProgress(report.transferId, report.value);
      return;
    case TransferReport::Kind::Done:
      OnTransferDone(report.transferId);
      return;
  }
}

// Finished and failed rows go; after a removal the same index is looked at again, so
// neighbours go too. Running downloads are not affected.
void TransfersWindow::OnCleanUp() {
  for (int i = 0; i < RowCount();) {
    if (IsCleanedUp(RowAt(i)->item.status)) {
      delete RowAt(i);
    } else {
      ++i;
    }
  }
}

// Acts on the marked row, not the one under the pointer: a double-click on empty space
// plays the marked row too.
void TransfersWindow::OnListDoubleClick() {
  const auto* row = static_cast<Row*>(ui_->transferList->currentItem());
  if (row == nullptr || row->item.status != TransferStatus::Finished) return;
  LaunchPlayer(player_ ? player_() : PlayerCommand{}, row->item.destinationPath, PlayerMode::Play);
}

bool TransfersWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->transferList->viewport()) {
    if (event->type() == QEvent::Resize) SetColumnWidths();
    // Handled once the list has taken the click, which may move the selection mark.
    if (event->type() == QEvent::MouseButtonDblClick) {
      QMetaObject::invokeMethod(this, &TransfersWindow::OnListDoubleClick, Qt::QueuedConnection);
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TransfersWindow::SetColumnWidths() {
  QTreeWidget* list = ui_->transferList;
  list->setColumnWidth(NameColumn, list->viewport()->width() - kStatusWidth - kPercentWidth);
  list->setColumnWidth(StatusColumn, kStatusWidth);
  list->setColumnWidth(PercentColumn, kPercentWidth);
}

void TransfersWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  resizer_.Reposition();
  SetColumnWidths();
}

bool TransfersWindow::AnyDownloading() const {
  for (int i = 0; i < RowCount(); ++i) {
    if (RowAt(i)->item.status == TransferStatus::Downloading) return true;
  }
  return false;
}

void TransfersWindow::OnCancel() {
  CloseStoppingDownloads();
}

bool TransfersWindow::CloseStoppingDownloads() {
  const bool asked = AnyDownloading();
  if (asked && !Prompts().ConfirmCancelTransfers(this)) return false;
  // Rows still connecting stop too: without the window nobody sees them, and they would
  // replace their destinations later.
  control_->stop.store(true);
  if (mainWnd_) {
    mainWnd_->KeepEndingTransfers(control_);
    QMetaObject::invokeMethod(mainWnd_.data(), &MainWindow::OnTransfersClosed,
                              Qt::QueuedConnection);
  }
  QDialog::reject();
  return asked;
}

void TransfersWindow::reject() {
  OnCancel();
}

bool TransfersWindow::CloseForShutdown() {
  return CloseStoppingDownloads();
}

}  // namespace velmora
