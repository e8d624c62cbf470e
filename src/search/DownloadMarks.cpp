#include "search/DownloadMarks.h"

#include <filesystem>

#include "downloads/DownloadFileName.h"

namespace velmora {
namespace {

std::filesystem::path NormalFolder(const std::string& folder) {
  return std::filesystem::path(folder).lexically_normal() / "";
}

}  // namespace

bool DownloadFileIsIn(const std::string& folder, const SearchResult& hit) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(
      std::filesystem::path(folder) / DownloadFileNameFor(hit), error);
  return !error && std::filesystem::exists(status);
}

bool TermFileIsIn(const std::string& folder, const ResultStore& store, int termRow) {
  for (const SearchResult& hit : store.Hits(termRow)) {
    if (DownloadFileIsIn(folder, hit)) return true;
  }
  return false;
}

bool DownloadMarks::Taken(const SearchResult& hit) const {
  return DownloadFileIsIn(folder_, hit);
}

void DownloadMarks::Look(const ResultStore& store, int termRow, int first, int last) {
  if (folder_.empty()) return;
  for (int hit = first; hit <= last; ++hit) {
    if (Taken(store.Hit(termRow, hit))) marked_.insert(store.HitAt(termRow, hit));
  }
}

std::vector<ResultStore::Place> DownloadMarks::LookAgain(const ResultStore& store) {
  std::vector<ResultStore::Place> changed;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const TreeItem item = store.HitAt(term, hit);
      const bool taken = !folder_.empty() && Taken(store.Hit(term, hit));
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

std::vector<ResultStore::Place> DownloadMarks::Arrived(const ResultStore& store,
                                                       const std::string& path) {
  std::vector<ResultStore::Place> changed;
  const std::filesystem::path file(path);
  if (folder_.empty() || NormalFolder(file.parent_path().string()) != NormalFolder(folder_)) {
    return changed;
  }
  const std::string name = file.filename().string();
  if (name.empty()) return changed;
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const SearchResult& record = store.Hit(term, hit);
      if (!MayBeDownloadFileNameOf(record.title, name)) continue;
      const TreeItem item = store.HitAt(term, hit);
      if (Marked(item) || DownloadFileNameFor(record) != name) continue;
      marked_.insert(item);
      changed.push_back({term, hit});
    }
  }
  return changed;
}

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
