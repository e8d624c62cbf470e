/*
 * Turns mouse, keyboard and menu input on the results tree into commands that play, enqueue,
 * download, export, copy or delete results. An event filter on the tree and its viewport catches
 * the input, the menu functions set the shared actions' state, and a triggered action runs its
 * slot. The slots read the selection from the tree at that moment and look the items up in the
 * session's store, where an item with a record is taken as a hit and one without as a term. What
 * belongs to the window comes through the hooks, which may be left unset and are tested before
 * use.
 */
#include "app/ResultsCommands.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

#include <memory>
#include <optional>

#include "base/FileIo.h"
#include "playback/HandOver.h"
#include "playback/PlayerLauncher.h"
#include "playback/Playlist.h"
#include "resources/Strings.h"
#include "search/DownloadMarks.h"
#include "search/EachFileOnce.h"
#include "search/HitLink.h"
#include "search/ResultsProxy.h"
#include "search/ResultsTree.h"
#include "search/SearchSession.h"
#include "search/WantedList.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"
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
  // Only the part after the last slash counts, so a dot in a folder's name is no extension:
  // "/a.b/mix" becomes "/a.b/mix.m3u".
  const QString fileName = path.section(QLatin1Char('/'), -1);
  // A dot at index 0 only marks a hidden file, so ".mix" becomes ".mix.m3u", while "mix.txt" has
  // its dot at index 3 and is returned unchanged.
  if (fileName.lastIndexOf(QLatin1Char('.')) > 0) return path;
  return path + QStringLiteral(".m3u");
}

}  // namespace

// The tree is the QObject parent, so Qt deletes this object along with the tree if it still exists
// then.
ResultsCommands::ResultsCommands(ResultsTree& tree, SearchSession& session, WindowHooks hooks)
    : QObject(&tree),
      tree_(tree),
      session_(session),
      hooks_(std::move(hooks)),
      actions_(MakeResultsActions(this)) {
  // With this policy Qt reports a menu request as a QContextMenuEvent, the type that eventFilter
  // looks for.
  tree_.setContextMenuPolicy(Qt::DefaultContextMenu);
  // Keys arrive at the tree, which has the focus, but a mouse request for the menu arrives at the
  // viewport, so the filter has to sit on both.
  tree_.installEventFilter(this);
  tree_.viewport()->installEventFilter(this);
  // The signal's index is not passed on: the slot has no parameter and works from the tree's
  // selection.
  connect(&tree_, &QAbstractItemView::doubleClicked, this, &ResultsCommands::OnDblclkResultsTree);
  ConnectActions();
}

ResultsCommands::~ResultsCommands() = default;

// Must run once only: a second run would add a second connection to each action, and one click
// would then run its command twice.
void ResultsCommands::ConnectActions() {
  connect(actions_.playSelection, &QAction::triggered, this, &ResultsCommands::OnPlaySelection);
  connect(actions_.enqueueSelection, &QAction::triggered, this,
          &ResultsCommands::OnEnqueueSelection);
  connect(actions_.download, &QAction::triggered, this, &ResultsCommands::OnDownload);
  connect(actions_.playAllResults, &QAction::triggered, this, &ResultsCommands::OnPlayAllResults);
  connect(actions_.enqueueAllResults, &QAction::triggered, this,
          &ResultsCommands::OnEnqueueAllResults);
  connect(actions_.exportAllResults, &QAction::triggered, this, &ResultsCommands::ExportAllResults);
  connect(actions_.deleteItem, &QAction::triggered, this, &ResultsCommands::OnDeleteItem);
  connect(actions_.copyLink, &QAction::triggered, this, &ResultsCommands::OnCopyLink);
  connect(actions_.downloadBest, &QAction::triggered, this, &ResultsCommands::OnDownloadBest);
  connect(actions_.saveWanted, &QAction::triggered, this, &ResultsCommands::OnSaveWanted);
  // The hook is tested when the action is triggered; without one the command does nothing.
  connect(actions_.editList, &QAction::triggered, this, [this] {
    if (hooks_.editList) hooks_.editList();
  });
  connect(actions_.browse, &QAction::triggered, this, [this] {
    if (hooks_.browse) hooks_.browse();
  });
}

