#include "ui/DialogPrompts.h"

#include <QMessageBox>

#include "ui/ConfirmCancelDialog.h"
#include "ui/PlaylistPromptDialog.h"

namespace velmora {

std::optional<QString> DialogPrompts::OpenFile(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
}

std::optional<QString> DialogPrompts::SaveFile(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptSave);
}

std::optional<QString> DialogPrompts::PickFolder(QWidget* owner, const QString& prompt,
                                                 const QString& startDir) {
  QFileDialog dialog(owner, prompt, startDir);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The prompt asks the user to press 'OK'; Qt's own label would be "Choose".
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void DialogPrompts::Message(QWidget* owner, MessageKind kind, const QString& title,
                            const QString& text) {
  switch (kind) {
    case MessageKind::Information:
      QMessageBox::information(owner, title, text);
      break;
    case MessageKind::Warning:
      QMessageBox::warning(owner, title, text);
      break;
    case MessageKind::Error:
      QMessageBox::critical(owner, title, text);
      break;
  }
}

bool DialogPrompts::ConfirmOpenPlaylist(QWidget* owner) {
  PlaylistPromptDialog prompt(owner);
  return prompt.exec() == QDialog::Accepted;
}

bool DialogPrompts::ConfirmCancelTransfers(QWidget* owner) {
  ConfirmCancelDialog confirm(owner);
  return confirm.exec() == QDialog::Accepted;
}

std::optional<QString> DialogPrompts::RunFileDialog(QWidget* owner,
                                                    const FileDialogRequest& request,
                                                    QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, QString(), request.initialDir, request.filter);
  dialog.setAcceptMode(mode);
  // An open dialog accepts a name that does not exist; reading it then reports the error.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

}  // namespace velmora
