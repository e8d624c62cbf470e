#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PlaylistPromptDialog;
}

namespace velmora {

// Asked after an export: "OK" accepts (open the playlist in the default media player),
// "Cancel" or Esc rejects. A fixed-size modal dialog with an empty title and no window menu.
class PlaylistPromptDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PlaylistPromptDialog(QWidget* parent = nullptr);
  ~PlaylistPromptDialog() override;

 private:
  std::unique_ptr<Ui::PlaylistPromptDialog> ui_;
};

}  // namespace velmora
