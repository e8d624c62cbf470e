// Every catalogue is complete: lupdate, run over the windows' sources as
// "cmake --build build --target update_translations" runs it, finds no text the catalogue
// lacks, holds none the sources no longer have, and every message is translated whole (its
// placeholders and its menu letter kept). A new text of a window fails here until it is in
// every .ts file, translated.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "ui/TsCatalogue.h"

namespace velmora::testing {
namespace {

QStringList CatalogueFiles() {
  return QString::fromUtf8(VELMORA_TS_FILES).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

// The catalogue at path as lupdate makes it anew from the sources, in a copy: the messages it
// keeps and the ones it adds.
std::vector<TsMessage> UpdatedCopy(const QString& path, const TempDir& dir) {
  const QString copy = QString::fromStdString(dir.File(QFileInfo(path).fileName().toStdString()));
  QFile::remove(copy);
  EXPECT_TRUE(QFile::copy(path, copy));
  QProcess lupdate;
  lupdate.setProcessChannelMode(QProcess::MergedChannels);
  lupdate.start(
      QStringLiteral(VELMORA_LUPDATE),
      {QStringLiteral("@" VELMORA_GUI_SOURCES_LIST), QStringLiteral("-locations"),
       QStringLiteral("none"), QStringLiteral("-no-obsolete"), QStringLiteral("-ts"), copy});
  EXPECT_TRUE(lupdate.waitForFinished(120000));
  EXPECT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
  return ReadTsFile(copy);
}

// %1 to %9 and %n, as often as text holds each.
QStringList Placeholders(const QString& text) {
  static const QRegularExpression placeholder(QStringLiteral(R"(%(\d|n))"));
  QStringList found;
  for (const QRegularExpressionMatch& match : placeholder.globalMatch(text)) {
    found << match.captured();
  }
  found.sort();
  return found;
}

// A menu letter: one "&" not doubled.
bool HasMenuLetter(const QString& text) {
  return QString(text).remove(QStringLiteral("&&")).count(QLatin1Char('&')) == 1;
}

std::string Where(const TsMessage& message) {
  return message.context.toStdString() + ": \"" + message.source.toStdString() + "\"";
}

TEST(CatalogueTest, EveryCatalogueHasEveryTextOfTheWindowsTranslated) {
  ASSERT_FALSE(CatalogueFiles().isEmpty());
  TempDir dir;
  for (const QString& path : CatalogueFiles()) {
    SCOPED_TRACE(path.toStdString());
    const std::vector<TsMessage> updated = UpdatedCopy(path, dir);
    ASSERT_FALSE(updated.empty());
    for (const TsMessage& message : updated) {
      EXPECT_FALSE(message.unfinished) << Where(message) << " is not translated yet";
      EXPECT_FALSE(message.forms.isEmpty()) << Where(message);
      for (const QString& form : message.forms) {
        EXPECT_FALSE(form.isEmpty()) << Where(message) << " has an empty translation";
        EXPECT_EQ(Placeholders(form), Placeholders(message.source))
            << Where(message) << " is translated as \"" << form.toStdString() << "\"";
        EXPECT_EQ(HasMenuLetter(form), HasMenuLetter(message.source))
            << Where(message) << " is translated as \"" << form.toStdString() << "\"";
      }
    }
    // What the sources no longer have is gone from the copy.
    EXPECT_EQ(ReadTsFile(path).size(), updated.size())
        << "the catalogue holds texts the sources no longer have: run update_translations";
  }
}

}  // namespace
}  // namespace velmora::testing
