#include "search/ResultsModel.h"

#include "engines/Engines.h"
#include "search/HitText.h"

namespace velmora {

// A hit's index carries its term's whole identity.
static_assert(sizeof(quintptr) >= sizeof(TreeItem), "an index's id must hold a term's identity");

ResultsModel::ResultsModel(ResultStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store) {
  store_.SetObserver(this);
}

ResultsModel::~ResultsModel() {
  // A newer model of the same store may have taken its place already.
  if (store_.Observer() == this) store_.SetObserver(nullptr);
}

void ResultsModel::SetTermEncoding(ListEncoding encoding) {
  if (encoding == termEncoding_) return;
  termEncoding_ = encoding;
  if (store_.TermCount() > 0) {
    emit dataChanged(TermIndex(0), TermIndex(store_.TermCount() - 1), {Qt::DisplayRole});
  }
}

QModelIndex ResultsModel::TermIndex(int termRow) const {
  return createIndex(termRow, 0, quintptr{0});
}

QModelIndex ResultsModel::HitIndex(int termRow, int hitRow, int column) const {
  return createIndex(hitRow, column, static_cast<quintptr>(store_.TermAt(termRow)));
}

TreeItem ResultsModel::ItemOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return kNoItem;
  if (index.internalId() == 0) return store_.TermAt(index.row());
  const auto place = store_.Find(static_cast<TreeItem>(index.internalId()));
  return place ? store_.HitAt(place->termRow, index.row()) : kNoItem;
}

QModelIndex ResultsModel::IndexOf(TreeItem item) const {
  const auto place = store_.Find(item);
  if (!place) return {};
  return place->hitRow < 0 ? TermIndex(place->termRow) : HitIndex(place->termRow, place->hitRow);
}

QModelIndex ResultsModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= columnCount() || row < 0 || row >= rowCount(parent)) return {};
  if (parent.isValid()) return HitIndex(parent.row(), row, column);
  return createIndex(row, column, quintptr{0});
}

QModelIndex ResultsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  const auto place = store_.Find(static_cast<TreeItem>(child.internalId()));
  return place ? TermIndex(place->termRow) : QModelIndex();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return store_.TermCount();
  if (parent.internalId() != 0 || parent.column() != 0) return 0;  // hits have no children
  return store_.HitCount(parent.row());
}

int ResultsModel::columnCount(const QModelIndex&) const {
  return static_cast<int>(ResultsColumn::Count);
}

bool ResultsModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == 0) return TermData(index.row(), index.column(), role);
  const auto place = store_.Find(static_cast<TreeItem>(index.internalId()));
  if (!place) return {};
  return HitData(store_.Hit(place->termRow, index.row()), index.column(), role);
}

QVariant ResultsModel::TermData(int termRow, int column, int role) const {
  if (role != Qt::DisplayRole || column != static_cast<int>(ResultsColumn::Label)) return {};
  return ListTextToQString(store_.TermLabel(termRow), termEncoding_);
}

QVariant ResultsModel::HitData(const SearchResult& hit, int column, int role) const {
  if (role == Qt::ToolTipRole) return ToQString(hit.url);
  if (role != Qt::DisplayRole) return {};
  switch (static_cast<ResultsColumn>(column)) {
    case ResultsColumn::Label:
      return ListTextToQString(hit.title, ListEncoding::Utf8);
    case ResultsColumn::Length:
      return ToQString(LengthText(hit.lengthSec));
    case ResultsColumn::Source:
      return ToQString(std::string(EngineLabel(hit.engine)));
    case ResultsColumn::Site:
      return ToQString(std::string(LinkSite(hit.url)));
    case ResultsColumn::Count:
      break;
  }
  return {};
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<ResultsColumn>(section)) {
    case ResultsColumn::Label:
      return tr("Title");
    case ResultsColumn::Length:
      return tr("Length");
    case ResultsColumn::Source:
      return tr("Source");
    case ResultsColumn::Site:
      return tr("Site");
    case ResultsColumn::Count:
      break;
  }
  return {};
}

void ResultsModel::RowsAboutToInsert(int termRow, int first, int last) {
  beginInsertRows(termRow < 0 ? QModelIndex() : TermIndex(termRow), first, last);
}

void ResultsModel::RowsInserted() {
  endInsertRows();
}

void ResultsModel::RowsAboutToRemove(int termRow, int first, int last) {
  beginRemoveRows(termRow < 0 ? QModelIndex() : TermIndex(termRow), first, last);
}

void ResultsModel::RowsRemoved() {
  endRemoveRows();
}

void ResultsModel::LabelChanged(int termRow) {
  const QModelIndex changed = TermIndex(termRow);
  emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ResultsModel::AboutToReset() {
  beginResetModel();
}

void ResultsModel::ResetDone() {
  endResetModel();
}

}  // namespace velmora
