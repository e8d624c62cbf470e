#pragma once

#include <simdjson.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/CatalogueHits.h"
#include "catalogue/CurlFetch.h"

namespace velmora::testing {

// An engine of the demo's engine file (scripts/demo/engines.json) by its key: the tests ask
// the services through the very URLs the demo sends.
struct DemoEngine {
  std::string reader;
  std::string url;
  std::string itemUrl;  // archive only
  std::string fileUrl;  // archive only
};
DemoEngine DemoEngineOf(const std::string& key);

// The demo engine's search URL for a term, the term written for its reader's service and
// percent-encoded as the program does (WriteServiceQuery).
std::string DemoSearchUrl(const std::string& key, const std::string& term);

// One fetched answer parsed as JSON; built in place, since its elements live in its parser.
class JsonAnswer {
 public:
  explicit JsonAnswer(const std::string& url);
  JsonAnswer(const JsonAnswer&) = delete;
  JsonAnswer& operator=(const JsonAnswer&) = delete;

  const Fetched& Http() const { return fetched_; }
  bool Parsed() const { return error_ == simdjson::SUCCESS; }
  simdjson::error_code Error() const { return error_; }
  simdjson::dom::element Root() const { return root_; }

 private:
  Fetched fetched_;
  simdjson::dom::parser parser_;
  simdjson::dom::element root_;
  simdjson::error_code error_ = simdjson::SUCCESS;
};

// The values at a JSON pointer ("/results/0/url"); each adds a failure naming the pointer
// when there is no value of that type there, and then gives an empty value.
std::string TextAt(simdjson::dom::element at, std::string_view pointer);
std::int64_t IntegerAt(simdjson::dom::element at, std::string_view pointer);
bool BoolAt(simdjson::dom::element at, std::string_view pointer);
std::vector<simdjson::dom::element> ArrayAt(simdjson::dom::element at, std::string_view pointer);

// "Artist - Title" split at its first " - ".
std::string ArtistOf(const ExpectedHit& hit);
std::string TitleOf(const ExpectedHit& hit);

// The hit's file extension as its link has it (".mp3", ".MP3", ".wma").
std::string ExtensionOf(const ExpectedHit& hit);

// The file host's link to the hit's file.
std::string FileHostUrl(const ExpectedHit& hit);

// link serves exactly what the file host serves for hit: a 200, the same type, length and
// bytes.
void ExpectServesTheHitsFile(const std::string& link, const ExpectedHit& hit);

}  // namespace velmora::testing
