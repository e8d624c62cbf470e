#include "downloads/DownloadCommand.h"

#include <optional>

#include "app/MainWindow.h"
#include "downloads/DownloadFileName.h"
#include "downloads/TransfersWindow.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {
namespace {

// The transfers window is a top-level window of its own, not owned by the main window; it
// deletes itself once closed, and the main window forgets it.
TransfersWindow* CreateTransfersWindow(MainWindow& mainWnd) {
  auto* window = new TransfersWindow(nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->setMinimumSize(QSize(400, 150));
  window->SetMainWnd(&mainWnd);
  window->show();
  return window;
}

}  // namespace

void OnDownload(MainWindow& mainWnd, const SearchResult& result) {
  const std::string name = MakeDownloadFileName(result.title);
  FileDialogRequest request;
  request.filter = QStringLiteral("mp3 file (*.mp3)");
  request.defaultExtension = QStringLiteral("mp3");
  request.initialName = PathToQString(name);
  const std::string& downloadDir = mainWnd.CurrentSettings().downloadDir;
  if (!downloadDir.empty()) request.initialDir = PathToQString(downloadDir);
  const std::optional<QString> chosen = Prompts().SaveFile(&mainWnd, request);
  if (!chosen) return;
  const std::string path = QStringToPath(*chosen);

  if (auto* open = qobject_cast<TransfersWindow*>(mainWnd.TransfersWindow())) {
    open->raise();
    open->activateWindow();
    open->AddTransfer(name, result.url, path, true);
    return;
  }
  TransfersWindow* window = CreateTransfersWindow(mainWnd);
  mainWnd.SetTransfersWindow(window, window);
  window->AddTransfer(name, result.url, path, true);
}

}  // namespace velmora
