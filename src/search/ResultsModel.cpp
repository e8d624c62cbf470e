#include "search/ResultsModel.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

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

void ResultsModel::SetDownloadFolder(const std::string& folder) {
  marks_.SetFolder(folder);
  MarksChanged(marks_.LookAgain(store_));
}

void ResultsModel::SetDownloadMarks(const std::string& folder, const std::string& nameTemplate,
                                    std::unordered_set<std::string> links) {
  marks_.SetFolder(folder);
  marks_.SetNameTemplate(nameTemplate);
  marks_.SetLinks(std::move(links));
  MarksChanged(marks_.LookAgain(store_));
}

void ResultsModel::FileArrived(const std::string& path, const std::string& link) {
  MarksChanged(marks_.Arrived(store_, path, link));
}

void ResultsModel::MarksChanged(const std::vector<ResultStore::Place>& places) {
  const int last = columnCount() - 1;
  for (const ResultStore::Place& place : places) {
    emit dataChanged(HitIndex(place.termRow, place.hitRow),
                     HitIndex(place.termRow, place.hitRow, last),
                     {Qt::ForegroundRole, Qt::DecorationRole, Qt::ToolTipRole});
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

// The view asks index, rowCount and hasChildren of every term as it lays out a reset list, so
// they answer straight from the store's counts rather than through the virtual rowCount and
// columnCount.
QModelIndex ResultsModel::index(int row, int column, const QModelIndex& parent) const {
  if (column < 0 || column >= kColumns || row < 0 || row >= RowsUnder(parent)) return {};
  if (parent.isValid()) return HitIndex(parent.row(), row, column);
  return createIndex(row, column, quintptr{0});
}

QModelIndex ResultsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  const auto place = store_.Find(static_cast<TreeItem>(child.internalId()));
  return place ? TermIndex(place->termRow) : QModelIndex();
}

int ResultsModel::RowsUnder(const QModelIndex& parent) const {
  if (!parent.isValid()) return store_.TermCount();
  if (parent.internalId() != 0 || parent.column() != 0) return 0;  // hits have no children
  return store_.HitCount(parent.row());
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
  return RowsUnder(parent);
}

int ResultsModel::columnCount(const QModelIndex&) const {
  return kColumns;
}

bool ResultsModel::hasChildren(const QModelIndex& parent) const {
  return RowsUnder(parent) > 0;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == 0) return TermData(index.row(), index.column(), role);
  const auto place = store_.Find(static_cast<TreeItem>(index.internalId()));
  if (!place) return {};
  const SearchResult& hit = store_.Hit(place->termRow, index.row());
  if (marks_.Marked(store_.HitAt(place->termRow, index.row()))) {
    if (role == Qt::ToolTipRole) {
      return tr("Already in %1").arg(PathToQString(marks_.Folder())) + QLatin1Char('\n') +
             ToQString(hit.url);
    }
    if (QVariant mark = MarkData(index.column(), role); mark.isValid()) return mark;
  }
  return HitData(hit, index.column(), role);
}

// A check mark before the title, drawn once, and the colour of text that is not in use.
QVariant ResultsModel::MarkData(int column, int role) const {
  if (role == Qt::ForegroundRole) {
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  }
  if (role != Qt::DecorationRole || column != static_cast<int>(ResultsColumn::Label)) return {};
  if (checkMark_.isNull()) {
    constexpr int kSide = 16;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x2e, 0x8b, 0x57), 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    painter.end();
    checkMark_ = QIcon(pixmap);
  }
  return checkMark_;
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
  insertingFrom_ = {termRow, first};
  insertingLast_ = last;
  beginInsertRows(termRow < 0 ? QModelIndex() : TermIndex(termRow), first, last);
}

// The new hits are marked before anyone is told they are there.
void ResultsModel::RowsInserted() {
  if (insertingFrom_.termRow >= 0) {
    marks_.Look(store_, insertingFrom_.termRow, insertingFrom_.hitRow, insertingLast_);
  }
  endInsertRows();
}

void ResultsModel::RowsAboutToRemove(int termRow, int first, int last) {
  marks_.Forget(store_, termRow, first, last);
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
  marks_.Clear();
}

void ResultsModel::ResetDone() {
  endResetModel();
}

}  // namespace velmora
