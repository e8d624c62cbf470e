// Runs whole pages through ParsePageCandidates the way the search worker does: one page,
// then a second page appended to what the first loop left over. The loop must give exactly
// what single parser calls give on the same text, candidates and left-over alike.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzChecks.h"
#include "engines/EngineIndex.h"

namespace velmora::fuzz {
namespace {

bool Same(const Candidate& a, const Candidate& b) {
  return a.link == b.link && a.length == b.length && a.title == b.title;
}

PageParser ParserOf(int engine) {
  switch (engine) {
    case MetaSearch:
      return &ParseMetaSearchPage;
    case TrackIndex:
    case TrackIndexArtist:
      return &ParseTrackIndexPage;
    case BlogPlaylists:
      return &ParseBlogPlaylist;
    default:
      return nullptr;
  }
}

// The single-call reference: candidates in order, and the text narrowed as the loop leaves it.
std::vector<Candidate> TakeOneByOne(int engine, std::string_view& text) {
  std::vector<Candidate> taken;
  const PageParser parser = ParserOf(engine);
  if (parser == nullptr) return taken;
  while (std::optional<Candidate> candidate = parser(text)) taken.push_back(std::move(*candidate));
  return taken;
}

void ParseAndCompare(int engine, std::string& page) {
  const std::string before = page;
  std::string_view reference = before;
  const std::vector<Candidate> expected = TakeOneByOne(engine, reference);
  std::vector<Candidate> found;
  const int count =
      ParsePageCandidates(engine, page, [&](const Candidate& c) { found.push_back(c); });
  Check(count == static_cast<int>(found.size()), "count differs from candidates reported");
  Check(found.size() == expected.size(), "loop and single calls differ in number");
  for (std::size_t i = 0; i < found.size(); ++i) {
    Check(Same(found[i], expected[i]), "loop and single calls differ in a candidate");
  }
  Check(page == reference, "loop and single calls leave different text");
}

}  // namespace
}  // namespace velmora::fuzz

// Input: one byte choosing the engine (one value stands for an unknown index), one byte
// choosing where the first page ends, then the bytes of both pages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int engine = data[0] % (velmora::kEngineCount + 1);
  const std::string_view pages = velmora::fuzz::AsText(data + 2, size - 2);
  const std::size_t split = pages.size() * data[1] / 255;
  std::string page(pages.substr(0, split));
  velmora::fuzz::ParseAndCompare(engine, page);
  page += pages.substr(split);
  velmora::fuzz::ParseAndCompare(engine, page);
  return 0;
}
