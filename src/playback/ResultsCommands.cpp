/*
 * Turns clicks and keys on the results tree into commands. An event filter on the tree and its
 * viewport opens the context menus and takes the Enter, Delete and menu keys; a double-click plays
 * a hit. A chosen menu entry carries a command number, which RunCommand maps to a handler.
 * Handlers for one item read the tree's current selection instead of taking an item, so a right
 * click selects what is under the pointer before its menu opens. What belongs to the window is
 * reached through hooks_, whose functions may be unset.
 */
#include "playback/ResultsCommands.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <memory>
#include <optional>

#include "playback/HandOver.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"
#include "resources/ResultsMenu.h"
#include "search/ResultsTree.h"
#include "search/SearchSession.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {
namespace {

// Qt's dialog takes a typed "*" or "?" as part of the name, not as a pattern.
bool HoldsWildcard(const QString& fileName) {
  return fileName.contains(QLatin1Char('*')) || fileName.contains(QLatin1Char('?'));
}

// The chosen path, with ".m3u" added when its name has no extension: the prompts give names
// back as typed.
QString WithPlaylistExtension(const QString& path) {
  // Only the last path component counts: a dot in a folder's name, as in "/my.lists/mix", is no
  // extension.
  const QString fileName = path.section(QLatin1Char('/'), -1);
  // Above 0, not -1, so a leading dot does not count: "mix.pls" (3) stays, while "mix" (-1) and
  // ".mix" (0) become "mix.m3u" and ".mix.m3u".
  if (fileName.lastIndexOf(QLatin1Char('.')) > 0) return path;
  return path + QStringLiteral(".m3u");
}

}  // namespace

// The session is held by reference and must outlive this object, which is a child of the tree.
ResultsCommands::ResultsCommands(ResultsTree& tree, SearchSession& session, WindowHooks hooks)
    : QObject(&tree), tree_(tree), session_(session), hooks_(std::move(hooks)) {
  tree_.setContextMenuPolicy(Qt::DefaultContextMenu);
  // Both need the filter: key presses reach the tree, which has the focus, and mouse requests its
  // viewport. Qt runs the filter installed last first, so this one sees the viewport's events
  // before the scroll area's own.
  tree_.installEventFilter(this);
  tree_.viewport()->installEventFilter(this);
  connect(&tree_, &QAbstractItemView::doubleClicked, this, &ResultsCommands::OnDblclkResultsTree);
}

ResultsCommands::~ResultsCommands() = default;

void ResultsCommands::SetDownloadHandler(std::function<void(const SearchResult&)> handler) {
  downloadHandler_ = std::move(handler);
}

bool ResultsCommands::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // The keyboard's menu requests are served from the key press itself (below), which also
    // covers Shift+F10; the desktop's duplicate request is dropped.
    if (menuEvent->reason() == QContextMenuEvent::Mouse && watched == tree_.viewport()) {
      OnRclickResultsTree(menuEvent->pos(), menuEvent->globalPos());
    }
    // Taken in each case, even when no menu was opened, so neither the tree nor a parent widget
    // answers the same request again.
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == &tree_) {
    return HandleKey(static_cast<QKeyEvent*>(event));
  }
  return QObject::eventFilter(watched, event);
}

bool ResultsCommands::HandleKey(QKeyEvent* key) {
  const bool shiftOnly = key->modifiers() == Qt::ShiftModifier;
  // The keypad's Enter arrives with KeypadModifier set, so that bit is masked out; Ctrl, Alt or
  // Shift still make the key not plain, and it goes on to the tree.
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && shiftOnly)) {
    OpenMenuFromKeyboard();
    return true;
  }
  if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    if (!session_.Store().GetRecord(tree_.Selected()))
      return false;  // a term keeps the tree's keys
    OnPlaySelection();
    return true;
  }
  // Unlike Enter, Delete is taken on a term as well as on a hit.
  if (plain && key->key() == Qt::Key_Delete) {
    OnDeleteItem();
    return true;
  }
  return false;
}

