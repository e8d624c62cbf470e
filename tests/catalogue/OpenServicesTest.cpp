// The JSON services' hosts, asked through the demo's engine URLs, against the checked-in
// catalogue: every term gets the songs the engine pages give for it, with the fields the
// services document, and every file link serves the file host's bytes for the song.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "EnginePages.h"
#include "catalogue/CatalogueHits.h"
#include "catalogue/ServerTestSupport.h"
#include "catalogue/ServiceTestSupport.h"
#include "engines/UrlTemplate.h"

namespace velmora::testing {
namespace {

using simdjson::dom::element;

// The terms the services search: every one but the artist-only engine's.
std::vector<TermCase> ServiceTermCases() {
  // The order of the catalogue's cases is kept. A case with artistOnly set is left out, so the
  // tests below compare a service only with hits it can give.
  std::vector<TermCase> cases;
  for (TermCase& c : CatalogueTermCases()) {
    if (!c.artistOnly) cases.push_back(std::move(c));
  }
  return cases;
}

// Lower-cases byte by byte. The cast to unsigned char is needed because std::tolower is undefined
// for negative values, which the bytes of UTF-8 letters such as "ø" are where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The checks every service answer must pass before its content is looked at. The ASSERT here
// leaves just this helper, not the calling test, so a caller that goes on to use Root() has to ask
// Parsed() itself and skip the term when it is false.
void ExpectJsonAnswer(const JsonAnswer& answer) {
  EXPECT_EQ(answer.Http().code, CURLE_OK);
  EXPECT_EQ(answer.Http().status, 200);
  EXPECT_EQ(answer.Http().Header("Content-Type"), "application/json");
  ASSERT_TRUE(answer.Parsed()) << simdjson::error_message(answer.Error()) << "\n"
                               << answer.Http().body;
}

// "245.32" and "4:05" (or "1:02:03") as whole seconds, read here independently of the server.
int ArchiveLengthSeconds(const std::string& text) {
  // A text without a colon is a decimal number of seconds, rounded to the nearest one: "245.32"
  // gives 245 and "245.50" gives 246.
  if (text.find(':') == std::string::npos) return static_cast<int>(std::lround(std::stod(text)));
  // Each part read moves the earlier ones up by a factor of 60. "4:05" goes 4, then 4 * 60 + 5 =
  // 245; "1:02:03" goes 1, 62, then 62 * 60 + 3 = 3723.
  int seconds = 0;
  for (size_t start = 0; start <= text.size();) {
    // After the last colon find gives npos, which min brings down to the text's size. start then
    // becomes size + 1, and that ends the loop.
    const size_t colon = std::min(text.find(':', start), text.size());
    seconds = seconds * 60 + std::stoi(text.substr(start, colon - start));
    start = colon + 1;
  }
  return seconds;
}

// Results are compared with the expected hits by index, so the service must give them in the
// engine pages' order as well as in full. SCOPED_TRACE puts the term into each failure message,
// since one test runs through them all.
TEST_F(CatalogueServerTest, OpenverseGivesEachTermsSongsWithTheirFileLinksAndDurations) {
  StartServer();
  for (const TermCase& c : ServiceTermCases()) {
    SCOPED_TRACE("term \"" + c.term + "\"");
    const JsonAnswer answer(DemoSearchUrl("openverse", c.term));
    ExpectJsonAnswer(answer);
    if (!answer.Parsed()) continue;
    const element root = answer.Root();
    EXPECT_EQ(IntegerAt(root, "/result_count"), static_cast<std::int64_t>(c.hits.size()));
    // A term without hits has no pages at all, not one empty page. The other terms are expected to
    // fit into a single page of 20.
    EXPECT_EQ(IntegerAt(root, "/page_count"), c.hits.empty() ? 0 : 1);
    EXPECT_EQ(IntegerAt(root, "/page_size"), 20);
    EXPECT_EQ(IntegerAt(root, "/page"), 1);
    const auto results = ArrayAt(root, "/results");
    // Both lists are indexed with the same i below, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(results.size(), c.hits.size());
    for (size_t i = 0; i < results.size(); ++i) {
      const ExpectedHit& hit = c.hits[i];
      EXPECT_FALSE(TextAt(results[i], "/id").empty());
      // The file host's own link, so it serves the file host's bytes.
      EXPECT_EQ(TextAt(results[i], "/url"), FileHostUrl(hit));
      EXPECT_EQ(TextAt(results[i], "/creator"), ArtistOf(hit));
      EXPECT_EQ(TextAt(results[i], "/title"), TitleOf(hit));
      // The service gives the type without its dot and in lower case, however the link spells it:
      // ".MP3" must come back as "mp3".
      EXPECT_EQ(TextAt(results[i], "/filetype"), Lower(ExtensionOf(hit).substr(1)));
      EXPECT_EQ(TextAt(results[i], "/license"), "by");
      const std::int64_t ms = IntegerAt(results[i], "/duration");
      // The duration is in milliseconds and need not be a whole second. Adding 500 before dividing
      // rounds to the nearest: 245320 gives 245820 / 1000 = 245, and 244700 gives 245 too.
      EXPECT_EQ((ms + 500) / 1000, hit.length) << ms << " ms";
    }
  }
}

// Follows the way a client takes through this service: the search gives identifiers, an identifier
// fills the item URL, and the item's first file name fills the file URL. The song's bytes are
// reached only if all three answers fit together.
TEST_F(CatalogueServerTest, ArchiveSearchGivesOneItemPerSongWhoseMetadataLeadsToItsFile) {
  StartServer();
  const DemoEngine archive = DemoEngineOf("archive");
  // Collected over all terms and checked after the loop. Without them the test would still pass if
  // the catalogue held no song with one of these forms, and that form would go untested.
  bool clockLength = false, secondsLength = false, folderName = false;
  for (const TermCase& c : ServiceTermCases()) {
    SCOPED_TRACE("term \"" + c.term + "\"");
    const JsonAnswer search(DemoSearchUrl("archive", c.term));
    ExpectJsonAnswer(search);
    if (!search.Parsed()) continue;
    EXPECT_EQ(IntegerAt(search.Root(), "/responseHeader/status"), 0);
    EXPECT_EQ(IntegerAt(search.Root(), "/response/numFound"),
              static_cast<std::int64_t>(c.hits.size()));
    EXPECT_EQ(IntegerAt(search.Root(), "/response/start"), 0);
    const auto docs = ArrayAt(search.Root(), "/response/docs");
    ASSERT_EQ(docs.size(), c.hits.size());
    for (size_t i = 0; i < docs.size(); ++i) {
      const ExpectedHit& hit = c.hits[i];
      const std::string identifier = TextAt(docs[i], "/identifier");
      SCOPED_TRACE(identifier);
      // Built from the demo engine's own item template, so a change to the template that the
      // service does not answer shows up here.
      const JsonAnswer item(FillUrlTemplate(archive.itemUrl, {{"identifier", identifier}}));
      ExpectJsonAnswer(item);
      if (!item.Parsed()) continue;
      EXPECT_EQ(TextAt(item.Root(), "/metadata/identifier"), identifier);
      EXPECT_EQ(TextAt(item.Root(), "/metadata/creator"), ArtistOf(hit));
      EXPECT_EQ(TextAt(item.Root(), "/metadata/title"), TitleOf(hit));
      const auto files = ArrayAt(item.Root(), "/files");
      ASSERT_EQ(files.size(), 2u);  // the song, then the item's metadata file
      EXPECT_EQ(TextAt(files[1], "/format"), "Metadata");
      const std::string name = TextAt(files[0], "/name");
      const std::string format = TextAt(files[0], "/format");
      const std::string length = TextAt(files[0], "/length");
      // Compares the end of the name with the extension exactly, upper and lower case included, as
      // the download path must match the name to the letter.
      EXPECT_EQ(name.substr(name.size() - ExtensionOf(hit).size()), ExtensionOf(hit));
      // Both sides are bools, so this checks two things at once: an MP3 in any spelling of its
      // extension is named as one in the format, and a file of another type is not.
      EXPECT_EQ(Lower(format).find("mp3") != std::string::npos, Lower(ExtensionOf(hit)) == ".mp3")
          << format;
      // Either spelling of a length must come to the same whole seconds as the hit's.
      EXPECT_EQ(ArchiveLengthSeconds(length), hit.length) << length;
      EXPECT_EQ(TextAt(files[0], "/title"), TitleOf(hit));
      EXPECT_EQ(TextAt(files[0], "/creator"), ArtistOf(hit));
      clockLength = clockLength || length.find(':') != std::string::npos;
      secondsLength = secondsLength || length.find('.') != std::string::npos;
      folderName = folderName || name.find('/') != std::string::npos;
      // The name can hold spaces, letters outside ASCII and a folder, so it is percent-encoded
      // before it goes into the template. The identifier goes in as the search gave it.
      ExpectServesTheHitsFile(FillUrlTemplate(archive.fileUrl, {{"identifier", identifier},
                                                                {"name", PercentEncodePath(name)}}),
                              hit);
    }
  }
  // Both ways the service writes a length, and names inside folders, are met.
  EXPECT_TRUE(clockLength);
  EXPECT_TRUE(secondsLength);
  EXPECT_TRUE(folderName);
}

// Checks each track's fields, then fetches both of its links. Even the track whose download is
// marked as not allowed must serve the song through both.
TEST_F(CatalogueServerTest, JamendoGivesEachTermsTracksWithLinksEndingInAQuery) {
  StartServer();
  for (const TermCase& c : ServiceTermCases()) {
    SCOPED_TRACE("term \"" + c.term + "\"");
    const JsonAnswer answer(DemoSearchUrl("jamendo", c.term));
    ExpectJsonAnswer(answer);
    if (!answer.Parsed()) continue;
    EXPECT_EQ(TextAt(answer.Root(), "/headers/status"), "success");
    EXPECT_EQ(IntegerAt(answer.Root(), "/headers/code"), 0);
    EXPECT_EQ(IntegerAt(answer.Root(), "/headers/results_count"),
              static_cast<std::int64_t>(c.hits.size()));
    const auto results = ArrayAt(answer.Root(), "/results");
    ASSERT_EQ(results.size(), c.hits.size());
    // Counts the tracks of this term that refuse a download. It starts again at 0 for each term,
    // as the service is expected to refuse one track in each answer that has any.
    int downloadsRefused = 0;
    for (size_t i = 0; i < results.size(); ++i) {
      const ExpectedHit& hit = c.hits[i];
      EXPECT_FALSE(TextAt(results[i], "/id").empty());
      EXPECT_EQ(TextAt(results[i], "/artist_name"), ArtistOf(hit));
      EXPECT_EQ(TextAt(results[i], "/name"), TitleOf(hit));
      EXPECT_EQ(IntegerAt(results[i], "/duration"), hit.length);
      downloadsRefused += !BoolAt(results[i], "/audiodownload_allowed");
      for (const char* link : {"/audio", "/audiodownload"}) {
        const std::string url = TextAt(results[i], link);
        const size_t query = url.find('?');
        // Without a "?" the substr below would take the whole URL, so the check that follows would
        // no longer be about the part before the query.
        ASSERT_NE(query, std::string::npos) << url;
        // No file extension before the query: only the declared type says it is an MP3.
        EXPECT_EQ(url.substr(0, query).find(".mp3"), std::string::npos) << url;
        ExpectServesTheHitsFile(url, hit);
      }
      // As the service's, the stream link names the application that asked.
      EXPECT_TRUE(TextAt(results[i], "/audio").ends_with("&from=app-demo"))
          << TextAt(results[i], "/audio");
    }
    // Exactly one refusal in an answer with tracks, so that a client meets both values of the
    // flag. The paging test below pins down that it is the last track of the page.
    EXPECT_EQ(downloadsRefused, c.hits.empty() ? 0 : 1);
  }
}

// "a" is in nearly every song's words, so each service has more than a page of it.
TEST_F(CatalogueServerTest, ServicesPageAsAskedUpToTheirLimits) {
  // Asks for the same broad term with different page sizes. The three services search one
  // catalogue, so the total read from the first answer also serves as the expected count for the
  // archive.
  StartServer();
  const std::string openverse = "http://openverse.example/v1/audio/?q=a";
  const JsonAnswer all(openverse + "&page_size=100");
  ExpectJsonAnswer(all);
  const std::int64_t total = IntegerAt(all.Root(), "/result_count");
  // The checks below need more than one page of 20 and more than the archive's 10 rows. Stopping
  // here tells a catalogue that became too small from a fault in paging.
  ASSERT_GT(total, 30);
  EXPECT_EQ(IntegerAt(all.Root(), "/page_size"), 20);  // at most 20, as the service allows
  EXPECT_EQ(ArrayAt(all.Root(), "/results").size(), 20u);
  // Rounds up: 40 songs give 59 / 20 = 2 pages, and 41 give 60 / 20 = 3.
  EXPECT_EQ(IntegerAt(all.Root(), "/page_count"), (total + 19) / 20);
  const JsonAnswer last(openverse + "&page_size=20&page=" + std::to_string((total + 19) / 20));
  // What is left for the last page, from 1 to 20. With 41 songs it is 41 - 40 / 20 * 20 = 1. With
  // 40 it is 40 - 39 / 20 * 20 = 20; subtracting 1 first keeps a full last page from counting as
  // 0.
  EXPECT_EQ(static_cast<std::int64_t>(ArrayAt(last.Root(), "/results").size()),
            total - (total - 1) / 20 * 20);
  const JsonAnswer unreadable(openverse + "&page_size=lots");
  // A page size that is no number falls back to 20 instead of failing the request.
  EXPECT_EQ(IntegerAt(unreadable.Root(), "/page_size"), 20);

  const JsonAnswer archive(DemoSearchUrl("archive", "a"));  // rows=10
  EXPECT_EQ(IntegerAt(archive.Root(), "/response/numFound"), total);
  EXPECT_EQ(ArrayAt(archive.Root(), "/response/docs").size(), 10u);

  const JsonAnswer jamendo(DemoSearchUrl("jamendo", "a"));  // limit=20
  const auto tracks = ArrayAt(jamendo.Root(), "/results");
  ASSERT_EQ(tracks.size(), 20u);
  for (size_t i = 0; i < tracks.size(); ++i) {
    // i + 1 < 20 holds for the first nineteen tracks, so the last one on the page alone must
    // refuse its download.
    EXPECT_EQ(BoolAt(tracks[i], "/audiodownload_allowed"), i + 1 < tracks.size()) << i;
  }
}

// The library's search echoes its query, the term as the engine writes it for the Archive's
// syntax; bytes that are no UTF-8, quotes, backslashes and control bytes must leave the
// document valid JSON.
TEST_F(CatalogueServerTest, AnEchoedQueryOfAnyBytesKeepsTheAnswerValidJson) {
  StartServer();
  // Each "\xE9" stands alone, which is no valid UTF-8. The two sequences at the end, of two and of
  // four bytes, are valid, so the answer has to tell the broken bytes from the good ones.
  const std::string term = std::string("\xE9t\xE9 \"x\" \\ \x01\x7F ") + "\xC3\xA9\xF0\x9F\x8E\xB5";
  const JsonAnswer answer(DemoSearchUrl("archive", term));
  ExpectJsonAnswer(answer);
  // TextAt gives the string after JSON decoding, so the backslashes seen here belong to the search
  // syntax, not to JSON. Each lone "\xE9" has become U+FFFD (EF BF BD), the words are joined by
  // AND, quotes and the backslash each have a backslash before them, and the two control bytes and
  // the valid sequences are unchanged.
  EXPECT_EQ(TextAt(answer.Root(), "/responseHeader/params/query"),
            "(\xEF\xBF\xBDt\xEF\xBF\xBD AND \\\"x\\\" AND \\\\ AND \x01\x7F AND "
            "\xC3\xA9\xF0\x9F\x8E\xB5) AND mediatype:(audio OR etree)");
  // No song has these words, so the odd bytes must lead to an empty list, not to an error.
  EXPECT_EQ(ArrayAt(answer.Root(), "/response/docs").size(), 0u);
}

TEST_F(CatalogueServerTest, ServicePathsAndIdentifiersOutsideTheCatalogueAre404) {
  StartServer();
  // The JsonAnswer is a temporary that is gone after this statement. That is fine because TextAt
  // returns a copy of the string, not a view into the parser.
  const std::string item =
      TextAt(JsonAnswer(DemoSearchUrl("archive", "kald")).Root(), "/response/docs/0/identifier");
  // An empty identifier would turn the URLs below into other requests, and their 404s would prove
  // nothing.
  ASSERT_FALSE(item.empty());
  // Ends in a slash so that names can be added to it. One of the cases cuts the slash off again to
  // ask for an item's download without any name.
  const std::string download = "http://archive.example/download/" + item + "/";
  // Many of these are near misses of a path that works: an identifier with one character more, a
  // number followed by a letter, a name in another letter case or without its folder. A lookup
  // that compared prefixes or ignored case would answer them.
  for (const std::string& url : {
           std::string("http://openverse.example/v1/audio"),
           std::string("http://openverse.example/v1/images/?q=kald"),
           std::string("http://archive.example/metadata/no-such-item-1"),
           std::string("http://archive.example/metadata/") + item + "0",
           std::string("http://archive.example/metadata/") + item + "/files",
           std::string("http://archive.example/metadata/"),
           std::string("http://archive.example/download/no-such-item-1/x.mp3"),
           download.substr(0, download.size() - 1),
           download + "Kald%20Morgen.MP3",                        // outside its folder
           download + "Ylva%20Brennh%C3%B8lt/Kald%20Morgen.mp3",  // names are exact
           std::string("http://jamendo.example/stream/?trackid=1"),
           std::string("http://jamendo.example/download/?trackid=1001x"),
           std::string("http://jamendo.example/download/"),
           std::string("http://jamendo.example/v3.0/albums/?search=kald"),
           std::string("http://links.example/files/Nobody%20-%20Nothing.mp3"),
           std::string("http://links.example/files/notes.txt"),
           std::string("http://links.example/"),
       }) {
    SCOPED_TRACE(url);
    const Fetched fetched = CurlGet(url);
    EXPECT_EQ(fetched.status, 404);
    // The body is compared too, so a 404 with a service's own JSON or an HTML page would fail.
    EXPECT_EQ(fetched.body, "Not found\n");
  }
  // The item's files themselves are there.
  EXPECT_EQ(CurlGet(download + "Ylva%20Brennh%C3%B8lt/Kald%20Morgen.MP3").status, 200);
  // The item's second file is named after its identifier and is served from the same download
  // folder as the song.
  const Fetched meta = CurlGet(download + item + "_meta.xml");
  EXPECT_EQ(meta.status, 200);
  EXPECT_EQ(meta.Header("Content-Type"), "text/xml; charset=utf-8");
  EXPECT_NE(meta.body.find("<title>Kald Morgen</title>"), std::string::npos) << meta.body;
}

// A search without its term finds nothing, and says so in the service's own format.
TEST_F(CatalogueServerTest, ServiceSearchesWithoutATermGiveEmptyResults) {
  StartServer();
  // The archive's q is not empty: it still has the fixed end that follows a term, " AND
  // mediatype:audio". The server has to see that nothing stands before it.
  const struct {
    const char* url;
    const char* results;
  } cases[] = {
      {"http://openverse.example/v1/audio/?page_size=20", "/results"},
      {"http://archive.example/advancedsearch.php?q=%20AND%20mediatype%3Aaudio&rows=10",
       "/response/docs"},
      {"http://jamendo.example/v3.0/tracks/?client_id=demo&format=json", "/results"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The answer still has to be a 200 with valid JSON, and its result array must be there but
    // empty: ArrayAt adds a failure when the array is missing.
    const JsonAnswer answer(c.url);
    ExpectJsonAnswer(answer);
    EXPECT_TRUE(ArrayAt(answer.Root(), c.results).empty());
  }
}

// With a rate limit each service host answers that many requests in its window, telling the
// limit and what is left, and refuses the next as a throttled service does; other hosts are
// not counted.
TEST_F(CatalogueServerTest, ARateLimitThrottlesEachServiceHost) {
  catalogue::ServerOptions options;
  // Two requests in a window of 60000 ms. The text in the middle is what the limit header repeats
  // word for word.
  options.rateLimit = {2, "2/minute", 60000};
  StartServer(options);
  const std::string search = "http://openverse.example/v1/audio/?q=Harbour";
  const struct {
    long status;
    const char* available;
  } expected[] = {{200, "1"}, {200, "0"}, {429, "0"}};
  // The available count is what remains after the request it comes with: 1, then 0. The third
  // request finds nothing left, gets the 429 and still carries both headers, with Retry-After
  // added.
  for (const auto& e : expected) {
    const Fetched answer = CurlGet(search);
    EXPECT_EQ(answer.status, e.status);
    EXPECT_EQ(answer.Header("X-RateLimit-Limit-anon_burst"), "2/minute");
    EXPECT_EQ(answer.Header("X-RateLimit-Available-anon_burst"), e.available);
    EXPECT_EQ(answer.HasHeader("retry-after:"), e.status == 429);
  }
  // A fourth request in the same window is still refused, and being refused has not begun a new
  // window: the wait it is told, in seconds, is below the full 60.
  EXPECT_EQ(CurlGet(search).Header("Retry-After"), "59");
  EXPECT_EQ(CurlGet("http://jamendo.example/v3.0/tracks/?search=Harbour").status, 200)
      << "each host has its own window";
  // The file host sends no limit headers at all, so downloads do not use up what a service's
  // searches have.
  const Fetched file = CurlGet("http://" + std::string(catalogue::kFileHost) + "/sized/10.mp3");
  EXPECT_EQ(file.status, 200);
  EXPECT_FALSE(file.HasHeader("x-ratelimit-limit-anon_burst:"));
}

}  // namespace
}  // namespace velmora::testing
