#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/SearchResult.h"

namespace velmora {

// An item of the results tree by identity. An identity is never reused, so one that names a
// deleted item stays harmless: operations on it find nothing.
using TreeItem = std::uint64_t;
inline constexpr TreeItem kNoItem = 0;

// The results tree as the store of terms (roots) and hits (children carrying a SearchResult).
// Every operation may be called from any thread and is carried out whole, as one step, on the
// thread that owns the tree; the caller waits for it.
class ResultsTreeOps {
 public:
  virtual ~ResultsTreeOps() = default;

  // Appends a term item after the last root.
  virtual TreeItem InsertTerm(const std::string& label) = 0;
  // Appends term items after the last root, in order.
  virtual void InsertTerms(const std::vector<std::string>& labels) = 0;
  // Appends a hit labelled with the record's title as the last child of term, the record
  // passing to the item in the same step; kNoItem when term is no longer a term item.
  virtual TreeItem InsertHit(TreeItem term, const SearchResult& record) = 0;
  // Appends hits under term as InsertHit does, each carrying its record, then relabels term,
  // all in one step; false when term is no longer a term item (nothing is then changed).
  virtual bool AddEngineResults(TreeItem term, const std::vector<SearchResult>& hits,
                                const std::string& label) = 0;
  // False when the item no longer exists.
  virtual bool SetLabel(TreeItem item, const std::string& label) = 0;
  virtual std::optional<std::string> GetLabel(TreeItem item) const = 0;
  // A copy of a hit's record; nothing for a term or a deleted item.
  virtual std::optional<SearchResult> GetRecord(TreeItem item) const = 0;
  // Every item, roots and children.
  virtual int CountItems() const = 0;
  virtual TreeItem FirstRoot() const = 0;
  virtual TreeItem NextSibling(TreeItem item) const = 0;
  virtual TreeItem FirstChild(TreeItem item) const = 0;
  virtual bool HasChildren(TreeItem item) const = 0;
  virtual TreeItem Selected() const = 0;
  virtual void Select(TreeItem item) = 0;
  // Deletes an item with its children, releasing their records.
  virtual void Delete(TreeItem item) = 0;
  virtual void DeleteAll() = 0;
};

}  // namespace velmora
