#include "search/ResultsModel.h"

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

QModelIndex ResultsModel::HitIndex(int termRow, int hitRow) const {
  return createIndex(hitRow, 0, static_cast<quintptr>(store_.TermAt(termRow)));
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
  if (column != 0 || row < 0 || row >= rowCount(parent)) return {};
  return parent.isValid() ? HitIndex(parent.row(), row) : TermIndex(row);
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
  return 1;
}

bool ResultsModel::hasChildren(const QModelIndex& parent) const {
  return rowCount(parent) > 0;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  if (index.internalId() == 0) {
    return ListTextToQString(store_.TermLabel(index.row()), termEncoding_);
  }
  const auto place = store_.Find(static_cast<TreeItem>(index.internalId()));
  if (!place) return {};
  return ListTextToQString(store_.Hit(place->termRow, index.row()).title, ListEncoding::Utf8);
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
