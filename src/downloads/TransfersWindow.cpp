#include "downloads/TransfersWindow.h"

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeView>

#include "downloads/PercentBarDelegate.h"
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

// How long reports gather before the window applies them together: short beside what a
// reader of the list notices, long beside the time between a fast download's reports.
constexpr std::chrono::milliseconds kGatherTime{40};

}  // namespace

void DeliverOnGuiThread(DownloadQueue& queue, QObject* context) {
  // The timer must start on the context's thread; the reports of the next few milliseconds
  // then join this one.
  queue.SetWake([&queue, context] {
    QMetaObject::invokeMethod(
        context,
        [&queue, context] {
          QTimer::singleShot(kGatherTime, context, [&queue] { queue.Deliver(); });
        },
        Qt::QueuedConnection);
  });
  queue.SetSaveTimer([&queue, context](std::chrono::milliseconds delay) {
    QTimer::singleShot(delay, context, [&queue] { queue.SaveDueState(); });
  });
}

TransfersWindow::TransfersWindow(DownloadQueue& queue, PlayerSource player, QWidget* parent)
    : QDialog(parent),
      queue_(queue),
      ui_(std::make_unique<Ui::TransfersWindow>()),
      model_(new TransfersModel(queue, this)),
      sorted_(new QSortFilterProxyModel(this)),
      windows_(this),
      resizer_(windows_),
      player_(std::move(player)) {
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
  connect(ui_->cleanUpButton, &QPushButton::clicked, this, [this] { queue_.CleanUp(); });
  connect(ui_->resumeAllButton, &QPushButton::clicked, this, [this] { queue_.ResumeAll(); });
  connect(ui_->closeButton, &QPushButton::clicked, this, &TransfersWindow::OnCancel);
  // "Resume all" is offered while a row is interrupted.
  connect(model_, &QAbstractItemModel::dataChanged, this, &TransfersWindow::EnableResumeAll);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TransfersWindow::EnableResumeAll);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &TransfersWindow::EnableResumeAll);
  EnableResumeAll();

  resizer_.Attach(QtWindowSystem::Handle(this));
  SetAnchors(resizer_, {
                           {ui_->transferList, kAnchorStretch, kAnchorStretch},
                           {ui_->cleanUpButton, kAnchorFixed, kAnchorFollow},
                           {ui_->resumeAllButton, kAnchorFixed, kAnchorFollow},
                           {ui_->closeButton, kAnchorFollow, kAnchorFollow},
                       });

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

// Nobody could see the downloads end: they stop, as on the close path, but without a question.
TransfersWindow::~TransfersWindow() {
  queue_.StopAll();
}

void TransfersWindow::EnableResumeAll() {
  ui_->resumeAllButton->setEnabled(queue_.CountWith(TransferStatus::Interrupted) > 0);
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
  return queue_.At(row).item.status;
}

int TransfersWindow::AddTransfer(const std::string& name, const std::string& url,
                                 const std::string& path,
                                 const std::optional<DeclaredFile>& declared,
                                 std::optional<FileTags> tags, const std::string& foldersUnder) {
  const int row = queue_.Add(name, url, path, declared, std::move(tags), foldersUnder);
  QTreeView* list = ui_->transferList;
  const QModelIndex index = ShownIndex(row);
  list->scrollTo(index);
  list->setCurrentIndex(index);
  list->setFocus();
  return queue_.At(row).item.transferId;
}

// Acts on the marked row, not the one under the pointer: a double-click on empty space
// plays the marked row too.
void TransfersWindow::OnListDoubleClick() {
  const int row = CurrentRow();
  if (row < 0 || StatusOf(row) != TransferStatus::Finished) return;
  LaunchPlayer(player_ ? player_() : PlayerCommand{}, queue_.At(row).item.destinationPath,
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

void TransfersWindow::OnCancel() {
  CloseStoppingDownloads();
}

bool TransfersWindow::CloseStoppingDownloads() {
  const bool asked = queue_.AnyDownloading();
  if (asked && !Prompts().ConfirmCancelTransfers(this)) return false;
  // Rows still connecting stop too: without the window nobody sees them, and they would
  // replace their destinations later. Kept partial files go with them.
  queue_.StopAll();
  emit Closed();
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
