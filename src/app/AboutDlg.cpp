/*
 * Fills the About box from its form and lets OK accept it.
 */
#include "app/AboutDlg.h"

#include "resources/Resources.h"
#include "ui_AboutDlg.h"

namespace velmora {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDlg>()) {
  ui_->setupUi(this);
  // Comes after setupUi, so that the size fixed is the form's.
  setFixedSize(size());
  ui_->iconLabel->setPixmap(AppIcon().pixmap(48, 48));
  connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace velmora
