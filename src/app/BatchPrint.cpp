#include "app/BatchPrint.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <optional>

#include "app/BatchText.h"
#include "engines/Engines.h"
#include "search/HitLink.h"
#include "search/HitText.h"
#include "search/ResultStore.h"

namespace velmora {
namespace {

// Keys keep the order they are set in, as a reader of the lines sees them documented.
using JsonLine = nlohmann::ordered_json;

std::string Dump(const JsonLine& line) {
  // Every text went through BatchTextAsUtf8, so nothing is left to replace; a bad byte would
  // still give a line rather than an exception.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads "N" at the start of text into value; what follows it, or nothing when no number.
std::optional<std::string_view> ReadCount(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return text.substr(static_cast<std::size_t>(end - text.data()));
}

void AppendNumber(std::string& out, int value) {
  std::array<char, 16> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
}

}  // namespace

void PrintStoreAsText(const ResultStore& store, OutputLines& out) {
  // One line's room for the whole tree, and one title's for the titles made from links: a
  // long run prints a line for every hit.
  std::string line;
  std::string title;
  for (int term = 0; term < store.TermCount(); ++term) {
    line.clear();
    AppendEscapedBatchField(line, store.TermLabel(term));
    out.Write(line);
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      const SearchResult& record = store.Hit(term, hit);
      line.clear();
      line += '\t';
      AppendNumber(line, record.lengthSec);
      line += '\t';
      AppendEscapedBatchField(line, TitleOf(record, title));
      line += '\t';
      // Only a stream-only hit's link changes as it is handed on: no copy for the others.
      AppendEscapedBatchField(line, record.streamOnly ? HandedOverLink(record) : record.url);
      out.Write(line);
    }
  }
}

TermCounts CountsOfLabel(std::string_view term, std::string_view label) {
  TermCounts counts;
  if (!label.starts_with(term)) return {};
  std::string_view rest = label.substr(term.size());
  if (!rest.starts_with(" (") || !rest.ends_with(')')) return {};
  rest = rest.substr(2, rest.size() - 3);
  const std::optional<std::string_view> slash = ReadCount(rest, counts.accepted);
  if (!slash || !slash->starts_with('/')) return {};
  const std::optional<std::string_view> end = ReadCount(slash->substr(1), counts.found);
  if (!end || !end->empty()) return {};
  return counts;
}

std::string JsonTermLine(std::string_view term, TermCounts counts) {
  JsonLine line;
  line["term"] = BatchTextAsUtf8(term);
  line["found"] = counts.found;
  line["accepted"] = counts.accepted;
  return Dump(line);
}

std::string JsonHitLine(std::string_view term, const SearchResult& hit) {
  JsonLine line;
  line["term"] = BatchTextAsUtf8(term);
  line["title"] = BatchTextAsUtf8(TitleOf(hit));
  line["length"] = hit.lengthSec >= 0 ? JsonLine(hit.lengthSec) : JsonLine(nullptr);
  line["url"] = BatchTextAsUtf8(HandedOverLink(hit));
  const std::string_view engine = EngineKey(hit.engine);
  line["engine"] = engine.empty() ? JsonLine(nullptr) : JsonLine(BatchTextAsUtf8(engine));
  // Only on a hit whose artist allows no download, so every other line stays as it was.
  if (hit.streamOnly) line["stream_only"] = true;
  return Dump(line);
}

void PrintStoreAsJson(const ResultStore& store, OutputLines& out) {
  for (int row = 0; row < store.TermCount(); ++row) {
    const std::string_view term = store.TermText(row);
    out.Write(JsonTermLine(term, CountsOfLabel(term, store.TermLabel(row))));
    for (int hit = 0; hit < store.HitCount(row); ++hit) {
      out.Write(JsonHitLine(term, store.Hit(row, hit)));
    }
  }
}

}  // namespace velmora
