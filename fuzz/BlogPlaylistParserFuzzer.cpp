/*
 * Hands the raw fuzz input, as one page, to the checks for ParseBlogPlaylist.
 */
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  fuzz::TakeAllChecked({&ParseBlogPlaylist, "#EXTINF:-1,", "http://", -1},
                       fuzz::AsText(data, size));
  return 0;
}
