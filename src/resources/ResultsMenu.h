#pragma once

#include <memory>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace velmora {

// The results tree's menu commands, one action each. Their owner connects them to its
// handlers; the menus only show them.
struct ResultsActions {
  QAction* playSelection = nullptr;
  QAction* enqueueSelection = nullptr;
  QAction* download = nullptr;
  QAction* playAllResults = nullptr;
  QAction* enqueueAllResults = nullptr;
  QAction* exportAllResults = nullptr;
  QAction* downloadBest = nullptr;  // the best hit of each chosen term, no dialog per file
  QAction* saveWanted = nullptr;    // the terms still wanted, as a term list
  QAction* deleteItem = nullptr;
  QAction* copyLink = nullptr;
  QAction* editList = nullptr;
  QAction* browse = nullptr;
};

// The actions with the menu's texts, owned by parent.
ResultsActions MakeResultsActions(QObject* parent);

// Puts the actions in the state the menu opens in: the result commands (the best of each term
// and the terms still wanted among them) grayed, the rest enabled, no tooltip on "Download".
void ResetResultsActions(const ResultsActions& actions);

// The menu's two popups, by position.
enum class ResultsPopup { PopupTop = 0, ListPopupTop = 1 };

// A fresh popup ("Popup Top" or "ListPopupTop") showing the actions in the menu's order, with
// its separators; "Popup Top" on a hit ends with "Copy link" after one more separator. Both
// hold the best of each term and the terms still wanted, in a group of their own. It
// shows the actions' tooltips. The caller owns it; it owns none of the actions.
std::unique_ptr<QMenu> MakeResultsPopup(ResultsPopup popup, const ResultsActions& actions,
                                        bool onHit, QWidget* parent);

}  // namespace velmora
