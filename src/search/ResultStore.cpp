#include "search/ResultStore.h"

#include <algorithm>

namespace velmora {
namespace {

// An identity is the term's serial in the high half and, for a hit, the hit's serial (from 1)
// in the low half.
constexpr int kSerialBits = 32;

std::uint32_t TermSerialOf(TreeItem item) {
  return static_cast<std::uint32_t>(item >> kSerialBits);
}

std::uint32_t HitSerialOf(TreeItem item) {
  return static_cast<std::uint32_t>(item & 0xFFFFFFFFu);
}

TreeItem MakeItem(std::uint32_t termSerial, std::uint32_t hitSerial) {
  return (static_cast<TreeItem>(termSerial) << kSerialBits) | hitSerial;
}

template <typename Rows>
std::optional<int> FindSerial(const Rows& rows, std::uint32_t serial) {
  auto it = std::lower_bound(rows.begin(), rows.end(), serial,
                             [](const auto& row, std::uint32_t s) { return row.serial < s; });
  if (it == rows.end() || it->serial != serial) return std::nullopt;
  return static_cast<int>(it - rows.begin());
}

}  // namespace

std::optional<int> ResultStore::FindTermRow(std::uint32_t serial) const {
  return FindSerial(terms_, serial);
}

std::optional<int> ResultStore::FindTermRow(TreeItem term) const {
  if (term == kNoItem || HitSerialOf(term) != 0) return std::nullopt;
  return FindTermRow(TermSerialOf(term));
}

std::optional<ResultStore::Place> ResultStore::Find(TreeItem item) const {
  if (item == kNoItem) return std::nullopt;
  std::optional<int> termRow = FindTermRow(TermSerialOf(item));
  if (!termRow) return std::nullopt;
  const std::uint32_t hitSerial = HitSerialOf(item);
  if (hitSerial == 0) return Place{*termRow, -1};
  const StoredTerm& term = terms_[static_cast<std::size_t>(*termRow)];
  if (!term.hits) return std::nullopt;
  std::optional<int> hitRow = FindSerial(*term.hits, hitSerial);
  if (!hitRow) return std::nullopt;
  return Place{*termRow, *hitRow};
}

bool ResultStore::IsTerm(TreeItem item) const {
  return FindTermRow(item).has_value();
}

void ResultStore::InsertTerms(std::vector<std::string> labels) {
  if (labels.empty()) return;
  const int first = TermCount();
  if (observer_)
    observer_->RowsAboutToInsert(-1, first, first + static_cast<int>(labels.size()) - 1);
  terms_.reserve(terms_.size() + labels.size());
  for (std::string& label : labels) {
    terms_.push_back(StoredTerm{++lastTermSerial_, 0, std::move(label), nullptr});
  }
  if (observer_) observer_->RowsInserted();
}

void ResultStore::AppendHits(int termRow, const std::vector<SearchResult>& records) {
  if (records.empty()) return;
  StoredTerm& term = terms_[static_cast<std::size_t>(termRow)];
  if (!term.hits) term.hits = std::make_unique<std::vector<StoredHit>>();
  const int first = static_cast<int>(term.hits->size());
  if (observer_) {
    observer_->RowsAboutToInsert(termRow, first, first + static_cast<int>(records.size()) - 1);
  }
  for (const SearchResult& record : records) term.hits->push_back({++term.lastHitSerial, record});
  if (observer_) observer_->RowsInserted();
}

bool ResultStore::AddEngineResults(TreeItem term, const std::vector<SearchResult>& hits,
                                   const std::string& label) {
  std::optional<int> row = FindTermRow(term);
  if (!row) return false;
  AppendHits(*row, hits);
  terms_[static_cast<std::size_t>(*row)].label = label;
  if (observer_) observer_->LabelChanged(*row);
  return true;
}

std::optional<SearchResult> ResultStore::GetRecord(TreeItem item) const {
  std::optional<Place> place = Find(item);
  if (!place || place->hitRow < 0) return std::nullopt;
  return Hit(place->termRow, place->hitRow);
}

void ResultStore::Delete(TreeItem item) {
  std::optional<Place> place = Find(item);
  if (!place) return;
  StoredTerm& term = terms_[static_cast<std::size_t>(place->termRow)];
  if (place->hitRow >= 0) {
    if (observer_) observer_->RowsAboutToRemove(place->termRow, place->hitRow, place->hitRow);
    term.hits->erase(term.hits->begin() + place->hitRow);
  } else {
    if (observer_) observer_->RowsAboutToRemove(-1, place->termRow, place->termRow);
    terms_.erase(terms_.begin() + place->termRow);
  }
  if (observer_) observer_->RowsRemoved();
}

void ResultStore::DeleteAll() {
  if (observer_) observer_->AboutToReset();
  // swap, not clear: a million-line list gives its memory back at once.
  std::vector<StoredTerm>().swap(terms_);
  if (observer_) observer_->ResetDone();
}

int ResultStore::HitCount(int termRow) const {
  const StoredTerm& term = terms_[static_cast<std::size_t>(termRow)];
  return term.hits ? static_cast<int>(term.hits->size()) : 0;
}

const std::string& ResultStore::TermLabel(int termRow) const {
  return terms_[static_cast<std::size_t>(termRow)].label;
}

const SearchResult& ResultStore::Hit(int termRow, int hitRow) const {
  return (*terms_[static_cast<std::size_t>(termRow)].hits)[static_cast<std::size_t>(hitRow)].record;
}

TreeItem ResultStore::TermAt(int termRow) const {
  return MakeItem(terms_[static_cast<std::size_t>(termRow)].serial, 0);
}

TreeItem ResultStore::HitAt(int termRow, int hitRow) const {
  const StoredTerm& term = terms_[static_cast<std::size_t>(termRow)];
  return MakeItem(term.serial, (*term.hits)[static_cast<std::size_t>(hitRow)].serial);
}

}  // namespace velmora
