#pragma once

#include <string>
#include <vector>

#include "search/ResultStore.h"
#include "search/SearchResult.h"

namespace velmora::testing {

// Small results stores for tests, filled and read through the store's row API, the way the
// session fills it and the views and commands read it.

// A term of a fixture: its label and the hits an engine found for it.
struct TermWithHits {
  std::string label;
  std::vector<SearchResult> hits;
};

// Appends terms with these labels, their bytes as they are, as a list's rebuild does: one text
// of the store's terms and these, split into one table (ReplaceTerms). The store's terms must
// be as their list made them (none searched or deleted).
void InsertLabels(ResultStore& store, const std::vector<std::string>& labels);
// Empties the store as a rebuild from an empty list does.
void ClearStore(ResultStore& store);
// Appends the terms (InsertLabels), then gives each its hits (AddEngineResults) with its label
// unchanged.
void FillStore(ResultStore& store, const std::vector<TermWithHits>& terms);
// Appends hits under the term of termRow as a search does, keeping its label.
void AddHits(ResultStore& store, int termRow, const std::vector<SearchResult>& hits);

// The store's rows in tree order as text: a term as its label, each of its hits as two blanks
// and the hit's title, so one comparison checks the terms, their hits and their order.
std::vector<std::string> StoreRows(const ResultStore& store);
// The labels of the store's terms, in order.
std::vector<std::string> TermLabels(const ResultStore& store);
// The records of a term's hits, in order; fails the current test for a row out of range.
std::vector<SearchResult> HitsOf(const ResultStore& store, int termRow);
// The number of hits under all terms.
int HitTotal(const ResultStore& store);

}  // namespace velmora::testing
