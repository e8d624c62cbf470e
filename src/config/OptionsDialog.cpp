#include "config/OptionsDialog.h"

#include <QDir>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <filesystem>
#include <limits>

#include "engines/Engines.h"
#include "playback/PlayerDir.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui/TextBridge.h"
#include "ui/UserPrompts.h"
#include "ui_OptionsDialog.h"

namespace velmora {

std::optional<int> ParseIntegerField(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
  if (!pattern.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = text.trimmed().toLongLong(&ok);
  if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

namespace {

// A picker started on a folder that is not there would show the file system's root.
QString PickerStartDir(const std::string& folder) {
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return QDir::homePath();
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return PathToQString(error ? folder : absolute.string());
}

}  // namespace

bool BrowseForFolder(QWidget* owner, const std::string& startDir, std::string& dir) {
  std::optional<QString> picked = Prompts().PickFolder(
      owner, QString::fromUtf8(strings::kFolderPrompt), PickerStartDir(startDir));
  if (!picked || picked->isEmpty()) return false;
  // config.ini keeps one setting per line, so a name with a line break could not be read back.
  if (picked->contains(QLatin1Char('\n')) || picked->contains(QLatin1Char('\r'))) {
    Prompts().Message(owner, MessageKind::Warning, owner ? owner->windowTitle() : QString(),
                      QObject::tr("The folder \"%1\" has a line break in its name, which the "
                                  "settings file cannot keep. Please choose another folder.")
                          .arg(*picked));
    return false;
  }
  dir = QStringToPath(*picked);
  return true;
}

OptionsDialog::OptionsDialog(const SettingsValues& values, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::OptionsDialog>()), values_(values) {
  ui_->setupUi(this);
  // A fixed-size dialog without a close box; Escape still cancels.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(size());
  setWindowIcon(AppIcon());

  engineChecks_ = {ui_->metaSearchCheck, ui_->trackIndexCheck, ui_->trackIndexArtistCheck,
                   ui_->blogPlaylistsCheck};
  for (std::size_t engine = 0; engine < kEngines.size(); ++engine) {
    engineChecks_[engine]->setText(ToQString(std::string(kEngines[engine].optionsLabel)));
  }

  // Typing is limited to digits; text put in another way is still checked on Apply.
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (QLineEdit* field : {ui_->minLengthEdit, ui_->maxLengthEdit, ui_->maxSearchesEdit}) {
    field->setValidator(digits);
  }

  connect(ui_->applyButton, &QPushButton::clicked, this, &OptionsDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->winampBrowseButton, &QPushButton::clicked, this, &OptionsDialog::OnBrowseWinampDir);
  connect(ui_->downloadBrowseButton, &QPushButton::clicked, this,
          &OptionsDialog::OnBrowseDownloadDir);
  ShowValues();
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::ShowValues() {
  ui_->maxLengthEdit->setText(QString::number(values_.maxSongLength));
  ui_->saveMp3OnlyCheck->setChecked(values_.saveMp3Only);
  ui_->minLengthEdit->setText(QString::number(values_.minSongLength));
  for (std::size_t engine = 0; engine < engineChecks_.size(); ++engine) {
    engineChecks_[engine]->setChecked(values_.engineEnabled[engine]);
  }
  ui_->maxSearchesEdit->setText(QString::number(values_.maxSearches));
  ui_->downloadDirText->setText(PathToQString(values_.downloadDir));
  ui_->winampDirText->setText(PathToQString(values_.winampDir));
}

bool OptionsDialog::TakeInteger(QLineEdit* field, int& value) {
  std::optional<int> parsed = ParseIntegerField(field->text());
  if (!parsed) {
    Prompts().Message(this, MessageKind::Warning, windowTitle(),
                      QString::fromUtf8(strings::kEnterInteger));
    field->setFocus();
    field->selectAll();
    return false;
  }
  value = *parsed;
  return true;
}

// Takes the controls into the working copy in the exchange order, stopping at the first
// number field without an integer: the controls before it are taken, it and those after it
// are not. The directories are shown, never edited, so the copy already holds them.
bool OptionsDialog::TakeValues() {
  if (!TakeInteger(ui_->maxLengthEdit, values_.maxSongLength)) return false;
  values_.saveMp3Only = ui_->saveMp3OnlyCheck->isChecked();
  if (!TakeInteger(ui_->minLengthEdit, values_.minSongLength)) return false;
  for (std::size_t engine = 0; engine < engineChecks_.size(); ++engine) {
    values_.engineEnabled[engine] = engineChecks_[engine]->isChecked();
  }
  return TakeInteger(ui_->maxSearchesEdit, values_.maxSearches);
}

// A refused Apply leaves the dialog open; the copy is stored in the settings only once
// the dialog is accepted.
void OptionsDialog::accept() {
  if (TakeValues()) QDialog::accept();
}

// The controls go into the copy first (a field without an integer is reported, and the
// command goes on), and the whole copy is shown again afterwards, the picked folder with it.
void OptionsDialog::BrowseInto(std::string& dir, const std::string& startDir) {
  TakeValues();
  BrowseForFolder(this, startDir, dir);
  ShowValues();
}

void OptionsDialog::OnBrowseWinampDir() {
  // The picker shows the folder the player is started from, not the setting's Windows form.
  BrowseInto(values_.winampDir, ResolvePlayerDir(values_.winampDir));
}

void OptionsDialog::OnBrowseDownloadDir() {
  BrowseInto(values_.downloadDir, values_.downloadDir);
}

}  // namespace velmora
