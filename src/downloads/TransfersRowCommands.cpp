// The transfers window's row menu, its Delete key, and the commands they run.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <algorithm>

#include "downloads/TransfersModel.h"
#include "downloads/TransfersWindow.h"
#include "playback/PlayerLauncher.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"
#include "ui_TransfersWindow.h"

namespace velmora {
namespace {

// The folder that holds path: the part before its last "/", "/" for a file in the root, "."
// for a bare name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool TransfersWindow::HandleMenuEvent(QObject* watched, QEvent* event) {
  QTreeView* list = ui_->transferList;
  if (event->type() == QEvent::ContextMenu && (watched == list || watched == list->viewport())) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // The menu key is served from its key press (below); the desktop's duplicate request is
    // dropped.
    if (menuEvent->reason() == QContextMenuEvent::Mouse && watched == list->viewport()) {
      const QModelIndex under = list->indexAt(menuEvent->pos());
      if (under.isValid()) {
        list->setCurrentIndex(under);
        ShowRowMenu(ModelRow(under), menuEvent->globalPos());
      }
    }
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == list) {
    return HandleKey(static_cast<QKeyEvent*>(event));
  }
  return false;
}

bool TransfersWindow::HandleKey(QKeyEvent* key) {
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  const bool shiftOnly = key->modifiers() == Qt::ShiftModifier;
  if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && shiftOnly)) {
    const int row = CurrentRow();
    if (row < 0) return true;
    QTreeView* list = ui_->transferList;
    list->scrollTo(ShownIndex(row));
    const QPoint below = list->visualRect(ShownIndex(row)).bottomLeft();
    ShowRowMenu(row, list->viewport()->mapToGlobal(below));
    return true;
  }
  if (plain && key->key() == Qt::Key_Delete) {
    RemoveSelectedRows();
    return true;
  }
  return false;
}

// The row is looked up again by its id when an entry is chosen: while the menu was open a
// report may have changed it, and a removal may have moved it.
void TransfersWindow::ShowRowMenu(int row, const QPoint& screenPoint) {
  const TransferStatus status = StatusOf(row);
  const int id = queue_.At(row).item.transferId;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("transferRowMenu"));
  // Each text is marked for the catalogue and shown in the user's language.
  const auto add = [&](const char* text, bool enabled, void (TransfersWindow::*command)(int)) {
    QAction* action = menu.addAction(UiText(text));
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, [this, id, command] {
      const int now = queue_.RowOf(id);
      if (now >= 0) (this->*command)(now);
    });
  };
  add(QT_TRANSLATE_NOOP("velmora", "Open"), status == TransferStatus::Finished,
      &TransfersWindow::OpenRow);
  add(QT_TRANSLATE_NOOP("velmora", "Open containing folder"), true,
      &TransfersWindow::OpenRowFolder);
  add(QT_TRANSLATE_NOOP("velmora", "Copy link"), true, &TransfersWindow::CopyRowLink);
  menu.addSeparator();
  add(QT_TRANSLATE_NOOP("velmora", "Cancel"), IsRunning(status) || status == TransferStatus::Queued,
      &TransfersWindow::CancelRow);
  add(QT_TRANSLATE_NOOP("velmora", "Retry"), IsRetried(status), &TransfersWindow::RetryRow);
  add(QT_TRANSLATE_NOOP("velmora", "Remove from list"), !IsRunning(status),
      &TransfersWindow::RemoveRow);
  menu.exec(screenPoint);
}

void TransfersWindow::OpenRow(int row) {
  if (StatusOf(row) != TransferStatus::Finished) return;
  LaunchPlayer(player_ ? player_() : PlayerCommand{}, queue_.At(row).item.destinationPath,
               PlayerMode::Play);
}

void TransfersWindow::OpenRowFolder(int row) {
  ShellOpen(FolderOf(queue_.At(row).item.destinationPath));
}

void TransfersWindow::CopyRowLink(int row) {
  QGuiApplication::clipboard()->setText(ToQString(queue_.At(row).item.url));
}

// A running download stops as a closing window stops it, deleting its partial file; its
// place goes to the next queued row at once.
void TransfersWindow::CancelRow(int row) {
  queue_.Cancel(row);
}

void TransfersWindow::RetryRow(int row) {
  queue_.Retry(row);
}

void TransfersWindow::RemoveRow(int row) {
  queue_.Remove(row);
}

void TransfersWindow::RemoveSelectedRows() {
  const QModelIndexList selected = ui_->transferList->selectionModel()->selectedRows();
  std::vector<int> rows;
  for (const QModelIndex& index : selected) rows.push_back(ModelRow(index));
  // From the last, so the rows still to go keep their indexes.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows) RemoveRow(row);
}

}  // namespace velmora
