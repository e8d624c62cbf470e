/*
 * Reads the whole input as an Openverse answer under the checks shared by the service readers; the
 * empty callback adds none.
 */
#include "ServiceFuzzChecks.h"
#include "engines/ServiceReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view page = fuzz::AsText(data, size);
  fuzz::ReadServiceChecked(
      Reader::Openverse, [&](const OnCandidate& on) { return ReadOpenversePage(page, on); },
      [](const Candidate&) {});
  return 0;
}
