// The JSON search answers of Openverse and Jamendo, and what every service reader does with
// a page that is not what it expects.
#include "engines/ServiceReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ServiceReaderTestSupport.h"

namespace velmora {
namespace {

// An Openverse answer as its audio search documents it, holding the given results.
std::string OpenversePage(const std::string& results) {
  // `results` is pasted between the brackets as raw JSON, so a test can also pass nulls, numbers
  // or nested arrays. The counts in the header stay the same however many results follow.
  return R"({"result_count": 1, "page_count": 1, "page_size": 20, "page": 1,
  "results": [)" +
         results + "]}\n";
}

// One Openverse result with the documented fields around the ones under test.
std::string OpenverseResult(const std::string& fields) {
  // The landing, creator and detail links are here as decoys: only "url" may become a candidate's
  // link. `fields` follows a comma, so it must not be empty or the page stops being valid JSON.
  return R"({"id": "4bc43a04", "foreign_landing_url": "https://www.jamendo.com/track/1",
    "creator_url": "https://www.jamendo.com/artist/5", "license": "by-nc-sa",
    "license_version": "3.0", "provider": "jamendo", "source": "jamendo", "category": "music",
    "genres": ["pop"], "filesize": null, "tags": [{"name": "calm"}], "alt_files": null,
    "mature": false, "bit_rate": 128000, "sample_rate": 44100,
    "detail_url": "https://api.openverse.org/v1/audio/4bc43a04/", )" +
         fields + "}";
}

// Both arguments go into JSON strings unescaped, so quotes and backslashes in them must be escaped
// by the caller. The duration of 245320 ms is read as 245 s.
std::string FullOpenverseResult(const std::string& url, const std::string& title) {
  return OpenverseResult(R"("url": ")" + url + R"(", "title": ")" + title +
                         R"(", "creator": "Ann", "duration": 245320, "filetype": "mp3")");
}

class OpenverseReadTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(OpenverseReadTest, ReadsEachResult) {
  const ReaderCase& c = GetParam();
  // Compares the whole list, so an extra, missing or reordered result fails as well as a wrong
  // field.
  EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadOpenversePage(c.page, on); }),
            c.expected);
}

// Ends with a comma and so needs another field after it.
const std::string kUrl = R"("url": "https://cdn.example/a.mp3", )";
constexpr const char* kLink = "https://cdn.example/a.mp3";

