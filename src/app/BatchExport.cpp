#include "app/BatchExport.h"

#include <cstdio>

#include "playback/Playlist.h"

namespace velmora {

std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& problem) {
  problem.clear();
  if (arguments.empty() || arguments[0] != "--batch") return std::nullopt;
  const bool plain = arguments.size() == 2;
  const bool exporting = arguments.size() == 4 && arguments[2] == "--export";
  if (!plain && !exporting) {
    problem = "--batch takes exactly one term list and optionally --export FILE";
    return std::nullopt;
  }
  BatchRequest request{arguments[1], std::nullopt};
  if (exporting) request.exportPath = arguments[3];
  return request;
}

int ExportBatchResults(const ResultStore& store, const std::string& path) {
  if (std::optional<std::string> error = WritePlaylist(path, AllResults(store))) {
    std::fprintf(stderr, "velmora: cannot write the playlist \"%s\": %s\n", path.c_str(),
                 error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace velmora
