// What every reader does with a stranger's values it cannot use: a link that is no web
// address, a title of megabytes, a number no double holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ServiceReaderTestSupport.h"
#include "engines/PageParsers.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// One reader and one page of it whose only item has the given link and title (the texts go
// into the page as they are: JSON, HTML or playlist text). An archive item's link is made
// from the engine's form, so there the form is the link.
struct ReaderPage {
  const char* name;
  std::function<int(const std::string& link, const std::string& title, const OnCandidate&)> read;
};

std::string JsonResults(const std::string& item) {
  return R"({"result_count": 1, "results": [)" + item + "]}\n";
}

const std::vector<ReaderPage>& Readers() {
  static const std::vector<ReaderPage> readers = {
      {"openverse",
       [](const std::string& link, const std::string& title, const OnCandidate& on) {
         return ReadOpenversePage(
             JsonResults(R"({"url": ")" + link + R"(", "title": ")" + title + "\"}"), on);
       }},
      {"jamendo",
       [](const std::string& link, const std::string& title, const OnCandidate& on) {
         return ReadJamendoPage(
             JsonResults(R"({"audio": ")" + link + R"(", "name": ")" + title + "\"}"), on);
       }},
      {"archive item",
       [](const std::string& link, const std::string& title, const OnCandidate& on) {
         return ReadArchiveItemPage(
             R"({"files": [{"format": "MP3", "name": "a.mp3", "title": ")" + title + "\"}]}",
             "item", link, on);
       }},
      {"links",
       [](const std::string& link, const std::string& title, const OnCandidate& on) {
         return ReadLinksPage(
             "<html><body><a href=\"" + link + "\">" + title + "</a></body></html>",
             "http://music.example/list.html", on);
       }},
      {"playlist",
       [](const std::string& link, const std::string& title, const OnCandidate& on) {
         return ReadBlogPlaylistPage("#EXTM3U\r#EXTINF:-1," + title + link + "\r", on);
       }},
  };
  return readers;
}

std::vector<Read> ReadOne(const ReaderPage& reader, const std::string& link,
                          const std::string& title) {
  return Collect([&](const OnCandidate& on) { return reader.read(link, title, on); });
}

// Only an http or https link is something to play or fetch: file:, smb:, javascript: and the
// like from a page are no candidates and are not counted as found.
TEST(ReaderInputRulesTest, OnlyHttpAndHttpsLinksAreCandidates) {
  const struct {
    const char* link;
    bool candidate;
  } cases[] = {
      {"http://cdn.example/a.mp3", true},
      {"https://cdn.example/a.mp3", true},
      {"HTTPS://cdn.example/a.mp3", true},
      {"file:///etc/passwd", false},
      {"smb://attacker.example/share/song.mp3", false},
      {"javascript:alert(1)", false},
      {"ftp://files.example/a.mp3", false},
      {"data:audio/mpeg;base64,AAAA", false},
      {"httpx://cdn.example/a.mp3", false},
  };
  for (const ReaderPage& reader : Readers()) {
    for (const auto& c : cases) {
      // A playlist's entries are found by their "http://" (the design of its format).
      if (reader.name == std::string("playlist") &&
          !std::string_view(c.link).starts_with("http://"))
        continue;
      EXPECT_EQ(ReadOne(reader, c.link, "Song").size(), c.candidate ? 1u : 0u)
          << reader.name << ": " << c.link;
    }
  }
}

// An item with a link of another scheme costs that item only.
TEST(ReaderInputRulesTest, AnotherSchemeCostsOnlyItsItem) {
  const std::string page =
      JsonResults(R"({"url": "file:///etc/passwd"}, {"url": "https://c.example/b.mp3"})");
  EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadOpenversePage(page, on); }),
            (std::vector<Read>{{"https://c.example/b.mp3", kUnknownLength, "", ""}}));
}

