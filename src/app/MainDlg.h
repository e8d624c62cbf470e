#pragma once

#include <QSize>
#include <QWidget>

#include <memory>
#include <string>

#include "config/FileIo.h"
#include "ui/DialogResizer.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class MainDlg;
}

namespace velmora {

class ResultsTree;

// The main window: the results tree, the term list's path, the progress bar and the command
// buttons. It owns the tree and routes every command to its handler.
class CMainDlg : public QWidget {
  Q_OBJECT

 public:
  explicit CMainDlg(QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Captures the start directory and loads the settings (the first run shows the welcome
  // and Options dialogs). Called once, before the window is shown.
  void Initialise();

  ResultsTree& Tree() const;
  const std::string& ListPath() const { return listPath_; }
  const std::string& StartDir() const { return startDir_; }
  bool HaveResults() const { return haveResults_; }

  // Deletes every item and inserts one term item per non-empty line of text.
  void RebuildTermItems(std::string text);
  FileReadResult ReadListFile(const std::string& path) const;

  void LoadConfig();
  void SaveConfig();

 public slots:
  void OnBrowse();
  void OnEditList();
  void OnOptions();
  void OnSearch();
  // A search worker's progress report: advance moves the progress bar one step.
  void OnSearchStep(bool advance);
  void OnSearchDone();
  void OnTransfersClosed();
  void CloseProcedure();
  void ShowAbout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void RegisterAnchors();
  void ShowListPath();
  void DiscardResults();
  void EnableSearchIfListNotEmpty();
  void ReportFileError(const QString& what, const std::string& path, const std::string& reason);

  std::unique_ptr<Ui::MainDlg> ui_;
  QSize minTrackSize_{484, 256};
  std::string listPath_;
  bool haveResults_ = false;
  QtWindowSystem windows_;
  CDialogResizer resizer_;
  std::string startDir_;
};

}  // namespace velmora
