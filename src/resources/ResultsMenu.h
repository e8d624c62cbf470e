#pragma once

#include <memory>

class QMenu;
class QWidget;

namespace velmora {

// Command numbers of the results tree's menu (resource 138).
enum ResultsCommand : int {
  kCmdPlaySelection = 32775,
  kCmdEnqueueSelection = 32776,
  kCmdDelete = 32777,
  kCmdDownload = 32779,
  kCmdExportAllResults = 32780,
  kCmdEditList = 32782,
  kCmdBrowse = 32783,
  kCmdPlayAllResults = 32784,
  kCmdEnqueueAllResults = 32785,
};

// The menu's two popups, by position.
enum class ResultsPopup { PopupTop = 0, ListPopupTop = 1 };

// A fresh copy of one popup in the resource's own state (the result commands grayed), each
// entry's action carrying its command number as data. The caller owns it.
std::unique_ptr<QMenu> LoadResultsPopup(ResultsPopup popup, QWidget* parent);

// Enables the entry with that command number; false when the popup has none.
bool EnableMenuItem(QMenu& menu, int command);

}  // namespace velmora
