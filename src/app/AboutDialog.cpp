/*
 * Fills the About box from its form, fixes its size and lets OK accept it.
 */
#include "app/AboutDialog.h"

#include "resources/Resources.h"
#include "ui_AboutDialog.h"

namespace velmora {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>()) {
  ui_->setupUi(this);
  setFixedSize(size());
  ui_->iconLabel->setPixmap(AppIcon().pixmap(48, 48));
  connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because unique_ptr needs the complete Ui::AboutDialog to delete it.
AboutDialog::~AboutDialog() = default;

}  // namespace velmora