void ResultsCommands::SetDownloadHandler(
    std::function<void(const std::vector<SearchResult>&)> handler) {
  // A later call replaces the earlier handler, and an empty function switches "Download" off
  // again, since OnDownload tests for it.
  downloadHandler_ = std::move(handler);
}

bool ResultsCommands::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    // The keyboard's menu requests are served from the key press itself (below), which also
    // covers Shift+F10; the desktop's duplicate request is dropped.
    if (menuEvent->reason() == QContextMenuEvent::Mouse && watched == tree_.viewport()) {
      // The event came to the viewport, so pos() is already in the viewport coordinates that
      // ItemAndLabelAt takes.
      OnRclickResultsTree(menuEvent->pos(), menuEvent->globalPos());
    }
    // True also for the requests that opened nothing here, so that neither the tree nor the
    // viewport acts on them.
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == &tree_) {
    return HandleKey(static_cast<QKeyEvent*>(event));
  }
  return QObject::eventFilter(watched, event);
}

// True means that the key is used up; false hands it back to the tree for its own handling, such
// as moving with the arrows.
bool ResultsCommands::HandleKey(QKeyEvent* key) {
  // An exact comparison: Ctrl+Shift+F10 is not taken, whereas the menu key below works with
  // whatever modifiers are down.
  const bool shiftOnly = key->modifiers() == Qt::ShiftModifier;
  // Qt sets the keypad flag on the keypad's own keys, so it is masked out; otherwise the keypad's
  // Enter would count as a key with a modifier and not play.
  const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && shiftOnly)) {
    OpenMenuFromKeyboard();
    return true;
  }
  if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
    if (!IsHit(tree_.Selected())) return false;  // a term keeps the tree's keys
    OnPlaySelection();
    return true;
  }
  // The key is used up even when nothing is selected; OnDeleteItem then has nothing to loop over.
  if (plain && key->key() == Qt::Key_Delete) {
    OnDeleteItem();
    return true;
  }
  return false;
}

// The test by which the menus, the Enter key and the double-click tell a hit from anything else:
// only a hit has a record in the store.
bool ResultsCommands::IsHit(TreeItem item) const {
  return session_.Store().GetRecord(item).has_value();
}

// A click on a selected item keeps the selection, so that the menu acts on all of it; a click
// on another item selects that item alone.
void ResultsCommands::OnRclickResultsTree(const QPoint& viewportPoint, const QPoint& screenPoint) {
  const ItemUnderPoint under = tree_.ItemAndLabelAt(viewportPoint);
  // The selection must be settled before the menu opens, because EnableDownload and the commands
  // read it from the tree and are not told which item was clicked.
  if (under.item != kNoItem && !tree_.IsSelected(under.item)) tree_.Select(under.item);
  // A click beside the label still selects the item, but brings up the list's menu and not the
  // item's.
  if (under.item != kNoItem && under.pointOnLabel) {
    ShowItemMenu(IsHit(under.item), screenPoint);
  } else {
    ShowListMenu(screenPoint);
  }
}

void ResultsCommands::OpenMenuFromKeyboard() {
  const TreeItem selected = tree_.Selected();
  if (selected == kNoItem) {
    // With no item to open at, the menu appears at the viewport's top left corner.
    ShowListMenu(tree_.viewport()->mapToGlobal(QPoint(0, 0)));
    return;
  }
  tree_.ScrollToSelected();
  // Read after the scroll, which may have moved the label; a rectangle taken earlier could put the
  // menu in the wrong place.
  const QPoint belowLabel = tree_.LabelRect(selected).bottomLeft();
  ShowItemMenu(IsHit(selected), tree_.viewport()->mapToGlobal(belowLabel));
}

void ResultsCommands::ShowItemMenu(bool onHit, const QPoint& screenPoint) {
  // The actions are shared by the menus and keep their state between openings, so they are reset
  // first and only then enabled as this opening needs.
  ResetResultsActions(actions_);
  if (hooks_.haveResults && hooks_.haveResults()) {
    for (QAction* action :
         {actions_.playSelection, actions_.enqueueSelection, actions_.exportAllResults,
          actions_.playAllResults, actions_.enqueueAllResults, actions_.downloadBest,
          actions_.saveWanted}) {
      action->setEnabled(true);
    }
    // Done last and only on a hit, since it has to go through the selected records to decide.
    if (onHit) EnableDownload();
  }
  // The menu is built for this opening and lives until the function returns. That is long enough
  // because ShowPopup blocks until the menu closes; the actions belong to this object and outlast
  // it.
  std::unique_ptr<QMenu> menu =
      MakeResultsPopup(ResultsPopup::PopupTop, actions_, onHit, hooks_.owner);
  ShowPopup(*menu, screenPoint);
}

