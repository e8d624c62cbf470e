#pragma once

#include <QString>

class QCoreApplication;

namespace velmora {

// The context of the texts that belong to no window class: the texts of resources/Strings.h,
// the results menu's and the transfers window's. They are marked with
// QT_TRANSLATE_NOOP("velmora", ...) where they are written and shown through UiText.
inline constexpr char kTextContext[] = "velmora";

// A text so marked, in the user's language (the text itself while no catalogue has it).
QString UiText(const char* text);

// Installs on app, which then owns them, the catalogues of the user's language as
// QLocale::system() reads it from LC_ALL, LC_MESSAGES, LANG and LANGUAGE: Velmora's own (built
// into the program) and Qt's (qtbase, from Qt's translations folder, when it has one for the
// language). Under the C locale or an English one nothing is installed, so every text is its
// source. Returns whether Velmora's catalogue was installed (false also when the language has
// none). Call on the GUI thread, after the QApplication exists and before any window is made:
// a window's texts are looked up as it is built. The batch mode never calls it, since scripts
// read its output.
bool InstallTranslators(QCoreApplication& app);

}  // namespace velmora
