#include "search/ResultsTree.h"

#include <QMetaObject>
#include <QStyle>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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

ResultsTree::ResultsTree(QWidget* parent)
    : QTreeWidget(parent), repaintThrottle_(new RepaintThrottle(this)) {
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

// Tells a waiting worker that its call is over: when the call has run, or when Qt drops it
// unrun because the tree is going away. Either way the functor holding it is destroyed.
class CallCompletion {
 public:
  void Finish() {
    {
      std::lock_guard lock(mutex_);
      done_.store(true, std::memory_order_release);
    }
    finished_.notify_all();
  }

  // A call is usually over within microseconds, far sooner than a sleeping thread wakes,
  // so the caller first spins for a short while.
  void Wait() {
    const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (!done_.load(std::memory_order_acquire)) {
      if (std::chrono::steady_clock::now() > spinUntil) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_.load(std::memory_order_acquire); });
        return;
      }
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable finished_;
};

struct FinishOnDestruction {
  std::shared_ptr<CallCompletion> completion;
  ~FinishOnDestruction() {
    if (completion) completion->Finish();
  }
};

}  // namespace

void ResultsTree::RunOnOwnerThread(const std::function<void()>& work) const {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  auto* self = const_cast<ResultsTree*>(this);
  auto completion = std::make_shared<CallCompletion>();
  auto finisher = std::make_shared<FinishOnDestruction>();
  finisher->completion = completion;
  QMetaObject::invokeMethod(
      self,
      [self, &work, finisher]() mutable {
        work();
        self->repaintThrottle_->Changed();
        finisher.reset();
      },
      Qt::QueuedConnection);
  finisher.reset();
  completion->Wait();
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

// A term item linked after the last root; the caller hands it to the widget.
ResultsTree::Item* ResultsTree::MakeRoot(const std::string& label) {
  Item* item = MakeItem(label, nullptr);
  LinkAfter(lastRoot_, item);
  lastRoot_ = item;
  return item;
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
    Item* item = MakeRoot(label);
    addTopLevelItem(item);
    id = item->id();
  });
  return id;
}

void ResultsTree::InsertTerms(const std::vector<std::string>& labels) {
  RunOnOwnerThread([&] {
    QList<QTreeWidgetItem*> batch;
    batch.reserve(static_cast<qsizetype>(labels.size()));
    for (const std::string& label : labels) batch.append(MakeRoot(label));
    // One insertion for the whole batch: the view lays out once, not once per term.
    addTopLevelItems(batch);
  });
}

ResultsTree::Item* ResultsTree::FindTerm(TreeItem id) const {
  Item* item = Find(id);
  return item && item->parent() == nullptr ? item : nullptr;
}

void ResultsTree::AppendHit(Item* term, const SearchResult& record) {
  Item* item = MakeItem(record.title, std::make_unique<SearchResult>(record));
  LinkAfter(term->lastChild, item);
  term->lastChild = item;
  term->addChild(item);
}

TreeItem ResultsTree::InsertHit(TreeItem term, const SearchResult& record) {
  TreeItem id = kNoItem;
  RunOnOwnerThread([&] {
    if (Item* termItem = FindTerm(term)) {
      AppendHit(termItem, record);
      id = termItem->lastChild->id();
    }
  });
  return id;
}

bool ResultsTree::AddEngineResults(TreeItem term, const std::vector<SearchResult>& hits,
                                   const std::string& label) {
  bool found = false;
  RunOnOwnerThread([&] {
    Item* termItem = FindTerm(term);
    if (!termItem) return;
    for (const SearchResult& hit : hits) AppendHit(termItem, hit);
    termItem->SetLabel(label);
    found = true;
  });
  return found;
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

QRect ResultsTree::LabelRect(TreeItem id) const {
  Item* item = Find(id);
  if (!item) return {};
  const QRect cell = visualItemRect(item);  // the row right of the indentation
  // The label is the text with the margins the style draws around it.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  const int width = fontMetrics().horizontalAdvance(item->text(0)) + 2 * margin;
  return QRect(cell.left(), cell.top(), std::min(width, cell.width()), cell.height());
}

TreeHit ResultsTree::HitTest(const QPoint& viewportPoint) const {
  TreeHit hit;
  hit.item = ItemAt(viewportPoint);
  hit.onLabel = hit.item != kNoItem && LabelRect(hit.item).contains(viewportPoint);
  return hit;
}

int ResultsTree::RecordCount() const {
  int count = 0;
  RunOnOwnerThread([&] { count = recordCount_; });
  return count;
}

}  // namespace velmora