// Durations come in milliseconds and are rounded to the nearest second: 1499 gives 1, 1500 gives 2
// and 2999.9 gives 3. A negative number, text or null gives kUnknownLength, and so does 1e16,
// whose 1e13 seconds do not fit an int. A field of the wrong type counts as absent and does not
// cost the result its place.
INSTANTIATE_TEST_SUITE_P(
    Results, OpenverseReadTest,
    ::testing::Values(
        ReaderCase{"AllFields",
                   OpenversePage(FullOpenverseResult("https://cdn.example/a.mp3", "Sunrise")),
                   {{kLink, 245, "Ann - Sunrise", "mp3"}}},
        ReaderCase{"ResultsInPageOrder",
                   OpenversePage(FullOpenverseResult("https://c/1.mp3", "One") + ",\n" +
                                 FullOpenverseResult("https://c/2.mp3", "Two")),
                   {{"https://c/1.mp3", 245, "Ann - One", "mp3"},
                    {"https://c/2.mp3", 245, "Ann - Two", "mp3"}}},
        // 0 ms is a real length, which the length filter tests, not the unknown one.
        ReaderCase{"ZeroDuration",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": 0)")),
                   {{kLink, 0, "", ""}}},
        ReaderCase{"DurationRoundsDown",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": 1499)")),
                   {{kLink, 1, "", ""}}},
        ReaderCase{"DurationHalfRoundsUp",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": 1500)")),
                   {{kLink, 2, "", ""}}},
        ReaderCase{"FractionalDuration",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": 2999.9)")),
                   {{kLink, 3, "", ""}}},
        ReaderCase{"NullDuration",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": null)")),
                   {{kLink, kUnknownLength, "", ""}}},
        ReaderCase{"NoDuration",
                   OpenversePage(OpenverseResult(kUrl + R"("title": "T")")),
                   {{kLink, kUnknownLength, "T", ""}}},
        ReaderCase{"DurationAsText",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": "245320")")),
                   {{kLink, kUnknownLength, "", ""}}},
        // No page can pass for the unknown length, nor overflow a length.
        ReaderCase{"NegativeDuration",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": -5000)")),
                   {{kLink, kUnknownLength, "", ""}}},
        ReaderCase{"DurationBeyondAnInt",
                   OpenversePage(OpenverseResult(kUrl + R"("duration": 1e16)")),
                   {{kLink, kUnknownLength, "", ""}}},
        ReaderCase{"TitleWithoutCreator",
                   OpenversePage(OpenverseResult(kUrl + R"("title": "T", "creator": null)")),
                   {{kLink, kUnknownLength, "T", ""}}},
        ReaderCase{"EmptyCreator",
                   OpenversePage(OpenverseResult(kUrl + R"("title": "T", "creator": "")")),
                   {{kLink, kUnknownLength, "T", ""}}},
        ReaderCase{"CreatorNotText",
                   OpenversePage(OpenverseResult(kUrl + R"("title": "T", "creator": ["Ann"])")),
                   {{kLink, kUnknownLength, "T", ""}}},
        // Without a title the search run names the hit from its link.
        ReaderCase{"CreatorWithoutTitle",
                   OpenversePage(OpenverseResult(kUrl + R"("title": null, "creator": "Ann")")),
                   {{kLink, kUnknownLength, "", ""}}},
        ReaderCase{"TitleNotText",
                   OpenversePage(OpenverseResult(kUrl + R"("title": 7, "creator": "Ann")")),
                   {{kLink, kUnknownLength, "", ""}}},
        ReaderCase{
            "EscapesInText",
            OpenversePage(OpenverseResult(
                R"("url": "https://c/a%20b.mp3?x=1\u0026y=2", "title": "Caf\u00e9 \"Live\"")")),
            {{"https://c/a%20b.mp3?x=1&y=2", kUnknownLength, "Caf\xC3\xA9 \"Live\"", ""}}},
        ReaderCase{"OtherFileType",
                   OpenversePage(OpenverseResult(kUrl + R"("filetype": "ogg")")),
                   {{kLink, kUnknownLength, "", "ogg"}}},
        ReaderCase{"NullFileType",
                   OpenversePage(OpenverseResult(kUrl + R"("filetype": null)")),
                   {{kLink, kUnknownLength, "", ""}}},
        // A result gives nothing to fetch without a url; the others still count.
        ReaderCase{
            "ResultsWithoutUrl",
            OpenversePage(OpenverseResult(R"("title": "none")") + "," +
                          OpenverseResult(R"("url": null)") + "," +
                          OpenverseResult(R"("url": 12)") + "," + OpenverseResult(R"("url": "")") +
                          "," + OpenverseResult(kUrl + R"("title": "kept")")),
            {{kLink, kUnknownLength, "kept", ""}}},
        ReaderCase{"ResultsThatAreNoObjects",
                   OpenversePage(R"(null, 3, "https://c/x.mp3", [{"url": "https://c/y.mp3"}], )" +
                                 OpenverseResult(kUrl + R"("title": "kept")")),
                   {{kLink, kUnknownLength, "kept", ""}}},
        ReaderCase{"NoResults", R"({"result_count": 0, "results": []})", {}},
        ReaderCase{"ResultsNotAnArray", R"({"results": {"url": "https://cdn.example/a.mp3"}})", {}},
        ReaderCase{
            "ErrorAnswer", R"({"detail": "Authentication credentials were not provided."})", {}}),
    ReaderCaseName);

// A Jamendo track search answer as its API documents it, holding the given tracks.
std::string JamendoPage(const std::string& tracks) {
  // As in OpenversePage, the tracks are raw JSON and the count in the header is fixed.
  return R"({"headers": {"status": "success", "code": 0, "error_message": "", "warnings": "",
  "results_count": 1}, "results": [)" +
         tracks + "]}";
}

