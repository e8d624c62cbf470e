/*
 * Shows a fixed-size notice built from its form and reports the button click as acceptance.
 */
#include "config/SetupDlg.h"

#include "resources/Resources.h"
#include "ui_SetupDlg.h"

namespace velmora {

CSetupDlg::CSetupDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::SetupDlg>()) {
  ui_->setupUi(this);
  setFixedSize(size());
  setWindowIcon(AppIcon());
  connect(ui_->nextButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where the form class held by unique_ptr is complete.
CSetupDlg::~CSetupDlg() = default;

}  // namespace velmora
