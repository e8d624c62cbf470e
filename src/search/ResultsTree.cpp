#include "search/ResultsTree.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>

namespace velmora {

// A tree item that knows its identity, keeps its label as the bytes it was given (the shown
// text is their UTF-8 reading) and, for a hit, owns its record.
class ResultsTree::Item : public QTreeWidgetItem {
 public:
  Item(TreeItem id, const std::string& label, std::unique_ptr<SearchResult> record)
      : id_(id), record_(std::move(record)) {
    SetLabel(label);
  }

  TreeItem id() const { return id_; }

  // Siblings are linked, so walking a level costs constant time per step: asking the
  // widget for an item's row is a linear search on long lists.
  Item* prev = nullptr;
  Item* next = nullptr;
  Item* lastChild = nullptr;
  const std::string& label() const { return label_; }
  const SearchResult* record() const { return record_.get(); }

  void SetLabel(const std::string& label) {
    label_ = label;
    setText(0, QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
  }

 private:
  TreeItem id_;
  std::string label_;
  std::unique_ptr<SearchResult> record_;
};

ResultsTree::ResultsTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);  // keeps huge term lists fast to lay out
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragDropMode(QAbstractItemView::NoDragDrop);
}

ResultsTree::~ResultsTree() = default;

namespace {

// While workers change the tree, it is repainted at most this often: painting after every
// single change would keep the GUI thread, and so the waiting workers, busy.
constexpr int kWorkerRepaintIntervalMs = 40;

}  // namespace

void ResultsTree::RunOnOwnerThread(const std::function<void()>& work) const {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  auto* self = const_cast<ResultsTree*>(this);
  QMetaObject::invokeMethod(
      self,
      [self, &work] {
        work();
        self->DeferRepaint();
      },
      Qt::BlockingQueuedConnection);
}

void ResultsTree::DeferRepaint() {
  if (repaintDeferred_) return;
  repaintDeferred_ = true;
  setUpdatesEnabled(false);
  QTimer::singleShot(kWorkerRepaintIntervalMs, this, [this] {
    repaintDeferred_ = false;
    setUpdatesEnabled(true);
  });
}

