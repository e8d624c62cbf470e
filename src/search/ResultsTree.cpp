#include "search/ResultsTree.h"

#include <QStyle>

#include <algorithm>

namespace velmora {

ResultsTree::ResultsTree(QWidget* parent)
    : QTreeView(parent), repaintThrottle_(new RepaintThrottle(this)) {
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);  // keeps huge term lists fast to lay out
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
}

ResultsTree::~ResultsTree() {
  setModel(nullptr);
  delete model_;
}

void ResultsTree::Attach(ResultStore* store) {
  ResultsModel* old = model_;
  model_ = store ? new ResultsModel(*store, this) : nullptr;
  if (model_) model_->SetTermEncoding(termEncoding_);
  setModel(model_);
  delete old;
}

void ResultsTree::SetTermEncoding(ListEncoding encoding) {
  termEncoding_ = encoding;
  if (model_) model_->SetTermEncoding(encoding);
}

TreeItem ResultsTree::Selected() const {
  return model_ ? model_->ItemOf(currentIndex()) : kNoItem;
}

void ResultsTree::Select(TreeItem item) {
  if (!model_) return;
  const QModelIndex index = model_->IndexOf(item);
  if (index.isValid()) setCurrentIndex(index);
}

void ResultsTree::ChangedByRun() {
  repaintThrottle_->Changed();
}

void ResultsTree::ScrollToSelected() {
  scrollTo(currentIndex());
}

TreeItem ResultsTree::ItemAt(const QPoint& viewportPoint) const {
  return model_ ? model_->ItemOf(indexAt(viewportPoint)) : kNoItem;
}

QRect ResultsTree::LabelRect(TreeItem item) const {
  if (!model_) return {};
  const QModelIndex index = model_->IndexOf(item);
  if (!index.isValid()) return {};
  const QRect cell = visualRect(index);  // the row right of the indentation
  // The label is the text with the margins the style draws around it.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int width = fontMetrics().horizontalAdvance(index.data().toString()) + 2 * margin;
  return QRect(cell.left(), cell.top(), std::min(width, cell.width()), cell.height());
}

ItemUnderPoint ResultsTree::ItemAndLabelAt(const QPoint& viewportPoint) const {
  ItemUnderPoint under;
  under.item = ItemAt(viewportPoint);
  under.pointOnLabel = under.item != kNoItem && LabelRect(under.item).contains(viewportPoint);
  return under;
}

}  // namespace velmora
