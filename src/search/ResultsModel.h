#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <QPalette>

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "search/BestFile.h"
#include "search/DownloadMarks.h"
#include "search/ResultStore.h"
#include "ui/TextBridge.h"

namespace velmora {

// The results view's columns: the label ("term (a/f)" for a term, the title for a hit), then
// a hit's length, the engine that found it and the site of its link. Terms fill only the
// first.
enum class ResultsColumn : int { Label, Length, Source, Site, Count };

// The results store as a Qt item model: terms at the root, hits under them, in the columns
// of ResultsColumn. It keeps nothing per row but the marks of the hits already downloaded and,
// per term with hits, its best file (ChooseBestFile, chosen again from the store whenever the
// term's hits change, so no sort or filter of a view changes it); every index is computed from
// the store, so a million terms cost the model nothing. A term's best hit shows in bold with a
// star; a searched term without a best file, and without a file already in the download
// folder, is still wanted: muted, its tooltip saying why. A term row's internal id is 0, a hit
// row's is its term's identity. GUI thread only; the store must outlive the model.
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

  // The row of the term's best file among its hits; nothing when it has none.
  std::optional<int> BestFileRow(int termRow) const;
  // Whether any hit of the term is marked as already in the download folder.
  bool TermFileThere(int termRow) const;
  // The marks' rule (their template and links) over another folder (DownloadMarks::ThereIn);
  // valid while the marks are not changed.
  FilesThere FilesThereIn(std::string folder) const { return marks_.ThereIn(std::move(folder)); }
  // The reason the term has no best file (FileMiss::None when it has one): a term without hits
  // has none because no hit has every word.
  FileMiss BestFileMiss(int termRow) const;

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
  QVariant BestData(const SearchResult& hit, int column, int role) const;
  QVariant WantedData(int termRow, int role) const;
  QVariant AccessibleHeading(int section) const;
  void RedrawMarksForPalette(const QPalette& palette) const;
  void MarksChanged(const std::vector<ResultStore::Place>& places);

  // What the model keeps of a term with hits: its best file and whether a file of it is there.
  struct TermBest {
    TreeItem best = kNoItem;  // the best file's hit; kNoItem: none
    FileMiss miss = FileMiss::NoHitHasEveryWord;
    bool fileThere = false;  // one of its hits is marked
  };
  const TermBest* BestOf(int termRow) const;
  bool IsBestHit(int termRow, TreeItem hit) const;
  bool StillWanted(int termRow) const;
  // Chooses the term's best again from the store and tells the views of the rows whose look
  // changed: the term, its old best and its new one.
  void ChooseBestAgain(int termRow);
  void LookForFileAgain(int termRow);
  void TermLookChanged(int termRow);
  void HitLookChanged(int termRow, TreeItem hit);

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
  TreeItem removingFrom_ = kNoItem;               // the term whose hits are being removed
  std::unordered_map<TreeItem, TermBest> bests_;  // by term, for the terms with hits
  // The marks, drawn when first shown and again when the palette's text colours change.
  mutable QIcon checkMark_, star_;
  mutable QColor markInk_, markSelectedInk_;
};

}  // namespace velmora