// Short and share links serve as decoys next to the two audio links under test. `fields` must not
// be empty here either, since a comma comes before it.
std::string JamendoTrack(const std::string& fields) {
  return R"({"id": "1204669", "artist_id": "7872", "artist_idstr": "band", "album_name": "A",
    "album_id": "1", "license_ccurl": "http://creativecommons.org/licenses/by-nc-sa/3.0/",
    "position": 1, "releasedate": "2015-02-04", "album_image": "https://img.example/1.jpg",
    "prourl": "", "shorturl": "https://jamen.do/t/1", "shareurl": "https://www.jamendo.com/track/1",
    "image": "https://img.example/1.jpg", )" +
         fields + "}";
}

// This link and the next one differ, so a test sees which of them the reader chose. Neither path
// ends in .mp3, so the file type "mp3" that the tests expect cannot come from the link.
constexpr const char* kStream = "https://prod-1.storage.jamendo.com/?trackid=1&format=mp31";
constexpr const char* kDownload = "https://prod-1.storage.jamendo.com/download/track/1/mp32/";

// Both arguments are raw JSON values, not text: that is how a test passes true, "true" in quotes,
// or null. The stream link is always present.
std::string JamendoLinks(const std::string& allowed, const std::string& download) {
  return std::string(R"("audio": ")") + kStream + R"(", "audiodownload": )" + download +
         R"(, "audiodownload_allowed": )" + allowed;
}

// The download link with its JSON quotes, ready to be passed to JamendoLinks.
const std::string kDownloadField = std::string("\"") + kDownload + "\"";

class JamendoReadTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(JamendoReadTest, ReadsEachTrack) {
  const ReaderCase& c = GetParam();
  EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadJamendoPage(c.page, on); }),
            c.expected);
}

// The download link wins only when it is a non-empty string and the permission is the JSON value
// true; the text "true" or a missing permission falls back to the stream. A track left with no
// link is skipped: in NoLinkAtAll the first has an empty stream and no permission, so only the
// second is reported. Durations are already in seconds here, so 245 stays 245.
INSTANTIATE_TEST_SUITE_P(
    Tracks, JamendoReadTest,
    ::testing::Values(
        ReaderCase{"DownloadAllowed",
                   JamendoPage(JamendoTrack(JamendoLinks("true", kDownloadField) +
                                            R"(, "name": "Track", "artist_name": "Band",
                                               "duration": 245)")),
                   {{kDownload, 245, "Band - Track", "mp3"}}},
        ReaderCase{"DownloadNotAllowed",
                   JamendoPage(JamendoTrack(JamendoLinks("false", kDownloadField))),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"DownloadAllowedAsText",
                   JamendoPage(JamendoTrack(JamendoLinks("\"true\"", kDownloadField))),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"DownloadAllowedMissing",
                   JamendoPage(JamendoTrack(std::string(R"("audio": ")") + kStream +
                                            R"(", "audiodownload": )" + kDownloadField)),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"EmptyDownload",
                   JamendoPage(JamendoTrack(JamendoLinks("true", "\"\""))),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"NullDownload",
                   JamendoPage(JamendoTrack(JamendoLinks("true", "null"))),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"DownloadWithoutStream",
                   JamendoPage(JamendoTrack(R"("audiodownload": )" + kDownloadField +
                                            R"(, "audiodownload_allowed": true)")),
                   {{kDownload, kUnknownLength, "", "mp3"}}},
        ReaderCase{"NoLinkAtAll",
                   JamendoPage(JamendoTrack(R"("audio": "", "audiodownload": )" + kDownloadField +
                                            R"(, "name": "gone")") +
                               "," + JamendoTrack(JamendoLinks("false", "null"))),
                   {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"ZeroDuration",
                   JamendoPage(JamendoTrack(JamendoLinks("false", "null") + R"(, "duration": 0)")),
                   {{kStream, 0, "", "mp3"}}},
        ReaderCase{
            "DurationAsText",
            JamendoPage(JamendoTrack(JamendoLinks("false", "null") + R"(, "duration": "245")")),
            {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"NameWithoutArtist",
                   JamendoPage(JamendoTrack(JamendoLinks("false", "null") +
                                            R"(, "name": "Track", "artist_name": null)")),
                   {{kStream, kUnknownLength, "Track", "mp3"}}},
        ReaderCase{
            "ArtistWithoutName",
            JamendoPage(JamendoTrack(JamendoLinks("false", "null") + R"(, "artist_name": "Band")")),
            {{kStream, kUnknownLength, "", "mp3"}}},
        ReaderCase{"FailedRequest",
                   R"({"headers": {"status": "failed", "code": 5,
                      "error_message": "Your credential is not authorized."}, "results": []})",
                   {}}),
    ReaderCaseName);

// Every service reader behind one signature, for the checks that hold for all of them.
struct NamedReader {
  const char* name;
  // A std::function because some readers need more than a page and a callback; lambdas supply
  // those further arguments.
  std::function<int(std::string_view page, const OnCandidate&)> read;
};

const std::vector<NamedReader>& AllReaders() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<NamedReader> readers = {
      {"openverse", &ReadOpenversePage},
      {"jamendo", &ReadJamendoPage},
      {"archive item",
       [](std::string_view page, const OnCandidate& on) {
         // The reader puts each file's name in the place of {name}; the tests recognise the files
         // by how their links end.
         return ReadArchiveItemPage(page, "item",
                                    "https://archive.org/download/{identifier}/{name}", on);
       }},
      {"archive search",
       [](std::string_view page, const OnCandidate& on) {
         // The identifiers as candidates, so the checks below cover them as well.
         int found = 0;
         // This function returns a list instead of calling back, so the loop turns it into the
         // count and the reports the shared checks expect.
         for (const std::string& identifier : ReadArchiveIdentifiers(page)) {
           ++found;
           // An empty callback is allowed and must be tested for, since calling an empty
           // std::function throws. The item is counted either way.
           if (on) on(Candidate("https://archive.org/metadata/" + identifier, kUnknownLength));
         }
         return found;
       }},
      {"links",
       [](std::string_view page, const OnCandidate& on) {
         return ReadLinksPage(page, "http://music.example/list.html", on);
       }},
  };
  return readers;
}

