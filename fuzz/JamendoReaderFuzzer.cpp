#include "ServiceFuzzChecks.h"
#include "engines/ServiceReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view page = fuzz::AsText(data, size);
  fuzz::ReadServiceChecked(
      Reader::Jamendo, [&](const OnCandidate& on) { return ReadJamendoPage(page, on); },
      [](const Candidate& candidate) {
        fuzz::Check(candidate.fileType == "mp3", "a track not declared mp3");
      });
  return 0;
}
