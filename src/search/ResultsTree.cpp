#include "search/ResultsTree.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

#include "search/ResultsProxy.h"

namespace velmora {
namespace {

// The hit columns hold short texts; each is at least as wide as its heading with the sort
// arrow beside it, and as wide as these samples: a long length, an engine name, a host. They
// leave the title about half of the window's first size; a longer name shows whole when its
// column is widened.
constexpr const char* kColumnSamples[] = {nullptr, "00:00:00", "Internet Archive",
                                          "www.example.com"};
// The title never gets narrower than this when the window shrinks.
constexpr int kMinTitleWidth = 160;

// Draws every hit's title where a marked hit's title stands, after the mark's room, so the
// titles under a term line up whether or not a hit is marked.
class HitTitleDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0 && index.parent().isValid()) {
      option->features |= QStyleOptionViewItem::HasDecoration;
    }
  }
};

}  // namespace

ResultsTree::ResultsTree(QWidget* parent)
    : QTreeView(parent), repaintThrottle_(new RepaintThrottle(this)) {
  setRootIsDecorated(true);
  setUniformRowHeights(true);  // keeps huge term lists fast to lay out
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setAllColumnsShowFocus(true);
  setItemDelegate(new HitTitleDelegate(this));
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  // The title, not the last column, takes the room the window gains (FitTitle).
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this, &ResultsTree::OnHeadingClicked);
  connect(header(), &QHeaderView::sectionResized, this, &ResultsTree::OnSectionResized);
}

ResultsTree::~ResultsTree() {
  setModel(nullptr);
  delete proxy_;
  delete model_;
}

void ResultsTree::Attach(ResultStore* store) {
  ResultsModel* oldModel = model_;
  ResultsProxy* oldProxy = proxy_;
  model_ = store ? new ResultsModel(*store, this) : nullptr;
  proxy_ = model_ ? new ResultsProxy(*model_, this) : nullptr;
  if (model_) model_->SetTermEncoding(termEncoding_);
  // A new proxy neither sorts nor filters yet.
  setModel(model_);
  if (model_) SetFirstColumnWidths();
  delete oldProxy;
  delete oldModel;
}

// The hit columns fit their headings (with the sort arrow) and their usual texts; the title
// takes the rest. The header keeps the widths the user gives the columns for the session,
// through every reset of the model (a new list).
void ResultsTree::SetFirstColumnWidths() {
  for (int column = 1; column < static_cast<int>(std::size(kColumnSamples)); ++column) {
    setColumnWidth(column, FittingWidth(column));
  }
  titleSlack_ = 0;
  FitTitle();
}

// The heading's own hint counts the arrow only while the arrow is shown, so it is asked with
// the arrow on.
int ResultsTree::FittingWidth(int column) const {
  QHeaderView& heading = *header();
  const bool arrowShown = heading.isSortIndicatorShown();
  heading.setSortIndicatorShown(true);
  const int headingWidth = heading.sectionSizeHint(column);
  heading.setSortIndicatorShown(arrowShown);
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  const int sampleWidth =
      fontMetrics().horizontalAdvance(QLatin1String(kColumnSamples[column])) + 2 * margins;
  return std::max(headingWidth, sampleWidth);
}

// The title is as wide as the viewport leaves it, less the room the user made or took by
// resizing a column (titleSlack_): so a wider window widens the title alone.
void ResultsTree::FitTitle() {
  if (!model_) return;
  int others = 0;
  for (int column = 1; column < header()->count(); ++column) others += columnWidth(column);
  if (restoredTitleWidth_ >= 0 && isVisible()) {
    titleSlack_ = viewport()->width() - others - restoredTitleWidth_;
    restoredTitleWidth_ = -1;
  }
  const int title = std::max(kMinTitleWidth, viewport()->width() - others - titleSlack_);
  if (title == columnWidth(0)) return;
  fittingTitle_ = true;
  setColumnWidth(0, title);
  fittingTitle_ = false;
}

