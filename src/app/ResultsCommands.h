#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>
#include <vector>

#include "downloads/DownloadCommand.h"
#include "playback/PlayerCommand.h"
#include "playback/PlayerMode.h"
#include "resources/ResultsMenu.h"
#include "search/ResultStore.h"
#include "search/SearchResult.h"

#include "ui/UserPrompts.h"

class QKeyEvent;
class QMenu;
class QWidget;

namespace velmora {

class ResultsTree;
class SearchSession;
struct PlaylistFailure;

// The results tree's mouse and keyboard commands: the context menu (its actions made once,
// the menu built afresh at every opening), the double-click, and the actions' handlers. The
// selection commands act on the selected items in the order shown; the "all results"
// commands on every hit the tree shows (under the filter, each file once when that is on),
// in the found order. Lives on the GUI thread with the tree; the main window owns it and
// tells it what it needs of the window.
class ResultsCommands : public QObject {
  Q_OBJECT

 public:
  struct WindowHooks {
    QWidget* owner = nullptr;                      // parent of the menu and of every prompt
    std::function<bool()> haveResults;             // whether a search has reported progress
    std::function<void()> editList;                // the "Edit list" button's command
    std::function<void()> browse;                  // the "Browse..." button's command
    std::function<PlayerCommand()> player;         // the player setting as it is now
    std::function<std::string()> exportDir;        // where the export dialog opens
    std::function<std::string()> listDir;          // where the terms still wanted are saved
    std::function<DownloadPlace()> downloadPlace;  // where the best of each term goes
  };

  ResultsCommands(ResultsTree& tree, SearchSession& session, WindowHooks hooks);
  ~ResultsCommands() override;

  // Called with copies of the selected hits' records, in the order shown, when "Download" is
  // chosen; nothing happens on "Download" while no handler is set.
  void SetDownloadHandler(std::function<void(const std::vector<SearchResult>&)> handler);
  // The texts of the selected hits' terms, in the order of the hits the handler is given.
  std::vector<std::string> SelectedHitTerms() const;

  // A right-button click at a point of the tree's viewport, the menu at a screen point.
  void OnRclickResultsTree(const QPoint& viewportPoint, const QPoint& screenPoint);
  void OnDblclkResultsTree();
  // The menu key or Shift+F10: the menu of the selected item at its label, as a click there.
  void OpenMenuFromKeyboard();

  // The menu's actions, which the window's background menu shows as well.
  const ResultsActions& Actions() const { return actions_; }

 public slots:
  void OnPlaySelection();
  void OnEnqueueSelection();
  void OnPlayAllResults();
  void OnEnqueueAllResults();
  // The export command of the menu and of the main window's button.
  void ExportAllResults();
  void OnDeleteItem();
  void OnDownload();
  void OnCopyLink();
  // "Download best of each term": the best file of each chosen term (ChosenTermRows) into the
  // default download directory, or a folder asked for once when none is set, by the names of
  // a download of several hits; a term with a file there already is left out. A message when
  // nothing is left to download.
  void OnDownloadBest();
  // "Save the terms still wanted...": the terms without a best file and without a file in the
  // download folder, as a term list in a file the save dialog names (CR LF, the list's own
  // bytes); a message instead when there are none.
  void OnSaveWanted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ConnectActions();
  void ShowPopup(QMenu& menu, const QPoint& screenPoint);
  void ShowItemMenu(bool onHit, const QPoint& screenPoint);
  void EnableDownload();
  void ShowListMenu(const QPoint& screenPoint);
  bool HandleKey(QKeyEvent* key);
  void SendSelectionToPlayer(PlayerMode mode);
  void SendAllResultsToPlayer(PlayerMode mode);
  // The records of the selected hits, and of the shown hits of each selected term, in the
  // order shown (each link once when each file is shown once).
  std::vector<SearchResult> SelectionResults(const std::vector<TreeItem>& items) const;
  std::vector<SearchResult> SelectedHits() const;
  // The rows of the selected terms and of the selected hits' terms, in row order, each once;
  // every term's row when nothing is selected.
  std::vector<int> ChosenTermRows() const;
  void Tell(MessageKind kind, const QString& text);
  void ReportPlaylistFailure(const PlaylistFailure& failure);
  PlayerCommand Player() const;
  bool IsHit(TreeItem item) const;

  ResultsTree& tree_;
  SearchSession& session_;  // whose store the tree shows
  WindowHooks hooks_;
  ResultsActions actions_;  // owned by this object
  std::function<void(const std::vector<SearchResult>&)> downloadHandler_;
};

}  // namespace velmora
