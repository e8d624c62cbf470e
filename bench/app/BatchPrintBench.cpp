// The batch mode's text output of a large tree (30,000 terms with 10 hits each, as a long
// run leaves the store) written to /dev/null by PrintStoreAsText, beside writing the same
// bytes already formatted, line by line through the same OutputLines: the ratio of the median
// times over interleaved rounds is what making the lines costs on top of writing them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/BatchOutput.h"
#include "app/BatchPrint.h"
#include "search/ResultStore.h"
#include "search/TermList.h"

namespace {

using namespace velmora;

constexpr int kTerms = 30000;
constexpr int kHitsPerTerm = 10;
constexpr int kRounds = 9;

SearchResult HitOf(int term, int hit) {
  SearchResult record;
  record.lengthSec = 245;
  record.title = "Marlow Vance - Harbour Lights " + std::to_string(hit) + ".mp3";
  record.url = "http://files.velmora.example/marlow-vance/harbour-lights-" + std::to_string(term) +
               "-" + std::to_string(hit) + ".mp3";
  return record;
}

// A store as a finished run leaves it: every term searched, relabelled, with its hits.
void FillStore(ResultStore& store) {
  std::string text;
  for (int term = 0; term < kTerms; ++term) {
    text += "Marlow Vance - Song " + std::to_string(term) + "\r\n";
  }
  auto shared = std::make_shared<const std::string>(std::move(text));
  store.ReplaceTerms([&](std::vector<TermSpan> room) {
    TermLines lines = SplitTermLines(*shared, std::move(room));
    return std::make_shared<TermTable>(TermTable{shared, std::move(lines.terms)});
  });
  for (int term = 0; term < kTerms; ++term) {
    std::vector<SearchResult> hits;
    for (int hit = 0; hit < kHitsPerTerm; ++hit) hits.push_back(HitOf(term, hit));
    const std::string label = std::string(store.TermLabel(term)) + " (10/10)";
    store.AddEngineResults(store.TermAt(term), std::move(hits), label);
  }
}

// The lines PrintStoreAsText writes, as they come out of it.
std::vector<std::string> PrintedLines(const ResultStore& store) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  OutputLines out(memory);
  PrintStoreAsText(store, out);
  out.Close();
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < size;) {
    const std::size_t end = std::string_view(buffer, size).find('\n', start);
    lines.emplace_back(buffer + start, end - start);
    start = end + 1;
  }
  std::free(buffer);
  return lines;
}

template <typename Write>
double SecondsToDevNull(Write write) {
  std::FILE* devNull = std::fopen("/dev/null", "w");
  if (devNull == nullptr) return -1;
  OutputLines out(devNull);
  const auto start = std::chrono::steady_clock::now();
  write(out);
  out.Close();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  ResultStore store;
  FillStore(store);
  const std::vector<std::string> lines = PrintedLines(store);
  std::vector<double> printing, writing;
  for (int round = 0; round < kRounds; ++round) {
    printing.push_back(SecondsToDevNull([&](OutputLines& out) { PrintStoreAsText(store, out); }));
    writing.push_back(SecondsToDevNull([&](OutputLines& out) {
      for (const std::string& line : lines) out.Write(line);
    }));
  }
  const double made = Median(printing), written = Median(writing);
  std::printf(
      "%d terms x %d hits (%zu lines) to /dev/null, medians of %d interleaved rounds:\n"
      "  PrintStoreAsText %.1f ms, the same lines already made %.1f ms: ratio %.2f\n",
      kTerms, kHitsPerTerm, lines.size(), kRounds, made * 1000, written * 1000, made / written);
  return 0;
}
