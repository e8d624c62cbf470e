#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "downloads/DownloadFileName.h"
#include "search/ResultStore.h"

namespace velmora {

// What the already-downloaded rule looks at: the folder the files go into ("" for none), the
// template they are named by (the settings' "File names", --name-template; "" is the default
// one) and the links downloaded before (the window's record of downloaded links, the batch
// mode's archive; null for none).
struct FilesThere {
  std::string folder;
  std::string nameTemplate;
  const std::unordered_set<std::string>* links = nullptr;
};

// Whether a file of hit is in folder already: under the name its download would get
// (DownloadFileNameFor under naming's template, with its {term}), or under the name an older
// version gave it (OlderDownloadFileNameFor), a library kept from then. A link or anything else
// in either name's place counts, since the download would replace it. Reads the folder; any
// thread.
bool DownloadFileIsIn(const std::string& folder, const SearchResult& hit, const FileNaming& naming);
// The older name's part of it alone, for a caller that looks at the current name itself.
bool OlderDownloadFileIsIn(const std::string& folder, const SearchResult& hit);

// The already-downloaded mark's one rule, which the window's mark, "Download best of each
// term", --download's skip and --wanted all go by: hit (found for term) is downloaded when its
// link is among there's links, or its file is in there's folder (DownloadFileIsIn). Any thread.
bool IsAlreadyDownloaded(const FilesThere& there, const SearchResult& hit, std::string_view term);

// A term's file is there when any of its hits is already downloaded.
bool TermFileIsIn(const FilesThere& there, const ResultStore& store, int termRow);

// Which hits are already downloaded (IsAlreadyDownloaded: the links downloaded before, SetLinks,
// and the files in the download folder under the settings' template or an older version's
// name). The folder is looked at when hits arrive (Look), when the folder changes (LookAgain)
// and when a download ends there (Arrived); reading a mark (Marked) touches no file. GUI
// thread, beside the store the hits are in.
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
  // The rule the marks go by, over folder (the download folder or another), for as long as
  // these marks are not changed.
  FilesThere ThereIn(std::string folder) const {
    return {std::move(folder), nameTemplate_, &links_};
  }

 private:
  bool Taken(const SearchResult& hit, std::string_view term) const;
  std::string NameInFolder(const std::string& path) const;

  std::string folder_;
  std::string nameTemplate_;
  std::unordered_set<std::string> links_;
  std::unordered_set<TreeItem> marked_;
};

}  // namespace velmora
