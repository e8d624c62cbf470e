#pragma once

#include <QTreeWidget>

#include <functional>
#include <memory>
#include <unordered_map>

#include "search/ResultsTreeOps.h"
#include "ui/RepaintThrottle.h"

namespace velmora {

// What a point of the tree's viewport hits: the item of the row (kNoItem off every row), and
// whether it lies on the item's label rather than on its indentation, its expand arrow or
// the empty part of the row right of the label.
struct TreeHit {
  TreeItem item = kNoItem;
  bool onLabel = false;
};

// The main window's results tree: terms at the root, hits under them. Each hit item owns its
// SearchResult, so deleting an item releases the records of the item and its children.
// Calls from other threads are carried out on the GUI thread while the caller waits.
class ResultsTree : public QTreeWidget, public ResultsTreeOps {
  Q_OBJECT

 public:
  explicit ResultsTree(QWidget* parent = nullptr);
  ~ResultsTree() override;

  TreeItem InsertTerm(const std::string& label) override;
  void InsertTerms(const std::vector<std::string>& labels) override;
  TreeItem InsertHit(TreeItem term, const SearchResult& record) override;
  bool AddEngineResults(TreeItem term, const std::vector<SearchResult>& hits,
                        const std::string& label) override;
  bool SetLabel(TreeItem item, const std::string& label) override;
  std::optional<std::string> GetLabel(TreeItem item) const override;
  std::optional<SearchResult> GetRecord(TreeItem item) const override;
  int CountItems() const override;
  TreeItem FirstRoot() const override;
  TreeItem NextSibling(TreeItem item) const override;
  TreeItem FirstChild(TreeItem item) const override;
  bool HasChildren(TreeItem item) const override;
  TreeItem Selected() const override;
  void Select(TreeItem item) override;
  void Delete(TreeItem item) override;
  void DeleteAll() override;

  // The item under a point of the viewport, or kNoItem. GUI thread only.
  TreeItem ItemAt(const QPoint& viewportPoint) const;
  TreeHit HitTest(const QPoint& viewportPoint) const;
  // The rectangle of an item's label in viewport coordinates; empty for no item. GUI thread.
  QRect LabelRect(TreeItem item) const;
  // The number of SearchResult records alive in this tree (for checks of ownership).
  int RecordCount() const;

 private:
  class Item;

  Item* Find(TreeItem id) const;
  Item* MakeItem(const std::string& label, std::unique_ptr<SearchResult> record);
  Item* MakeRoot(const std::string& label);
  Item* FindTerm(TreeItem id) const;
  void AppendHit(Item* term, const SearchResult& record);
  void Forget(Item* item);
  static void LinkAfter(Item* last, Item* item);
  void Unlink(Item* item);
  TreeItem IdOf(QTreeWidgetItem* item) const;
  void RunOnOwnerThread(const std::function<void()>& work) const;

  std::unordered_map<TreeItem, Item*> items_;
  Item* lastRoot_ = nullptr;
  TreeItem nextId_ = 1;
  int recordCount_ = 0;
  // Workers' changes arrive in rapid series; the tree repaints them at a steady pace.
  RepaintThrottle* repaintThrottle_;
};

}  // namespace velmora