ResultsTree::Item* ResultsTree::Find(TreeItem id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

ResultsTree::Item* ResultsTree::MakeItem(const std::string& label,
                                         std::unique_ptr<SearchResult> record) {
  if (record) ++recordCount_;
  auto* item = new Item(nextId_++, label, std::move(record));
  items_.emplace(item->id(), item);
  return item;
}

// Drops an item and its children from the identity map before Qt deletes them.
void ResultsTree::Forget(Item* item) {
  for (int i = 0; i < item->childCount(); ++i) Forget(static_cast<Item*>(item->child(i)));
  if (item->record()) --recordCount_;
  items_.erase(item->id());
}

void ResultsTree::LinkAfter(Item* last, Item* item) {
  item->prev = last;
  if (last) last->next = item;
}

void ResultsTree::Unlink(Item* item) {
  if (item->prev) item->prev->next = item->next;
  if (item->next) item->next->prev = item->prev;
  auto* parentItem = static_cast<Item*>(item->parent());
  Item*& last = parentItem ? parentItem->lastChild : lastRoot_;
  if (last == item) last = item->prev;
}

TreeItem ResultsTree::IdOf(QTreeWidgetItem* item) const {
  return item ? static_cast<Item*>(item)->id() : kNoItem;
}

TreeItem ResultsTree::InsertTerm(const std::string& label) {
  TreeItem id = kNoItem;
  RunOnOwnerThread([&] {
    Item* item = MakeItem(label, nullptr);
    LinkAfter(lastRoot_, item);
    lastRoot_ = item;
    addTopLevelItem(item);
    id = item->id();
  });
  return id;
}

void ResultsTree::InsertTerms(const std::vector<std::string>& labels) {
  RunOnOwnerThread([&] {
    QList<QTreeWidgetItem*> batch;
    batch.reserve(static_cast<qsizetype>(labels.size()));
    for (const std::string& label : labels) {
      Item* item = MakeItem(label, nullptr);
      LinkAfter(lastRoot_, item);
      lastRoot_ = item;
      batch.append(item);
    }
    // One insertion for the whole batch: the view lays out once, not once per term.
    addTopLevelItems(batch);
  });
}

TreeItem ResultsTree::InsertHit(TreeItem term, const SearchResult& record) {
  TreeItem id = kNoItem;
  RunOnOwnerThread([&] {
    Item* parentItem = Find(term);
    if (!parentItem || parentItem->parent() != nullptr) return;
    Item* item = MakeItem(record.title, std::make_unique<SearchResult>(record));
    LinkAfter(parentItem->lastChild, item);
    parentItem->lastChild = item;
    parentItem->addChild(item);
    id = item->id();
  });
  return id;
}

bool ResultsTree::SetLabel(TreeItem id, const std::string& label) {
  bool found = false;
  RunOnOwnerThread([&] {
    if (Item* item = Find(id)) {
      item->SetLabel(label);
      found = true;
    }
  });
  return found;
}

std::optional<std::string> ResultsTree::GetLabel(TreeItem id) const {
  std::optional<std::string> label;
  RunOnOwnerThread([&] {
    if (Item* item = Find(id)) label = item->label();
  });
  return label;
}

std::optional<SearchResult> ResultsTree::GetRecord(TreeItem id) const {
  std::optional<SearchResult> record;
  RunOnOwnerThread([&] {
    Item* item = Find(id);
    if (item && item->record()) record = *item->record();
  });
  return record;
}

int ResultsTree::CountItems() const {
  int count = 0;
  RunOnOwnerThread([&] { count = static_cast<int>(items_.size()); });
  return count;
}

TreeItem ResultsTree::FirstRoot() const {
  TreeItem id = kNoItem;
  RunOnOwnerThread([&] { id = IdOf(topLevelItem(0)); });
  return id;
}

TreeItem ResultsTree::NextSibling(TreeItem id) const {
  TreeItem next = kNoItem;
  RunOnOwnerThread([&] {
    if (Item* item = Find(id); item && item->next) next = item->next->id();
  });
  return next;
}

TreeItem ResultsTree::FirstChild(TreeItem id) const {
  TreeItem child = kNoItem;
  RunOnOwnerThread([&] {
    if (Item* item = Find(id)) child = IdOf(item->child(0));
  });
  return child;
}

bool ResultsTree::HasChildren(TreeItem id) const {
  bool has = false;
  RunOnOwnerThread([&] {
    Item* item = Find(id);
    has = item && item->childCount() > 0;
  });
  return has;
}

TreeItem ResultsTree::Selected() const {
  TreeItem id = kNoItem;
  RunOnOwnerThread([&] { id = IdOf(currentItem()); });
  return id;
}

void ResultsTree::Select(TreeItem id) {
  RunOnOwnerThread([&] {
    if (Item* item = Find(id)) setCurrentItem(item);
  });
}

void ResultsTree::Delete(TreeItem id) {
  RunOnOwnerThread([&] {
    Item* item = Find(id);
    if (!item) return;
    Forget(item);
    Unlink(item);
    delete item;  // Qt unlinks it from its parent and deletes its children
  });
}

void ResultsTree::DeleteAll() {
  RunOnOwnerThread([&] {
    items_.clear();
    recordCount_ = 0;
    lastRoot_ = nullptr;
    clear();
  });
}

TreeItem ResultsTree::ItemAt(const QPoint& viewportPoint) const {
  return IdOf(itemAt(viewportPoint));
}

int ResultsTree::RecordCount() const {
  int count = 0;
  RunOnOwnerThread([&] { count = recordCount_; });
  return count;
}

}  // namespace velmora
