#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SetupDlg;
}

namespace velmora {

// The first-run welcome notice; "Next..." accepts it, the close box and Escape reject it.
class CSetupDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CSetupDlg(QWidget* parent = nullptr);
  ~CSetupDlg() override;

 private:
  std::unique_ptr<Ui::SetupDlg> ui_;
};

}  // namespace velmora
