#include "engines/AcceptFilter.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// The expected extension includes the dot and everything behind it; an empty one means the link
// has no dot.
struct ExtensionCase {
  const char* link;
  const char* extension;
};

class LowerExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(LowerExtensionTest, TakesTheTextFromTheLastDotLowered) {
  EXPECT_EQ(LowerExtension(GetParam().link), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(Links, LowerExtensionTest,
                         ::testing::Values(ExtensionCase{"http://f.example/a.mp3", ".mp3"},
                                           ExtensionCase{"http://f.example/a.MP3", ".mp3"},
                                           ExtensionCase{"http://f.example/a.b.Mp3", ".mp3"},
                                           ExtensionCase{"http://f.example/a.mp3?x=1", ".mp3?x=1"},
                                           ExtensionCase{"http://f.example/a.mp3\r", ".mp3\r"},
                                           ExtensionCase{"http://host.COM/Path", ".com/path"},
                                           ExtensionCase{"a.\xC3\x84MP3", ".\xC3\x84mp3"},
                                           ExtensionCase{"no dot here", ""}, ExtensionCase{"", ""},
                                           ExtensionCase{"trailing.", "."}));

// One call and its verdict. Both limits and the length are in seconds, and the limits themselves
// are outside the accepted range.
struct FilterCase {
  int minSong;
  int maxSong;
  bool mp3Only;
  const char* link;
  int length;
  bool accepted;
};

class AcceptResultTest : public ::testing::TestWithParam<FilterCase> {};

// No type is passed here, so the mp3 test has only the link to go by. Limits that leave no room
// refuse every known length: with 400..300 a length of 350 is not above 400.
TEST_P(AcceptResultTest, AppliesTheUsersLimits) {
  const FilterCase& c = GetParam();
  const AcceptLimits limits{c.minSong, c.maxSong, c.mp3Only};
  EXPECT_EQ(AcceptResult(c.link, c.length, limits), c.accepted)
      << c.link << " " << c.length << "s with " << c.minSong << ".." << c.maxSong
      << (c.mp3Only ? " mp3 only" : "");
}

INSTANTIATE_TEST_SUITE_P(Candidates, AcceptResultTest,
                         ::testing::Values(
                             // An unknown length passes whatever the limits and the link.
                             FilterCase{90, 900, true, "http://f.example/a.ogg", -1, true},
                             FilterCase{90, 900, true, "", -1, true},
                             // Only -1 means unknown: any other negative length is tested.
                             FilterCase{900, 90, true, "x", -5, false},
                             FilterCase{90, 900, true, "http://f.example/a.exe", -60, false},
                             FilterCase{90, 900, false, "http://f.example/a.mp3", -2, false},
                             // The range is open at both ends.
                             FilterCase{90, 900, true, "http://f.example/a.mp3", 0, false},
                             FilterCase{90, 900, true, "http://f.example/a.mp3", 90, false},
                             FilterCase{90, 900, true, "http://f.example/a.mp3", 91, true},
                             FilterCase{90, 900, true, "http://f.example/a.mp3", 899, true},
                             FilterCase{90, 900, true, "http://f.example/a.mp3", 900, false},
                             FilterCase{90, 900, false, "http://f.example/a.ogg", 900, false},
                             FilterCase{300, 300, false, "http://f.example/a.mp3", 300, false},
                             FilterCase{400, 300, false, "http://f.example/a.mp3", 350, false},
                             // The ".mp3" test applies only when asked for.
                             FilterCase{90, 900, true, "http://f.example/a.MP3", 200, true},
                             FilterCase{90, 900, true, "http://f.example/a.Mp3", 200, true},
                             FilterCase{90, 900, true, "http://f.example/a.mp3?x=1", 200, false},
                             FilterCase{90, 900, false, "http://f.example/a.mp3?x=1", 200, true},
                             FilterCase{90, 900, true, "", 200, false},
                             FilterCase{90, 900, false, "", 200, true},
                             FilterCase{90, 900, true, "http://f.example/a.mp3\r", 200, false},
                             FilterCase{90, 900, true, "http://f.example/track", 200, false}));

// A service that declares its files' type is believed over a link that ends in a query; a
// candidate without a declared type is tested by its link, and the length rules hold for both.
TEST(AcceptResultTypeTest, TestsTheDeclaredFileTypeInsteadOfTheLink) {
  const AcceptLimits mp3Only{90, 900, true};
  const char* queryLink = "http://f.example/track?id=1&format=mp32";
  EXPECT_TRUE(AcceptResult(queryLink, 200, mp3Only, "mp3"));
  EXPECT_TRUE(AcceptResult(queryLink, 200, mp3Only, "MP3"));
  EXPECT_FALSE(AcceptResult(queryLink, 200, mp3Only, "ogg"));
  EXPECT_FALSE(AcceptResult(queryLink, 200, mp3Only, "mp3x"));
  EXPECT_TRUE(AcceptResult(queryLink, 200, mp3Only, "")) << "its format parameter names MP3";
  EXPECT_FALSE(AcceptResult("http://f.example/track?id=1", 200, mp3Only, ""));
  EXPECT_FALSE(AcceptResult("http://f.example/a.mp3", 200, mp3Only, "flac"));
  EXPECT_FALSE(AcceptResult(queryLink, 30, mp3Only, "mp3"));
  EXPECT_TRUE(AcceptResult(queryLink, kUnknownLength, mp3Only, "ogg"));
  EXPECT_TRUE(AcceptResult(queryLink, 200, AcceptLimits{90, 900, false}, "ogg"));
}

struct Mp3TypeCase {
  const char* link;
  const char* declaredType;
  bool accepted;  // with "Save .mp3 files only"
};

// The services' names of MP3, declared or in a link, pass "Save .mp3 files only": Openverse
// declares a Jamendo track "mp32" (or nothing, its link naming the format), the Archive names
// its MP3 files' formats, and a media type says "audio/mpeg". Whole names only, in any case.
TEST(AcceptResultTypeTest, JudgesEveryNameServicesGiveMp3) {
  const Mp3TypeCase cases[] = {
      {"https://prod-1.storage.jamendo.com/?trackid=101464&format=mp32", "mp32", true},
      {"https://prod-1.storage.jamendo.com/?trackid=101464&format=mp31", "MP31", true},
      {"http://f.example/get?id=1", "audio/mpeg", true},
      {"http://f.example/get?id=1", "Audio/MP3", true},
      {"http://f.example/get?id=1", "VBR MP3", true},
      {"http://f.example/get?id=1", "128Kbps MP3", true},
      {"http://f.example/get?id=1", "64Kbps MP3", true},
      {"http://f.example/a.mp3", "mp33", false},
      {"http://f.example/a.mp3", "audio/ogg", false},
      {"http://f.example/a.mp3", "Ogg Vorbis", false},
      {"http://f.example/a.mp3", "VBR MP3 ", false},
      {"http://f.example/a.mp3", "ogx", false},
      // No declared type: the link's last path segment or its format parameter.
      {"https://mp3d.jamendo.com/download/track/101464/mp32", "", true},
      {"https://mp3d.jamendo.com/download/track/101464/MP32", "", true},
      {"https://mp3d.jamendo.com/download/track/101464/mp31#t=5", "", true},
      {"https://prod-1.storage.jamendo.com/?trackid=395289&format=mp32", "", true},
      {"https://prod-1.storage.jamendo.com/?format=mp31&trackid=395289", "", true},
      {"https://prod-1.storage.jamendo.com/?trackid=395289&format=ogg", "", false},
      {"https://prod-1.storage.jamendo.com/?trackid=395289&xformat=mp32", "", false},
      {"https://mp3d.jamendo.com/download/track/101464/ogg", "", false},
      {"https://mp3d.jamendo.com/download/track/101464/mp32x", "", false},
      {"https://mp3d.jamendo.com/mp32/track/101464", "", false},
      {"https://mp32/", "", false},
      {"https://f.example/get?f=a.mp3&format=", "", false},
  };
  const AcceptLimits mp3Only{90, 900, true};
  for (const Mp3TypeCase& c : cases) {
    EXPECT_EQ(AcceptResult(c.link, 200, mp3Only, c.declaredType), c.accepted)
        << c.link << " declared \"" << c.declaredType << "\"";
    EXPECT_TRUE(AcceptResult(c.link, 200, AcceptLimits{90, 900, false}, c.declaredType));
  }
}

// A link holding a control byte (a NUL too) cannot be opened, so it is never accepted,
// whatever its length (an unknown one included) and whatever the filter asks.
TEST(AcceptResultLinkTest, RefusesALinkWithAControlByte) {
  // These limits let 200 seconds through and ask for no mp3, which leaves the control byte as the
  // sole ground for refusal.
  const AcceptLimits open{0, 100000, false};
  for (const char control : {'\0', '\x01', '\t', '\n', '\r', '\x1F'}) {
    // The link has 22 bytes, so the offsets put the byte before the first character, inside the
    // host and after the last character.
    for (const std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{22}}) {
      std::string link = "http://f.example/a.mp3";
      // The count form of insert stores a NUL like any other character, and the string's size
      // still covers what follows it.
      link.insert(at, 1, control);
      for (const int length : {kUnknownLength, 200}) {
        EXPECT_FALSE(AcceptResult(link, length, open))
            << "byte " << static_cast<int>(control) << " at " << at << ", length " << length;
      }
    }
  }
  // Where char is signed, bytes over 0x7F are negative, and a plain comparison with 0x20 would
  // wrongly refuse them.
  EXPECT_TRUE(AcceptResult("http://f.example/a b~\x7F\xC3\xA9.mp3", 200, open))
      << "a blank, DEL and bytes over 0x7F are not control bytes below 0x20";
}

}  // namespace
}  // namespace velmora
