/*
 * Shows the term list in a modal editor and hands the edited text back as bytes. SetText turns CR
 * LF into LF for the edit box and Text turns each LF back into CR LF, so the caller fills the
 * dialog first, runs it, and reads Text and SaveListChecked after it was accepted.
 */
#include "app/ListEditorDlg.h"

#include "resources/Resources.h"
#include "ui/TextBridge.h"
#include "ui_ListEditorDlg.h"

namespace velmora {

CListEditorDlg::CListEditorDlg(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::ListEditorDlg>()),
      windows_(this),
      resizer_(windows_) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  setWindowIcon(AppIcon());
  connect(ui_->applyButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  resizer_.Attach(QtWindowSystem::Handle(this));
  // The anchors come after Attach, which gives the resizer the dialog whose controls these ids
  // name.
  resizer_.SetAnchor(1020, kAnchorStretch, kAnchorStretch);
  resizer_.SetAnchor(1042, kAnchorFixed, kAnchorFollow);
  resizer_.SetAnchor(1, kAnchorFollow, kAnchorFollow);
  resizer_.SetAnchor(2, kAnchorFollow, kAnchorFollow);
  ui_->listEdit->setFocus();
}

CListEditorDlg::~CListEditorDlg() = default;

// The edit box keeps lines apart with LF; the list text uses CR LF.
void CListEditorDlg::SetText(const std::string& listText) {
  ui_->listEdit->setPlainText(
      ToQString(listText).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// A list given as "a\nb" comes back as "a\r\nb", even when nothing was edited.
std::string CListEditorDlg::Text() const {
  return ToBytes(ui_->listEdit->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

bool CListEditorDlg::SaveListChecked() const {
  return ui_->saveListCheck->isChecked();
}

void CListEditorDlg::SetMinTrackSize(QSize size) {
  setMinimumSize(size);
}

void CListEditorDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  resizer_.Reposition();
}

}  // namespace velmora
