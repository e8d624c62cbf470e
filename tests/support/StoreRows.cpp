/*
 * Builds small result stores for tests and reads them back as plain values to compare. Filling
 * goes through one path: the terms are laid down first as a single table, then the hits are added
 * row by row. The readers walk terms and hits by index and hand back copies, so a test can go on
 * changing the store afterwards.
 */
#include "support/StoreRows.h"

#include <gtest/gtest.h>

#include "search/HitText.h"

namespace velmora::testing {

void InsertLabels(ResultStore& store, const std::vector<std::string>& labels) {
  // The store's own terms come first, as the list text they were split from: a rebuild keeps
  // their text, so only a store whose terms no search has relabelled can be added to.
  auto text = std::make_shared<std::string>();
  std::vector<TermSpan> spans;
  // The span is taken before the label is appended, so its offset is the text's size so far: "ab"
  // then "cde" give the text "abcde" with the spans {0, 2} and {2, 3}.
  const auto append = [&](std::string_view label) {
    spans.push_back(
        {static_cast<std::uint32_t>(text->size()), static_cast<std::uint32_t>(label.size())});
    *text += label;
  };
  ASSERT_TRUE(store.TermCount() == 0 || store.TermsAreTheTable())
      << "terms are added only to a store as its list made it";
  for (int term = 0; term < store.TermCount(); ++term) append(store.TermText(term));
  for (const std::string& label : labels) append(label);
  // The new table holds the old terms too, because it replaces the whole table and the spans
  // passed in are ignored.
  store.ReplaceTerms([&](std::vector<TermSpan>) {
    return std::make_shared<TermTable>(TermTable{std::move(text), std::move(spans)});
  });
}

void ClearStore(ResultStore& store) {
  store.ReplaceTerms([](std::vector<TermSpan>) {
    return std::make_shared<TermTable>(TermTable{std::make_shared<std::string>(), {}});
  });
}

void FillStore(ResultStore& store, const std::vector<TermWithHits>& terms) {
  // Read before the insert: with 2 terms already there, the new ones start at row 2 and terms[i]
  // is row 2 + i.
  const int first = store.TermCount();
  std::vector<std::string> labels;
  for (const TermWithHits& term : terms) labels.push_back(term.label);
  InsertLabels(store, labels);
  for (std::size_t i = 0; i < terms.size(); ++i) {
    if (!terms[i].hits.empty()) AddHits(store, first + static_cast<int>(i), terms[i].hits);
  }
}

void AddHits(ResultStore& store, int termRow, const std::vector<SearchResult>& hits) {
  ASSERT_LT(termRow, store.TermCount()) << "no term at row " << termRow;
  const std::string label(store.TermLabel(termRow));
  // The label read above is handed back as the new one, so the term's text stays as it was.
  ASSERT_TRUE(store.AddEngineResults(store.TermAt(termRow), hits, label));
}

std::vector<std::string> StoreRows(const ResultStore& store) {
  std::vector<std::string> rows;
  for (int term = 0; term < store.TermCount(); ++term) {
    rows.emplace_back(store.TermLabel(term));
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      rows.push_back("  " + TitleOf(store.Hit(term, hit)));
    }
  }
  return rows;
}

std::vector<std::string> TermLabels(const ResultStore& store) {
  std::vector<std::string> labels;
  for (int term = 0; term < store.TermCount(); ++term) labels.emplace_back(store.TermLabel(term));
  return labels;
}

std::vector<SearchResult> HitsOf(const ResultStore& store, int termRow) {
  std::vector<SearchResult> hits;
  // ADD_FAILURE and a plain return, since the ASSERT macros work only in functions returning void.
  if (termRow < 0 || termRow >= store.TermCount()) {
    ADD_FAILURE() << "no term at row " << termRow << " of " << store.TermCount();
    return hits;
  }
  for (int hit = 0; hit < store.HitCount(termRow); ++hit) hits.push_back(store.Hit(termRow, hit));
  return hits;
}

int HitTotal(const ResultStore& store) {
  int total = 0;
  for (int term = 0; term < store.TermCount(); ++term) total += store.HitCount(term);
  return total;
}

}  // namespace velmora::testing
