#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchResult.h"
#include "search/TermList.h"

namespace velmora {

// A term or hit of the results by identity. An identity is never reused, so one that names a
// deleted item stays harmless: operations on it find nothing.
using TreeItem = std::uint64_t;
inline constexpr TreeItem kNoItem = 0;

// The identity of the term with this serial (terms are numbered from 1 as they are added): the
// serial in the high half; a hit has its own serial (from 1) in the low half.
inline constexpr TreeItem TermItem(std::uint32_t serial) {
  return static_cast<TreeItem>(serial) << 32;
}

// What a view of the store is told around each change, in the order a Qt item model
// announces changes. Rows: a term's row among the terms, a hit's row among its term's hits.
class ResultStoreObserver {
 public:
  virtual ~ResultStoreObserver() = default;
  // termRow < 0: terms [first, last] are about to be appended; else hits of that term.
  virtual void RowsAboutToInsert(int termRow, int first, int last) = 0;
  virtual void RowsInserted() = 0;
  virtual void RowsAboutToRemove(int termRow, int first, int last) = 0;
  virtual void RowsRemoved() = 0;
  // A term's label changed.
  virtual void LabelChanged(int termRow) = 0;
  virtual void AboutToReset() = 0;
  virtual void ResetDone() = 0;
};

// The terms of the list (in list order) with their labels and accepted hits. A term is a view
// of the list's TermTable, which the store shares with the runs, until a search relabels it.
// Until a term is deleted or searched, the terms cost nothing beside the table's eight bytes
// each; from then on they lie in one vector of eight bytes each, and only a searched term has
// more (its label and its hits), so a million-line list costs little more than its text.
// Not thread-safe: the owner's thread alone reads and changes it (search workers post their
// results to the session instead).
class ResultStore {
 public:
  void SetObserver(ResultStoreObserver* observer) { observer_ = observer; }
  ResultStoreObserver* Observer() const { return observer_; }

  // Deletes everything, then holds the terms of the table make gives: one reset for a view,
  // however many terms go and come. make runs once the old rows are gone, so a list's rows
  // are never held twice; if it throws, the store is left empty. make is handed the old
  // table's spans as room for the new ones when no run shares that table any more (their
  // memory is then already the process's, so a rebuild of a long list takes no fresh pages),
  // else an empty vector.
  using TableMaker = std::function<std::shared_ptr<TermTable>(std::vector<TermSpan> room)>;
  void ReplaceTerms(const TableMaker& make);
  // The table the terms come from, and the serial of its first term: term n of the table has
  // the identity TermItem(first + n). Null when no term was ever added since the last reset.
  std::shared_ptr<const TermTable> Table() const { return table_; }
  std::uint32_t TableFirstSerial() const { return tableFirstSerial_; }
  // Whether the terms are still the table's, all of them, as they came: none deleted, none
  // relabelled by a search.
  bool TermsAreTheTable() const;
  // Appends hits as the last hits of term, then relabels term, in one step; false when term
  // is no longer a term (nothing is then changed). A hit is shown by its record's title.
  bool AddEngineResults(TreeItem term, std::vector<SearchResult> hits, std::string label);
  // A copy of a hit's record; nothing for a term or a deleted item.
  std::optional<SearchResult> GetRecord(TreeItem item) const;
  // Deletes a term with its hits, or one hit; an identity that is gone changes nothing.
  void Delete(TreeItem item);
  bool IsTerm(TreeItem item) const;

