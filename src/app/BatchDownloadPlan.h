#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// One file the batch mode downloads: the hit's link and where it goes.
struct BatchFile {
  std::string url;
  std::string path;
};

// What the downloads of a run are: the files to fetch, in the order of the hits, and how many
// hits were skipped because their link is in the archive or their file is already there.
struct BatchDownloadPlan {
  std::vector<BatchFile> files;
  int skipped = 0;
};

// The name a hit's file gets, as the download command's dialog would save it when its
// proposal is taken: DownloadFileNameFor the hit, in UTF-8 as the dialog shows it (a title
// that is not UTF-8 is Windows-1252 text), with the dialog's ".mp3" added when the name holds
// no dot at all.
std::string BatchFileName(const SearchResult& hit);

// name with " (number)" before its extension: "Song.mp3" as "Song (2).mp3". The extension is
// what follows the last dot, unless that dot begins the name or a blank follows it ("Mr.
// Smith" has none, and becomes "Mr. Smith (2)").
std::string NumberedFileName(const std::string& name, int number);

// The files of these hits in folder dir, each link once: a link in archived is skipped, and
// so is a hit whose file (any kind of entry) is there already, unless overwrite. Two hits
// that would get the same name (ASCII letters in any case, as a folder on a memory card
// compares them) get " (2)", " (3)", ... on the later ones.
BatchDownloadPlan PlanBatchDownloads(const std::vector<SearchResult>& hits, const std::string& dir,
                                     const std::unordered_set<std::string>& archived,
                                     bool overwrite);

}  // namespace velmora
