#include "app/BatchDownloadPlan.h"

#include <sys/stat.h>

#include <string_view>

#include "app/BatchText.h"
#include "config/FileIo.h"
#include "downloads/DownloadFileName.h"
#include "engines/AsciiText.h"

namespace velmora {
namespace {

constexpr char kDefaultExtension[] = ".mp3";

// Where a name's extension begins; its size when it has none.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  if (name.find(' ', dot) != std::string_view::npos) return name.size();
  return dot;
}

bool EntryExists(const std::string& path) {
  struct stat entry {};
  return ::lstat(path.c_str(), &entry) == 0;
}

std::string CaseKey(std::string name) {
  for (char& c : name) c = LowerAscii(c);
  return name;
}

// The names given so far in a run, compared with ASCII letters in one case.
class TakenNames {
 public:
  // name, or the first numbered name after it that is not taken yet; taken from now on.
  std::string Take(const std::string& name) {
    std::string candidate = name;
    for (int number = 2; !names_.insert(CaseKey(candidate)).second; ++number) {
      candidate = NumberedFileName(name, number);
    }
    return candidate;
  }

 private:
  std::unordered_set<std::string> names_;
};

}  // namespace

std::string BatchFileName(const SearchResult& hit) {
  std::string name = BatchTextAsUtf8(DownloadFileNameFor(hit));
  if (name.find('.') == std::string::npos) name += kDefaultExtension;
  return name;
}

std::string NumberedFileName(const std::string& name, int number) {
  const std::size_t extension = ExtensionStart(name);
  return name.substr(0, extension) + " (" + std::to_string(number) + ")" + name.substr(extension);
}

BatchDownloadPlan PlanBatchDownloads(const std::vector<SearchResult>& hits, const std::string& dir,
                                     const std::unordered_set<std::string>& archived,
                                     bool overwrite) {
  BatchDownloadPlan plan;
  std::unordered_set<std::string> links;
  TakenNames names;
  for (const SearchResult& hit : hits) {
    if (!links.insert(hit.url).second) continue;
    if (archived.contains(hit.url)) {
      ++plan.skipped;
      continue;
    }
    std::string path = JoinPath(dir, names.Take(BatchFileName(hit)));
    if (!overwrite && EntryExists(path)) {
      ++plan.skipped;
      continue;
    }
    plan.files.push_back({hit.url, std::move(path)});
  }
  return plan;
}

}  // namespace velmora
