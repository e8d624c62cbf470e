#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

#include "engines/CandidateReport.h"

// Reading the services' JSON answers with simdjson's On-Demand API. Every field is read by
// what it must be: a field of another type, or a number no double holds (1e309), reads as
// absent, so a stranger's page can make a field or a candidate go missing but never make a
// reader fail, nor one unusable value cost the page. The text views the functions return
// stay valid as long as the JsonPage they were read from.
namespace velmora::json {

namespace od = simdjson::ondemand;

// One page's JSON. The whole page is checked before anything is read: a page that is not
// JSON (cut short, not UTF-8, nested deeper than kMaxDepth, text after its root value) gives
// no root, so a broken page gives no candidates at all. Numbers are checked when a reader
// reads one, each on its own. Used on one thread; not copyable, since what it read refers
// into it.
class JsonPage {
 public:
  static constexpr int kMaxDepth = 1024;

  explicit JsonPage(std::string_view page);
  JsonPage(const JsonPage&) = delete;
  JsonPage& operator=(const JsonPage&) = delete;

  // The root object; nothing when the page is no JSON or its root is not an object. Asked
  // once: the object is where reading the page starts.
  std::optional<od::object> Root();

 private:
  simdjson::padded_string text_;  // simdjson reads a fixed stride past the last byte
  od::parser parser_;
  od::document document_;
  bool whole_ = false;
};

std::optional<od::object> ObjectField(od::object& object, std::string_view key);
std::optional<od::array> ArrayField(od::object& object, std::string_view key);

// The field's text; empty when it is absent or not a string (an empty text is no value to
// any reader either).
std::string_view StringField(od::object& object, std::string_view key);

// The field's text, or the first element's when the field is an array (as a creator may be
// written); empty when neither is a string.
std::string_view FirstStringField(od::object& object, std::string_view key);

// The value's number, integer or not; nothing for another type or a number out of range.
std::optional<double> Number(od::value& value);
std::optional<double> NumberField(od::object& object, std::string_view key);

// Only the JSON value true counts: "true", 1 and absence do not.
bool IsTrue(od::object& object, std::string_view key);

// Sets title to "first - second" when both are non-empty, else to second (which may be
// empty), reusing title's buffer.
void AssignJoined(std::string& title, std::string_view first, std::string_view second);

// Reports candidate for each object of items that read(object, candidate) fills and returns
// true for, in order, until report is full; elements that are no objects are skipped.
template <typename Read>
void ReportObjects(od::array& items, CandidateReport& report, Candidate& candidate, Read read) {
  for (auto item : items) {
    if (report.Full()) return;
    od::object fields;
    if (item.get_object().get(fields) != simdjson::SUCCESS || !read(fields, candidate)) continue;
    report.Report(candidate);
  }
}

// A search answer whose root object holds a "results" array of one object per candidate
// (Openverse's and Jamendo's): read fills candidate from one object as for ReportObjects.
// Returns the number reported; 0 when the page is no such answer.
template <typename Read>
int ReadResultsPage(std::string_view page, const OnCandidate& onCandidate, Candidate& candidate,
                    Read read) {
  JsonPage json(page);
  std::optional<od::object> root = json.Root();
  if (!root) return 0;
  std::optional<od::array> results = ArrayField(*root, "results");
  if (!results) return 0;
  CandidateReport report(onCandidate);
  ReportObjects(*results, report, candidate, read);
  return report.Found();
}

}  // namespace velmora::json
