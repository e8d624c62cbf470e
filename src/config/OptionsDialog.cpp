#include "config/OptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>
#include <limits>
#include <string_view>
#include <utility>

#include "engines/Engines.h"
#include "playback/PlayerDir.h"
#include "resources/Resources.h"
#include "resources/Strings.h"
#include "ui/TextBridge.h"
#include "ui/Translations.h"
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

// The engine boxes' places inside the group's scroll area, as the template placed four boxes.
constexpr int kEngineCheckLeft = 8;
constexpr int kEngineCheckTop = 4;
constexpr int kEngineCheckRight = 4;
constexpr int kEngineCheckSpacing = 6;
constexpr int kEngineCheckHeight = 24;
// The group grows to show this many boxes whole; more scroll inside it.
constexpr int kMostEngineChecksShown = 12;

// A picker started on a folder that is not there would show the file system's root.
QString PickerStartDir(const std::string& folder) {
  std::error_code error;
  if (folder.empty() || !std::filesystem::is_directory(folder, error)) return QDir::homePath();
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  return PathToQString(error ? folder : absolute.string());
}

QString PresetText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A preset's name as the list shows it: a program's own name as it is, the two that are
// words in the user's language.
QString PresetName(const PlayerPreset& preset) {
  if (preset.name == kWinampPreset.name) {
    return UiText(QT_TRANSLATE_NOOP("velmora", "Winamp (through Wine)"));
  }
  if (preset.name == kDesktopPreset.name) {
    return UiText(QT_TRANSLATE_NOOP("velmora", "Desktop default"));
  }
  return PresetText(preset.name);
}

}  // namespace

bool BrowseForFolder(QWidget* owner, const std::string& startDir, std::string& dir) {
  std::optional<QString> picked =
      Prompts().PickFolder(owner, UiText(strings::kFolderPrompt), PickerStartDir(startDir));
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
  setWindowIcon(AppIcon());

  AddEngineChecks();
  MakeRoomForEngineChecks();
  setFixedSize(size());

  // Typing is limited to digits; text put in another way is still checked on Apply.
  auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  for (QLineEdit* field :
       {ui_->minLengthEdit, ui_->maxLengthEdit, ui_->maxSearchesEdit, ui_->maxDownloadsEdit}) {
    field->setValidator(digits);
  }

  connect(ui_->applyButton, &QPushButton::clicked, this, &OptionsDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->winampBrowseButton, &QPushButton::clicked, this, &OptionsDialog::OnBrowseWinampDir);
  connect(ui_->downloadBrowseButton, &QPushButton::clicked, this,
          &OptionsDialog::OnBrowseDownloadDir);
  connect(ui_->forgetLinksButton, &QPushButton::clicked, this, &OptionsDialog::OnForgetLinks);
  ShowValues();
  FillPlayerChoices();
  connect(ui_->playerCombo, &QComboBox::currentIndexChanged, this, &OptionsDialog::OnPlayerChosen);
}

// One box per engine of the table, one under the other in table order, named by its config.ini
// entry. The group shows them whole (MakeRoomForEngineChecks); past a dozen they scroll inside
// it. They come after the player's commands in the tab order, before the filters, as they
// stand on the dialog.
void OptionsDialog::AddEngineChecks() {
  // The scroll area fills its viewport and list with the window's colour; left clear, the
  // group's own shading shows through as it does behind the other group's controls.
  ui_->enginesScroll->viewport()->setAutoFillBackground(false);
  ui_->enginesList->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(ui_->enginesList);
  column->setContentsMargins(kEngineCheckLeft, kEngineCheckTop, kEngineCheckRight, 0);
  column->setSpacing(kEngineCheckSpacing);
  QWidget* previous = ui_->enqueueCommandEdit;
  for (const Engine& engine : EngineTable()) {
    auto* box = new QCheckBox(ToQString(engine.optionsLabel), ui_->enginesList);
    box->setObjectName(ToQString(engine.configName));
    box->setFixedHeight(kEngineCheckHeight);
    column->addWidget(box);
    setTabOrder(previous, box);
    previous = box;
    engineChecks_.push_back(box);
  }
  column->addStretch();
}

