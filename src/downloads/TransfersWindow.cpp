#include "downloads/TransfersWindow.h"

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeView>

#include "downloads/DownloadWorker.h"
#include "downloads/PercentBarDelegate.h"
#include "downloads/TransferMailbox.h"
#include "downloads/TransfersModel.h"
#include "playback/PlayerLauncher.h"
#include "resources/Resources.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"
#include "ui_TransfersWindow.h"

namespace velmora {
namespace {

// The fixed columns' widths; "Name" takes the rest of the list's width.
constexpr int kFixedWidths[] = {0, 80, 60, 72, 80, 72};
constexpr int FixedTotal() {
  int total = 0;
  for (int width : kFixedWidths) total += width;
  return total;
}
constexpr int kFixedTotal = FixedTotal();
// The list's margins in the window, and the least width left to "Name".
constexpr int kWindowMargins = 24 + 4;
constexpr int kLeastNameWidth = 160;
constexpr int kLeastHeight = 150;

constexpr int Col(TransferColumn column) {
  return static_cast<int>(column);
}

}  // namespace

TransfersWindow::TransfersWindow(PlayerSource player, LimitSource limit, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TransfersWindow>()),
      model_(new TransfersModel(this)),
      sorted_(new QSortFilterProxyModel(this)),
      windows_(this),
      resizer_(windows_),
      player_(std::move(player)),
      limit_(std::move(limit)),
      mailbox_(std::make_shared<TransferMailbox>(this)) {
  ui_->setupUi(this);
  setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setWindowIcon(AppIcon());
  setMinimumSize(kFixedTotal + kLeastNameWidth + kWindowMargins, kLeastHeight);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(kTransferSortRole);
  sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
  ui_->transferList->setModel(sorted_);
  ui_->transferList->setItemDelegateForColumn(Col(TransferColumn::Percent),
                                              new PercentBarDelegate(ui_->transferList));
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
  // No column is sorted until a heading is clicked; each click turns the order.
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setSortIndicator(-1, Qt::AscendingOrder);
  connect(header, &QHeaderView::sortIndicatorChanged, sorted_,
          [this](int column, Qt::SortOrder order) { sorted_->sort(column, order); });
  // The Name column follows the list's width, including when a scroll bar comes or goes.
  ui_->transferList->viewport()->installEventFilter(this);
  ui_->transferList->installEventFilter(this);
  ui_->transferList->setContextMenuPolicy(Qt::DefaultContextMenu);
  SetColumnWidths();
}

// Workers still running report into the void from here on, and end soon.
TransfersWindow::~TransfersWindow() {
  StopEverything();
}

// Detached first: a file kept from now on is removed by the mailbox, one kept before is in a
// row by now or removed with the reports still waiting.
void TransfersWindow::StopEverything() {
  mailbox_->Detach();
  control_->stop.store(true);
  for (int row = 0; row < RowCount(); ++row) RemoveKeptFile(row);
}

int TransfersWindow::RowCount() const {
  return model_->rowCount();
}

int TransfersWindow::CurrentRow() const {
  return ModelRow(ui_->transferList->currentIndex());
}

int TransfersWindow::ModelRow(const QModelIndex& shown) const {
  const QModelIndex row = sorted_->mapToSource(shown);
  return row.isValid() ? row.row() : -1;
}

QModelIndex TransfersWindow::ShownIndex(int row) const {
  return sorted_->mapFromSource(model_->index(row, 0));
}

TransferStatus TransfersWindow::StatusOf(int row) const {
  return model_->At(row).item.status;
}

// A cancelled row's worker may have posted before it saw the cancel: what it says no longer
// counts, lest a cancelled row read "downloading" again and hold a place for good.
int TransfersWindow::ReportedRow(int transferId) const {
  const int row = model_->RowOf(transferId);
  return row >= 0 && StatusOf(row) != TransferStatus::Cancelled ? row : -1;
}

// The row reads "paused" only until it starts or queues, within this call.
void TransfersWindow::AddTransfer(const std::string& name, const std::string& url,
                                  const std::string& path, std::optional<FileTags> tags,
                                  const std::string& foldersUnder) {
  const int row = model_->Add(
      name, {TransferStatus::Paused, nextTransferId_, url, path, std::move(tags), foldersUnder});
  QTreeView* list = ui_->transferList;
  const QModelIndex index = ShownIndex(row);
  list->scrollTo(index);
  list->setCurrentIndex(index);
  list->setFocus();
  ++nextTransferId_;
  StartOrQueue(row);
}

void TransfersWindow::StartOrQueue(int row) {
  if (PlaceFree()) {
    StartWorker(row);
  } else {
    model_->SetStatus(row, TransferStatus::Queued);
  }
}

// A row's first worker reports under the row's id; every later attempt under a new one, so
// the late reports of an attempt that was cancelled find no row.
void TransfersWindow::StartWorker(int row) {
  const int id = model_->At(row).cancel ? nextTransferId_++ : model_->At(row).item.transferId;
  std::shared_ptr<std::atomic<bool>> cancel = model_->BeginAttempt(row, id);
  const TransferItem& item = model_->At(row).item;
  TransferJob job{id,
                  mailbox_,
                  item.url,
                  item.destinationPath,
                  control_,
                  std::move(cancel),
                  model_->TakeKept(row),
                  item.tags,
                  item.foldersUnder};
  model_->SetStatus(row, TransferStatus::Connecting);
  StartDownloadWorker(std::move(job));
}

bool TransfersWindow::PlaceFree() const {
  const int limit = limit_ ? limit_() : 0;
  if (limit <= 0) return true;
  int running = 0;
  for (int row = 0; row < RowCount(); ++row) {
    if (IsRunning(StatusOf(row))) ++running;
  }
  return running < limit;
}

// A closing window starts nothing more: its rows are about to go.
void TransfersWindow::StartQueued() {
  for (int row = 0; row < RowCount() && !control_->stop.load(); ++row) {
    if (StatusOf(row) != TransferStatus::Queued) continue;
    if (!PlaceFree()) return;
    StartWorker(row);
  }
}

// A failed download has ended, as a finished one has: its place goes to the next queued row.
void TransfersWindow::OnTransferStatus(int transferId, int status) {
  const int row = ReportedRow(transferId);
  if (row < 0) return;
  if (status == kTransferOpened) {
    model_->SetStatus(row, TransferStatus::Downloading);
    return;
  }
  model_->SetStatus(row, TransferStatus::Error);
  StartQueued();
}

void TransfersWindow::OnTransferProgress(int transferId, int percent) {
  const int row = ReportedRow(transferId);
  if (row >= 0) model_->SetPercent(row, percent);
}

void TransfersWindow::OnTransferBytes(int transferId, TransferBytes bytes) {
  const int row = ReportedRow(transferId);
  if (row >= 0) model_->SetBytes(row, bytes, TransferRate::Clock::now());
}

void TransfersWindow::OnTransferReason(int transferId, const std::string& reason) {
  const int row = ReportedRow(transferId);
  if (row >= 0) model_->SetReason(row, reason);
}

void TransfersWindow::OnTransferWaiting(int transferId, std::chrono::seconds delay) {
  const int row = ReportedRow(transferId);
  if (row >= 0) model_->SetWaiting(row, delay);
}

void TransfersWindow::OnTransferDone(int transferId) {
  const int row = ReportedRow(transferId);
  if (row < 0) return;
  model_->SetStatus(row, TransferStatus::Finished);
  emit TransferFinished(model_->At(row).item.destinationPath, model_->At(row).item.url);
  StartQueued();
}

void TransfersWindow::OnTransferKept(int transferId, const KeptPartialFile& kept) {
  const int row = model_->RowOf(transferId);
  if (row < 0 || !IsRunning(StatusOf(row)) || control_->stop.load()) {
    RemoveKeptPartialFile(kept);
    return;
  }
  RemoveKeptFile(row);
  model_->SetKept(row, kept);
}

void TransfersWindow::RemoveKeptFile(int row) {
  if (const std::optional<KeptPartialFile> kept = model_->TakeKept(row)) {
    RemoveKeptPartialFile(*kept);
  }
}

void TransfersWindow::DropRow(int row) {
  RemoveKeptFile(row);
  model_->Remove(row);
}

void TransfersWindow::ApplyReport(const TransferReport& report) {
  switch (report.kind) {
    case TransferReport::Kind::Status:
      OnTransferStatus(report.transferId, report.value);
      return;
    case TransferReport::Kind::Progress:
      OnTransferProgress(report.transferId, report.value);
      return;
    case TransferReport::Kind::Bytes:
      OnTransferBytes(report.transferId, report.bytes);
      return;
    case TransferReport::Kind::Reason:
      OnTransferReason(report.transferId, report.reason);
      return;
    case TransferReport::Kind::Done:
      OnTransferDone(report.transferId);
      return;
    case TransferReport::Kind::Kept:
      OnTransferKept(report.transferId, report.kept);
      return;
    case TransferReport::Kind::Waiting:
      OnTransferWaiting(report.transferId, std::chrono::seconds(report.value));
      return;
  }
}

// Finished and failed rows go; after a removal the same index is looked at again, so
// neighbours go too. Running downloads are not affected.
void TransfersWindow::OnCleanUp() {
  for (int row = 0; row < RowCount();) {
    if (IsCleanedUp(StatusOf(row))) {
      DropRow(row);
    } else {
      ++row;
    }
  }
}

// Acts on the marked row, not the one under the pointer: a double-click on empty space
// plays the marked row too.
void TransfersWindow::OnListDoubleClick() {
  const int row = CurrentRow();
  if (row < 0 || StatusOf(row) != TransferStatus::Finished) return;
  LaunchPlayer(player_ ? player_() : PlayerCommand{}, model_->At(row).item.destinationPath,
               PlayerMode::Play);
}

bool TransfersWindow::eventFilter(QObject* watched, QEvent* event) {
  if (HandleMenuEvent(watched, event)) return true;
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
  QTreeView* list = ui_->transferList;
  list->setColumnWidth(Col(TransferColumn::Name), list->viewport()->width() - kFixedTotal);
  for (int column = Col(TransferColumn::Status); column < Col(TransferColumn::Count); ++column) {
    list->setColumnWidth(column, kFixedWidths[column]);
  }
}

void TransfersWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  resizer_.Reposition();
  SetColumnWidths();
}

bool TransfersWindow::AnyDownloading() const {
  for (int row = 0; row < RowCount(); ++row) {
    if (StatusOf(row) == TransferStatus::Downloading) return true;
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
  // replace their destinations later. Nobody could retry a row, so its kept file goes.
  StopEverything();
  emit Closed(control_);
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
