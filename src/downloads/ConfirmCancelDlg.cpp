/*
 * Asks a yes-or-cancel question in a fixed-size dialog and hands the answer back as the dialog's
 * result.
 */
#include "downloads/ConfirmCancelDlg.h"

#include "resources/Resources.h"
#include "ui_ConfirmCancelDlg.h"

namespace velmora {

CConfirmCancelDlg::CConfirmCancelDlg(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConfirmCancelDlg>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowIcon(AppIcon());
  setFixedSize(size());
  connect(ui_->yesButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // With the focus here, pressing Space straight after opening rejects rather than accepts.
  ui_->cancelButton->setFocus();
}

CConfirmCancelDlg::~CConfirmCancelDlg() = default;

}  // namespace velmora
