/*
 * Keeps terms and their hits as rows and translates between a row and an identity that outlives
 * row changes. After a reset the terms are only counted and a term's serial is worked out from its
 * row; the first deletion or search report writes the rows out, and from then on serials are found
 * by binary search. That search relies on rows being appended with rising serials and otherwise
 * only erased. Row insertions, removals and resets are announced to the observer before the data
 * changes and again when it is done, so each early return comes before the first announcement.
 */
#include "search/ResultStore.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <numeric>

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

// Term serial 3 and hit serial 2 give 0x0000000300000002; a hit serial of 0 gives the term itself.
TreeItem MakeItem(std::uint32_t termSerial, std::uint32_t hitSerial) {
  return TermItem(termSerial) | hitSerial;
}

// Needs rows sorted by rising serial. The search stops at the first serial not below the one
// sought, so the equality test is what rejects a deleted one: among 1, 2, 5, looking for 3 stops
// at 5 and finds nothing.
template <typename Rows, typename SerialOf>
std::optional<int> FindSerial(const Rows& rows, std::uint32_t serial, SerialOf serialOf) {
  auto it = std::lower_bound(rows.begin(), rows.end(), serial,
                             [&](const auto& row, std::uint32_t s) { return serialOf(row) < s; });
  if (it == rows.end() || serialOf(*it) != serial) return std::nullopt;
  return static_cast<int>(it - rows.begin());
}

}  // namespace

const ResultStore::Searched* ResultStore::SearchedOf(int termRow) const {
  // While the terms are only counted, terms_ is empty and must not be indexed.
  if (tableRows_ != 0) return nullptr;
  const std::uint32_t searched = terms_[static_cast<std::size_t>(termRow)].searched;
  return searched == 0 ? nullptr : &searched_[searched - 1];
}

// Makes the term's record when it has none, so calling it already counts the term as relabelled;
// readers go through the const overload, which creates nothing.
ResultStore::Searched& ResultStore::SearchedOf(int termRow) {
  WriteOutRows();
  StoredTerm& term = terms_[static_cast<std::size_t>(termRow)];
  if (term.searched == 0) {
    Searched& searched = searched_.emplace_back();
    // The label is read before the number is set: until then TermLabel still gives the table's
    // text, afterwards it would read this record's own empty label.
    searched.label = TermLabel(termRow);
    term.searched = static_cast<std::uint32_t>(searched_.size());
  }
  return searched_[term.searched - 1];
}

std::uint32_t ResultStore::SerialAt(int termRow) const {
  if (tableRows_ != 0) return tableFirstSerial_ + static_cast<std::uint32_t>(termRow);
  return terms_[static_cast<std::size_t>(termRow)].serial;
}

// Gives each row the serial it had by position, so identities handed out earlier still find their
// terms: with a first serial of 11, three rows get 11, 12 and 13.
void ResultStore::WriteOutRows() {
  if (tableRows_ == 0) return;
  terms_.resize(tableRows_);
  std::uint32_t serial = tableFirstSerial_;
  for (StoredTerm& term : terms_) term.serial = serial++;
  tableRows_ = 0;
}

std::optional<int> ResultStore::FindTermRow(std::uint32_t serial) const {
  if (tableRows_ == 0) {
    return FindSerial(terms_, serial, [](const StoredTerm& term) { return term.serial; });
  }
  // The lower bound is tested first so that the unsigned subtraction cannot wrap.
  if (serial < tableFirstSerial_ || serial - tableFirstSerial_ >= tableRows_) return std::nullopt;
  return static_cast<int>(serial - tableFirstSerial_);
}

std::optional<int> ResultStore::FindTermRow(TreeItem term) const {
  // A hit's identity also carries its term's serial, so it is turned away here rather than taken
  // for the term.
  if (term == kNoItem || HitSerialOf(term) != 0) return std::nullopt;
  return FindTermRow(TermSerialOf(term));
}

std::optional<ResultStore::Place> ResultStore::Find(TreeItem item) const {
  if (item == kNoItem) return std::nullopt;
  std::optional<int> termRow = FindTermRow(TermSerialOf(item));
  if (!termRow) return std::nullopt;
  const std::uint32_t hitSerial = HitSerialOf(item);
  if (hitSerial == 0) return Place{*termRow, -1};
  const Searched* searched = SearchedOf(*termRow);
  if (!searched) return std::nullopt;
  if (!searched->serials) {
    // With no serial list, serial 4 is row 3, and a serial above the number of hits was never
    // given.
    if (hitSerial > searched->hits.size()) return std::nullopt;
    return Place{*termRow, static_cast<int>(hitSerial - 1)};
  }
  std::optional<int> hitRow =
      FindSerial(searched->serials->rows, hitSerial, [](std::uint32_t s) { return s; });
  if (!hitRow) return std::nullopt;
  return Place{*termRow, *hitRow};
}

bool ResultStore::IsTerm(TreeItem item) const {
  return FindTermRow(item).has_value();
}

void ResultStore::AppendHits(int termRow, std::vector<SearchResult>&& records) {
  if (records.empty()) return;
  Searched& searched = SearchedOf(termRow);
  const int first = static_cast<int>(searched.hits.size());
  if (observer_) {
    observer_->RowsAboutToInsert(termRow, first, first + static_cast<int>(records.size()) - 1);
  }
  if (searched.hits.empty()) {
    searched.hits = std::move(records);
  } else {
    searched.hits.reserve(searched.hits.size() + records.size());
    std::move(records.begin(), records.end(), std::back_inserter(searched.hits));
  }
  // Numbering goes on from the last serial given, not from the row count: if hit 3 of 3 was
  // deleted, the next hit gets 4, and the old identity still finds nothing.
  if (searched.serials) {
    HitSerials& serials = *searched.serials;
    serials.rows.reserve(searched.hits.size());
    while (serials.rows.size() < searched.hits.size()) serials.rows.push_back(++serials.last);
  }
  if (observer_) observer_->RowsInserted();
}

