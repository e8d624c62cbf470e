#include "downloads/DownloadCommand.h"

#include <QPointer>

#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "downloads/DownloadFileName.h"
#include "downloads/TransfersWindow.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {

// The transfers window is a top-level window of its own, not owned by the main window; it
// deletes itself once closed, and the main window forgets it.
TransfersWindow* OpenTransfersWindow(MainWindow& mainWnd) {
  // The settings as they are when a row is played or started: Options may change them
  // meanwhile.
  const QPointer<MainWindow> main(&mainWnd);
  auto* window = new TransfersWindow(
      [main] { return main ? main->CurrentSettings().Player() : PlayerCommand{}; },
      [main] { return main ? main->CurrentSettings().maxDownloads : 0; }, nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->SetMainWnd(&mainWnd);
  window->show();
  mainWnd.SetTransfersWindow(window, window);
  return window;
}

void OnDownload(MainWindow& mainWnd, const SearchResult& result) {
  // A title is shown as the lists are: a title that is not UTF-8 is Windows-1252 text.
  const std::string titleName = MakeDownloadFileName(result.title);
  const QString shownName = ListTextToQString(titleName, ListEncodingOf(titleName));
  const std::string name = ToBytes(shownName);
  FileDialogRequest request;
  request.filter = QStringLiteral("mp3 file (*.mp3)");
  request.defaultExtension = QStringLiteral("mp3");
  request.initialName = shownName;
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
  OpenTransfersWindow(mainWnd)->AddTransfer(name, result.url, path, true);
}

}  // namespace velmora
