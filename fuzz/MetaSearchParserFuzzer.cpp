/*
 * Hands the whole input, as text, to the checked MetaSearch reader.
 */
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velmora::fuzz::ReadChecked(velmora::Reader::MetaSearch, velmora::fuzz::AsText(data, size));
  return 0;
}
