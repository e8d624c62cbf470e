#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "downloads/FileTags.h"
#include "search/SearchResult.h"

namespace velmora {

// One file the batch mode downloads: the hit's link, where it goes, and what its source
// declares of it.
struct BatchFile {
  std::string url;
  std::string path;
  std::optional<DeclaredFile> declared{};
  std::optional<FileTags> tags{};  // written into the file before it takes its place
  std::string foldersUnder{};      // the folder: a template's folders below it are made
};

// A hit whose file cannot be placed at all, and why ("Is a directory"): a failure of its own,
// found before any request.
struct BatchRefusedFile {
  std::string url;
  std::string reason;
};

// What the downloads of a run are: the files to fetch, in the order of the hits, the hits
// refused before a request, the links (as handed on, HandedOverLink) of the hits whose
// artists allow no download, and how many hits were skipped: those, and those whose link is
// in the archive or whose file is already there.
struct BatchDownloadPlan {
  std::vector<BatchFile> files;
  std::vector<BatchRefusedFile> refused;
  std::vector<std::string> streamOnly;
  int skipped = 0;
};

// What the plan goes by beside the hits: the folder, the links of the archive, whether an
// existing file is fetched again, and the run's own files (its list, archive, export,
// config.ini, engines.json), which no download replaces, whatever overwrite says.
struct BatchPlanInputs {
  std::string dir;
  const std::unordered_set<std::string>* archived = nullptr;
  bool overwrite = false;
  std::vector<std::string> ownFiles;
  // The files' name template ("" for the default) and whether they get their hits' tags.
  std::string nameTemplate;
  bool tags = false;
  // Each hit's term text, by the hits' places (the template's {term}); none past its end.
  std::vector<std::string> terms;
};

// The files of these hits in the folder, each link once, named by DownloadFileNameFor: a hit
// whose artist allows no download (streamOnly) is skipped and listed, a link in the archive
// is skipped, and so is a hit whose file (any kind of entry but a directory) is there
// already, under its name or the name an older version gave it (OlderDownloadFileNameFor),
// unless overwrite; a directory at its name refuses it. Two hits that would get
// the same name (ASCII letters in any case, as a folder on a memory card compares them) get
// " (2)", " (3)", ... on the later ones, and so does a hit whose name is one of the run's own
// files in the folder (by the path given or the file it leads to).
BatchDownloadPlan PlanBatchDownloads(const std::vector<SearchResult>& hits,
                                     const BatchPlanInputs& inputs);

}  // namespace velmora
