#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <string>

#include "playback/PlayerCommand.h"
#include "playback/PlayerMode.h"
#include "search/SearchResult.h"

class QKeyEvent;
class QMenu;
class QWidget;

namespace velmora {

class ResultsTree;
class SearchSession;
struct PlaylistFailure;

// The results tree's mouse and keyboard commands: the context menu (built afresh at every
// opening), the double-click, and the menu's handlers. Lives on the GUI thread with the tree;
// the main window owns it and tells it what it needs of the window.
class ResultsCommands : public QObject {
  Q_OBJECT

 public:
  struct WindowHooks {
    QWidget* owner = nullptr;                // parent of the menu and of every prompt
    std::function<bool()> haveResults;       // whether a search has reported progress
    std::function<void()> editList;          // the "Edit list" button's command
    std::function<void()> browse;            // the "Browse..." button's command
    std::function<PlayerCommand()> player;   // the player setting as it is now
    std::function<std::string()> exportDir;  // where the export dialog opens
  };

  ResultsCommands(ResultsTree& tree, SearchSession& session, WindowHooks hooks);
  ~ResultsCommands() override;

  // Called with a copy of the selected hit's record when "Download" is chosen; nothing
  // happens on "Download" while no handler is set.
  void SetDownloadHandler(std::function<void(const SearchResult&)> handler);

  // A right-button click at a point of the tree's viewport, the menu at a screen point.
  void OnRclickResultsTree(const QPoint& viewportPoint, const QPoint& screenPoint);
  void OnDblclkResultsTree();
  // The menu key or Shift+F10: the menu of the selected item at its label, as a click there.
  void OpenMenuFromKeyboard();

  void OnPlaySelection();
  void OnEnqueueSelection();
  void OnPlayAllResults();
  void OnEnqueueAllResults();
  void OnExportAllResults();
  void OnDeleteItem();
  void OnDownload();
  void SendSelectionToPlayer(PlayerMode mode);
  // The export command of the menu and of the main window's button.
  void ExportAllResults();
  // Runs the handler of a menu command number; unknown numbers do nothing.
  void RunCommand(int command);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPopup(QMenu& menu, const QPoint& screenPoint);
  void ShowItemMenu(bool onHit, const QPoint& screenPoint);
  void ShowListMenu(const QPoint& screenPoint);
  bool HandleKey(QKeyEvent* key);
  void ReportPlaylistFailure(const PlaylistFailure& failure);
  PlayerCommand Player() const;

  ResultsTree& tree_;
  SearchSession& session_;  // whose store the tree shows
  WindowHooks hooks_;
  std::function<void(const SearchResult&)> downloadHandler_;
};

}  // namespace velmora
