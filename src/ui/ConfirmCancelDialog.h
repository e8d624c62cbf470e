#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ConfirmCancelDialog;
}

namespace velmora {

// "Active Transfers": asked before the transfers window closes on a running download. "Yes"
// accepts; "Cancel" (the default button), Esc and the close box reject. Fixed size, modal.
class ConfirmCancelDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ConfirmCancelDialog(QWidget* parent = nullptr);
  ~ConfirmCancelDialog() override;

 private:
  std::unique_ptr<Ui::ConfirmCancelDialog> ui_;
};

}  // namespace velmora
