#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include <string>

#include <unordered_set>

#include "search/DownloadMarks.h"
#include "search/ResultStore.h"
#include "ui/TextBridge.h"

namespace velmora {

// The results view's columns: the label ("term (a/f)" for a term, the title for a hit), then
// a hit's length, the engine that found it and the site of its link. Terms fill only the
// first.
enum class ResultsColumn : int { Label, Length, Source, Site, Count };

// The results store as a Qt item model: terms at the root, hits under them, in the columns
// of ResultsColumn. It keeps nothing per row but the marks of the hits already downloaded;
// every index is computed from the store, so a million terms cost the model nothing. A term
// row's internal id is 0, a hit row's is its term's identity. GUI thread only; the store must
// outlive the model.
class ResultsModel : public QAbstractItemModel, private ResultStoreObserver {
  Q_OBJECT

 public:
  explicit ResultsModel(ResultStore& store, QObject* parent = nullptr);
  ~ResultsModel() override;

  ResultStore& Store() const { return store_; }

  // How term labels are read for display (the list's encoding); hits always read as UTF-8.
  void SetTermEncoding(ListEncoding encoding);

  // The download folder ("" for none): hits whose proposed file is there show in a muted
  // colour with a check mark, and say so in their tooltip. Looks at every hit again.
  void SetDownloadFolder(const std::string& folder);
  // The same, with the template the files are named by and the links downloaded before (each
  // marks its hits wherever their files went).
  void SetDownloadMarks(const std::string& folder, const std::string& nameTemplate,
                        std::unordered_set<std::string> links);
  // A download of link has put a file at path: the hits it is the proposed file of, and the
  // hits of that link, are marked.
  void FileArrived(const std::string& path, const std::string& link = {});

  TreeItem ItemOf(const QModelIndex& index) const;
  QModelIndex IndexOf(TreeItem item) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  static constexpr int kColumns = static_cast<int>(ResultsColumn::Count);

  int RowsUnder(const QModelIndex& parent) const;
  QModelIndex TermIndex(int termRow) const;
  QModelIndex HitIndex(int termRow, int hitRow, int column = 0) const;
  QVariant TermData(int termRow, int column, int role) const;
  QVariant HitData(const SearchResult& hit, int column, int role) const;
  QVariant MarkData(int column, int role) const;
  void MarksChanged(const std::vector<ResultStore::Place>& places);

  void RowsAboutToInsert(int termRow, int first, int last) override;
  void RowsInserted() override;
  void RowsAboutToRemove(int termRow, int first, int last) override;
  void RowsRemoved() override;
  void LabelChanged(int termRow) override;
  void AboutToReset() override;
  void ResetDone() override;

  ResultStore& store_;
  ListEncoding termEncoding_ = ListEncoding::Utf8;
  DownloadMarks marks_;
  // The hits being inserted, looked up in the download folder as they arrive.
  ResultStore::Place insertingFrom_;
  int insertingLast_ = -1;
  mutable QIcon checkMark_;  // drawn when first shown
};

}  // namespace velmora