// "Download" takes the selected hits that may be downloaded; when none of them may, it stays
// grayed and its tooltip says why.
void ResultsCommands::EnableDownload() {
  const std::vector<SearchResult> hits = SelectedHits();
  // One hit that may be downloaded is enough, and an empty list gives false. OnDownload still
  // hands on all the selected hits, those for streaming only included.
  const bool anyDownloadable =
      std::ranges::any_of(hits, [](const SearchResult& hit) { return !hit.streamOnly; });
  actions_.download->setEnabled(anyDownloadable);
  if (!anyDownloadable) actions_.download->setToolTip(UiText(strings::kStreamOnlyTip));
}

void ResultsCommands::ShowListMenu(const QPoint& screenPoint) {
  ResetResultsActions(actions_);
  const bool haveResults = hooks_.haveResults && hooks_.haveResults();
  // These two make sense without a selected item: ChosenTermRows falls back to all terms, and
  // OnSaveWanted goes through all of them anyway.
  actions_.downloadBest->setEnabled(haveResults);
  actions_.saveWanted->setEnabled(haveResults);
  std::unique_ptr<QMenu> menu =
      MakeResultsPopup(ResultsPopup::ListPopupTop, actions_, false, hooks_.owner);
  ShowPopup(*menu, screenPoint);
}

// Qt hides the menu before it triggers the chosen action, so the command runs once the menu
// is gone, as a command sent to the window would.
void ResultsCommands::ShowPopup(QMenu& menu, const QPoint& screenPoint) {
  menu.exec(screenPoint);
}

void ResultsCommands::OnDblclkResultsTree() {
  // The tree itself expands or collapses a term; only a hit is played.
  if (IsHit(tree_.Selected())) OnPlaySelection();
}

void ResultsCommands::OnPlaySelection() {
  SendSelectionToPlayer(PlayerMode::Play);
}

void ResultsCommands::OnEnqueueSelection() {
  SendSelectionToPlayer(PlayerMode::Enqueue);
}

void ResultsCommands::OnPlayAllResults() {
  SendAllResultsToPlayer(PlayerMode::Play);
}

void ResultsCommands::OnEnqueueAllResults() {
  SendAllResultsToPlayer(PlayerMode::Enqueue);
}

void ResultsCommands::SendAllResultsToPlayer(PlayerMode mode) {
  // With nothing shown the command ends here, before the player setting is asked for.
  if (!tree_.Shown()) return;
  if (auto failure = SendPlaylistToPlayer(Player(), tree_.Shown()->AllShownResults(), mode)) {
    ReportPlaylistFailure(*failure);
  }
}

// Every selected item goes; a hit whose term goes too finds itself gone already.
void ResultsCommands::OnDeleteItem() {
  for (TreeItem item : tree_.SelectedItems()) session_.DeleteItem(item);
}

void ResultsCommands::OnDownload() {
  // SelectedHits leaves terms out, so a selection of terms alone never reaches the handler.
  const std::vector<SearchResult> hits = SelectedHits();
  if (!hits.empty() && downloadHandler_) downloadHandler_(hits);
}

// The links of the selected hits, one a line, as they are handed on.
void ResultsCommands::OnCopyLink() {
  QStringList links;
  for (const SearchResult& hit : SelectedHits()) links << ToQString(HandedOverLink(hit));
  // Without a selected hit the clipboard keeps what it held. The line break stands only between
  // links, so a single link is copied without one.
  if (!links.isEmpty()) QGuiApplication::clipboard()->setText(links.join(QLatin1Char('\n')));
}

