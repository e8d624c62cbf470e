// Runs a page through the engine table the way the search worker does: the first byte picks
// the engine (one value stands for an index no engine has, which must find no reader), the
// rest is the page.
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int engine = data[0] % ((velmora::EngineCount() + 1));
  velmora::fuzz::ReadWithEngine(engine, velmora::fuzz::AsText(data + 1, size - 1));
  return 0;
}