// The template's group shows four boxes; with more engines the dialog grows by what the rest
// need (up to kMostEngineChecksShown of them), so the list shows whole without scrolling: both
// groups grow alike and what stands below them moves down.
void OptionsDialog::MakeRoomForEngineChecks() {
  const int shown = std::min(static_cast<int>(engineChecks_.size()), kMostEngineChecksShown);
  const int needed =
      kEngineCheckTop + shown * kEngineCheckHeight + std::max(0, shown - 1) * kEngineCheckSpacing;
  const int extra = needed - ui_->enginesScroll->contentsRect().height();
  if (extra <= 0) return;
  for (QWidget* grown :
       {static_cast<QWidget*>(ui_->enginesGroup), static_cast<QWidget*>(ui_->filtersGroup),
        static_cast<QWidget*>(ui_->enginesScroll)}) {
    grown->resize(grown->width(), grown->height() + extra);
  }
  for (QWidget* moved :
       {static_cast<QWidget*>(ui_->eachFileOnceCheck), static_cast<QWidget*>(ui_->applyButton),
        static_cast<QWidget*>(ui_->cancelButton), static_cast<QWidget*>(ui_->nameTemplateLabel),
        static_cast<QWidget*>(ui_->nameTemplateEdit), static_cast<QWidget*>(ui_->writeTagsCheck),
        static_cast<QWidget*>(ui_->forgetLinksButton)}) {
    moved->move(moved->x(), moved->y() + extra);
  }
  resize(width(), height() + extra);
}

// The players on PATH are looked for now, so one installed since the last opening is offered.
void OptionsDialog::FillPlayerChoices() {
  playerChoices_ = InstalledLinuxPlayers();
  playerChoices_.push_back(kWinampPreset);
  playerChoices_.push_back(kDesktopPreset);
  for (const PlayerPreset& preset : playerChoices_) {
    ui_->playerCombo->addItem(PresetName(preset));
  }
  ui_->playerCombo->addItem(tr("Custom"));
  ui_->playerCombo->setCurrentIndex(ChoiceOf(values_.Player()));
  ShowPlayerControls();
}

// The row of the preset whose commands these are; "Custom" for the user's own, and for a
// preset's whose player is not installed (its commands stay as they are).
int OptionsDialog::ChoiceOf(const PlayerCommand& player) const {
  for (std::size_t i = 0; i < playerChoices_.size(); ++i) {
    if (player.play == playerChoices_[i].play && player.enqueue == playerChoices_[i].enqueue) {
      return static_cast<int>(i);
    }
  }
  return static_cast<int>(playerChoices_.size());
}

bool OptionsDialog::CustomChosen() const {
  return ui_->playerCombo->currentIndex() >= static_cast<int>(playerChoices_.size());
}

// A preset fills both commands; "Custom" keeps what the fields hold, to be edited.
void OptionsDialog::OnPlayerChosen(int index) {
  if (index >= 0 && index < static_cast<int>(playerChoices_.size())) {
    ui_->playCommandEdit->setText(PresetText(playerChoices_[index].play));
    ui_->enqueueCommandEdit->setText(PresetText(playerChoices_[index].enqueue));
  }
  ShowPlayerControls();
}

void OptionsDialog::ShowPlayerControls() {
  const bool custom = CustomChosen();
  ui_->playCommandEdit->setReadOnly(!custom);
  ui_->enqueueCommandEdit->setReadOnly(!custom);
  const PlayerPreset* preset =
      custom ? nullptr
             : &playerChoices_[static_cast<std::size_t>(ui_->playerCombo->currentIndex())];
  const bool winamp = preset && preset->name == kWinampPreset.name;
  const bool desktop = preset && preset->name == kDesktopPreset.name;
  // The directory is what an empty command plays with.
  for (QWidget* control :
       {static_cast<QWidget*>(ui_->winampDirCaption), static_cast<QWidget*>(ui_->winampDirText),
        static_cast<QWidget*>(ui_->winampBrowseButton)}) {
    control->setEnabled(winamp || custom);
  }
  if (winamp) {
    ui_->playerNote->setText(UiText(strings::kWinampPlayerNote));
  } else if (desktop) {
    ui_->playerNote->setText(UiText(strings::kDesktopPlayerNote));
  } else {
    ui_->playerNote->setText(UiText(strings::kCommandNote));
  }
}