// A page each reader takes candidates from, to break in the ways below.
std::string GoodPage(const std::string& reader) {
  // Each page holds exactly one item. The links page at the end is what any name not matched above
  // gets, so a new reader needs a branch of its own.
  if (reader == "openverse") return OpenversePage(FullOpenverseResult("https://c/a.mp3", "A"));
  if (reader == "jamendo") return JamendoPage(JamendoTrack(JamendoLinks("false", "null")));
  if (reader == "archive item") {
    return R"({"files": [{"name": "a.mp3", "format": "VBR MP3"}], "metadata": {}})";
  }
  if (reader == "archive search") return R"({"response": {"docs": [{"identifier": "a"}]}})";
  return R"(<a href="a.mp3">A</a>)";
}

TEST(ServiceReadersTest, EveryReaderReadsItsOwnPage) {
  for (const NamedReader& reader : AllReaders()) {
    const std::string page = GoodPage(reader.name);
    // Gives the next test its meaning: a broken page yielding nothing proves little unless the
    // whole page yields something.
    EXPECT_EQ(Collect([&](const OnCandidate& on) { return reader.read(page, on); }).size(), 1u)
        << reader.name;
  }
}

// A page that is not what a reader expects gives no candidates, never an error.
TEST(ServiceReadersTest, BrokenPagesGiveNoCandidates) {
  for (const NamedReader& reader : AllReaders()) {
    const std::string good = GoodPage(reader.name);
    // Compared as a std::string because `name` is a C string, and == between two of those compares
    // addresses, not text.
    const bool html = reader.name == std::string("links");
    // These pages suit every reader. The second is built with its length, since it begins with a
    // zero byte and would otherwise be empty.
    std::vector<std::string> broken = {
        "",
        std::string("\0\xFF\xFE\x01", 4),
        "Service Unavailable",
    };
    // The links reader takes any text as HTML, so the JSON breakages below do not apply to it. It
    // gets a page without links instead, and a script link that mentions an .mp3 but leads to
    // nothing that can be fetched.
    if (html) {
      broken.push_back(R"({"results": [{"url": "http://c/a.mp3"}]})");
      broken.push_back("<a href=\"javascript:play('a.mp3')\">A</a>");
    } else {
      broken.push_back("<html><body><h1>502 Bad Gateway</h1></body></html>");
      // The item itself is still complete before the cut: the Openverse page loses only its
      // closing "]}" and line feed. A reader therefore must not report items while the rest of the
      // page is still unparsed.
      broken.push_back(good.substr(0, good.size() - 3));                  // truncated
      broken.push_back(good + " {}");                                     // trailing garbage
      broken.push_back("[" + good + "]");                                 // root not an object
      broken.push_back(std::string(5000, '[') + std::string(5000, ']'));  // too deep
      std::string badUtf8 = good;
      // Goes inside the first key. The byte C3 announces a second UTF-8 byte, and "(" is not one.
      // In the Openverse page that key is not needed for the results, so a reader that let it pass
      // would still find the item.
      badUtf8.insert(good.find('"') + 1, "\xC3(");
      broken.push_back(badUtf8);
    }
    for (const std::string& page : broken) {
      // Collect also checks the returned count, so a reader that reports nothing but claims to
      // have found something fails too.
      EXPECT_TRUE(Collect([&](const OnCandidate& on) { return reader.read(page, on); }).empty())
          << reader.name << ": " << page.substr(0, 60);
    }
  }
}

// n items of the reader's format, the nth linking to ".../n.mp3".
std::string ManyItems(const std::string& reader, int n) {
  std::string items;
  for (int i = 0; i < n; ++i) {
    const std::string file = std::to_string(i) + ".mp3";
    if (reader == "links") {
      // The paragraphs are left unclosed, as HTML allows, and the links are relative to the page's
      // address.
      items += "<p><a href=\"" + file + "\">" + file + "</a>\n";
      continue;
    }
    // The comma goes before each item but the first, because JSON allows none after the last.
    if (i > 0) items += ",\n";
    if (reader == "openverse") items += R"({"url": "https://c/)" + file + "\"}";
    if (reader == "jamendo") items += R"({"audio": "https://c/)" + file + "\"}";
    if (reader == "archive item") items += R"({"format": "MP3", "name": ")" + file + "\"}";
  }
  if (reader == "archive item") return R"({"files": [)" + items + "]}";
  if (reader == "links") return "<html><body>" + items + "</body></html>";
  // Openverse and Jamendo both keep their items in "results" at the root, so one wrapper serves
  // both. ManyItems knows no format for the archive search.
  return R"({"results": [)" + items + "]}";
}