  // Row access for a view. termRow/hitRow must be in range.
  int TermCount() const { return static_cast<int>(terms_.size() + tableRows_); }
  int HitCount(int termRow) const { return tableRows_ != 0 ? 0 : SearchedHitCount(termRow); }
  // A term's label: a view of the term text, or of its label after a search; valid until the
  // store next changes.
  std::string_view TermLabel(int termRow) const;
  // A term's text as the list gave it, whatever its label now; valid while the store holds
  // the table.
  std::string_view TermText(int termRow) const;
  // Whether a search has relabelled the term, so that its label is no longer its text's.
  bool Relabelled(int termRow) const;
  const SearchResult& Hit(int termRow, int hitRow) const;
  // A term's hits in row order, as one view (what its best hit is chosen from); valid until
  // the store next changes.
  std::span<const SearchResult> Hits(int termRow) const;
  TreeItem TermAt(int termRow) const;
  TreeItem HitAt(int termRow, int hitRow) const;
  // Where an item lies: its term's row and its hit row (-1 for a term); nothing when gone.
  struct Place {
    int termRow = -1;
    int hitRow = -1;
  };
  std::optional<Place> Find(TreeItem item) const;

 private:
  // A term's hit serials, written out at the first deletion of one of its hits: each row's,
  // and the last one given (new hits take the ones after it).
  struct HitSerials {
    std::vector<std::uint32_t> rows;
    std::uint32_t last = 0;
  };
  // What a term has once a search has reported on it: its label, and its hits row by row,
  // each a record and a serial. The records lie apart from the serials so that a term's first
  // hits, as the worker that read them made them, become the term's hits whole: no copy, and
  // no freeing on this thread of a buffer the worker's allocator owns (which would contend for
  // that allocator's lock with the workers still searching). Until a hit of the term is
  // deleted, hit row n has the serial n + 1 and the term holds no list of serials (a null
  // pointer, eight bytes; the last serial given is then the number of hits); the first
  // deletion writes them out. A searched term costs these 64 bytes beside its hits, in a
  // block shared with other terms (no allocation of its own).
  struct Searched {
    std::string label;
    std::vector<SearchResult> hits;
    std::unique_ptr<HitSerials> serials;

    std::uint32_t SerialAt(std::size_t row) const {
      return serials ? serials->rows[row] : static_cast<std::uint32_t>(row + 1);
    }
  };
  // Most terms of a long list are never searched, so a term holds its serial (its text is the
  // table's) and, once searched, the number (from 1) of its Searched in searched_.
  struct StoredTerm {
    std::uint32_t serial;
    std::uint32_t searched = 0;
  };

  const Searched* SearchedOf(int termRow) const;
  Searched& SearchedOf(int termRow);
  std::uint32_t SerialAt(int termRow) const;
  int SearchedHitCount(int termRow) const;
  void WriteOutRows();
  void ClearRows();
  std::vector<TermSpan> TakeUnsharedSpans();
  std::optional<int> FindTermRow(std::uint32_t serial) const;
  std::optional<int> FindTermRow(TreeItem term) const;
  void AppendHits(int termRow, std::vector<SearchResult>&& records);

  // Serials only grow, so the terms, and each term's hits, stay sorted by identity.
  std::vector<StoredTerm> terms_;
  // While the terms are the table's as they came (none deleted or searched yet), term n is
  // the table's term n, with the serial tableFirstSerial_ + n: terms_ is then empty and this
  // counts them, so a long list opens without a second array as long. The first change that
  // needs terms_ writes the rows out (WriteOutRows); one of the two is always zero.
  std::size_t tableRows_ = 0;
  // Every term searched since the last reset, in the order first reported on, in blocks of a
  // few (a deque never moves them as it grows, and a long list's terms cost no allocation
  // each); a deleted term's is emptied in its place, so the numbers of the others stay.
  std::deque<Searched> searched_;
  // Read-only to everyone the store shares it with; the store alone reuses its spans, and
  // only once it holds the table alone.
  std::shared_ptr<TermTable> table_;
  std::uint32_t tableFirstSerial_ = 1;
  std::uint32_t lastTermSerial_ = 0;
  ResultStoreObserver* observer_ = nullptr;
};

// The records of every term's hits: term by term, each term's hits in order.
std::vector<SearchResult> AllResults(const ResultStore& store);

}  // namespace velmora
