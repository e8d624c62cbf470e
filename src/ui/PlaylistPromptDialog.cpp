#include "ui/PlaylistPromptDialog.h"

#include "ui_PlaylistPromptDialog.h"

namespace velmora {

PlaylistPromptDialog::PlaylistPromptDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PlaylistPromptDialog>()) {
  ui_->setupUi(this);
  // A title bar without the window menu and its close box: only the two buttons answer.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QString());
  setFixedSize(size());
  connect(ui_->okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

PlaylistPromptDialog::~PlaylistPromptDialog() = default;

}  // namespace velmora
