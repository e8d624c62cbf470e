#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "ui/AnchorLayout.h"
#include "ui/QtWindowSystem.h"
#include "ui/TextBridge.h"

namespace Ui {
class ListEditorDialog;
}

namespace velmora {

// The list editor: the term list as a multi-line text, applied with "Apply" and optionally
// saved ("Save list").
class ListEditorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ListEditorDialog(QWidget* parent = nullptr);
  ~ListEditorDialog() override;

  // The list to edit, as bytes. Text() gives it back: byte for byte when nothing was changed,
  // otherwise the edit box's lines separated by the list's own line end (ListLineEnd), in the
  // list's encoding where possible.
  void SetText(const std::string& listText);
  std::string Text() const;
  bool SaveListChecked() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::ListEditorDialog> ui_;
  QtWindowSystem windows_;
  AnchorLayout resizer_;
  std::string original_;  // the list as it was given
  ListEncoding encoding_ = ListEncoding::Utf8;
  QString shown_;  // what the edit box held before any change
};

}  // namespace velmora
