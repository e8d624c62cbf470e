#pragma once

#include <QSortFilterProxyModel>

#include <unordered_map>
#include <vector>

#include "search/HitFilter.h"
#include "search/ResultsModel.h"

namespace velmora {

// Between the results model and the tree: what the view shows of the store, in the order it
// shows it. Terms always keep the list's order; a sort orders the hits within each term by a
// column (unknown values last), and the found order comes back with no sort column. The
// "Filter hits" words hide the hits that lack one and the terms left without a hit; "show
// each file once" hides every hit whose link an earlier hit of its term has. The store and
// its order never change. GUI thread only; the source model must outlive the proxy.
class ResultsProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit ResultsProxy(ResultsModel& source, QObject* parent = nullptr);

  ResultsModel& Source() const { return source_; }

  // The filter box's text; an empty or blank text hides nothing.
  void SetFilterText(const QString& text);
  bool Filtering() const { return !filter_.Empty(); }
  void SetEachFileOnce(bool on);
  bool EachFileOnce() const { return eachFileOnce_; }

  // Sorts the hits by a hit column (Length, Source or Site); any other column returns to
  // the found order.
  void SortHits(int column, Qt::SortOrder order);

  // Whether the store's hit at (termRow, hitRow) is shown; both must be in range.
  bool ShowsHit(int termRow, int hitRow) const;
  // The records of the hits shown under a term (nothing for another item), and of every
  // shown hit, term by term: the found order, whatever the sort. With each file once, the
  // whole list also holds each link once.
  std::vector<SearchResult> ShownResults(TreeItem term) const;
  std::vector<SearchResult> AllShownResults() const;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  void RenewRows();
  bool FirstOfItsLink(int termRow, int hitRow) const;
  void ForgetLinks(const QModelIndex& parent, int first, int last);
  bool HitLessThan(const SearchResult& left, const SearchResult& right) const;

  ResultsModel& source_;
  HitFilter filter_;
  bool eachFileOnce_ = false;
  // Per term (by identity): whether each of its hits is the first with its link, made when
  // first asked and dropped when the term's hits are removed; hits are only ever appended,
  // so a list shorter than the term's hits is made again.
  mutable std::unordered_map<TreeItem, std::vector<bool>> firstOfLink_;
};

}  // namespace velmora
