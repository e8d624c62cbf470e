/*
 * Hands the raw input, as one page, to the checks for ParseMetaSearchPage, with 6039 as the length
 * limit.
 */
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  fuzz::TakeAllChecked({&ParseMetaSearchPage, "alt=\"Audio File\"", "http", fuzz::kMaxTimeLength},
                       fuzz::AsText(data, size));
  return 0;
}
