#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "search/ResultStore.h"

namespace velmora {

// Whether the file a download of hit would make in folder (DownloadFileNameFor) is there
// already: the already-downloaded mark's one rule. A link or anything else in the name's place
// counts, since the download would replace it. Reads the folder; any thread.
bool DownloadFileIsIn(const std::string& folder, const SearchResult& hit);

// A term's file is there when any of its hits' files is in folder.
bool TermFileIsIn(const std::string& folder, const ResultStore& store, int termRow);

// Which hits are already downloaded: those whose file name (DownloadFileNameFor, as
// "Download" proposes it) is taken in the download folder. The folder is looked at when hits arrive
// (Look), when the folder changes (LookAgain) and when a download ends there (Arrived); reading a
// mark (Marked) touches no file. GUI thread, beside the store the hits are in.
class DownloadMarks {
 public:
  // "" for no folder: nothing is marked.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& Folder() const { return folder_; }

  bool Marked(TreeItem hit) const { return marked_.count(hit) != 0; }
  // Looks up the term's hits [first, last].
  void Look(const ResultStore& store, int termRow, int first, int last);
  // Looks up every hit again; the hits whose mark changed, by place.
  std::vector<ResultStore::Place> LookAgain(const ResultStore& store);
  // A file arrived at path: when it is in the folder, marks the hits proposing its name and
  // gives their places.
  std::vector<ResultStore::Place> Arrived(const ResultStore& store, const std::string& path);
  // The term's hits [first, last] (or, with termRow < 0, the terms [first, last]) are going.
  void Forget(const ResultStore& store, int termRow, int first, int last);
  void Clear() { marked_.clear(); }

 private:
  bool Taken(const SearchResult& hit) const;

  std::string folder_;
  std::unordered_set<TreeItem> marked_;
};

}  // namespace velmora