void ResultsCommands::OnRclickResultsTree(const QPoint& viewportPoint, const QPoint& screenPoint) {
  const ItemUnderPoint under = tree_.ItemAndLabelAt(viewportPoint);
  // Must come before the menu: the handlers it leads to act on tree_.Selected(), and would
  // otherwise use the item selected earlier.
  if (under.item != kNoItem) tree_.Select(under.item);
  // A click on an item's row but beside its label still selects the item, yet opens the list's
  // menu.
  if (under.item != kNoItem && under.pointOnLabel) {
    ShowItemMenu(session_.Store().GetRecord(under.item).has_value(), screenPoint);
  } else {
    ShowListMenu(screenPoint);
  }
}

void ResultsCommands::OpenMenuFromKeyboard() {
  const TreeItem selected = tree_.Selected();
  if (selected == kNoItem) {
    ShowListMenu(tree_.viewport()->mapToGlobal(QPoint(0, 0)));
    return;
  }
  // Scrolling moves the label within the viewport, so it has to be done before LabelRect is read;
  // otherwise the menu could open where the label used to be.
  tree_.ScrollToSelected();
  const QPoint belowLabel = tree_.LabelRect(selected).bottomLeft();
  ShowItemMenu(session_.Store().GetRecord(selected).has_value(),
               tree_.viewport()->mapToGlobal(belowLabel));
}

void ResultsCommands::ShowItemMenu(bool onHit, const QPoint& screenPoint) {
  std::unique_ptr<QMenu> menu = LoadResultsPopup(ResultsPopup::PopupTop, hooks_.owner);
  // An unset hook counts as no results: the entries are then left as LoadResultsPopup made them.
  if (hooks_.haveResults && hooks_.haveResults()) {
    for (int command : {kCmdPlaySelection, kCmdEnqueueSelection, kCmdExportAllResults,
                        kCmdPlayAllResults, kCmdEnqueueAllResults}) {
      EnableMenuItem(*menu, command);
    }
    // Only a hit has a record to download; on a term the entry is not enabled here.
    if (onHit) EnableMenuItem(*menu, kCmdDownload);
  }
  ShowPopup(*menu, screenPoint);
}

void ResultsCommands::ShowListMenu(const QPoint& screenPoint) {
  std::unique_ptr<QMenu> menu = LoadResultsPopup(ResultsPopup::ListPopupTop, hooks_.owner);
  ShowPopup(*menu, screenPoint);
}

// The chosen command runs once the menu is gone, as a command sent to the window would.
void ResultsCommands::ShowPopup(QMenu& menu, const QPoint& screenPoint) {
  // exec runs its own event loop until the popup closes, and gives null when it is dismissed
  // without a choice. The caller still owns the menu here, so the chosen action stays valid for
  // reading its number.
  QAction* chosen = menu.exec(screenPoint);
  if (!chosen) return;
  RunCommand(chosen->data().toInt());
}

void ResultsCommands::RunCommand(int command) {
  switch (command) {
    case kCmdPlaySelection:
      OnPlaySelection();
      break;
    case kCmdEnqueueSelection:
      OnEnqueueSelection();
      break;
    case kCmdDownload:
      OnDownload();
      break;
    case kCmdPlayAllResults:
      OnPlayAllResults();
      break;
    case kCmdEnqueueAllResults:
      OnEnqueueAllResults();
      break;
    case kCmdExportAllResults:
      OnExportAllResults();
      break;
    case kCmdDelete:
      OnDeleteItem();
      break;
    case kCmdEditList:
      if (hooks_.editList) hooks_.editList();
      break;
    case kCmdBrowse:
      if (hooks_.browse) hooks_.browse();
      break;
    default:
      break;
  }
}

void ResultsCommands::OnDblclkResultsTree() {
  // The tree itself expands or collapses a term; only a hit is played.
  if (session_.Store().GetRecord(tree_.Selected())) OnPlaySelection();
}

void ResultsCommands::OnPlaySelection() {
  SendSelectionToPlayer(PlayerMode::Play);
}

