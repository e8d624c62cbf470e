#include "ui/UserPrompts.h"

namespace velmora {

// Prompts() and SetPrompts() live with the application object, which keeps the process's
// state; the real dialogs are DialogPrompts.

bool UserPrompts::ConfirmOpenPlaylist(QWidget*) {
  return false;
}

bool UserPrompts::ConfirmCancelTransfers(QWidget*) {
  return false;
}

ExistingFilesAnswer UserPrompts::AskExistingFiles(QWidget*, const QString&, const QStringList&) {
  return ExistingFilesAnswer::Cancel;
}

}  // namespace velmora
