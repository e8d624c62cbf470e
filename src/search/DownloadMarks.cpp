/*
 * Keeps the set of hits whose proposed file name already exists in the download folder. Marks are
 * stored by the hit's identity in the store, not by its row, so they stay with their hits when
 * other rows go. The disk is asked when hits arrive or the folder changes, while a finished
 * download is matched by name alone.
 */
#include "search/DownloadMarks.h"

#include <QFileInfo>

#include <filesystem>

#include "downloads/DownloadFileName.h"
#include "ui/TextBridge.h"

namespace velmora {
namespace {

constexpr char kDefaultExtension[] = ".mp3";

// Appending an empty part leaves one trailing separator, so "/a/b", "/a/b/" and "/a/./b" all
// become "/a/b/" and compare equal. The work is on the text only: links are not resolved.
std::filesystem::path NormalFolder(const std::string& folder) {
  return std::filesystem::path(folder).lexically_normal() / "";
}

}  // namespace

std::string ProposedFileName(const std::string& title) {
  const std::string titleName = MakeDownloadFileName(title);
  const QString shown = ListTextToQString(titleName, ListEncodingOf(titleName));
  std::string name = ToBytes(shown);
  // Whatever follows the last dot counts as an extension: "song" becomes "song.mp3", while
  // "song.flac" stays.
  if (QFileInfo(shown).suffix().isEmpty()) name += kDefaultExtension;
  return name;
}

// A link or anything else in the name's place counts: the download would replace it.
bool DownloadMarks::Taken(const std::string& title) const {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(
      std::filesystem::path(folder_) / ProposedFileName(title), error);
  // A lookup that fails, for instance in a folder that cannot be read, counts as not taken.
  return !error && std::filesystem::exists(status);
}

// Only adds marks; one that no longer holds is removed by LookAgain or Forget.
void DownloadMarks::Look(const ResultStore& store, int termRow, int first, int last) {
  if (folder_.empty()) return;
  for (int hit = first; hit <= last; ++hit) {
    if (Taken(store.Hit(termRow, hit).title)) marked_.insert(store.HitAt(termRow, hit));
  }
}

std::vector<ResultStore::Place> DownloadMarks::LookAgain(const ResultStore& store) {
  std::vector<ResultStore::Place> changed;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const TreeItem item = store.HitAt(term, hit);
      // With no folder each hit counts as not taken, so the walk removes the existing marks and
      // reports them as changed.
      const bool taken = !folder_.empty() && Taken(store.Hit(term, hit).title);
      if (taken == Marked(item)) continue;
      if (taken) {
        marked_.insert(item);
      } else {
        marked_.erase(item);
      }
      changed.push_back({term, hit});
    }
  }
  return changed;
}

// The proposed name of a UTF-8 title is as long as the title, or four bytes longer: the
// length picks the few hits worth making a name for.
std::vector<ResultStore::Place> DownloadMarks::Arrived(const ResultStore& store,
                                                       const std::string& path) {
  std::vector<ResultStore::Place> changed;
  const std::filesystem::path file(path);
  if (folder_.empty() || NormalFolder(file.parent_path().string()) != NormalFolder(folder_)) {
    return changed;
  }
  const std::string name = file.filename().string();
  const std::size_t extension = sizeof kDefaultExtension - 1;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const std::string& title = store.Hit(term, hit).title;
      // For a file "Song.mp3" of 8 bytes, titles of 8 bytes or of 4 can fit.
      const bool fitting = title.size() == name.size() || title.size() + extension == name.size();
      // A title that is not UTF-8 can change length when converted, so its length rules nothing
      // out and the name has to be made.
      if (!fitting && ListEncodingOf(title) == ListEncoding::Utf8) continue;
      const TreeItem item = store.HitAt(term, hit);
      if (Marked(item) || ProposedFileName(title) != name) continue;
      marked_.insert(item);
      changed.push_back({term, hit});
    }
  }
  return changed;
}

// Reads the identities by row, so it has to run while the rows are still in the store.
void DownloadMarks::Forget(const ResultStore& store, int termRow, int first, int last) {
  if (marked_.empty()) return;
  if (termRow >= 0) {
    for (int hit = first; hit <= last; ++hit) marked_.erase(store.HitAt(termRow, hit));
    return;
  }
  for (int term = first; term <= last; ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) marked_.erase(store.HitAt(term, hit));
  }
}

}  // namespace velmora
