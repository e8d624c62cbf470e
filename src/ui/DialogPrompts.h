#pragma once

#include <QFileDialog>

#include "ui/UserPrompts.h"

namespace velmora {

// The real prompts: Qt's file dialogs and message boxes, and this program's own confirmation
// dialogs. Each call runs a modal dialog on the GUI thread and returns once it is answered.
class DialogPrompts : public UserPrompts {
 public:
  std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) override;
  std::optional<QString> PickFolder(QWidget* owner, const QString& prompt,
                                    const QString& startDir) override;
  void Message(QWidget* owner, MessageKind kind, const QString& title,
               const QString& text) override;
  bool ConfirmOpenPlaylist(QWidget* owner) override;
  bool ConfirmCancelTransfers(QWidget* owner) override;
  ExistingFilesAnswer AskExistingFiles(QWidget* owner, const QString& folder,
                                       const QStringList& names) override;

 private:
  static std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request,
                                              QFileDialog::AcceptMode mode);
};

}  // namespace velmora
