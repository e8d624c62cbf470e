#include "downloads/DownloadCommand.h"

#include <optional>

#include "app/AppState.h"
#include "app/MainDlg.h"
#include "config/Settings.h"
#include "downloads/DownloadFileName.h"
#include "downloads/TransfersDlg.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {
namespace {

// The transfers window is a top-level window of its own, not owned by the main window; it
// deletes itself once closed, and the main window forgets it.
CTransfersDlg* CreateTransfersWindow(CMainDlg& mainWnd) {
  auto* window = new CTransfersDlg(nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  transfersDlg = window;
  window->setMinimumSize(QSize(400, 150));
  window->SetMainWnd(&mainWnd);
  window->show();
  return window;
}

}  // namespace

void OnDownload(CMainDlg& mainWnd, const SearchResult& result) {
  const std::string name = MakeDownloadFileName(result.title);
  FileDialogRequest request;
  request.filter = QStringLiteral("mp3 file (*.mp3)");
  request.defaultExtension = QStringLiteral("mp3");
  request.initialName = PathToQString(name);
  if (!Settings.downloadDir.empty()) request.initialDir = PathToQString(Settings.downloadDir);
  const std::optional<QString> chosen = Prompts().SaveFile(&mainWnd, request);
  if (!chosen) return;
  const std::string path = QStringToPath(*chosen);

  if (auto* open = qobject_cast<CTransfersDlg*>(transfersWnd.data())) {
    open->raise();
    open->activateWindow();
    open->AddTransfer(name, result.url, path, true);
    return;
  }
  CTransfersDlg* window = CreateTransfersWindow(mainWnd);
  window->AddTransfer(name, result.url, path, true);
  transfersWnd = window;
}

}  // namespace velmora
