#include "ui/UserPrompts.h"

#include "ui/DialogPrompts.h"

namespace velmora {
namespace {

// The prompts tests install in place of the dialogs. Set and used on the GUI thread only. A
// function static, so it exists before any other static needs it.
UserPrompts*& InstalledPrompts() {
  static UserPrompts* installed = nullptr;
  return installed;
}

}  // namespace

UserPrompts& Prompts() {
  static DialogPrompts dialogs;
  UserPrompts* installed = InstalledPrompts();
  return installed ? *installed : dialogs;
}

void SetPrompts(UserPrompts* prompts) {
  InstalledPrompts() = prompts;
}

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
