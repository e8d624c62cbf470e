#pragma once

#include <QTreeView>

#include "search/ResultsModel.h"
#include "ui/RepaintThrottle.h"
#include "ui/TextBridge.h"

namespace velmora {

// The item under a point of the tree's viewport: the item of the row (kNoItem off every
// row), and whether the point lies on the item's label rather than on its indentation, its
// expand arrow or the empty part of the row right of the label.
struct ItemUnderPoint {
  TreeItem item = kNoItem;
  bool pointOnLabel = false;
};

// The main window's results tree: a view of a results store (terms at the root, hits under
// them) through a ResultsModel. Until a store is attached it shows nothing. GUI thread only.
class ResultsTree : public QTreeView {
  Q_OBJECT

 public:
  explicit ResultsTree(QWidget* parent = nullptr);
  ~ResultsTree() override;

  // Shows store from now on; the store must outlive the tree or be detached (nullptr).
  void Attach(ResultStore* store);

  // How term labels are shown (the list's encoding); hits always read as UTF-8.
  void SetTermEncoding(ListEncoding encoding);

  // The current item, or kNoItem.
  TreeItem Selected() const;
  // Makes item the current and selected one; an item that is gone changes nothing.
  void Select(TreeItem item);
  // The item under a point of the viewport, or kNoItem.
  TreeItem ItemAt(const QPoint& viewportPoint) const;
  // The item under a point of the viewport, and whether the point is on its label.
  ItemUnderPoint ItemAndLabelAt(const QPoint& viewportPoint) const;
  // The rectangle of an item's label in viewport coordinates; empty for no item.
  QRect LabelRect(TreeItem item) const;
  // Scrolls the current item into view.
  void ScrollToSelected();
  // A search run has changed the store: its changes come in rapid series, so the tree
  // repaints them at a steady pace.
  void ChangedByRun();

 private:
  ResultsModel* model_ = nullptr;
  ListEncoding termEncoding_ = ListEncoding::Utf8;
  RepaintThrottle* repaintThrottle_;
};

}  // namespace velmora
