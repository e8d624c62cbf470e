#include "resources/ResultsMenu.h"

#include <QAction>
#include <QMenu>

namespace velmora {
namespace {

struct MenuEntry {
  int command;  // 0 for a separator
  const char* text;
  bool grayed;
};

const MenuEntry kPopupTop[] = {
    {kCmdPlaySelection, "Play selection", true},
    {kCmdEnqueueSelection, "Enqueue selection", true},
    {kCmdDownload, "Download", true},
    {0, nullptr, false},
    {kCmdPlayAllResults, "Play all results", true},
    {kCmdEnqueueAllResults, "Enqueue all results", true},
    {kCmdExportAllResults, "Export all results...", true},
    {0, nullptr, false},
    {kCmdDelete, "Delete", false},
};

const MenuEntry kListPopupTop[] = {
    {kCmdEditList, "Edit list", false},
    {kCmdBrowse, "Browse...", false},
};

template <std::size_t N>
void AddEntries(QMenu& menu, const MenuEntry (&entries)[N]) {
  for (const MenuEntry& entry : entries) {
    if (entry.command == 0) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(QString::fromUtf8(entry.text));
    action->setData(entry.command);
    action->setObjectName(QStringLiteral("command%1").arg(entry.command));
    action->setEnabled(!entry.grayed);
  }
}

}  // namespace

std::unique_ptr<QMenu> LoadResultsPopup(ResultsPopup popup, QWidget* parent) {
  auto menu = std::make_unique<QMenu>(parent);
  menu->setSeparatorsCollapsible(false);
  if (popup == ResultsPopup::PopupTop) {
    menu->setObjectName(QStringLiteral("Popup Top"));
    AddEntries(*menu, kPopupTop);
  } else {
    menu->setObjectName(QStringLiteral("ListPopupTop"));
    AddEntries(*menu, kListPopupTop);
  }
  return menu;
}

bool EnableMenuItem(QMenu& menu, int command) {
  for (QAction* action : menu.actions()) {
    if (action->data().toInt() == command && !action->isSeparator()) {
      action->setEnabled(true);
      return true;
    }
  }
  return false;
}

}  // namespace velmora
