/*
 * Runs ParseTrackIndexPage over the whole input, as text, through the checks of TakeAllChecked.
 */
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  fuzz::TakeAllChecked({&ParseTrackIndexPage, "Playtime </h4>", "http", fuzz::kMaxTimeLength},
                       fuzz::AsText(data, size));
  return 0;
}
