#pragma once

#include <QTreeView>

#include <functional>
#include <unordered_set>
#include <vector>

#include "search/ResultsModel.h"
#include "ui/RepaintThrottle.h"
#include "ui/TextBridge.h"

namespace velmora {

class ResultsProxy;

// The item under a point of the tree's viewport: the item of the row (kNoItem off every
// row), and whether the point lies on the item's label or one of its other cells' texts
// rather than on its indentation, its expand arrow or the empty part of the row.
struct ItemUnderPoint {
  TreeItem item = kNoItem;
  bool pointOnLabel = false;
};

// The main window's results tree: a view of a results store (terms at the root, hits under
// them) through a ResultsModel and the ResultsProxy that sorts and filters it, with a
// heading per column. A click on a hit column's heading sorts each term's hits by it, the
// next click turns the order, the third (or a click on the first heading) gives the found
// order back. Several items can be selected (Shift, Ctrl). Until a store is attached it
// shows nothing. While the proxy neither sorts nor filters, the view shows the model itself:
// a proxy in between would map every one of a million terms for nothing. GUI thread only.
class ResultsTree : public QTreeView {
  Q_OBJECT

 public:
  explicit ResultsTree(QWidget* parent = nullptr);
  ~ResultsTree() override;

  // Shows store from now on; the store must outlive the tree or be detached (nullptr).
  void Attach(ResultStore* store);

  // How term labels are shown (the list's encoding); hits always read as UTF-8.
  void SetTermEncoding(ListEncoding encoding);

  // What the tree shows of the store, sorted and filtered or not; null while no store is
  // attached.
  ResultsProxy* Shown() const { return proxy_; }
  ResultsModel* Model() const { return model_; }
  // The "Filter hits" box's text, and "show each file once"; see ResultsProxy. Expanded terms
  // stay expanded.
  void SetFilterText(const QString& text);
  void SetEachFileOnce(bool on);

  // The current item, or kNoItem.
  TreeItem Selected() const;
  // The selected items in the order shown, or the current item alone when none is selected.
  std::vector<TreeItem> SelectedItems() const;
  // Whether item is among the selected ones.
  bool IsSelected(TreeItem item) const;
  // Makes item the current and only selected one; an item that is gone changes nothing.
  void Select(TreeItem item);
  // The item under a point of the viewport, or kNoItem.
  TreeItem ItemAt(const QPoint& viewportPoint) const;
  // The item under a point of the viewport, and whether the point is on its label.
  ItemUnderPoint ItemAndLabelAt(const QPoint& viewportPoint) const;
  // The rectangle of an item's label (and its mark) in viewport coordinates; empty for no
  // item.
  QRect LabelRect(TreeItem item) const;
  // Scrolls the current item into view.
  void ScrollToSelected();
  // The columns' widths, the first column's first; for a window that comes back as it was.
  std::vector<int> ColumnWidths() const;
  // Gives the columns widths as ColumnWidths gave them; a list of another length changes
  // nothing. The first column gets its width when the tree is next laid out while shown, and
  // from then on takes what the window gains or loses, as after the user's own resize.
  void RestoreColumnWidths(const std::vector<int>& widths);
  // The column the hits are sorted by (-1: the found order), and the order.
  int SortColumn() const;
  Qt::SortOrder SortOrder() const;
  // Sorts the hits as clicks on the column's heading would; a column that sorts nothing (the
  // first, or none) gives the found order back.
  void SortBy(int column, Qt::SortOrder order);
  // A search run has changed the store: its changes come in rapid series, so the tree
  // repaints them at a steady pace.
  void ChangedByRun();

 protected:
  bool viewportEvent(QEvent* event) override;

 private:
  QModelIndex ShownIndex(TreeItem item) const;
  TreeItem ItemOfShown(const QModelIndex& shown) const;
  void OnHeadingClicked(int column);
  void SortKeepingExpanded(int column, Qt::SortOrder order);
  void KeepingExpanded(const std::function<void()>& change);
  void ShowThroughProxyWhenNeeded();
  void SetFirstColumnWidths();
  int FittingWidth(int column) const;
  void FitTitle();
  void OnSectionResized();

  ResultsModel* model_ = nullptr;
  ResultsProxy* proxy_ = nullptr;
  ListEncoding termEncoding_ = ListEncoding::Utf8;
  RepaintThrottle* repaintThrottle_;
  // The viewport's width the columns leave free (negative: what they take beyond it), as the
  // user's last resize of a column left it; 0 until then.
  int titleSlack_ = 0;
  bool fittingTitle_ = false;  // the title's own width is being set
  // A restored title width waiting for the tree to be shown at its size; -1 for none.
  int restoredTitleWidth_ = -1;
  // The terms last seen expanded, kept while a filter hides them.
  std::unordered_set<TreeItem> expandedTerms_;
};

}  // namespace velmora
