#include "app/ListEditorDialog.h"

#include <QTextDocument>

#include "resources/Resources.h"
#include "search/TermList.h"
#include "ui/TextBridge.h"
#include "ui_ListEditorDialog.h"

namespace velmora {

ListEditorDialog::ListEditorDialog(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::ListEditorDialog>()),
      windows_(this),
      resizer_(windows_) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  setWindowIcon(AppIcon());
  connect(ui_->applyButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);

  resizer_.Attach(QtWindowSystem::Handle(this));
  SetAnchors(resizer_, {
                           {ui_->listEdit, kAnchorStretch, kAnchorStretch},
                           {ui_->saveListCheck, kAnchorFixed, kAnchorFollow},
                           {ui_->applyButton, kAnchorFollow, kAnchorFollow},
                           {ui_->cancelButton, kAnchorFollow, kAnchorFollow},
                       });
  ui_->listEdit->setFocus();
}

ListEditorDialog::~ListEditorDialog() = default;

// The edit box shows every CR LF, lone CR and lone LF as a line break, so its text cannot
// give the list's line ends back; an untouched list is therefore given back as its bytes.
void ListEditorDialog::SetText(const std::string& listText) {
  original_ = listText;
  encoding_ = ListEncodingOf(listText);
  ui_->listEdit->setPlainText(ListTextToQString(listText, encoding_));
  shown_ = ui_->listEdit->document()->toRawText();
}

// The raw text keeps no-break spaces and line separators as they are; only the paragraph
// breaks, which are the edit box's lines, become the list's own line end (CR LF for a list
// that has none yet).
std::string ListEditorDialog::Text() const {
  const QString edited = ui_->listEdit->document()->toRawText();
  if (edited == shown_) return original_;
  const std::string_view lineEnd = ListLineEnd(original_);
  QString lines = edited;
  lines.replace(QChar(QChar::ParagraphSeparator),
                QLatin1String(lineEnd.data(), static_cast<qsizetype>(lineEnd.size())));
  return ListTextFromQString(lines, encoding_);
}

bool ListEditorDialog::SaveListChecked() const {
  return ui_->saveListCheck->isChecked();
}

void ListEditorDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  resizer_.Reposition();
}

}  // namespace velmora
