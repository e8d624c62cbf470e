#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "search/ResultStore.h"

namespace velmora {

// Which hits are already downloaded: those whose link is among the links downloaded before
// (the record, SetLinks), and those whose file name (DownloadFileNameFor under the settings'
// template, as "Download" proposes it, or the name an older version gave it,
// OlderDownloadFileNameFor) is taken in the download folder. The folder is looked at when hits
// arrive (Look), when the folder changes (LookAgain) and when a download ends there (Arrived);
// reading a mark (Marked) touches no file. GUI thread, beside the store the hits are in.
class DownloadMarks {
 public:
  // "" for no folder: nothing is marked.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& Folder() const { return folder_; }
  // The settings' "File names"; "" is the default template.
  void SetNameTemplate(std::string nameTemplate) { nameTemplate_ = std::move(nameTemplate); }
  // The links downloaded before (ReadDownloadedLinks): each marks its hits wherever their
  // files went.
  void SetLinks(std::unordered_set<std::string> links) { links_ = std::move(links); }

  bool Marked(TreeItem hit) const { return marked_.count(hit) != 0; }
  // Looks up the term's hits [first, last].
  void Look(const ResultStore& store, int termRow, int first, int last);
  // Looks up every hit again; the hits whose mark changed, by place.
  std::vector<ResultStore::Place> LookAgain(const ResultStore& store);
  // The file of link arrived at path: marks the hits of that link, and when it is in the
  // folder those proposing its name, and gives their places.
  std::vector<ResultStore::Place> Arrived(const ResultStore& store, const std::string& path,
                                          const std::string& link = {});
  // The term's hits [first, last] (or, with termRow < 0, the terms [first, last]) are going.
  void Forget(const ResultStore& store, int termRow, int first, int last);
  void Clear() { marked_.clear(); }

 private:
  bool Taken(const SearchResult& hit, std::string_view term) const;
  bool NameTaken(const std::string& name) const;
  std::string NameInFolder(const std::string& path) const;

  std::string folder_;
  std::string nameTemplate_;
  std::unordered_set<std::string> links_;
  std::unordered_set<TreeItem> marked_;
};

}  // namespace velmora
