#include "app/BatchBest.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/FileIo.h"
#include "search/DownloadMarks.h"
#include "search/WantedList.h"

namespace velmora {
namespace {

// A table of store's terms, their bytes as the list gave them, row by row.
std::shared_ptr<TermTable> TableOfTerms(const ResultStore& store) {
  auto text = std::make_shared<std::string>();
  std::vector<TermSpan> spans;
  spans.reserve(static_cast<std::size_t>(store.TermCount()));
  for (int row = 0; row < store.TermCount(); ++row) {
    const std::string_view term = store.TermText(row);
    spans.push_back(
        {static_cast<std::uint32_t>(text->size()), static_cast<std::uint32_t>(term.size())});
    text->append(term);
  }
  return std::make_shared<TermTable>(TermTable{std::move(text), std::move(spans)});
}

// The best first: after a run of --best its file is there for nearly every term, so most
// terms cost one look at the folder rather than one for each of their hits.
bool AnyHitThere(std::span<const SearchResult> hits, std::string_view term, const BestFile& choice,
                 const FilesThere& files) {
  if (choice.best && IsAlreadyDownloaded(files, hits[*choice.best], term)) return true;
  for (std::size_t hit = 0; hit < hits.size(); ++hit) {
    if (hit != choice.best && IsAlreadyDownloaded(files, hits[hit], term)) return true;
  }
  return false;
}

}  // namespace

ResultStore BestHitsOnly(const ResultStore& store, const std::vector<BestFile>& choices) {
  ResultStore best;
  best.ReplaceTerms([&](std::vector<TermSpan>) { return TableOfTerms(store); });
  for (int row = 0; row < store.TermCount(); ++row) {
    if (!store.Relabelled(row)) continue;  // never searched: its label is its text
    std::vector<SearchResult> hits;
    if (const std::optional<std::size_t> chosen = choices[static_cast<std::size_t>(row)].best) {
      hits.push_back(store.Hit(row, static_cast<int>(*chosen)));
    }
    best.AddEngineResults(best.TermAt(row), std::move(hits), std::string(store.TermLabel(row)));
  }
  return best;
}

std::vector<int> StillWantedTerms(const ResultStore& store, const std::vector<BestFile>& choices,
                                  const FilesThere* files) {
  std::vector<int> rows;
  for (int row = 0; row < store.TermCount(); ++row) {
    const BestFile& choice = choices[static_cast<std::size_t>(row)];
    const bool done = files != nullptr
                          ? AnyHitThere(store.Hits(row), store.TermText(row), choice, *files)
                          : choice.best.has_value();
    if (!done) rows.push_back(row);
  }
  return rows;
}

std::optional<std::string> WriteWantedTerms(const std::string& path, const ResultStore& store,
                                            const std::vector<int>& rows) {
  return ReplaceFileContents(path, WantedListBytes(store, rows));
}

std::string StillWantedText(std::size_t wanted) {
  return std::to_string(wanted) + " still wanted";
}

}  // namespace velmora
