/*
 * Makes one set of actions for the results tree's menus and lays them out in short-lived popups.
 * The actions outlive each popup and keep their enabled state and tooltip from one opening to the
 * next, so ResetResultsActions has to run before the entries that fit the current selection are
 * enabled again. MakeResultsPopup only arranges the actions; it changes neither their state nor
 * their texts.
 */
#include "resources/ResultsMenu.h"

#include <QAction>
#include <QMenu>

#include "ui/Translations.h"

namespace velmora {
namespace {

// text is marked for the catalogue; the action shows it in the user's language.
QAction* MakeAction(QObject* parent, const char* text, const char* name) {
  auto* action = new QAction(UiText(text), parent);
  // The object name stays the same in every language, unlike the text, so an action can be found
  // by it.
  action->setObjectName(QString::fromLatin1(name));
  return action;
}

}  // namespace

ResultsActions MakeResultsActions(QObject* parent) {
  ResultsActions actions;
  actions.playSelection =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Play selection"), "playSelectionAction");
  actions.enqueueSelection = MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Enqueue selection"),
                                        "enqueueSelectionAction");
  actions.download = MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Download"), "downloadAction");
  actions.playAllResults =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Play all results"), "playAllResultsAction");
  actions.enqueueAllResults = MakeAction(
      parent, QT_TRANSLATE_NOOP("velmora", "Enqueue all results"), "enqueueAllResultsAction");
  actions.exportAllResults = MakeAction(
      parent, QT_TRANSLATE_NOOP("velmora", "Export all results..."), "exportAllResultsAction");
  // Their letters are free in this menu and in the window's background menu, which shows them
  // too.
  actions.downloadBest =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Download &best of each term"),
                 "downloadBestOfEachTermAction");
  actions.saveWanted =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Save the terms still &wanted..."),
                 "saveTermsStillWantedAction");
  actions.deleteItem = MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Delete"), "deleteAction");
  actions.copyLink =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Copy link"), "copyLinkAction");
  actions.editList =
      MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Edit list"), "editListAction");
  actions.browse = MakeAction(parent, QT_TRANSLATE_NOOP("velmora", "Browse..."), "browseAction");
  // A new QAction starts enabled, so the result commands would be usable at once without this.
  ResetResultsActions(actions);
  return actions;
}

// Takes the struct by const reference yet changes the actions it points to; every pointer must be
// set, as none is checked for null.
void ResetResultsActions(const ResultsActions& actions) {
  for (QAction* grayed : {actions.playSelection, actions.enqueueSelection, actions.download,
                          actions.playAllResults, actions.enqueueAllResults,
                          actions.exportAllResults, actions.downloadBest, actions.saveWanted}) {
    grayed->setEnabled(false);
  }
  // Drops a reason left from an earlier opening; with an empty tooltip Qt falls back to the
  // action's text.
  actions.download->setToolTip(QString());
  for (QAction* enabled :
       {actions.deleteItem, actions.copyLink, actions.editList, actions.browse}) {
    enabled->setEnabled(true);
  }
}

std::unique_ptr<QMenu> MakeResultsPopup(ResultsPopup popup, const ResultsActions& actions,
                                        bool onHit, QWidget* parent) {
  // The popup is held by the returned pointer and is also a child of parent, so it must be
  // destroyed before parent is.
  auto menu = std::make_unique<QMenu>(parent);
  // Keeps each separator visible, where QMenu would by default merge neighbouring ones and hide
  // those at the ends.
  menu->setSeparatorsCollapsible(false);
  // A grayed "Download" tells why in its tooltip; QMenu shows none unless asked.
  menu->setToolTipsVisible(true);
  if (popup == ResultsPopup::ListPopupTop) {
    menu->setObjectName(QStringLiteral("ListPopupTop"));
    // addActions does not take ownership, so destroying the popup leaves the shared actions alive;
    // the separators belong to the popup.
    menu->addActions({actions.editList, actions.browse});
    menu->addSeparator();
    menu->addActions({actions.downloadBest, actions.saveWanted});
    return menu;
  }
  menu->setObjectName(QStringLiteral("Popup Top"));
  menu->addActions({actions.playSelection, actions.enqueueSelection, actions.download});
  menu->addSeparator();
  menu->addActions({actions.playAllResults, actions.enqueueAllResults, actions.exportAllResults});
  menu->addSeparator();
  menu->addActions({actions.downloadBest, actions.saveWanted});
  menu->addSeparator();
  menu->addAction(actions.deleteItem);
  // Reached for "Popup Top" alone: the list's popup has returned above, so onHit has no effect on
  // it.
  if (onHit) {
    menu->addSeparator();
    menu->addAction(actions.copyLink);
  }
  return menu;
}

}  // namespace velmora
