#include "ServiceFuzzChecks.h"
#include "engines/ServiceFailures.h"
#include "engines/ServiceReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view page = fuzz::AsText(data, size);
  fuzz::ReadServiceChecked(
      Reader::Jamendo, [&](const OnCandidate& on) { return ReadJamendoPage(page, on); },
      [](const Candidate& candidate) {
        fuzz::Check(candidate.fileType == "mp3", "a track not declared mp3");
      });
  // The same answer read as a refusal, as every answer of the engine is before it is read.
  if (const std::optional<std::string> refusal = ReadJamendoFailure(page)) {
    fuzz::Check(!refusal->empty(), "a refusal without words");
  }
  return 0;
}