// Reads the selection anew, so its entries match the hits given to the download handler only while
// the selection and the store stay as they were.
std::vector<std::string> ResultsCommands::SelectedHitTerms() const {
  std::vector<std::string> terms;
  const ResultStore& store = session_.Store();
  for (TreeItem item : tree_.SelectedItems()) {
    const std::optional<ResultStore::Place> place = store.Find(item);
    // A term's own row has no hit row and is passed over. The record is tested as in SelectedHits,
    // so that entry i here belongs to hit i there.
    if (place && place->hitRow >= 0 && store.GetRecord(item)) {
      terms.emplace_back(store.TermText(place->termRow));
    }
  }
  return terms;
}

std::vector<int> ResultsCommands::ChosenTermRows() const {
  const ResultStore& store = session_.Store();
  std::vector<int> rows;
  for (TreeItem item : tree_.SelectedItems()) {
    if (const auto place = store.Find(item)) rows.push_back(place->termRow);
  }
  // Also reached when items are selected but the store finds none of them; all the terms are then
  // taken.
  if (rows.empty()) {
    for (int term = 0; term < store.TermCount(); ++term) rows.push_back(term);
    return rows;
  }
  // unique drops only equal neighbours, so the sort must come first: rows 4, 1, 4 become 1, 4, 4
  // and then 1, 4.
  std::ranges::sort(rows);
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void ResultsCommands::OnDownloadBest() {
  const ResultsModel* model = tree_.Model();
  if (model == nullptr || !hooks_.downloadPlace) return;
  const ResultStore& store = session_.Store();
  std::vector<int> terms = ChosenTermRows();
  // Done before the folder is settled, so that nobody is asked for a folder when there is nothing
  // to fetch.
  std::erase_if(terms, [model](int term) { return !model->BestFileRow(term); });
  if (terms.empty()) {
    Tell(MessageKind::Information, UiText(strings::kNoBestToDownload));
    return;
  }
  const DownloadPlace place = hooks_.downloadPlace();
  const std::optional<std::string> folder = DefaultOrPickedFolder(place);
  // No folder means that none was picked, which ends the command without a message.
  if (!folder) return;
  // In the default download directory this is the already-downloaded mark itself: the
  // template's names, the older versions' names and the links downloaded before.
  const FilesThere there = model->FilesThereIn(*folder);
  std::vector<SearchResult> files;
  std::vector<std::string> fileTerms;
  for (const int term : terms) {
    if (TermFileIsIn(there, store, term)) continue;
    // Dereferencing the best row relies on the erase above, which dropped the terms without one.
    // The two lists grow together, so that entry i of one belongs to entry i of the other.
    files.push_back(store.Hit(term, *model->BestFileRow(term)));
    fileTerms.emplace_back(store.TermText(term));
  }
  // A different case from the message above: best files exist, but each of their terms has a file
  // in the folder already.
  if (files.empty()) {
    Tell(MessageKind::Information, UiText(strings::kBestFilesThere).arg(PathToQString(*folder)));
    return;
  }
  DownloadManyInto(place, *folder, files, fileTerms);
}

void ResultsCommands::OnSaveWanted() {
  const ResultsModel* model = tree_.Model();
  if (model == nullptr) return;
  const ResultStore& store = session_.Store();
  // The terms without a best file and without a file already there, as the model shows them.
  std::vector<int> wanted;
  // Unlike OnDownloadBest this ignores the selection: each term is tested, in row order.
  for (int term = 0; term < store.TermCount(); ++term) {
    if (!model->BestFileRow(term) && !model->TermFileThere(term)) wanted.push_back(term);
  }
  if (wanted.empty()) {
    Tell(MessageKind::Information, UiText(strings::kNoTermWanted));
    return;
  }
  FileDialogRequest request;
  request.filter = tr("Text file (*.txt)");
  request.defaultExtension = QStringLiteral("txt");
  request.initialName = QStringLiteral("wanted.txt");
  if (hooks_.listDir) request.initialDir = PathToQString(hooks_.listDir());
  const std::optional<QString> chosen = Prompts().SaveFile(hooks_.owner, request);
  if (!chosen) return;
  const std::string path = QStringToPath(*chosen);
  // A value here is the error's text, so an empty optional means success, which is not announced.
  if (const std::optional<std::string> error =
          ReplaceFileContents(path, WantedListBytes(store, wanted))) {
    Tell(MessageKind::Error,
         UiText(strings::kWantedSaveFailed).arg(PathToQString(path), ToQString(*error)));
  }
}

void ResultsCommands::Tell(MessageKind kind, const QString& text) {
  // Without an owner the message has an empty title and no parent window.
  const QString title = hooks_.owner ? hooks_.owner->windowTitle() : QString();
  Prompts().Message(hooks_.owner, kind, title, text);
}

// A selected term is skipped and its hits are not taken in its place; SelectionResults is the
// variant that expands terms.
std::vector<SearchResult> ResultsCommands::SelectedHits() const {
  std::vector<SearchResult> hits;
  for (TreeItem item : tree_.SelectedItems()) {
    if (std::optional<SearchResult> record = session_.Store().GetRecord(item)) {
      hits.push_back(std::move(*record));
    }
  }
  return hits;
}

std::vector<SearchResult> ResultsCommands::SelectionResults(
    const std::vector<TreeItem>& items) const {
  std::vector<SearchResult> results;
  for (TreeItem item : items) {
    if (std::optional<SearchResult> record = session_.Store().GetRecord(item)) {
      results.push_back(std::move(*record));
    } else if (tree_.Shown()) {
      for (SearchResult& hit : tree_.Shown()->ShownResults(item)) results.push_back(std::move(hit));
    }
  }
  // A hit can come in twice, once by itself and once through its selected term. The repeat is
  // dropped only while the tree shows each file once; otherwise it stays in the playlist.
  if (tree_.Shown() && tree_.Shown()->EachFileOnce()) KeepFirstOfEachLink(results);
  return results;
}

// One hit goes to the player as its link; a term, or several items, as a playlist.
void ResultsCommands::SendSelectionToPlayer(PlayerMode mode) {
  const std::vector<TreeItem> items = tree_.SelectedItems();
  if (items.empty()) return;
  // A single term has no record, so it falls through to the playlist below.
  if (items.size() == 1) {
    if (std::optional<SearchResult> record = session_.Store().GetRecord(items.front())) {
      SendResultToPlayer(Player(), *record, mode);
      return;
    }
  }
  if (auto failure = SendPlaylistToPlayer(Player(), SelectionResults(items), mode)) {
    ReportPlaylistFailure(*failure);
  }
}

// The hook is asked at each launch, so a changed setting applies to the next command; without a
// hook a default PlayerCommand is used.
PlayerCommand ResultsCommands::Player() const {
  return hooks_.player ? hooks_.player() : PlayerCommand{};
}

void ResultsCommands::ExportAllResults() {
  FileDialogRequest request;
  request.filter = tr("Playlist file (*.m3u)");
  request.defaultExtension = QStringLiteral("m3u");
  if (hooks_.exportDir) request.initialDir = PathToQString(hooks_.exportDir());
  std::optional<QString> chosen = Prompts().SaveFile(hooks_.owner, request);
  if (!chosen) return;

  // Only the name after the last slash is tested, so a "*" in a folder's name passes. The test
  // comes before anything is written.
  if (HoldsWildcard(chosen->section(QLatin1Char('/'), -1))) {
    const QString reason = tr("a playlist's name cannot hold \"*\" or \"?\"");
    ReportPlaylistFailure({QStringToPath(*chosen), ToBytes(reason)});
    return;
  }
  const std::string path = QStringToPath(WithPlaylistExtension(*chosen));
  // With nothing shown the list is empty, and the playlist is still written from it.
  const std::vector<SearchResult> results =
      tree_.Shown() ? tree_.Shown()->AllShownResults() : std::vector<SearchResult>();
  if (std::optional<std::string> error = WritePlaylist(path, results)) {
    ReportPlaylistFailure({path, *error});
    return;
  }
  // Reached only once the playlist has been written; the path opened is the completed one, with
  // any added extension.
  if (Prompts().ConfirmOpenPlaylist(hooks_.owner)) ShellOpen(path);
}

void ResultsCommands::ReportPlaylistFailure(const PlaylistFailure& failure) {
  // Both values go in with one arg call, which fills the two places in a single pass. With two
  // chained calls, a path that itself holds "%2" would have the reason put into it.
  const QString text = tr("Could not write the playlist \"%1\":\n%2")
                           .arg(PathToQString(failure.path), ToQString(failure.reason));
  const QString title = hooks_.owner ? hooks_.owner->windowTitle() : QString();
  Prompts().Message(hooks_.owner, MessageKind::Error, title, text);
}

}  // namespace velmora