void ResultsCommands::OnEnqueueSelection() {
  SendSelectionToPlayer(PlayerMode::Enqueue);
}

void ResultsCommands::OnPlayAllResults() {
  // An empty result means there is nothing to report; a value holds the playlist's path and the
  // reason it failed.
  if (auto failure = SendAllResultsToPlayer(Player(), session_.Store(), PlayerMode::Play)) {
    ReportPlaylistFailure(*failure);
  }
}

void ResultsCommands::OnEnqueueAllResults() {
  if (auto failure = SendAllResultsToPlayer(Player(), session_.Store(), PlayerMode::Enqueue)) {
    ReportPlaylistFailure(*failure);
  }
}

void ResultsCommands::OnExportAllResults() {
  ExportAllResults();
}

void ResultsCommands::OnDeleteItem() {
  session_.DeleteItem(tree_.Selected());
}

void ResultsCommands::OnDownload() {
  std::optional<SearchResult> record = session_.Store().GetRecord(tree_.Selected());
  // The record is empty when a term or nothing is selected, and then the handler is not called.
  if (record && downloadHandler_) downloadHandler_(*record);
}

// Three cases: no selection does nothing, a hit is sent by its record, and what has no record is
// taken as a term and sent as a playlist of its hits, which is the case that can report a playlist
// failure.
void ResultsCommands::SendSelectionToPlayer(PlayerMode mode) {
  const TreeItem selected = tree_.Selected();
  if (selected == kNoItem) return;
  if (std::optional<SearchResult> record = session_.Store().GetRecord(selected)) {
    SendResultToPlayer(Player(), *record, mode);
    return;
  }
  if (auto failure = SendTermToPlayer(Player(), session_.Store(), selected, mode))
    ReportPlaylistFailure(*failure);
}

PlayerCommand ResultsCommands::Player() const {
  // Asked anew for each command, so a changed player setting holds from the next one; without the
  // hook a default PlayerCommand is used.
  return hooks_.player ? hooks_.player() : PlayerCommand{};
}

// Asks for a file, checks its name, writes the playlist and then offers to open it. A cancelled
// dialog ends it silently; a refused name or a failed write ends it with a message, before the
// offer.
void ResultsCommands::ExportAllResults() {
  FileDialogRequest request;
  request.filter = QStringLiteral("Playlist file (*.m3u)");
  request.defaultExtension = QStringLiteral("m3u");
  if (hooks_.exportDir) request.initialDir = PathToQString(hooks_.exportDir());
  std::optional<QString> chosen = Prompts().SaveFile(hooks_.owner, request);
  if (!chosen) return;

  // Checked on the file name alone, so a folder whose name holds "*" is accepted. The message
  // shows the path as chosen, before any extension is added.
  if (HoldsWildcard(chosen->section(QLatin1Char('/'), -1))) {
    const QString reason = tr("a playlist's name cannot hold \"*\" or \"?\"");
    ReportPlaylistFailure({QStringToPath(*chosen), ToBytes(reason)});
    return;
  }
  // From here on this one path is used for writing, for the error message and for opening, so they
  // agree on the added extension.
  const std::string path = QStringToPath(WithPlaylistExtension(*chosen));
  if (std::optional<std::string> error = WritePlaylist(path, AllResults(session_.Store()))) {
    ReportPlaylistFailure({path, *error});
    return;
  }
  if (Prompts().ConfirmOpenPlaylist(hooks_.owner)) ShellOpen(path);
}

void ResultsCommands::ReportPlaylistFailure(const PlaylistFailure& failure) {
  // The two-argument arg() fills both places in one pass. Chained calls would also replace a "%2"
  // that the path itself holds, as in "mix%2.m3u".
  const QString text = tr("Could not write the playlist \"%1\":\n%2")
                           .arg(PathToQString(failure.path), ToQString(failure.reason));
  const QString title = hooks_.owner ? hooks_.owner->windowTitle() : QString();
  Prompts().Message(hooks_.owner, MessageKind::Error, title, text);
}

}  // namespace velmora
