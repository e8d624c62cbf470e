#include "downloads/DownloadCommand.h"

#include <optional>
#include <string>

#include "downloads/DownloadFileName.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"

namespace velmora {

TransfersWindow* OpenTransfersWindow(TransfersWindow::PlayerSource player,
                                     TransfersWindow::LimitSource limit) {
  auto* window = new TransfersWindow(std::move(player), std::move(limit), nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  return window;
}

void OnDownload(const DownloadPlace& place, const SearchResult& result) {
  // A title is shown as the lists are: a title that is not UTF-8 is Windows-1252 text.
  const std::string titleName = DownloadFileNameFor(result);
  const QString shownName = ListTextToQString(titleName, ListEncodingOf(titleName));
  const std::string name = ToBytes(shownName);
  FileDialogRequest request;
  request.filter = QStringLiteral("mp3 file (*.mp3)");
  request.defaultExtension = QStringLiteral("mp3");
  request.initialName = shownName;
  if (!place.downloadDir.empty()) request.initialDir = PathToQString(place.downloadDir);
  const std::optional<QString> chosen = Prompts().SaveFile(place.dialogOwner, request);
  if (!chosen) return;
  const std::string path = QStringToPath(*chosen);

  TransfersWindow* transfers = place.transfers ? place.transfers() : nullptr;
  if (transfers == nullptr) return;
  transfers->raise();
  transfers->activateWindow();
  transfers->AddTransfer(name, result.url, path, true);
}

}  // namespace velmora
