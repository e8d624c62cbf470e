#include "downloads/PercentBarDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace velmora {
namespace {

constexpr int kFullPercent = 100;
// The bar keeps clear of the cell's edges, so neighbouring rows' bars stay apart.
constexpr int kBarInset = 2;
// The bar's colour lets the number over it read as clearly as in the other cells.
constexpr int kBarAlpha = 96;

QRect BarRect(const QRect& cell, int percent) {
  const QRect inside = cell.adjusted(kBarInset, kBarInset, -kBarInset, -kBarInset);
  return QRect(
      inside.topLeft(),
      QSize(inside.width() * std::clamp(percent, 0, kFullPercent) / kFullPercent, inside.height()));
}

QColor BarColour(const QStyleOptionViewItem& cell) {
  const bool selected = cell.state.testFlag(QStyle::State_Selected);
  QColor colour = cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight);
  colour.setAlpha(kBarAlpha);
  return colour;
}

}  // namespace

// The style draws the cell twice: its background (and selection) without the text, then,
// after the bar, the text alone, in the place and colour the other cells have.
void PercentBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  bool isNumber = false;
  const int percent = index.data(Qt::DisplayRole).toString().toInt(&isNumber);
  if (!isNumber) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem cell(option);
  initStyleOption(&cell, index);
  const QWidget* widget = cell.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();

  QStyleOptionViewItem background(cell);
  background.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
  painter->fillRect(BarRect(cell.rect, percent), BarColour(cell));
  QStyleOptionViewItem text(cell);
  text.backgroundBrush = Qt::NoBrush;
  text.palette.setBrush(QPalette::Highlight, Qt::transparent);
  style->drawControl(QStyle::CE_ItemViewItem, &text, painter, widget);
}

}  // namespace velmora
