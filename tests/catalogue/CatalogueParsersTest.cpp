// The program's own parsers over the pages the server gives: they must find exactly the
// catalogue's hits.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/CatalogueHits.h"
#include "catalogue/ServerTestSupport.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "engines/PageParsers.h"

namespace velmora::testing {
namespace {

TEST_F(CatalogueServerTest, TheEngineParsersFindExactlyTheCataloguesHits) {
  StartServer();
  for (const TermCase& c : CatalogueTermCases()) {
    const std::vector<int> engines = c.artistOnly
                                         ? std::vector<int>{TrackIndexArtist}
                                         : std::vector<int>{MetaSearch, TrackIndex, BlogPlaylists};
    for (const int engine : engines) {
      SCOPED_TRACE("term \"" + c.term + "\", engine " + std::to_string(engine));
      // The page text as the program fetches it: every LF removed.
      std::string page = FetchEnginePage(c.term, engine).body;
      page.erase(std::remove(page.begin(), page.end(), '\n'), page.end());
      std::vector<Candidate> found;
      ReaderOf(FindEngine(engine)->reader).readPage(page, [&](const Candidate& cand) {
        found.push_back(cand);
      });
      ASSERT_EQ(found.size(), c.hits.size());
      for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].link, kFileUrlStart + c.hits[i].file);
        EXPECT_EQ(found[i].length, engine == BlogPlaylists ? -1 : c.hits[i].length);
        if (engine == BlogPlaylists) {
          EXPECT_EQ(found[i].title, c.hits[i].name);
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmora::testing
