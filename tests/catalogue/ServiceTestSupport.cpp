/*
 * Lets the service tests ask the way the demo does and read the JSON they get back. An engine's
 * templates come from the demo's engine file by key, its reader decides how a term is written, and
 * the filled URL is fetched and parsed by a JsonAnswer. The readers by JSON pointer turn a missing
 * or wrongly typed value into a test failure and an empty result, so a test can go on. The helpers
 * for hits take the expected artist, title and extension out of a hit's name and link.
 */
#include "catalogue/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include "engines/ReaderTable.h"
#include "engines/UrlTemplate.h"

namespace velmora::testing {
namespace {

// Unlike TextAt this adds no failure: a missing value gives an empty string. It is for fields that
// some engines do not have.
std::string PointerText(simdjson::dom::element root, std::string_view pointer) {
  std::string_view value;
  if (root.at_pointer(pointer).get_string().get(value) != simdjson::SUCCESS) return {};
  return std::string(value);
}

}  // namespace

DemoEngine DemoEngineOf(const std::string& key) {
  // The elements belong to this parser and end with it. The engine is returned as strings copied
  // out of them, so it can outlive the parser.
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  const auto error = parser.load(VELMORA_DEMO_ENGINES_FILE).get(root);
  EXPECT_EQ(error, simdjson::SUCCESS) << VELMORA_DEMO_ENGINES_FILE;
  if (error != simdjson::SUCCESS) return {};
  for (const simdjson::dom::element engine : ArrayAt(root, "/engines")) {
    if (PointerText(engine, "/key") != key) continue;
    // "reader" and "url" are required and fail the test when missing. The item and file URLs are
    // left empty for an engine that has none.
    return {TextAt(engine, "/reader"), TextAt(engine, "/url"), PointerText(engine, "/item_url"),
            PointerText(engine, "/file_url")};
  }
  ADD_FAILURE() << "the demo has no engine \"" << key << "\"";
  return {};
}

std::string DemoSearchUrl(const std::string& key, const std::string& term) {
  const DemoEngine engine = DemoEngineOf(key);
  const ReaderRow* reader = ReaderNamed(engine.reader);
  EXPECT_NE(reader, nullptr) << engine.reader;
  // EXPECT does not stop the function, so the null pointer has to be caught before reader->reader
  // is used.
  if (reader == nullptr) return {};
  std::string query;
  // The term is written and encoded here, for the service that the reader belongs to, before it is
  // put into the template.
  WriteServiceQuery(query, reader->reader, term);
  return FillUrlTemplate(engine.url, {{"query", query}});
}

JsonAnswer::JsonAnswer(const std::string& url) : fetched_(CurlGet(url)) {
  // root_ may be used only when error_ is SUCCESS. An answer that is no JSON leaves its reason in
  // error_ and its text in fetched_.body, so a test can print both.
  error_ = parser_.parse(fetched_.body).get(root_);
}

std::string TextAt(simdjson::dom::element at, std::string_view pointer) {
  std::string_view value;
  const auto error = at.at_pointer(pointer).get_string().get(value);
  EXPECT_EQ(error, simdjson::SUCCESS) << pointer << " is not a string";
  return std::string(value);
}

std::int64_t IntegerAt(simdjson::dom::element at, std::string_view pointer) {
  std::int64_t value = 0;
  const auto error = at.at_pointer(pointer).get_int64().get(value);
  EXPECT_EQ(error, simdjson::SUCCESS) << pointer << " is not an integer";
  return value;
}

bool BoolAt(simdjson::dom::element at, std::string_view pointer) {
  bool value = false;
  const auto error = at.at_pointer(pointer).get_bool().get(value);
  EXPECT_EQ(error, simdjson::SUCCESS) << pointer << " is not true or false";
  return value;
}

std::vector<simdjson::dom::element> ArrayAt(simdjson::dom::element at, std::string_view pointer) {
  simdjson::dom::array array;
  const auto error = at.at_pointer(pointer).get_array().get(array);
  EXPECT_EQ(error, simdjson::SUCCESS) << pointer << " is not an array";
  if (error != simdjson::SUCCESS) return {};
  // Copied into a vector so that tests can ask for its size and index it. The elements still point
  // into their parser, so the vector must not be used after the JsonAnswer it came from is gone.
  return {array.begin(), array.end()};
}

std::string ArtistOf(const ExpectedHit& hit) {
  return hit.name.substr(0, hit.name.find(" - "));
}

// The 3 is the length of " - ", which the name has to contain. Only the first one splits: "A - B -
// C" gives the artist "A" and the title "B - C".
std::string TitleOf(const ExpectedHit& hit) {
  return hit.name.substr(hit.name.find(" - ") + 3);
}

std::string ExtensionOf(const ExpectedHit& hit) {
  // The query is cut off first, since a dot inside it would otherwise be taken for the start of
  // the extension: "x.mp3?v=1.2" must give ".mp3".
  const std::string path = hit.file.substr(0, hit.file.find('?'));
  return path.substr(path.rfind('.'));
}

std::string FileHostUrl(const ExpectedHit& hit) {
  return kFileUrlStart + hit.file;
}

void ExpectServesTheHitsFile(const std::string& link, const ExpectedHit& hit) {
  SCOPED_TRACE(link);
  const Fetched file = CurlGet(link);
  const Fetched expected = CurlGet(FileHostUrl(hit));
  // The file host's own answer is checked first. Otherwise two equal error pages would pass as the
  // same file.
  ASSERT_EQ(expected.status, 200);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.Header("Content-Type"), expected.Header("Content-Type"));
  EXPECT_EQ(file.Header("Content-Length"), expected.Header("Content-Length"));
  // Compared whole, not printed: a megabyte of frames says nothing.
  EXPECT_TRUE(file.body == expected.body) << file.body.size() << " bytes, not the song's";
}

}  // namespace velmora::testing