// However many items a page holds, a reader reports the first kMaxCandidatesPerPage in page
// order and no more: the rest are neither reported nor counted as found.
TEST(ServiceReadersTest, ReadAtMostAThousandCandidatesFromOnePage) {
  for (const NamedReader& reader : AllReaders()) {
    if (reader.name == std::string("archive search")) continue;  // ten items at most
    // One below the limit, the limit itself, one above and far above: an error of one at the
    // boundary would show in one of the first three.
    for (const int items : {kMaxCandidatesPerPage - 1, kMaxCandidatesPerPage,
                            kMaxCandidatesPerPage + 1, 5 * kMaxCandidatesPerPage}) {
      const std::string page = ManyItems(reader.name, items);
      const std::vector<Read> read =
          Collect([&](const OnCandidate& on) { return reader.read(page, on); });
      const int expected = std::min(items, kMaxCandidatesPerPage);
      ASSERT_EQ(static_cast<int>(read.size()), expected) << reader.name << ", " << items;
      for (int n = 0; n < expected; ++n) {
        // The slash makes the number match whole: ".../11.mp3" ends with "1.mp3" but not with
        // "/1.mp3". As n runs from 0, this also proves the page order and that no item was left
        // out.
        ASSERT_TRUE(read[n].link.ends_with("/" + std::to_string(n) + ".mp3"))
            << reader.name << ": " << read[n].link;
      }
      // Without a callback the reader still has to count, and to stop at the same limit.
      EXPECT_EQ(reader.read(page, {}), expected) << reader.name << ", without a callback too";
    }
  }
}

}  // namespace
}  // namespace velmora
