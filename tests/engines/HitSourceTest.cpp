// What the service readers carry beside the link: the texts a downloaded file is tagged and
// named with, read from answers the services themselves gave (tests/engines/data).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordedAnswers.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// Runs one reader and keeps the source of each candidate it reports, in the order reported. The
// reader's int result is dropped, so the tests check the size of the list instead.
std::vector<HitSource> Sources(const std::function<int(const OnCandidate&)>& read) {
  std::vector<HitSource> sources;
  read([&](const Candidate& c) { sources.push_back(c.source); });
  return sources;
}

// The braces hand the seven texts on by position. All are strings, so two swapped arguments still
// compile and show up only as a failed comparison.
HitSource Source(std::string artist, std::string title, std::string album, std::string page,
                 std::string licenseName, std::string licenseUrl, std::string attribution) {
  return {std::move(artist),      std::move(title),      std::move(album),      std::move(page),
          std::move(licenseName), std::move(licenseUrl), std::move(attribution)};
}

// Each result's own fields; one without an audio_set or an attribution leaves those empty,
// whatever the result before it had.
TEST(HitSourceTest, OpenverseGivesTheCreatorTheLicenceAndTheAttribution) {
  const std::string page = RecordedAnswer("openverse-birds-2023.json");
  ASSERT_FALSE(page.empty());
  const std::vector<HitSource> sources =
      Sources([&](const OnCandidate& on) { return ReadOpenversePage(page, on); });
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(sources.size(), 3u);
  // The licence name is the lower-case code, a space and the version, while the attribution keeps
  // its own spelling, "CC BY-NC-SA 3.0", and its quotes.
  EXPECT_EQ(
      sources[0],
      Source("The Old Dada Weatherman", "Hello Black & White Bird",
             "The Dada Weatherman (In Airplane Trouble)", "https://www.jamendo.com/track/101464",
             "by-nc-sa 3.0", "https://creativecommons.org/licenses/by-nc-sa/3.0/",
             "\"Hello Black & White Bird\" by The Old Dada Weatherman is licensed under CC "
             "BY-NC-SA 3.0. To view a copy of this license, visit "
             "https://creativecommons.org/licenses/by-nc-sa/3.0/."));
  // The title keeps its ".mp3" ending. An album or attribution left over from sources[0] would
  // show in the two empty texts.
  EXPECT_EQ(sources[1], Source("esperar", "bird 2 a.mp3", "",
                               "https://freesound.org/people/esperar/sounds/170813", "cc0 1.0",
                               "https://creativecommons.org/publicdomain/zero/1.0/", ""));
  EXPECT_EQ(sources[2], Source("Psychocean", "Birds Fly Deep Underneath The Water Expanse", "",
                               "https://www.jamendo.com/track/95412", "by-nc-nd 3.0",
                               "https://creativecommons.org/licenses/by-nc-nd/3.0/", ""));
}

// The item's page is its details page; the item's title is its files' album.
TEST(HitSourceTest, AnArchiveFileGivesItsItemsPageAndCredit) {
  const std::string page = RecordedAnswer("archive-restricted-item.json");
  ASSERT_FALSE(page.empty());
  const std::vector<HitSource> sources = Sources([&](const OnCandidate& on) {
    // The template is for download links, which Sources does not keep, so only the credit is
    // compared here.
    return ReadArchiveItemPage(page, "lentaudiobook",
                               "https://archive.org/download/{identifier}/{name}", on);
  });
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0], Source("A. Reader", "Chapter One (sample)", "A Lent Audiobook",
                               "https://archive.org/details/lentaudiobook", "", "", ""));
  // A file with an album but no title, in an item that has a creator, a title and a licence
  // address: this shows which text wins when both levels have one, and what fills a gap.
  const std::string licensed =
      R"({"files":[{"name":"a.mp3","format":"VBR MP3","album":"Live 1970"}],)"
      R"("metadata":{"creator":"AC/DC","title":"Concert",)"
      R"("licenseurl":"https://creativecommons.org/licenses/by/4.0/"}})";
  const std::vector<HitSource> own = Sources([&](const OnCandidate& on) {
    return ReadArchiveItemPage(licensed, "live item", "https://a.example/{identifier}/{name}", on);
  });
  ASSERT_EQ(own.size(), 1u);
  // The file's name stands in for its missing title, and its own album "Live 1970" wins over the
  // item's title "Concert". The page is built from the identifier argument, its space written as
  // %20, and stays on archive.org although the link template names another host. The licence
  // address alone gives no licence name.
  EXPECT_EQ(own[0], Source("AC/DC", "a.mp3", "Live 1970", "https://archive.org/details/live%20item",
                           "", "https://creativecommons.org/licenses/by/4.0/", ""));
}

}  // namespace
}  // namespace velmora
