#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class WelcomeDialog;
}

namespace velmora {

// The first-run welcome notice; "Next..." accepts it, the close box and Escape reject it.
class WelcomeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit WelcomeDialog(QWidget* parent = nullptr);
  ~WelcomeDialog() override;

 private:
  std::unique_ptr<Ui::WelcomeDialog> ui_;
};

}  // namespace velmora
