// The page readers as the search worker reaches them: through the engine table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ParserTestSupport.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"
#include "engines/PageParsers.h"
#include "engines/ReaderTable.h"

namespace velmora {
namespace {

std::vector<Candidate> ReadWithEngine(int engine, const std::string& page) {
  return ReadAll(ReaderOf(FindEngine(engine)->reader).readPage, page);
}

// The smallest item each engine's page can hold, with link number n.
std::string TinyItem(int engine, int n) {
  const std::string link = "http://f/" + std::to_string(n);
  switch (engine) {
    case MetaSearch:
      return R"(alt="Audio File"http://r/?)" + link + "\"";
    case BlogPlaylists:
      return "#EXTINF:-1," + link;
    default:
      return "Playtime </h4>\r00:00Play('" + link + "'";
  }
}

// The original engines read their pages with the page readers; the services' engines, whose
// answers take more than one page reader, have none.
TEST(PageReadersTest, EachOriginalEngineHasAPageReaderAndOnlyTheTablesIndexesFindOne) {
  for (int engine = 0; engine < EngineCount(); ++engine) {
    ASSERT_NE(FindEngine(engine), nullptr);
    if (engine > BlogPlaylists) {
      EXPECT_EQ(ReaderOf(FindEngine(engine)->reader).readPage, nullptr) << engine;
      continue;
    }
    EXPECT_TRUE(ReadWithEngine(engine, "<html>nothing to see</html>\r").empty());
  }
  EXPECT_EQ(FindEngine(-1), nullptr);
  EXPECT_EQ(FindEngine(EngineCount()), nullptr);
}

// An original engine is one of the four rows of EngineIndex: its URL made in code and its
// page read by a page reader. A row with only one of the two is none, so the search never
// calls a URL it lacks or reads a service's answer as a page.
TEST(PageReadersTest, TheOriginalEnginesAreTheFourRowsWithAUrlInCodeAndAPageReader) {
  const std::vector<Engine> builtIn = BuiltInEngines();
  for (std::size_t engine = 0; engine < builtIn.size(); ++engine) {
    const bool original = engine <= BlogPlaylists;
    EXPECT_EQ(IsOriginalEngine(builtIn[engine]), original) << engine;
    EXPECT_EQ(builtIn[engine].resultUrl != nullptr, original) << engine;
    EXPECT_EQ(IsPageReader(builtIn[engine].reader), original) << engine;
  }
  Engine pageReaderOnly;
  pageReaderOnly.reader = Reader::TrackIndex;
  EXPECT_FALSE(IsOriginalEngine(pageReaderOnly));
  Engine urlOnly = builtIn[TrackIndex];
  urlOnly.reader = Reader::Jamendo;
  EXPECT_FALSE(IsOriginalEngine(urlOnly));
}

// The reader table's rows each have one function: a page reader for an original format, a
// service reader for a named service; a refusal beside a service reader only.
TEST(PageReadersTest, EveryReaderRowHasOneFunctionOfItsKind) {
  for (const ReaderRow& row : kReaders) {
    SCOPED_TRACE(static_cast<int>(row.reader));
    EXPECT_EQ(row.readPage != nullptr, !IsServiceReader(row));
    EXPECT_EQ(row.readService != nullptr, IsServiceReader(row));
    // The original engines' pages are read as served: no refusal is looked for in them.
    EXPECT_TRUE(row.failureOf == nullptr || IsServiceReader(row));
    EXPECT_TRUE(row.writeTerm == nullptr || IsServiceReader(row));
  }
}

TEST(PageReadersTest, BothTrackIndexEnginesReadAlike) {
  const std::string page = "Playtime </h4>\r03:27 Play('http://f.example/a.mp3')";
  const std::vector<Candidate> found = ReadWithEngine(TrackIndex, page);
  EXPECT_EQ(found, (std::vector<Candidate>{Hit("http://f.example/a.mp3", 207)}));
  EXPECT_EQ(ReadWithEngine(TrackIndexArtist, page), found);
}

// However many items a page holds, a reader reads the first kMaxCandidatesPerPage and no
// more: the rest are neither reported nor counted as found.
TEST(PageReadersTest, ReadAtMostAThousandCandidatesFromOnePage) {
  for (int engine = 0; engine <= BlogPlaylists; ++engine) {
    for (const int items : {kMaxCandidatesPerPage - 1, kMaxCandidatesPerPage,
                            kMaxCandidatesPerPage + 1, 50 * kMaxCandidatesPerPage}) {
      std::string page;
      for (int n = 0; n < items; ++n) page += TinyItem(engine, n);
      const std::vector<Candidate> read = ReadWithEngine(engine, page);
      const int expected = std::min(items, kMaxCandidatesPerPage);
      ASSERT_EQ(static_cast<int>(read.size()), expected) << "engine " << engine << ", " << items;
      for (std::size_t n = 0; n < read.size(); ++n) {
        ASSERT_EQ(read[n].link, "http://f/" + std::to_string(n)) << "engine " << engine;
      }
      EXPECT_EQ(ReaderOf(FindEngine(engine)->reader).readPage(page, {}), expected)
          << "without a callback too";
    }
  }
}

}  // namespace
}  // namespace velmora
