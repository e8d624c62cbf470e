/*
 * Connects the form's two buttons to accept and reject, which decide what exec() returns to the
 * caller.
 */
#include "ui/ConfirmCancelDialog.h"

#include "resources/Resources.h"
#include "ui_ConfirmCancelDialog.h"

namespace velmora {

ConfirmCancelDialog::ConfirmCancelDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConfirmCancelDialog>()) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowIcon(AppIcon());
  setFixedSize(size());
  connect(ui_->yesButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  ui_->cancelButton->setFocus();
}

// Defined here because unique_ptr needs the complete form class to delete it, and the header only
// declares that class.
ConfirmCancelDialog::~ConfirmCancelDialog() = default;

}  // namespace velmora