// A title longer than kMaxTitleBytes is cut to at most that many bytes, and never inside a
// character: the window and a file name get a title of a sensible size.
TEST(ReaderInputRulesTest, ATitleIsBoundedAndCutAtACharactersBoundary) {
  for (const std::string& unit : {std::string("a"), std::string("\xC3\xA9"),
                                  std::string("\xE6\xB5\xB7"), std::string("\xF0\x9F\x8E\xB5")}) {
    std::string title = "x";
    while (title.size() < (1u << 20)) title += unit;
    for (const ReaderPage& reader : Readers()) {
      const std::vector<Read> read = ReadOne(reader, "http://cdn.example/a.mp3", title);
      ASSERT_EQ(read.size(), 1u) << reader.name;
      const std::string& kept = read[0].title;
      EXPECT_LE(kept.size(), kMaxTitleBytes) << reader.name;
      EXPECT_GT(kept.size(), kMaxTitleBytes - unit.size()) << reader.name;
      EXPECT_EQ(title.compare(0, kept.size(), kept), 0) << reader.name;
      EXPECT_EQ((kept.size() - 1) % unit.size(), 0u)
          << reader.name << ": a character was cut, " << unit.size() << "-byte units";
    }
  }
}

// A title of bytes that are no UTF-8 (a Windows-1252 page) is cut at the bound itself.
TEST(ReaderInputRulesTest, ATitleOfOtherBytesIsCutAtTheBound) {
  const std::string title(3 * kMaxTitleBytes, '\xE9');
  const std::string page = "#EXTINF:-1," + title + "http://cdn.example/a.mp3";
  const std::vector<Read> read =
      Collect([&](const OnCandidate& on) { return ReadBlogPlaylistPage(page, on); });
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].title, std::string(kMaxTitleBytes, '\xE9'));
}

// A number beyond what a double holds is an unusable field, not an unreadable page: the
// result keeps its other fields, the results beside it are read.
TEST(ReaderInputRulesTest, ANumberOutOfRangeCostsOnlyItsField) {
  const std::string good = R"("name": "Good", "duration": 245)";
  const std::vector<std::string> numbers = {"1e309", "-1e309", "1e99999",
                                            "123456789012345678901234567890"};
  for (const std::string& number : numbers) {
    const std::string openverse =
        JsonResults(R"({"url": "https://c/a.mp3", "title": "A", "duration": )" + number +
                    R"(}, {"url": "https://c/b.mp3", "title": "B", "duration": 245000})");
    EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadOpenversePage(openverse, on); }),
              (std::vector<Read>{{"https://c/a.mp3", kUnknownLength, "A", ""},
                                 {"https://c/b.mp3", 245, "B", ""}}))
        << number;

    const std::string jamendo = JsonResults(
        R"({"audio": "https://c/a.mp3", "name": "A", "duration": )" + number + R"(, "position": )" +
        number + R"(}, {"audio": "https://c/b.mp3", )" + good + "}");
    EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadJamendoPage(jamendo, on); }),
              (std::vector<Read>{{"https://c/a.mp3", kUnknownLength, "A", "mp3"},
                                 {"https://c/b.mp3", 245, "Good", "mp3"}}))
        << number;

    const std::string item = R"({"created": )" + number +
                             R"(, "files": [{"format": "MP3", "name": "a.mp3", "length": )" +
                             number + R"(}, {"format": "MP3", "name": "b.mp3", "length": 245}]})";
    EXPECT_EQ(Collect([&](const OnCandidate& on) {
                return ReadArchiveItemPage(item, "x", "https://a.example/{name}", on);
              }),
              (std::vector<Read>{{"https://a.example/a.mp3", kUnknownLength, "a.mp3", "mp3"},
                                 {"https://a.example/b.mp3", 245, "b.mp3", "mp3"}}))
        << number;

    const std::string search =
        R"({"responseHeader": {"QTime": )" + number + R"(}, "response": {"numFound": )" + number +
        R"(, "docs": [{"identifier": "one", "downloads": )" + number + "}]}}";
    EXPECT_EQ(ReadArchiveIdentifiers(search), std::vector<std::string>{"one"}) << number;
  }
}

}  // namespace
}  // namespace velmora