bool ResultStore::AddEngineResults(TreeItem term, std::vector<SearchResult> hits,
                                   std::string label) {
  std::optional<int> row = FindTermRow(term);
  if (!row) return false;
  AppendHits(*row, std::move(hits));
  // Runs for an empty hits list too, so a search that found nothing still relabels the term.
  SearchedOf(*row).label = std::move(label);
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
  if (place->hitRow >= 0) {
    if (observer_) observer_->RowsAboutToRemove(place->termRow, place->hitRow, place->hitRow);
    Searched& searched = SearchedOf(place->termRow);
    // The serials are written out before the erase, while row n still has serial n + 1; afterwards
    // the rows no longer tell them.
    if (!searched.serials) {
      searched.serials = std::make_unique<HitSerials>();
      searched.serials->rows.resize(searched.hits.size());
      std::iota(searched.serials->rows.begin(), searched.serials->rows.end(), 1u);
      searched.serials->last = static_cast<std::uint32_t>(searched.hits.size());
    }
    searched.hits.erase(searched.hits.begin() + place->hitRow);
    searched.serials->rows.erase(searched.serials->rows.begin() + place->hitRow);
  } else {
    if (observer_) observer_->RowsAboutToRemove(-1, place->termRow, place->termRow);
    // Comes before the iterator is taken, since it fills terms_.
    WriteOutRows();
    const auto term = terms_.begin() + place->termRow;
    if (term->searched != 0) searched_[term->searched - 1] = Searched();
    terms_.erase(term);
  }
  if (observer_) observer_->RowsRemoved();
}

// The spans are taken before ClearRows lets go of the table. lastTermSerial_ is not reset, so
// identities from before find nothing: after terms 1 to 3, a new table of two gets 4 and 5. A
// throw from make still ends the reset for the observer before it is passed on.
void ResultStore::ReplaceTerms(const TableMaker& make) {
  if (observer_) observer_->AboutToReset();
  std::vector<TermSpan> room = TakeUnsharedSpans();
  ClearRows();
  try {
    std::shared_ptr<TermTable> table = make(std::move(room));
    tableFirstSerial_ = lastTermSerial_ + 1;
    tableRows_ = table->spans.size();
    lastTermSerial_ += static_cast<std::uint32_t>(tableRows_);
    table_ = std::move(table);
  } catch (...) {
    ClearRows();
    if (observer_) observer_->ResetDone();
    throw;
  }
  if (observer_) observer_->ResetDone();
}

bool ResultStore::TermsAreTheTable() const {
  // A searched term leaves its entry in searched_ even once deleted, and deleting an unsearched
  // one lowers the count, so the two tests cover both kinds of change.
  return table_ && searched_.empty() &&
         static_cast<std::size_t>(TermCount()) == table_->spans.size();
}

// Runs hold the table only through copies the store gave them, so a count of one means no
// run reads it now and none can start to.
std::vector<TermSpan> ResultStore::TakeUnsharedSpans() {
  if (!table_ || table_.use_count() != 1) return {};
  // The last run let go of its copy on a worker's thread; its reads of the spans come first.
  std::atomic_thread_fence(std::memory_order_acquire);
  return std::move(table_->spans);
}

void ResultStore::ClearRows() {
  // swap, not clear: a million-line list gives its memory back at once.
  std::vector<StoredTerm>().swap(terms_);
  tableRows_ = 0;
  std::deque<Searched>().swap(searched_);
  table_.reset();
}

int ResultStore::SearchedHitCount(int termRow) const {
  const Searched* searched = SearchedOf(termRow);
  return searched ? static_cast<int>(searched->hits.size()) : 0;
}

std::string_view ResultStore::TermLabel(int termRow) const {
  if (const Searched* searched = SearchedOf(termRow)) return searched->label;
  return TermText(termRow);
}

std::string_view ResultStore::TermText(int termRow) const {
  // Indexed by serial, not by row: once the first term is deleted, row 0 holds the table's term 1.
  return table_->Term(SerialAt(termRow) - tableFirstSerial_);
}

bool ResultStore::Relabelled(int termRow) const {
  return SearchedOf(termRow) != nullptr;
}

const SearchResult& ResultStore::Hit(int termRow, int hitRow) const {
  // The term must have been searched; the record is not tested for null here.
  return SearchedOf(termRow)->hits[static_cast<std::size_t>(hitRow)];
}

std::span<const SearchResult> ResultStore::Hits(int termRow) const {
  if (tableRows_ != 0) return {};
  const Searched* searched = SearchedOf(termRow);
  return searched ? std::span<const SearchResult>(searched->hits) : std::span<const SearchResult>();
}

TreeItem ResultStore::TermAt(int termRow) const {
  return MakeItem(SerialAt(termRow), 0);
}

TreeItem ResultStore::HitAt(int termRow, int hitRow) const {
  return MakeItem(SerialAt(termRow),
                  SearchedOf(termRow)->SerialAt(static_cast<std::size_t>(hitRow)));
}

std::vector<SearchResult> AllResults(const ResultStore& store) {
  std::vector<SearchResult> results;
  for (int termRow = 0; termRow < store.TermCount(); ++termRow) {
    for (int hitRow = 0; hitRow < store.HitCount(termRow); ++hitRow) {
      results.push_back(store.Hit(termRow, hitRow));
    }
  }
  return results;
}

}  // namespace velmora
