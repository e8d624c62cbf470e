#include "ui/UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "downloads/ConfirmCancelDialog.h"
#include "playback/PlaylistPromptDialog.h"

namespace velmora {
namespace {

class DialogPrompts : public UserPrompts {
 public:
  std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request) override {
    return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
  }

  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override {
    return RunFileDialog(owner, request, QFileDialog::AcceptSave);
  }

  std::optional<QString> PickFolder(QWidget* owner, const QString& prompt,
                                    const QString& startDir) override {
    QString dir = QFileDialog::getExistingDirectory(owner, prompt, startDir);
    if (dir.isEmpty()) return std::nullopt;
    return dir;
  }

  void Message(QWidget* owner, MessageKind kind, const QString& title,
               const QString& text) override {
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

  bool ConfirmOpenPlaylist(QWidget* owner) override {
    PlaylistPromptDialog prompt(owner);
    return prompt.exec() == QDialog::Accepted;
  }

  bool ConfirmCancelTransfers(QWidget* owner) override {
    ConfirmCancelDialog confirm(owner);
    return confirm.exec() == QDialog::Accepted;
  }

 private:
  static std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request,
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
};

UserPrompts* installed = nullptr;

}  // namespace

bool UserPrompts::ConfirmOpenPlaylist(QWidget*) {
  return false;
}

bool UserPrompts::ConfirmCancelTransfers(QWidget*) {
  return false;
}

UserPrompts& Prompts() {
  static DialogPrompts dialogs;
  return installed ? *installed : dialogs;
}

void SetPrompts(UserPrompts* prompts) {
  installed = prompts;
}

}  // namespace velmora
