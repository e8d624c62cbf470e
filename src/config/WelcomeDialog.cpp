/*
 * Shows a fixed-size notice built from its form, with its one connected button ending it as
 * accepted.
 */
#include "config/WelcomeDialog.h"

#include "resources/Resources.h"
#include "ui_WelcomeDialog.h"

namespace velmora {

WelcomeDialog::WelcomeDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::WelcomeDialog>()) {
  ui_->setupUi(this);
  setFixedSize(size());
  setWindowIcon(AppIcon());
  connect(ui_->nextButton, &QPushButton::clicked, this, &QDialog::accept);
}

// The unique_ptr member needs the complete form class to delete it.
WelcomeDialog::~WelcomeDialog() = default;

}  // namespace velmora
