#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "search/BestFile.h"
#include "search/DownloadMarks.h"
#include "search/ResultStore.h"

namespace velmora {

// The store as --best has it: every term of store in its row with its label (so the JSON
// lines still give its counts), and under it its best hit alone, or nothing when it has none.
// choices holds one choice per term of store (ChooseBestFileOfEachTerm: a best that may be
// downloaded, as the window's). The session's thread.
ResultStore BestHitsOnly(const ResultStore& store, const std::vector<BestFile>& choices);

// The rows of the terms still wanted, in row order. Without files (no --download), the terms
// without a best hit. With them (what --download leaves: its folder, its name template and the
// archive's links, null without --archive, once the downloads have ended), what counts is what
// the user has: a term is done when one of its hits (any) is already downloaded by the
// window's mark's rule (IsAlreadyDownloaded: its link in the archive, or its file in the
// folder under the name its download gets or an older version's name; anything there
// counts), and wanted otherwise: a term without a best whose hits are not there, and a term
// whose best could not be downloaded. So a second run of the same command names the same
// terms, and a download that failed is not dropped from the list.
std::vector<int> StillWantedTerms(const ResultStore& store, const std::vector<BestFile>& choices,
                                  const FilesThere* files);

// Writes the terms of these rows to path as a term list (WantedListBytes: CR LF, the list's
// own bytes) so that a failure never leaves it half written (ReplaceFileContents); the
// system's reason when it cannot be written.
std::optional<std::string> WriteWantedTerms(const std::string& path, const ResultStore& store,
                                            const std::vector<int>& rows);

// "28 still wanted", the summary's part for the terms still wanted.
std::string StillWantedText(std::size_t wanted);

}  // namespace velmora
