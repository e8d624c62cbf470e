// The link a hit is handed on with: a stream-only hit's without the "from" parameter that
// names the application, every other as found.
#include "search/HitLink.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One link twice over: as the engine gives it, and as it must read once a stream-only hit is
// handed on. A downloadable hit is expected to give back the first of the two.
struct LinkCase {
  const char* found;
  const char* handedOn;
};

TEST(HitLinkTest, AStreamOnlyHitsLinkLosesEveryFromParameterAndNothingElse) {
  // "from" stands here last, in the middle, first, and alone, where the question mark goes with
  // it. It also comes without a value and twice over. Names that merely contain it, the path and
  // whatever follows '#' must stay.
  const LinkCase cases[] = {
      {"https://prod-1.storage.jamendo.com/?trackid=391002&format=mp31&from=app-devsite",
       "https://prod-1.storage.jamendo.com/?trackid=391002&format=mp31"},
      {"https://prod-1.storage.jamendo.com/?trackid=1848357&format=mp31&from=app-devsite&u=9445777",
       "https://prod-1.storage.jamendo.com/?trackid=1848357&format=mp31&u=9445777"},
      {"https://mp3l.jamendo.com/?from=app-97dab294&trackid=1314632&format=mp31",
       "https://mp3l.jamendo.com/?trackid=1314632&format=mp31"},
      {"http://h.example/s?from=app-a", "http://h.example/s"},
      {"http://h.example/s?from&from=b&x=1#from=c", "http://h.example/s?x=1#from=c"},
      {"http://h.example/s?fromage=brie&x_from=1", "http://h.example/s?fromage=brie&x_from=1"},
      {"http://h.example/from=app-a/s.mp3", "http://h.example/from=app-a/s.mp3"},
      {"http://h.example/s#?from=app-a", "http://h.example/s#?from=app-a"},
      {"", ""},
  };
  for (const LinkCase& c : cases) {
    SearchResult hit{.lengthSec = 1, .title = "t", .url = c.found, .streamOnly = true};
    EXPECT_EQ(HandedOverLink(hit), c.handedOn) << c.found;
    // The same hit with only this flag changed, so a different link can come from nothing else.
    hit.streamOnly = false;
    EXPECT_EQ(HandedOverLink(hit), c.found) << "a downloadable hit's link stays as found";
  }
}

}  // namespace
}  // namespace velmora
