#include "downloads/DownloadCommand.h"

#include <QWidget>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "downloads/DownloadFileName.h"
#include "downloads/FileTags.h"
#include "resources/Strings.h"
#include "search/HitText.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"
#include "ui/UserPrompts.h"

namespace velmora {

namespace {

// One file of a download of several hits.
struct PlannedFile {
  std::string name;  // UTF-8, as the row shows it
  std::string url;
  std::string path;
  DownloadPathEntry at = DownloadPathEntry::Free;  // what stands at path already
  std::optional<DeclaredFile> declared{};
  std::optional<FileTags> tags{};
};

std::optional<FileTags> TagsIfWanted(const DownloadPlace& place, const SearchResult& hit) {
  return place.writeTags ? std::optional<FileTags>(TagsFor(hit)) : std::nullopt;
}

// A hit with its term: the several hits and their terms are paired by place.
struct TermHit {
  SearchResult hit;
  std::string term;
};

// The hits paired with their terms by place; a hit past the terms' end has none.
std::vector<TermHit> WithTheirTerms(const std::vector<SearchResult>& hits,
                                    const std::vector<std::string>& terms) {
  std::vector<TermHit> paired;
  for (std::size_t at = 0; at < hits.size(); ++at) {
    paired.push_back({hits[at], at < terms.size() ? terms[at] : std::string()});
  }
  return paired;
}

std::vector<PlannedFile> PlanFiles(const DownloadPlace& place, const std::string& folder,
                                   const std::vector<TermHit>& results) {
  std::vector<PlannedFile> files;
  DownloadNames names;
  for (const auto& [result, term] : results) {
    PlannedFile file;
    file.name = names.Take(DownloadFileNameFor(result, {place.nameTemplate, term}));
    file.url = result.url;
    file.tags = TagsIfWanted(place, result);
    file.path = (std::filesystem::path(folder) / file.name).string();
    file.at = EntryAtDownloadPath(file.path);
    file.declared = result.declared;
    files.push_back(std::move(file));
  }
  return files;
}

// A hit whose artist allows no download is never downloaded: the user is told which, in one
// message, and they leave the download.
std::vector<SearchResult> LeaveOutStreamOnly(QWidget* owner, std::vector<SearchResult> results) {
  QStringList refused;
  for (const SearchResult& result : results) {
    if (result.streamOnly) refused << ToQString(TitleOf(result));
  }
  if (refused.isEmpty()) return results;
  const QString title = owner ? owner->windowTitle() : QString();
  Prompts().Message(owner, MessageKind::Information, title,
                    UiText(strings::kStreamOnlyLeftOut).arg(refused.join('\n')));
  std::erase_if(results, [](const SearchResult& result) { return result.streamOnly; });
  return results;
}

// LeaveOutStreamOnly for hits with their terms.
std::vector<TermHit> LeaveOutStreamOnlyHits(QWidget* owner, std::vector<TermHit> results) {
  std::vector<SearchResult> refused;
  for (const TermHit& result : results) {
    if (result.hit.streamOnly) refused.push_back(result.hit);
  }
  if (refused.empty()) return results;
  LeaveOutStreamOnly(owner, std::move(refused));
  std::erase_if(results, [](const TermHit& result) { return result.hit.streamOnly; });
  return results;
}

// The files whose names are directories cannot be downloaded at all: the user is told which,
// in one message, and they leave the plan. Asking whether to replace them would offer what
// no download can do.
std::vector<PlannedFile> RefuseDirectories(QWidget* owner, const std::string& folder,
                                           std::vector<PlannedFile> files) {
  QStringList refused;
  for (const PlannedFile& file : files) {
    if (file.at == DownloadPathEntry::Directory) {
      refused << ToQString(file.name) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(std::strerror(EISDIR));
    }
  }
  if (refused.isEmpty()) return files;
  const QString title = owner ? owner->windowTitle() : QString();
  Prompts().Message(
      owner, MessageKind::Error, title,
      UiText(strings::kFilesAtFolders).arg(PathToQString(folder), refused.join('\n')));
  std::erase_if(files,
                [](const PlannedFile& file) { return file.at == DownloadPathEntry::Directory; });
  return files;
}

// The files to download, after the one question about the files already there; none when
// the user cancels.
std::vector<PlannedFile> AskAboutTakenFiles(QWidget* owner, const std::string& folder,
                                            std::vector<PlannedFile> files) {
  const auto taken = [](const PlannedFile& file) { return file.at == DownloadPathEntry::Taken; };
  QStringList names;
  for (const PlannedFile& file : files) {
    if (taken(file)) names << ToQString(file.name);
  }
  if (names.isEmpty()) return files;
  switch (Prompts().AskExistingFiles(owner, PathToQString(folder), names)) {
    case ExistingFilesAnswer::Replace:
      return files;
    case ExistingFilesAnswer::Skip:
      std::erase_if(files, taken);
      return files;
    case ExistingFilesAnswer::Cancel:
      break;
  }
  return {};
}

// The rows for hits (none of them stream-only) in folder, each named by the template with
// its own term.
void DownloadTermHitsInto(const DownloadPlace& place, const std::string& folder,
                          const std::vector<TermHit>& hits) {
  const std::vector<PlannedFile> files = AskAboutTakenFiles(
      place.dialogOwner, folder,
      RefuseDirectories(place.dialogOwner, folder, PlanFiles(place, folder, hits)));
  if (files.empty()) return;

  TransfersWindow* transfers = place.transfers ? place.transfers() : nullptr;
  if (transfers == nullptr) return;
  transfers->raise();
  transfers->activateWindow();
  std::vector<int> ids;
  for (const PlannedFile& file : files) {
    ids.push_back(
        transfers->AddTransfer(file.name, file.url, file.path, file.declared, file.tags, folder));
  }
  // The command's folder, which the template's folders are under.
  if (place.rowsAdded) place.rowsAdded(ids, folder);
}

}  // namespace

TransfersWindow* OpenTransfersWindow(DownloadQueue& queue, TransfersWindow::PlayerSource player,
                                     QSize size) {
  auto* window = new TransfersWindow(queue, std::move(player), nullptr);
  window->setAttribute(Qt::WA_DeleteOnClose);
  if (size.isValid()) window->resize(size);
  window->show();
  return window;
}

void OnDownload(const DownloadPlace& place, const SearchResult& result, const std::string& term) {
  if (LeaveOutStreamOnly(place.dialogOwner, {result}).empty()) return;
  const std::string name = DownloadFileNameFor(result, {place.nameTemplate, term});
  const QString shownName = ToQString(name);
  FileDialogRequest request;
  request.filter = UiText(QT_TRANSLATE_NOOP("velmora", "mp3 file (*.mp3)"));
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
  const int id = transfers->AddTransfer(name, result.url, path, result.declared,
                                        TagsIfWanted(place, result), place.downloadDir);
  if (place.rowsAdded) place.rowsAdded({id}, std::filesystem::path(path).parent_path().string());
}

void OnDownloadMany(const DownloadPlace& place, const std::vector<SearchResult>& hits,
                    const std::vector<std::string>& terms) {
  const std::vector<TermHit> results =
      LeaveOutStreamOnlyHits(place.dialogOwner, WithTheirTerms(hits, terms));
  if (results.empty()) return;
  const QString startDir = place.downloadDir.empty() ? QString() : PathToQString(place.downloadDir);
  const std::optional<QString> picked =
      Prompts().PickFolder(place.dialogOwner, UiText(strings::kFolderPrompt), startDir);
  if (!picked || picked->isEmpty()) return;
  DownloadTermHitsInto(place, QStringToPath(*picked), results);
}

void DownloadManyInto(const DownloadPlace& place, const std::string& folder,
                      const std::vector<SearchResult>& hits,
                      const std::vector<std::string>& terms) {
  DownloadTermHitsInto(place, folder, WithTheirTerms(hits, terms));
}

std::optional<std::string> DefaultOrPickedFolder(const DownloadPlace& place) {
  if (!place.downloadDir.empty()) return place.downloadDir;
  const std::optional<QString> picked =
      Prompts().PickFolder(place.dialogOwner, UiText(strings::kFolderPrompt), {});
  if (!picked || picked->isEmpty()) return std::nullopt;
  return QStringToPath(*picked);
}

}  // namespace velmora