void ResultsTree::OnSectionResized() {
  if (!fittingTitle_) titleSlack_ = viewport()->width() - header()->length();
}

bool ResultsTree::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) FitTitle();
  return QTreeView::viewportEvent(event);
}

void ResultsTree::OnHeadingClicked(int column) {
  if (!proxy_) return;
  const bool sortedByIt = SortColumn() == column;
  if (sortedByIt && proxy_->sortOrder() == Qt::DescendingOrder) {
    SortBy(-1, Qt::AscendingOrder);
    return;
  }
  SortBy(column, sortedByIt ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultsTree::SortBy(int column, Qt::SortOrder order) {
  if (!proxy_) return;
  const bool hitColumn =
      column > static_cast<int>(ResultsColumn::Label) && column < header()->count();
  if (!hitColumn) {
    header()->setSortIndicatorShown(false);
    SortKeepingExpanded(-1, Qt::AscendingOrder);
    return;
  }
  header()->setSortIndicator(column, order);
  header()->setSortIndicatorShown(true);
  SortKeepingExpanded(column, order);
}

int ResultsTree::SortColumn() const {
  return proxy_ && header()->isSortIndicatorShown() ? proxy_->sortColumn() : -1;
}

Qt::SortOrder ResultsTree::SortOrder() const {
  return proxy_ ? proxy_->sortOrder() : Qt::AscendingOrder;
}

std::vector<int> ResultsTree::ColumnWidths() const {
  std::vector<int> widths;
  for (int column = 0; column < header()->count(); ++column) widths.push_back(columnWidth(column));
  if (!widths.empty() && restoredTitleWidth_ >= 0) widths.front() = restoredTitleWidth_;
  return widths;
}

void ResultsTree::RestoreColumnWidths(const std::vector<int>& widths) {
  if (!model_ || widths.size() != static_cast<std::size_t>(header()->count())) return;
  for (int column = 1; column < header()->count(); ++column) {
    setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
  }
  restoredTitleWidth_ = std::max(widths.front(), kMinTitleWidth);
  FitTitle();
}

void ResultsTree::SortKeepingExpanded(int column, Qt::SortOrder order) {
  KeepingExpanded([&] { proxy_->SortHits(column, order); });
}

void ResultsTree::SetFilterText(const QString& text) {
  if (proxy_) KeepingExpanded([&] { proxy_->SetFilterText(text); });
}

void ResultsTree::SetEachFileOnce(bool on) {
  if (proxy_ && proxy_->EachFileOnce() != on) KeepingExpanded([&] { proxy_->SetEachFileOnce(on); });
}

// Qt's views keep each expanded row as a persistent index, and a proxy that sorts or filters
// rows under many of them spends time growing with their square (seconds for a few thousand
// expanded terms). So the terms are collapsed for the change and expanded again after it;
// a term the change hides keeps its state for when it shows again.
void ResultsTree::KeepingExpanded(const std::function<void()>& change) {
  const QAbstractItemModel& before = *model();
  for (int row = 0; row < before.rowCount(); ++row) {
    const QModelIndex term = before.index(row, 0);
    if (isExpanded(term)) {
      expandedTerms_.insert(ItemOfShown(term));
    } else {
      expandedTerms_.erase(ItemOfShown(term));
    }
  }
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  collapseAll();
  change();
  ShowThroughProxyWhenNeeded();
  const QAbstractItemModel& after = *model();
  for (int row = 0; row < after.rowCount(); ++row) {
    const QModelIndex term = after.index(row, 0);
    if (expandedTerms_.count(ItemOfShown(term)) != 0) expand(term);
  }
  setUpdatesEnabled(updates);
}

// The view changes models only between the proxy's idle and working states; the current and
// the selected items stay what they were (those the proxy hides are no longer selected).
void ResultsTree::ShowThroughProxyWhenNeeded() {
  const bool working = proxy_->sortColumn() >= 0 || proxy_->Filtering() || proxy_->EachFileOnce();
  QAbstractItemModel* wanted = working ? static_cast<QAbstractItemModel*>(proxy_) : model_;
  if (model() == wanted) return;
  const TreeItem current = Selected();
  const std::vector<TreeItem> selected = SelectedItems();
  setModel(wanted);
  for (const TreeItem item : selected) {
    const QModelIndex index = ShownIndex(item);
    if (index.isValid()) {
      selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  const QModelIndex currentIndex = ShownIndex(current);
  if (currentIndex.isValid()) {
    selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
  }
}

void ResultsTree::SetTermEncoding(ListEncoding encoding) {
  termEncoding_ = encoding;
  if (model_) model_->SetTermEncoding(encoding);
}

TreeItem ResultsTree::ItemOfShown(const QModelIndex& shown) const {
  if (!proxy_ || !shown.isValid()) return kNoItem;
  if (shown.model() == proxy_) return model_->ItemOf(proxy_->mapToSource(shown));
  return model_->ItemOf(shown);
}

QModelIndex ResultsTree::ShownIndex(TreeItem item) const {
  if (!proxy_) return {};
  const QModelIndex index = model_->IndexOf(item);
  return model() == proxy_ ? proxy_->mapFromSource(index) : index;
}

TreeItem ResultsTree::Selected() const {
  return ItemOfShown(currentIndex());
}

std::vector<TreeItem> ResultsTree::SelectedItems() const {
  if (!proxy_) return {};
  QModelIndexList rows = selectionModel()->selectedRows();
  // Shown order: by the term's row, a term before its hits, then by the hit's row.
  const auto place = [](const QModelIndex& index) {
    return index.parent().isValid() ? std::pair(index.parent().row(), index.row())
                                    : std::pair(index.row(), -1);
  };
  std::sort(rows.begin(), rows.end(),
            [&](const QModelIndex& a, const QModelIndex& b) { return place(a) < place(b); });
  std::vector<TreeItem> items;
  for (const QModelIndex& row : rows) {
    if (const TreeItem item = ItemOfShown(row); item != kNoItem) items.push_back(item);
  }
  if (items.empty() && Selected() != kNoItem) items.push_back(Selected());
  return items;
}

bool ResultsTree::IsSelected(TreeItem item) const {
  const QModelIndex index = ShownIndex(item);
  return index.isValid() && selectionModel()->isSelected(index);
}

void ResultsTree::Select(TreeItem item) {
  const QModelIndex index = ShownIndex(item);
  if (!index.isValid()) return;
  selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ResultsTree::ChangedByRun() {
  repaintThrottle_->Changed();
}

void ResultsTree::ScrollToSelected() {
  scrollTo(currentIndex());
}

TreeItem ResultsTree::ItemAt(const QPoint& viewportPoint) const {
  return ItemOfShown(indexAt(viewportPoint));
}

QRect ResultsTree::LabelRect(TreeItem item) const {
  const QModelIndex index = ShownIndex(item);
  if (!index.isValid()) return {};
  const QRect cell = visualRect(index);  // the row right of the indentation
  // The label is the text with the margins the style draws around it, after its mark.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int width = fontMetrics().horizontalAdvance(index.data().toString()) + 2 * margin;
  // Every hit keeps the mark's room (HitTitleDelegate), marked or not.
  if (index.parent().isValid() || !index.data(Qt::DecorationRole).isNull()) {
    width += style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 2 * margin;
  }
  return QRect(cell.left(), cell.top(), std::min(width, cell.width()), cell.height());
}

// A hit's other cells are the hit's too; a term's are empty, as the row right of a label.
ItemUnderPoint ResultsTree::ItemAndLabelAt(const QPoint& viewportPoint) const {
  ItemUnderPoint under;
  const QModelIndex index = indexAt(viewportPoint);
  under.item = ItemOfShown(index);
  if (under.item == kNoItem) return under;
  if (index.column() > 0) {
    under.pointOnLabel = !index.data().toString().isEmpty();
  } else {
    under.pointOnLabel = LabelRect(under.item).contains(viewportPoint);
  }
  return under;
}

}  // namespace velmora
