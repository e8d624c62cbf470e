#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// Draws the transfers list's "Percent" cells: a bar as long as the cell's number says (of
// 100) behind the number, which stays the cell's text; a cell without a number is drawn as
// any other. GUI thread only.
class PercentBarDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace velmora
