#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "downloads/TransfersWindow.h"
#include "search/SearchResult.h"

class QWidget;

namespace velmora {

// What the download command needs of the window it runs for: the owner of its save dialog,
// the default download directory ("" for none), and the transfers window to add the row to
// (the open one, else a new one; null: nowhere, and nothing is downloaded); and who is told
// of each command's rows once they are added (their transfer ids, as AddTransfer returns
// them, and the folder they are saved in, under which the template may make folders; may be
// empty). Every command that adds rows tells it: "Download" of one hit or several, and
// DownloadManyInto's callers. nameTemplate and writeTags are the settings' "File names" and
// "Write tags into downloaded files".
struct DownloadPlace {
  QWidget* dialogOwner = nullptr;
  std::string downloadDir;
  std::function<TransfersWindow*()> transfers;
  std::string nameTemplate{};
  bool writeTags = false;
  std::function<void(const std::vector<int>& ids, const std::string& folder)> rowsAdded = nullptr;
};

// Makes and shows a new "File Transfers" window over the queue's rows, a top-level window of
// its own that deletes itself once closed; player is asked as rows are played. A valid size
// is the window's size as it is shown (the one it had when last closed). GUI thread.
TransfersWindow* OpenTransfersWindow(DownloadQueue& queue, TransfersWindow::PlayerSource player,
                                     QSize size = {});

// "Download" on a hit: proposes the file name made from the title in a save dialog (".mp3",
// opening in the default download directory when one is set), then brings the place's
// transfers window to the front, adds a row to it and starts it. Nothing happens when the
// dialog is cancelled. A hit whose artist allows no download (streamOnly) is not downloaded:
// a message says so and no dialog opens. GUI thread; returns at once.
// term is the text of the term the hit was found for, the template's {term}.
void OnDownload(const DownloadPlace& place, const SearchResult& result,
                const std::string& term = {});

// "Download" on several hits: first leaves out the hits whose artists allow no download
// (streamOnly), naming them in one message (nothing more happens when none is left); then
// asks once for a folder (opening in the default download directory when one is set), then
// adds one row per hit, in order, each saved under the name "Download" proposes
// (DownloadFileNameFor; a name an earlier hit of the same download took, letters in either
// case, gets " (2)", " (3)", ... before its extension). A name that is a
// directory in the folder (or a link to one) is a failure: those hits are not downloaded, and
// one error message names them ("Is a directory"). When some of the other names are taken in
// the folder, asks once whether to replace them, skip them or download nothing. Nothing
// happens when the picker is cancelled. GUI thread; returns at once.
// terms holds each hit's term text, in the same order (a hit past its end has none).
void OnDownloadMany(const DownloadPlace& place, const std::vector<SearchResult>& hits,
                    const std::vector<std::string>& terms = {});

// The part of OnDownloadMany after the folder is known: the rows for hits (none of them
// stream-only) in folder, under the same names (terms paired with hits as there, each the
// template's {term} of its hit), with the same tags, the same refusal of names that are
// directories and the same one question about names taken. GUI thread; returns at once.
void DownloadManyInto(const DownloadPlace& place, const std::string& folder,
                      const std::vector<SearchResult>& hits,
                      const std::vector<std::string>& terms = {});

// Where a download that asks no dialog per file goes: the default download directory, or,
// when none is set, the folder picked in OnDownloadMany's picker, asked once; nothing when
// the picker is cancelled. GUI thread.
std::optional<std::string> DefaultOrPickedFolder(const DownloadPlace& place);

}  // namespace velmora
