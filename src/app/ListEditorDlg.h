#pragma once

#include <QDialog>
#include <QSize>

#include <memory>
#include <string>

#include "ui/DialogResizer.h"
#include "ui/QtWindowSystem.h"

namespace Ui {
class ListEditorDlg;
}

namespace velmora {

// The list editor: the term list as a multi-line text, applied with "Apply" and optionally
// saved ("Save list").
class CListEditorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CListEditorDlg(QWidget* parent = nullptr);
  ~CListEditorDlg() override;

  // The list text in the term-list form: lines separated by CR LF.
  void SetText(const std::string& listText);
  std::string Text() const;
  bool SaveListChecked() const;
  void SetMinTrackSize(QSize size);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::ListEditorDlg> ui_;
  QtWindowSystem windows_;
  CDialogResizer resizer_;
};

}  // namespace velmora
