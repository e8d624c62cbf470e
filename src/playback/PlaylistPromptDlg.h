#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PlaylistPromptDlg;
}

namespace velmora {

// Asked after an export: "OK" accepts (open the playlist in the default media player),
// "Cancel" or Esc rejects. A fixed-size modal dialog with an empty title and no window menu.
class CPlaylistPromptDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CPlaylistPromptDlg(QWidget* parent = nullptr);
  ~CPlaylistPromptDlg() override;

 private:
  std::unique_ptr<Ui::PlaylistPromptDlg> ui_;
};

}  // namespace velmora
