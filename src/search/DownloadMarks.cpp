/*
 * Tells which hits are already downloaded and keeps a set of marks for them. A hit counts when its
 * link is in a set of known links or when a file with its name, current or older, is in the
 * download folder. Look and LookAgain test hits against the links and the disk, while Arrived
 * updates the marks for one new file by comparing names and links, without reading the disk. Marks
 * are keyed by the store's items, so Forget has to run while the store still has the rows being
 * dropped.
 */
#include "search/DownloadMarks.h"

#include <filesystem>

#include "downloads/DownloadFileName.h"
#include "search/HitText.h"

namespace velmora {
namespace {

// The empty last part makes the result end in a separator, so a prefix test against "/music/" does
// not accept "/music2/a.mp3". Works on the text alone; the disk is not read.
std::filesystem::path NormalFolder(const std::string& folder) {
  return std::filesystem::path(folder).lexically_normal() / "";
}

// A link or anything else in the name's place counts: the download would replace it.
bool NameTakenIn(const std::string& folder, const std::string& name) {
  std::error_code error;
  // symlink_status does not follow a link, so one whose target is gone still counts as taken. A
  // failed query counts as not taken.
  const auto status = std::filesystem::symlink_status(std::filesystem::path(folder) / name, error);
  return !error && std::filesystem::exists(status);
}

bool LinkOrFileThere(const std::string& folder, std::string_view nameTemplate,
                     const std::unordered_set<std::string>* links, const SearchResult& hit,
                     std::string_view term) {
  // The set lookup comes first because it spares the file system queries below. A null links or an
  // empty folder switches off its half of the test.
  if (links != nullptr && links->contains(hit.url)) return true;
  return !folder.empty() && DownloadFileIsIn(folder, hit, {nameTemplate, term});
}

}  // namespace

bool OlderDownloadFileIsIn(const std::string& folder, const SearchResult& hit) {
  const std::optional<std::string> older = OlderDownloadFileNameFor(hit);
  return older && NameTakenIn(folder, *older);
}

bool DownloadFileIsIn(const std::string& folder, const SearchResult& hit,
                      const FileNaming& naming) {
  return NameTakenIn(folder, DownloadFileNameFor(hit, naming)) ||
         OlderDownloadFileIsIn(folder, hit);
}

bool IsAlreadyDownloaded(const FilesThere& there, const SearchResult& hit, std::string_view term) {
  return LinkOrFileThere(there.folder, there.nameTemplate, there.links, hit, term);
}

bool TermFileIsIn(const FilesThere& there, const ResultStore& store, int termRow) {
  const std::string_view term = store.TermText(termRow);
  for (const SearchResult& hit : store.Hits(termRow)) {
    if (IsAlreadyDownloaded(there, hit, term)) return true;
  }
  return false;
}

bool DownloadMarks::Taken(const SearchResult& hit, std::string_view term) const {
  return LinkOrFileThere(folder_, nameTemplate_, &links_, hit, term);
}

// Takes hits first to last, both included, and only adds marks; a mark whose file has gone stays
// until LookAgain or Forget.
void DownloadMarks::Look(const ResultStore& store, int termRow, int first, int last) {
  if (folder_.empty() && links_.empty()) return;
  const std::string_view term = store.TermText(termRow);
  for (int hit = first; hit <= last; ++hit) {
    if (Taken(store.Hit(termRow, hit), term)) marked_.insert(store.HitAt(termRow, hit));
  }
}

std::vector<ResultStore::Place> DownloadMarks::LookAgain(const ResultStore& store) {
  std::vector<ResultStore::Place> changed;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const TreeItem item = store.HitAt(term, hit);
      const bool taken = Taken(store.Hit(term, hit), store.TermText(term));
      // Only hits whose state flips are changed and returned, in row order.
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

// The name of path under the folder ("Artist/Song.mp3"); "" when it is not under it.
std::string DownloadMarks::NameInFolder(const std::string& path) const {
  if (folder_.empty()) return {};
  const std::string folder = NormalFolder(folder_).string();
  const std::string file = std::filesystem::path(path).lexically_normal().string();
  // A path equal to the folder has no name in it, hence <=. With "/music/" and
  // "/music/Artist/Song.mp3" the rest is "Artist/Song.mp3".
  if (file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0) return {};
  return file.substr(folder.size());
}

std::vector<ResultStore::Place> DownloadMarks::Arrived(const ResultStore& store,
                                                       const std::string& path,
                                                       const std::string& link) {
  std::vector<ResultStore::Place> changed;
  // Stored before the early return, so hits looked at later match this link even when the file
  // lies outside the folder.
  if (!link.empty()) links_.insert(link);
  const std::string name = NameInFolder(path);
  if (name.empty() && link.empty()) return changed;
  // The default template's names are the titles': most hits are passed over without a name.
  const bool byTitle = nameTemplate_.empty() || nameTemplate_ == kDefaultNameTemplate;
  std::string title;  // room for the titles made from links
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const SearchResult& record = store.Hit(term, hit);
      const TreeItem item = store.HitAt(term, hit);
      if (Marked(item)) continue;
      const bool named = !name.empty() &&
                         (!byTitle || MayBeDownloadFileNameOf(TitleOf(record, title), name)) &&
                         DownloadFileNameFor(record, {nameTemplate_, store.TermText(term)}) == name;
      // An empty link must not match, or each hit without a url would be marked.
      if (!named && (link.empty() || record.url != link)) continue;
      marked_.insert(item);
      changed.push_back({term, hit});
    }
  }
  return changed;
}

// With termRow 0 or more, first to last are hits of that term; with a negative one they are term
// rows, and all hits of each are forgotten.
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
