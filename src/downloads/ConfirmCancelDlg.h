#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ConfirmCancelDlg;
}

namespace velmora {

// "Active Transfers": asked before the transfers window closes on a running download. "Yes"
// accepts; "Cancel" (the default button), Esc and the close box reject. Fixed size, modal.
class CConfirmCancelDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CConfirmCancelDlg(QWidget* parent = nullptr);
  ~CConfirmCancelDlg() override;

 private:
  std::unique_ptr<Ui::ConfirmCancelDlg> ui_;
};

}  // namespace velmora
