#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

#include "engines/CandidateReport.h"

// Reading the services' JSON answers with simdjson's DOM. Every field is read by what it must
// be: a field of another type, or a number out of range, reads as absent, so a stranger's
// page can make a candidate go missing but never make a reader fail.
namespace velmora::json {

// The page's root object, or nothing when the page is not JSON (truncated, not UTF-8, nested
// deeper than the parser's limit) or its root is not an object. The whole page is validated
// before anything is read, so a broken page gives no candidates at all; but a number no
// double holds (1e309, an integer past 64 bits) is read as null, so that it costs only its
// own field. parser owns what the object refers to: it stays valid while parser lives and
// parses nothing else.
std::optional<simdjson::dom::object> ParseObject(simdjson::dom::parser& parser,
                                                 std::string_view page);

std::optional<simdjson::dom::object> ObjectField(const simdjson::dom::object& object,
                                                 std::string_view key);
std::optional<simdjson::dom::array> ArrayField(const simdjson::dom::object& object,
                                               std::string_view key);

// The field's text; empty when it is absent or not a string (an empty text is no value to
// any reader either).
std::string_view StringField(const simdjson::dom::object& object, std::string_view key);

// The field's text, or the first element's when the field is an array (as a creator may be
// written); empty when neither is a string.
std::string_view FirstStringField(const simdjson::dom::object& object, std::string_view key);

// Any JSON number, integer or not.
std::optional<double> NumberField(const simdjson::dom::object& object, std::string_view key);

// Only the JSON value true counts: "true", 1 and absence do not.
bool IsTrue(const simdjson::dom::object& object, std::string_view key);

// Sets title to "first - second" when both are non-empty, else to second (which may be
// empty), reusing title's buffer. Each is a service's text, which may be written in HTML (a
// Wikimedia title in a span, an entity in a name): it is shown as the text it marks up
// (AppendMarkupText), and is empty when it is markup alone.
void AssignTitle(std::string& title, std::string_view first, std::string_view second);

// Reports candidate for each object of items that read(object, candidate) fills and returns
// true for, in order, until report is full; elements that are no objects are skipped.
template <typename Read>
void ReportObjects(const simdjson::dom::array& items, CandidateReport& report, Candidate& candidate,
                   Read read) {
  for (const simdjson::dom::element item : items) {
    if (report.Full()) return;
    simdjson::dom::object fields;
    if (item.get(fields) != simdjson::SUCCESS || !read(fields, candidate)) continue;
    report.Report(candidate);
  }
}

// A search answer whose root object holds a "results" array of one object per candidate
// (Openverse's and Jamendo's): read fills candidate from one object as for ReportObjects.
// Returns the number reported; 0 when the page is no such answer.
template <typename Read>
int ReadResultsPage(std::string_view page, const OnCandidate& onCandidate, Candidate& candidate,
                    Read read) {
  simdjson::dom::parser parser;
  const std::optional<simdjson::dom::object> root = ParseObject(parser, page);
  if (!root) return 0;
  const std::optional<simdjson::dom::array> results = ArrayField(*root, "results");
  if (!results) return 0;
  CandidateReport report(onCandidate);
  ReportObjects(*results, report, candidate, read);
  return report.Found();
}

}  // namespace velmora::json
