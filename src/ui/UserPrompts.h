#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace velmora {

struct FileDialogRequest {
  QString filter;            // e.g. "Text Files (*.txt)"
  QString defaultExtension;  // without the dot, "" for none
  QString initialName;
  QString initialDir;
};

enum class MessageKind { Information, Warning, Error };

// The answer to a download of several files into a folder where some of their names are
// taken.
enum class ExistingFilesAnswer {
  Replace,  // download every file, over the ones there
  Skip,     // download only the files whose names are free
  Cancel,   // download nothing
};

// Every file dialog, folder picker and message box of the windows goes through this one
// interface, so a test can answer them.
class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // The chosen file's path; nothing when cancelled. The file need not exist.
  virtual std::optional<QString> OpenFile(QWidget* owner, const FileDialogRequest& request) = 0;
  // The chosen path, after the user confirmed replacing an existing file; nothing when cancelled.
  virtual std::optional<QString> SaveFile(QWidget* owner, const FileDialogRequest& request) = 0;
  // The picked folder's path; nothing when cancelled.
  virtual std::optional<QString> PickFolder(QWidget* owner, const QString& prompt,
                                            const QString& startDir) = 0;
  virtual void Message(QWidget* owner, MessageKind kind, const QString& title,
                       const QString& text) = 0;
  // The prompt after an export: true for "OK" (open the playlist in the default media
  // player), false for "Cancel" or Esc. Prompts that cannot ask answer "Cancel".
  virtual bool ConfirmOpenPlaylist(QWidget* owner);
  // "Active Transfers", before closing on running downloads: true for "Yes" (cancel them),
  // false for "Cancel", Esc or the close box. Prompts that cannot ask answer "Cancel".
  virtual bool ConfirmCancelTransfers(QWidget* owner);
  // Asked once for a download of several files, with the names already in folder:
  // "Replace", "Skip" or "Cancel" (also Esc). Prompts that cannot ask answer "Cancel".
  virtual ExistingFilesAnswer AskExistingFiles(QWidget* owner, const QString& folder,
                                               const QStringList& names);
};

// The prompts in use: the real dialogs unless SetPrompts installed others.
UserPrompts& Prompts();
// Installs prompts (not owned); nullptr restores the real dialogs.
void SetPrompts(UserPrompts* prompts);

}  // namespace velmora
