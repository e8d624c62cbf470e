/*
 * Turns a run's hits into files to fetch, refusals and skips, in one pass that itself downloads
 * nothing. The names of the run's own files are reserved first, so that no hit can be given one.
 * Each hit then passes the checks on its link before it takes a name and the disk is looked at.
 */
#include "app/BatchDownloadPlan.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/FileIo.h"
#include "downloads/DownloadFileName.h"
#include "search/DownloadMarks.h"
#include "search/HitLink.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

bool SameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // A bare name such as "list.txt" has an empty parent path, which stands for the current
  // directory here.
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
    // With dir /music, a list given as /home/list.txt that links to /music/a.txt reserves a.txt.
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
  for (std::size_t at = 0; at < hits.size(); ++at) {
    const SearchResult& hit = hits[at];
    // A repeated link is dropped without being counted as skipped.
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
    const std::string term = at < inputs.terms.size() ? inputs.terms[at] : std::string();
    // Taken before the disk is checked: a hit skipped below still holds its name against later
    // ones.
    std::string path =
        JoinPath(inputs.dir, names.Take(DownloadFileNameFor(hit, {inputs.nameTemplate, term})));
    const DownloadPathEntry entry = EntryAtDownloadPath(path);
    // Tested ahead of overwrite, which therefore never lifts this refusal.
    if (entry == DownloadPathEntry::Directory) {
      plan.refused.push_back({hit.url, std::strerror(EISDIR)});
    } else if ((entry == DownloadPathEntry::Taken || OlderDownloadFileIsIn(inputs.dir, hit)) &&
               !inputs.overwrite) {
      ++plan.skipped;
    } else {
      plan.files.push_back({hit.url, std::move(path), hit.declared,
                            inputs.tags ? std::optional<FileTags>(TagsFor(hit)) : std::nullopt,
                            inputs.dir});
    }
  }
  return plan;
}

}  // namespace velmora
