// The service readers and the filter on answers the services themselves gave (their headers in
// tests/engines/data say where each was recorded): what a user with the default settings gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordedAnswers.h"
#include "ServiceReaderTestSupport.h"
#include "engines/AcceptFilter.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// The first run's limits: 90 to 900 s, "Save .mp3 files only" ticked.
const AcceptLimits kFirstRunLimits{90, 900, true};

std::vector<Read> Accepted(const std::vector<Read>& candidates) {
  std::vector<Read> accepted;
  for (const Read& c : candidates) {
    if (AcceptResult(c.link, c.length, kFirstRunLimits, c.fileType)) accepted.push_back(c);
  }
  return accepted;
}

// Openverse declares a Jamendo track "mp32", or nothing with a link that names the format;
// both are MP3 and pass the filter as the Freesound preview ending in ".mp3" does (which is
// refused for its length of 1 s alone).
TEST(RecordedOpenverseTest, JamendoTracksPassSaveMp3FilesOnly) {
  const std::string page = RecordedAnswer("openverse-birds-2023.json");
  ASSERT_FALSE(page.empty());
  const std::vector<Read> read =
      Collect([&](const OnCandidate& on) { return ReadOpenversePage(page, on); });
  const std::vector<Read> expected = {
      {"https://prod-1.storage.jamendo.com/?trackid=101464&format=mp32", 206,
       "The Old Dada Weatherman - Hello Black & White Bird", "mp32"},
      {"https://freesound.org/data/previews/170/170813_377731-hq.mp3", 1, "esperar - bird 2 a.mp3",
       ""},
      {"https://mp3d.jamendo.com/download/track/95412/mp32", 481,
       "Psychocean - Birds Fly Deep Underneath The Water Expanse", ""},
  };
  EXPECT_EQ(read, expected);
  EXPECT_EQ(Accepted(read), (std::vector<Read>{expected[0], expected[2]}));
}

// A lent item lists its media files as private: their downloads answer 403, so only the
// public sample is offered.
TEST(RecordedArchiveTest, PrivateFilesOfALentItemAreNoCandidates) {
  const std::string page = RecordedAnswer("archive-restricted-item.json");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(Collect([&](const OnCandidate& on) {
              return ReadArchiveItemPage(page, "lentaudiobook",
                                         "https://archive.org/download/{identifier}/{name}", on);
            }),
            (std::vector<Read>{
                {"https://archive.org/download/lentaudiobook/01%20Chapter%20One_sample.mp3", 120,
                 "A. Reader - Chapter One (sample)", "mp3"}}));
}

}  // namespace
}  // namespace velmora
