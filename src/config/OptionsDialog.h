#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

#include "config/Settings.h"
#include "playback/PlayerPresets.h"

class QCheckBox;
class QLineEdit;

namespace Ui {
class OptionsDialog;
}

namespace velmora {

// A number field's text as an int: optional blanks around an optional sign and decimal
// digits, within the range of int; nothing otherwise (an empty field included).
std::optional<int> ParseIntegerField(const QString& text);

// The Options dialog: edits a working copy of every setting; "Apply" takes the controls back
// into it (refused, with a message, while a number field holds no integer) and accepts. Its
// "Player" group offers the Linux players found on PATH when it opens, Winamp, the desktop
// default and "Custom"; a preset fills both commands, "Custom" lets them be typed.
class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(const SettingsValues& values, QWidget* parent = nullptr);
  ~OptionsDialog() override;

  const SettingsValues& Values() const { return values_; }
  // "Forget downloaded links" was pressed: the record of downloaded links is to go, whatever
  // the dialog's end.
  bool LinksForgotten() const { return linksForgotten_; }

  void accept() override;

 private slots:
  void OnBrowseWinampDir();
  void OnBrowseDownloadDir();
  void OnPlayerChosen(int index);
  void OnForgetLinks();

 private:
  void AddEngineChecks();
  void MakeRoomForEngineChecks();
  void ShowValues();
  bool TakeValues();
  bool TakeInteger(QLineEdit* field, int& value);
  void BrowseInto(std::string& dir, const std::string& startDir);
  void FillPlayerChoices();
  int ChoiceOf(const PlayerCommand& player) const;
  bool CustomChosen() const;
  void ShowPlayerControls();
  void TakeCommands();
  void TakeNameTemplate();

  std::unique_ptr<Ui::OptionsDialog> ui_;
  std::vector<QCheckBox*> engineChecks_;  // one per engine, in engine table order
  SettingsValues values_;
  std::vector<PlayerPreset> playerChoices_;  // the combo's rows before "Custom"
  bool linksForgotten_ = false;
};

// Opens the folder picker in startDir, or in the home folder when startDir is no folder;
// true when dir was replaced by the picked folder.
bool BrowseForFolder(QWidget* owner, const std::string& startDir, std::string& dir);

}  // namespace velmora
