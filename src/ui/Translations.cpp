#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace velmora {
namespace {

// Loads the catalogue named name for locale from dir and installs it; app owns it either way
// until it is dropped for a failed load.
bool InstallCatalogue(QCoreApplication& app, const QLocale& locale, const QString& name,
                      const QString& dir) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(locale, name, QStringLiteral("_"), dir) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  return true;
}

}  // namespace

QString UiText(const char* text) {
  return QCoreApplication::translate(kTextContext, text);
}

bool InstallTranslators(QCoreApplication& app) {
  const QLocale locale = QLocale::system();
  if (locale.language() == QLocale::C || locale.language() == QLocale::English) return false;
  if (!InstallCatalogue(app, locale, QStringLiteral("velmora"), QStringLiteral(":/velmora/i18n"))) {
    return false;
  }
  // Qt's own dialogs and buttons in the same language; without them they stay English.
  InstallCatalogue(app, locale, QStringLiteral("qtbase"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  return true;
}

}  // namespace velmora
