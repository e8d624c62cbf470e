#include "search/ResultsModel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

#include "engines/Engines.h"
#include "search/HitText.h"
#include "ui/Translations.h"

namespace velmora {
namespace {

// Why a term has no best file, by FileMiss value: FileMissText's, marked for the catalogue
// (the core's texts, which the batch mode prints, stay untranslated).
const char* const kFileMissTexts[] = {
    "", QT_TRANSLATE_NOOP("velmora", "no hit has every word of the term"),
    QT_TRANSLATE_NOOP("velmora", "only live, remix or preview versions"),
    QT_TRANSLATE_NOOP("velmora", "only hits whose artists allow no download")};
static_assert(std::size(kFileMissTexts) == static_cast<std::size_t>(FileMiss::OnlyStreamOnly) + 1);

QString FileMissShown(FileMiss miss) {
  const char* text = kFileMissTexts[static_cast<int>(miss)];
  return *text ? UiText(text) : QString();
}

// A 16-pixel mark drawn in ink at the screen's pixel density, so that it stays sharp on a
// scaled display.
using MarkPainter = void (*)(QPainter&, const QColor&);

QPixmap MarkPixmap(MarkPainter paint, const QColor& ink) {
  constexpr int kSide = 16;
  const qreal density = qApp->devicePixelRatio();
  QPixmap pixmap(QSize(kSide, kSide) * density);
  pixmap.setDevicePixelRatio(density);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  paint(painter, ink);
  painter.end();
  return pixmap;
}

// The mark of a file already there.
void PaintCheckMark(QPainter& painter, const QColor& ink) {
  painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
  painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
}

// A five-pointed star, solid: the best hit's mark, told apart from the check by its shape.
void PaintStar(QPainter& painter, const QColor& ink) {
  QPolygonF star;
  for (int point = 0; point < 10; ++point) {
    const double radius = point % 2 == 0 ? 7.5 : 3.2;
    const double angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
    star << QPointF(8 + radius * std::cos(angle), 8.4 + radius * std::sin(angle));
  }
  painter.setPen(QPen(ink, 1.0));
  painter.setBrush(ink);
  painter.drawPolygon(star);
}

// A mark in the text's colour, and in the selection's text colour on a selected row.
QIcon InkedMark(MarkPainter paint, const QColor& ink, const QColor& selectedInk) {
  QIcon icon;
  icon.addPixmap(MarkPixmap(paint, ink), QIcon::Normal);
  icon.addPixmap(MarkPixmap(paint, selectedInk), QIcon::Selected);
  return icon;
}

}  // namespace

// A hit's index carries its term's whole identity.
static_assert(sizeof(quintptr) >= sizeof(TreeItem), "an index's id must hold a term's identity");

ResultsModel::ResultsModel(ResultStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store) {
  store_.SetObserver(this);
  // A store that has hits already gets its bests now; from here on each term's own changes
  // choose it again.
  for (int term = 0; term < store_.TermCount(); ++term) {
    if (store_.HitCount(term) > 0) ChooseBestAgain(term);
  }
}

ResultsModel::~ResultsModel() {
  // A newer model of the same store may have taken its place already.
  if (store_.Observer() == this) store_.SetObserver(nullptr);
}

void ResultsModel::SetTermEncoding(ListEncoding encoding) {
  if (encoding == termEncoding_) return;
  termEncoding_ = encoding;
  // Without terms the last row would be -1, which is no valid range to announce.
  if (store_.TermCount() > 0) {
    // Term text appears only in the first column, and hits don't depend on this encoding, so one
    // range over the terms covers the change.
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
  std::set<int> terms;
  for (const ResultStore::Place& place : places) {
    emit dataChanged(HitIndex(place.termRow, place.hitRow),
                     HitIndex(place.termRow, place.hitRow, last),
                     {Qt::ForegroundRole, Qt::DecorationRole, Qt::ToolTipRole,
                      Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
    terms.insert(place.termRow);
  }
  for (const int termRow : terms) LookForFileAgain(termRow);
}

const ResultsModel::TermBest* ResultsModel::BestOf(int termRow) const {
  const auto found = bests_.find(store_.TermAt(termRow));
  return found == bests_.end() ? nullptr : &found->second;
}

std::optional<int> ResultsModel::BestFileRow(int termRow) const {
  const TermBest* best = BestOf(termRow);
  if (best == nullptr || best->best == kNoItem) return std::nullopt;
  const auto place = store_.Find(best->best);
  if (!place) return std::nullopt;
  return place->hitRow;
}

bool ResultsModel::TermFileThere(int termRow) const {
  const TermBest* best = BestOf(termRow);
  return best != nullptr && best->fileThere;
}

FileMiss ResultsModel::BestFileMiss(int termRow) const {
  const TermBest* best = BestOf(termRow);
  return best != nullptr ? best->miss : FileMiss::NoHitHasEveryWord;
}

bool ResultsModel::IsBestHit(int termRow, TreeItem hit) const {
  const TermBest* best = BestOf(termRow);
  return best != nullptr && best->best != kNoItem && best->best == hit;
}

// A term not searched yet is not shown as wanted: it has had no chance to find its song.
bool ResultsModel::StillWanted(int termRow) const {
  return store_.Relabelled(termRow) && BestFileMiss(termRow) != FileMiss::None &&
         !TermFileThere(termRow);
}

void ResultsModel::ChooseBestAgain(int termRow) {
  const TreeItem term = store_.TermAt(termRow);
  const std::span<const SearchResult> hits = store_.Hits(termRow);
  const bool wasWanted = StillWanted(termRow);
  const FileMiss oldMiss = BestFileMiss(termRow);
  TreeItem oldBest = kNoItem;
  if (const auto found = bests_.find(term); found != bests_.end()) oldBest = found->second.best;
  TreeItem newBest = kNoItem;
  if (hits.empty()) {
    bests_.erase(term);
  } else {
    const BestFile choice = ChooseBestFile(store_.TermText(termRow), hits);
    TermBest& entry = bests_[term];
    if (choice.best) newBest = store_.HitAt(termRow, static_cast<int>(*choice.best));
    entry.best = newBest;
    entry.miss = choice.miss;
  }
  LookForFileAgain(termRow);
  if (oldBest != newBest) {
    HitLookChanged(termRow, oldBest);
    HitLookChanged(termRow, newBest);
  }
  if (wasWanted != StillWanted(termRow) || oldMiss != BestFileMiss(termRow)) {
    TermLookChanged(termRow);
  }
}

// The term's look follows itself when the flag changes.
void ResultsModel::LookForFileAgain(int termRow) {
  const auto found = bests_.find(store_.TermAt(termRow));
  if (found == bests_.end()) return;
  bool there = false;
  for (int hit = 0; hit < store_.HitCount(termRow) && !there; ++hit) {
    there = marks_.Marked(store_.HitAt(termRow, hit));
  }
  if (found->second.fileThere == there) return;
  found->second.fileThere = there;
  TermLookChanged(termRow);
}

void ResultsModel::TermLookChanged(int termRow) {
  const QModelIndex term = TermIndex(termRow);
  emit dataChanged(
      term, term,
      {Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
}

void ResultsModel::HitLookChanged(int termRow, TreeItem hit) {
  if (hit == kNoItem) return;
  const auto place = store_.Find(hit);
  if (!place || place->termRow != termRow) return;
  emit dataChanged(
      HitIndex(termRow, place->hitRow), HitIndex(termRow, place->hitRow, columnCount() - 1),
      {Qt::FontRole, Qt::DecorationRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole});
}

QModelIndex ResultsModel::TermIndex(int termRow) const {
  // Zero can't be mistaken for a hit's id: serials start at 1, so the smallest term identity is 1
  // << 32.
  return createIndex(termRow, 0, quintptr{0});
}

QModelIndex ResultsModel::HitIndex(int termRow, int hitRow, int column) const {
  // The id is the term's identity rather than its row, which shifts when an earlier term is
  // deleted. Hit row 2 of the term with serial 3 gets row 2 and id 3 << 32.
  return createIndex(hitRow, column, static_cast<quintptr>(store_.TermAt(termRow)));
}

TreeItem ResultsModel::ItemOf(const QModelIndex& index) const {
  // Another model's index, such as the proxy's, gives its internal id a different meaning, so it
  // has to be mapped to this model first.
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
  // This check comes before HitIndex because reading the term's identity needs a row in range. A
  // parent that is a hit or lies beyond the first column has no rows, so past this point a valid
  // parent is a term.
  if (column < 0 || column >= kColumns || row < 0 || row >= RowsUnder(parent)) return {};
  if (parent.isValid()) return HitIndex(parent.row(), row, column);
  return createIndex(row, column, quintptr{0});
}

QModelIndex ResultsModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  const auto place = store_.Find(static_cast<TreeItem>(child.internalId()));
  // Find receives a term's identity here, so the place holds the term's current row, or nothing
  // once the term is deleted.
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
  const TreeItem item = store_.HitAt(place->termRow, index.row());
  if (marks_.Marked(item)) {
    if (role == Qt::ToolTipRole) {
      return tr("Already in %1").arg(PathToQString(marks_.Folder())) + QLatin1Char('\n') +
             ToQString(hit.url);
    }
    // What the muted colour and the check mark show, in words for assistive technology.
    if (role == Qt::AccessibleTextRole &&
        index.column() == static_cast<int>(ResultsColumn::Label)) {
      return tr("%1 (already downloaded)").arg(ListTextToQString(TitleOf(hit), ListEncoding::Utf8));
    }
    if (role == Qt::AccessibleDescriptionRole) {
      return tr("Already in %1").arg(PathToQString(marks_.Folder()));
    }
    if (QVariant mark = MarkData(index.column(), role); mark.isValid()) return mark;
  }
  if (IsBestHit(place->termRow, item)) {
    if (QVariant best = BestData(hit, index.column(), role); best.isValid()) return best;
  }
  return HitData(hit, index.column(), role);
}

// The muted colour of text not in use, and a check mark before the title in the palette's
// text colour (the selection's text colour on a selected row), so both read on any theme; the
// mark is drawn again only when the palette changes those colours.
QVariant ResultsModel::MarkData(int column, int role) const {
  const QPalette palette = QGuiApplication::palette();
  if (role == Qt::ForegroundRole) return palette.color(QPalette::Disabled, QPalette::Text);
  if (role != Qt::DecorationRole || column != static_cast<int>(ResultsColumn::Label)) return {};
  RedrawMarksForPalette(palette);
  return checkMark_;
}

// The marks are drawn when first shown and again only when the palette changes their colours.
void ResultsModel::RedrawMarksForPalette(const QPalette& palette) const {
  const QColor ink = palette.color(QPalette::Active, QPalette::Text);
  const QColor selectedInk = palette.color(QPalette::Active, QPalette::HighlightedText);
  if (!checkMark_.isNull() && ink == markInk_ && selectedInk == markSelectedInk_) return;
  checkMark_ = InkedMark(PaintCheckMark, ink, selectedInk);
  star_ = InkedMark(PaintStar, ink, selectedInk);
  markInk_ = ink;
  markSelectedInk_ = selectedInk;
}

// Bold in every column, a star before the title, and the same said to assistive technology.
QVariant ResultsModel::BestData(const SearchResult& hit, int column, int role) const {
  const bool label = column == static_cast<int>(ResultsColumn::Label);
  switch (role) {
    case Qt::FontRole: {
      QFont font = QGuiApplication::font();
      font.setBold(true);
      return font;
    }
    case Qt::DecorationRole:
      if (!label) return {};
      RedrawMarksForPalette(QGuiApplication::palette());
      return star_;
    case Qt::AccessibleTextRole:
      if (!label) return {};
      return tr("%1, best hit").arg(ListTextToQString(TitleOf(hit), ListEncoding::Utf8));
    case Qt::AccessibleDescriptionRole:
      return tr("The best hit of its term");
    default:
      return {};
  }
}

// A term still wanted reads in the palette's colour for text that is not there yet, and its
// tooltip says why it has no best hit.
QVariant ResultsModel::WantedData(int termRow, int role) const {
  const QString reason = FileMissShown(BestFileMiss(termRow));
  switch (role) {
    case Qt::ForegroundRole:
      return QGuiApplication::palette().color(QPalette::PlaceholderText);
    case Qt::ToolTipRole:
      return reason;
    case Qt::AccessibleTextRole:
      return tr("%1, still wanted")
          .arg(ListTextToQString(store_.TermLabel(termRow), termEncoding_));
    case Qt::AccessibleDescriptionRole:
      return tr("Still wanted: %1").arg(reason);
    default:
      return {};
  }
}

QVariant ResultsModel::TermData(int termRow, int column, int role) const {
  if (column != static_cast<int>(ResultsColumn::Label)) return {};
  if (role == Qt::DisplayRole) return ListTextToQString(store_.TermLabel(termRow), termEncoding_);
  return StillWanted(termRow) ? WantedData(termRow, role) : QVariant();
}

QVariant ResultsModel::HitData(const SearchResult& hit, int column, int role) const {
  if (role == Qt::ToolTipRole) return ToQString(hit.url);
  if (role != Qt::DisplayRole) return {};
  switch (static_cast<ResultsColumn>(column)) {
    case ResultsColumn::Label:
      return ListTextToQString(TitleOf(hit), ListEncoding::Utf8);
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
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::AccessibleTextRole) return AccessibleHeading(section);
  if (role != Qt::DisplayRole) return {};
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

// The short headings say more when read out: the first column holds terms and titles, the
// length is minutes and seconds, the source is a search engine.
QVariant ResultsModel::AccessibleHeading(int section) const {
  switch (static_cast<ResultsColumn>(section)) {
    case ResultsColumn::Label:
      return tr("Term or title");
    case ResultsColumn::Length:
      return tr("Length, minutes and seconds");
    case ResultsColumn::Source:
      return tr("Search engine");
    case ResultsColumn::Site:
      return tr("Web site");
    case ResultsColumn::Count:
      break;
  }
  return {};
}

void ResultsModel::RowsAboutToInsert(int termRow, int first, int last) {
  // RowsInserted gets no arguments, so the range is remembered here. Hits 5 to 7 of term row 2 are
  // kept as {2, 5} and 7; appended terms leave a negative term row, which skips the marking.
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
  // Only the term whose hits came is chosen again: a search step costs its own term alone.
  if (insertingFrom_.termRow >= 0) ChooseBestAgain(insertingFrom_.termRow);
}

void ResultsModel::RowsAboutToRemove(int termRow, int first, int last) {
  marks_.Forget(store_, termRow, first, last);
  removingFrom_ = termRow < 0 ? kNoItem : store_.TermAt(termRow);
  if (termRow < 0) {
    for (int term = first; term <= last; ++term) bests_.erase(store_.TermAt(term));
  }
  beginRemoveRows(termRow < 0 ? QModelIndex() : TermIndex(termRow), first, last);
}

void ResultsModel::RowsRemoved() {
  endRemoveRows();
  const TreeItem term = std::exchange(removingFrom_, kNoItem);
  if (term == kNoItem) return;
  if (const auto place = store_.Find(term)) ChooseBestAgain(place->termRow);
}

// A search's first report on a term relabels it: from then on it may read as still wanted.
void ResultsModel::LabelChanged(int termRow) {
  const QModelIndex changed = TermIndex(termRow);
  emit dataChanged(changed, changed,
                   {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleTextRole,
                    Qt::AccessibleDescriptionRole});
}

void ResultsModel::AboutToReset() {
  beginResetModel();
  marks_.Clear();
  bests_.clear();
}

void ResultsModel::ResetDone() {
  endResetModel();
}

}  // namespace velmora
