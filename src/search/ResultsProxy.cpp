#include "search/ResultsProxy.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engines/Engines.h"
#include "search/EachFileOnce.h"
#include "search/HitText.h"

namespace velmora {
namespace {

// -1, 0 or 1 as a is before, with or after b, ASCII letters compared regardless of case.
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

ResultsProxy::ResultsProxy(ResultsModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), source_(source) {
  setRecursiveFilteringEnabled(true);
  setSourceModel(&source_);
  connect(&source_, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ResultsProxy::ForgetLinks);
  connect(&source_, &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { firstOfLink_.clear(); });
}

void ResultsProxy::SetFilterText(const QString& text) {
  HitFilter filter(text.toUtf8().toStdString());
  filter_ = std::move(filter);
  RenewRows();
}

void ResultsProxy::SetEachFileOnce(bool on) {
  if (on == eachFileOnce_) return;
  eachFileOnce_ = on;
  RenewRows();
}

// One layout change for the whole tree: a filter's row removals would be announced term by
// term, and Qt walks every persistent index's slot for each announcement.
void ResultsProxy::RenewRows() {
  invalidate();
}

void ResultsProxy::SortHits(int column, Qt::SortOrder order) {
  const bool hitColumn = column > static_cast<int>(ResultsColumn::Label) &&
                         column < static_cast<int>(ResultsColumn::Count);
  sort(hitColumn ? column : -1, order);
}

void ResultsProxy::ForgetLinks(const QModelIndex& parent, int first, int last) {
  const ResultStore& store = source_.Store();
  if (parent.isValid()) {
    firstOfLink_.erase(store.TermAt(parent.row()));
    return;
  }
  for (int term = first; term <= last; ++term) firstOfLink_.erase(store.TermAt(term));
}

bool ResultsProxy::FirstOfItsLink(int termRow, int hitRow) const {
  const ResultStore& store = source_.Store();
  std::vector<bool>& first = firstOfLink_[store.TermAt(termRow)];
  if (first.size() != static_cast<std::size_t>(store.HitCount(termRow))) {
    first = FirstOfEachLink(store, termRow);
  }
  return first[static_cast<std::size_t>(hitRow)];
}

bool ResultsProxy::ShowsHit(int termRow, int hitRow) const {
  if (eachFileOnce_ && !FirstOfItsLink(termRow, hitRow)) return false;
  return filter_.Matches(source_.Store().Hit(termRow, hitRow));
}

// A term is shown for itself only while nothing filters; otherwise for a shown hit (Qt's
// recursive filtering asks its hits).
bool ResultsProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!sourceParent.isValid()) return filter_.Empty();
  return ShowsHit(sourceParent.row(), sourceRow);
}

std::vector<SearchResult> ResultsProxy::ShownResults(TreeItem term) const {
  std::vector<SearchResult> results;
  const ResultStore& store = source_.Store();
  const auto place = store.Find(term);
  if (!place || place->hitRow >= 0) return results;
  for (int hit = 0; hit < store.HitCount(place->termRow); ++hit) {
    if (ShowsHit(place->termRow, hit)) results.push_back(store.Hit(place->termRow, hit));
  }
  return results;
}

std::vector<SearchResult> ResultsProxy::AllShownResults() const {
  std::vector<SearchResult> results;
  const ResultStore& store = source_.Store();
  for (int term = 0; term < store.TermCount(); ++term) {
    for (int hit = 0; hit < store.HitCount(term); ++hit) {
      if (ShowsHit(term, hit)) results.push_back(store.Hit(term, hit));
    }
  }
  if (eachFileOnce_) KeepFirstOfEachLink(results);
  return results;
}

// Qt sorts a descending order by asking with the sides swapped; the terms answer so that
// they keep the list's order either way, and unknown values stay last.
bool ResultsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  if (!left.parent().isValid())
    return ascending ? left.row() < right.row() : left.row() > right.row();
  const ResultStore& store = source_.Store();
  const int termRow = left.parent().row();
  return HitLessThan(store.Hit(termRow, left.row()), store.Hit(termRow, right.row()));
}

bool ResultsProxy::HitLessThan(const SearchResult& left, const SearchResult& right) const {
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  // known: whether each side has a value; order: -1, 0, 1 between two known values.
  bool leftKnown = true, rightKnown = true;
  int order = 0;
  switch (static_cast<ResultsColumn>(sortColumn())) {
    case ResultsColumn::Length:
      leftKnown = left.lengthSec >= 0;
      rightKnown = right.lengthSec >= 0;
      order = left.lengthSec < right.lengthSec ? -1 : (left.lengthSec > right.lengthSec ? 1 : 0);
      break;
    case ResultsColumn::Source: {
      const std::string_view a = EngineLabel(left.engine), b = EngineLabel(right.engine);
      leftKnown = !a.empty();
      rightKnown = !b.empty();
      order = CompareText(a, b);
      break;
    }
    case ResultsColumn::Site: {
      const std::string_view a = LinkSite(left.url), b = LinkSite(right.url);
      leftKnown = !a.empty();
      rightKnown = !b.empty();
      order = CompareText(a, b);
      break;
    }
    default:
      return false;
  }
  if (leftKnown != rightKnown) return ascending == leftKnown;
  return leftKnown && order < 0;
}

}  // namespace velmora
