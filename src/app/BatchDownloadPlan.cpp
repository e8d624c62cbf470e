#include "app/BatchDownloadPlan.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/FileIo.h"
#include "downloads/DownloadFileName.h"
#include "search/HitLink.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

bool SameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a.empty() ? fs::path(".") : a, b.empty() ? fs::path(".") : b, error) &&
         !error;
}

// Keeps the names of the run's own files in dir from every download: each file's name as the
// run was given it, and the name of the file it leads to, when either is in dir.
void ReserveOwnFiles(const BatchPlanInputs& inputs, DownloadNames& names) {
  for (const std::string& own : inputs.ownFiles) {
    const fs::path given(own);
    std::error_code error;
    const fs::path real = fs::weakly_canonical(given, error);
    for (const fs::path& path : {given, error ? given : real}) {
      if (path.has_filename() && SameDirectory(path.parent_path(), inputs.dir)) {
        names.Reserve(path.filename().string());
      }
    }
  }
}

}  // namespace

BatchDownloadPlan PlanBatchDownloads(const std::vector<SearchResult>& hits,
                                     const BatchPlanInputs& inputs) {
  BatchDownloadPlan plan;
  std::unordered_set<std::string> links;
  DownloadNames names;
  ReserveOwnFiles(inputs, names);
  for (const SearchResult& hit : hits) {
    if (!links.insert(hit.url).second) continue;
    if (hit.streamOnly) {
      plan.streamOnly.push_back(HandedOverLink(hit));
      ++plan.skipped;
      continue;
    }
    if (inputs.archived != nullptr && inputs.archived->contains(hit.url)) {
      ++plan.skipped;
      continue;
    }
    std::string path = JoinPath(inputs.dir, names.Take(DownloadFileNameFor(hit)));
    const DownloadPathEntry entry = EntryAtDownloadPath(path);
    if (entry == DownloadPathEntry::Directory) {
      plan.refused.push_back({hit.url, std::strerror(EISDIR)});
    } else if (entry == DownloadPathEntry::Taken && !inputs.overwrite) {
      ++plan.skipped;
    } else {
      plan.files.push_back({hit.url, std::move(path), hit.declared});
    }
  }
  return plan;
}

}  // namespace velmora
