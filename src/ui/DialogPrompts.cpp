/*
 * Puts each question of the windows to the user as a modal dialog built on the stack, so a call
 * blocks in exec() and the dialog is gone when it returns. The two file prompts share one helper
 * and differ in accept mode alone; the folder picker sets up its own dialog. Closing a dialog
 * without accepting it comes back as nullopt, false or Cancel, so a caller acts on an explicit yes
 * and needs no separate error path.
 */
#include "ui/DialogPrompts.h"

#include <QMessageBox>
#include <QPushButton>

#include "ui/ConfirmCancelDialog.h"
#include "ui/PlaylistPromptDialog.h"
#include "ui/Translations.h"

namespace velmora {

std::optional<QString> DialogPrompts::OpenFile(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
}

// AcceptSave also makes Qt ask before an existing file is replaced, so callers need not ask again.
std::optional<QString> DialogPrompts::SaveFile(QWidget* owner, const FileDialogRequest& request) {
  return RunFileDialog(owner, request, QFileDialog::AcceptSave);
}

std::optional<QString> DialogPrompts::PickFolder(QWidget* owner, const QString& prompt,
                                                 const QString& startDir) {
  QFileDialog dialog(owner, prompt, startDir);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  // The prompt asks the user to press 'OK'; Qt's own label would be "Choose".
  dialog.setLabelText(QFileDialog::Accept, UiText(QT_TRANSLATE_NOOP("velmora", "OK")));
  // The emptiness test guards constFirst(), which must not be called on an empty list.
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

// A question box with the three answers; the names are listed, at most ten of them.
ExistingFilesAnswer DialogPrompts::AskExistingFiles(QWidget* owner, const QString& folder,
                                                    const QStringList& names) {
  constexpr int kNamesShown = 10;
  QStringList shown = names.mid(0, kNamesShown);
  // With 13 names the list shows ten and then "and 3 more", while the heading still counts 13.
  if (names.size() > kNamesShown)
    shown << QObject::tr("and %1 more").arg(names.size() - kNamesShown);
  // tr() fills in %n before arg() inserts the folder, so a folder whose name contains "%n" is
  // shown unchanged. Without an owner the title is empty.
  QMessageBox box(
      QMessageBox::Question, owner ? owner->windowTitle() : QString(),
      QObject::tr("%n of the files are already in \"%1\":", nullptr, static_cast<int>(names.size()))
          .arg(folder),
      QMessageBox::NoButton, owner);
  box.setObjectName(QStringLiteral("existingFilesBox"));
  box.setInformativeText(shown.join(QLatin1Char('\n')));
  QPushButton* replace = box.addButton(QObject::tr("Replace"), QMessageBox::AcceptRole);
  QPushButton* skip = box.addButton(QObject::tr("Skip"), QMessageBox::NoRole);
  QPushButton* cancel = box.addButton(QObject::tr("Cancel"), QMessageBox::RejectRole);
  replace->setObjectName(QStringLiteral("replaceButton"));
  skip->setObjectName(QStringLiteral("skipButton"));
  cancel->setObjectName(QStringLiteral("cancelButton"));
  // Enter on the untouched box skips, so replacing files takes a deliberate choice.
  box.setDefaultButton(skip);
  box.setEscapeButton(cancel);
  box.exec();
  // exec() gives no standard button code for added buttons, so the answer is read by comparing
  // pointers, while box still owns the buttons.
  if (box.clickedButton() == replace) return ExistingFilesAnswer::Replace;
  if (box.clickedButton() == skip) return ExistingFilesAnswer::Skip;
  return ExistingFilesAnswer::Cancel;
}

std::optional<QString> DialogPrompts::RunFileDialog(QWidget* owner,
                                                    const FileDialogRequest& request,
                                                    QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, QString(), request.initialDir, request.filter);
  dialog.setAcceptMode(mode);
  // An open dialog accepts a name that does not exist; reading it then reports the error.
  dialog.setFileMode(QFileDialog::AnyFile);
  // With "txt" here, a typed "list" comes back as "list.txt"; an empty extension adds nothing.
  dialog.setDefaultSuffix(request.defaultExtension);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

}  // namespace velmora
