#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

#include "config/Settings.h"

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
// into it (refused, with a message, while a number field holds no integer) and accepts.
class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(const SettingsValues& values, QWidget* parent = nullptr);
  ~OptionsDialog() override;

  const SettingsValues& Values() const { return values_; }

  void accept() override;

 private slots:
  void OnBrowseWinampDir();
  void OnBrowseDownloadDir();

 private:
  void ShowValues();
  bool TakeValues();
  bool TakeInteger(QLineEdit* field, int& value);
  void BrowseInto(std::string& dir, const std::string& startDir);

  std::unique_ptr<Ui::OptionsDialog> ui_;
  std::array<QCheckBox*, kEngineCount> engineChecks_{};  // in engine index order
  SettingsValues values_;
};

// Opens the folder picker in startDir, or in the home folder when startDir is no folder;
// true when dir was replaced by the picked folder.
bool BrowseForFolder(QWidget* owner, const std::string& startDir, std::string& dir);

}  // namespace velmora