OptionsDialog::~OptionsDialog() = default;

void OptionsDialog::ShowValues() {
  ui_->maxLengthEdit->setText(QString::number(values_.maxSongLength));
  ui_->saveMp3OnlyCheck->setChecked(values_.saveMp3Only);
  ui_->minLengthEdit->setText(QString::number(values_.minSongLength));
  for (std::size_t engine = 0; engine < engineChecks_.size(); ++engine) {
    engineChecks_[engine]->setChecked(values_.engineEnabled[static_cast<int>(engine)]);
  }
  ui_->maxSearchesEdit->setText(QString::number(values_.maxSearches));
  ui_->maxDownloadsEdit->setText(QString::number(values_.maxDownloads));
  ui_->eachFileOnceCheck->setChecked(values_.showEachFileOnce);
  ui_->nameTemplateEdit->setText(ToQString(values_.nameTemplate));
  ui_->writeTagsCheck->setChecked(values_.writeTags);
  ui_->downloadDirText->setText(PathToQString(values_.downloadDir));
  ui_->winampDirText->setText(PathToQString(values_.winampDir));
  ui_->playCommandEdit->setText(ToQString(values_.playCommand));
  ui_->enqueueCommandEdit->setText(ToQString(values_.enqueueCommand));
}

bool OptionsDialog::TakeInteger(QLineEdit* field, int& value) {
  std::optional<int> parsed = ParseIntegerField(field->text());
  if (!parsed) {
    Prompts().Message(this, MessageKind::Warning, windowTitle(), UiText(strings::kEnterInteger));
    field->setFocus();
    field->selectAll();
    return false;
  }
  value = *parsed;
  return true;
}

// config.ini keeps one entry per line, so a line break pasted into a command becomes a blank;
// blanks around it mean nothing to the command.
void OptionsDialog::TakeCommands() {
  for (auto [field, command] : {std::pair{ui_->playCommandEdit, &values_.playCommand},
                                std::pair{ui_->enqueueCommandEdit, &values_.enqueueCommand}}) {
    QString text = field->text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    *command = ToBytes(text.trimmed());
  }
}

// A template kept on one line of config.ini; an empty one names files as the default does.
void OptionsDialog::TakeNameTemplate() {
  QString text = ui_->nameTemplateEdit->text();
  text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  text = text.trimmed();
  values_.nameTemplate = text.isEmpty() ? SettingsValues{}.nameTemplate : ToBytes(text);
}

// The window forgets the links when the dialog ends, applied or not: the button is a command,
// not a setting.
void OptionsDialog::OnForgetLinks() {
  linksForgotten_ = true;
  ui_->forgetLinksButton->setEnabled(false);
}

// Takes the controls into the working copy: the commands first, so typing in them is never
// lost, then the rest in the exchange order, stopping at the first number field without an
// integer: the controls before it are taken, it and those after it are not. The directories
// are shown, never edited, so the copy already holds them.
bool OptionsDialog::TakeValues() {
  TakeCommands();
  values_.showEachFileOnce = ui_->eachFileOnceCheck->isChecked();
  values_.writeTags = ui_->writeTagsCheck->isChecked();
  TakeNameTemplate();
  if (!TakeInteger(ui_->maxLengthEdit, values_.maxSongLength)) return false;
  values_.saveMp3Only = ui_->saveMp3OnlyCheck->isChecked();
  if (!TakeInteger(ui_->minLengthEdit, values_.minSongLength)) return false;
  for (std::size_t engine = 0; engine < engineChecks_.size(); ++engine) {
    values_.engineEnabled.Set(static_cast<int>(engine), engineChecks_[engine]->isChecked());
  }
  return TakeInteger(ui_->maxSearchesEdit, values_.maxSearches) &&
         TakeInteger(ui_->maxDownloadsEdit, values_.maxDownloads);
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
