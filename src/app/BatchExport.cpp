/*
 * Writes all the store's results as one playlist; an error from that becomes a line on standard
 * error and status 1.
 */
#include "app/BatchExport.h"

#include <cstdio>

#include "playback/Playlist.h"
#include "search/ResultStore.h"

namespace velmora {

int ExportBatchResults(const ResultStore& store, const std::string& path) {
  if (std::optional<std::string> error = WritePlaylist(path, AllResults(store))) {
    std::fprintf(stderr, "velmora: cannot write the playlist \"%s\": %s\n", path.c_str(),
                 error->c_str());
    return 1;
  }
  return 0;
}

}  // namespace velmora
