#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDlg;
}

namespace velmora {

// The About box: the icon, the version and the makers' contact lines.
class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  ~CAboutDlg() override;

 private:
  std::unique_ptr<Ui::AboutDlg> ui_;
};

}  // namespace velmora
