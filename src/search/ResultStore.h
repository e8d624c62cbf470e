#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// A term or hit of the results by identity. An identity is never reused, so one that names a
// deleted item stays harmless: operations on it find nothing.
using TreeItem = std::uint64_t;
inline constexpr TreeItem kNoItem = 0;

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

// The terms of the list (in list order) with their labels and accepted hits. Terms lie in one
// vector and each term's hits in one vector, so a million-line list costs little more than
// its text. Not thread-safe: the owner's thread alone reads and changes it (search workers
// post their results to the session instead).
class ResultStore {
 public:
  void SetObserver(ResultStoreObserver* observer) { observer_ = observer; }
  ResultStoreObserver* Observer() const { return observer_; }

  // Appends terms after the last one, in order.
  void InsertTerms(std::vector<std::string> labels);
  // Appends hits as the last hits of term, then relabels term, in one step; false when term
  // is no longer a term (nothing is then changed). A hit is shown by its record's title.
  bool AddEngineResults(TreeItem term, const std::vector<SearchResult>& hits,
                        const std::string& label);
  // A copy of a hit's record; nothing for a term or a deleted item.
  std::optional<SearchResult> GetRecord(TreeItem item) const;
  // Deletes a term with its hits, or one hit; an identity that is gone changes nothing.
  void Delete(TreeItem item);
  void DeleteAll();
  bool IsTerm(TreeItem item) const;

  // Row access for a view. termRow/hitRow must be in range.
  int TermCount() const { return static_cast<int>(terms_.size()); }
  int HitCount(int termRow) const;
  const std::string& TermLabel(int termRow) const;
  const SearchResult& Hit(int termRow, int hitRow) const;
  TreeItem TermAt(int termRow) const;
  TreeItem HitAt(int termRow, int hitRow) const;
  // Where an item lies: its term's row and its hit row (-1 for a term); nothing when gone.
  struct Place {
    int termRow = -1;
    int hitRow = -1;
  };
  std::optional<Place> Find(TreeItem item) const;

 private:
  struct StoredHit {
    std::uint32_t serial;
    SearchResult record;
  };
  // Most terms of a long list never get a hit, so a term holds only a pointer to its hits.
  struct StoredTerm {
    std::uint32_t serial;
    std::uint32_t lastHitSerial = 0;
    std::string label;
    std::unique_ptr<std::vector<StoredHit>> hits;
  };

  std::optional<int> FindTermRow(std::uint32_t serial) const;
  std::optional<int> FindTermRow(TreeItem term) const;
  void AppendHits(int termRow, const std::vector<SearchResult>& records);

  // Serials only grow, so the terms, and each term's hits, stay sorted by identity.
  std::vector<StoredTerm> terms_;
  std::uint32_t lastTermSerial_ = 0;
  ResultStoreObserver* observer_ = nullptr;
};

}  // namespace velmora
