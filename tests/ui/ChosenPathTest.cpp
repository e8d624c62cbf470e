// A dialog's answer as a path of this system, for names that are not UTF-8 too.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "ui/ChosenPath.h"
#include "ui/TextBridge.h"

namespace velmora {
namespace {

using testing::TempDir;
using testing::WriteFile;

// What a Qt dialog gives back for a path: its bytes decoded as UTF-8.
QString AsQtShowsIt(const std::string& path) {
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

TEST(ChosenPathToBytes, ANameQtCannotDecodeIsFoundByWhatItShows) {
  TempDir dir;
  const std::string latin1 = dir.File("Caf\xE9 list.txt");
  WriteFile(latin1, "x");
  const QString shown = AsQtShowsIt(latin1);
  ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(ChosenPathToBytes(shown), latin1);
}

TEST(ChosenPathToBytes, EveryOtherPathIsEncodedAsItIs) {
  TempDir dir;
  WriteFile(dir.File("a\xE9.txt"), "x");
  WriteFile(dir.File("a\xE8.txt"), "x");                      // shows as the same name
  const std::string literal = dir.File("b\xEF\xBF\xBD.txt");  // a real U+FFFD in the name
  WriteFile(literal, "x");
  struct Case {
    const char* what;
    QString chosen;
    std::string expected;
  };
  const Case cases[] = {
      {"two entries show as the name", AsQtShowsIt(dir.File("a\xE9.txt")),
       dir.File("a\xEF\xBF\xBD.txt")},
      {"a name that holds U+FFFD itself", AsQtShowsIt(literal), literal},
      {"no entry shows as the name", AsQtShowsIt(dir.File("c\xE9.txt")),
       dir.File("c\xEF\xBF\xBD.txt")},
      {"a folder that is not there", AsQtShowsIt(dir.File("gone/c\xE9.txt")),
       dir.File("gone/c\xEF\xBF\xBD.txt")},
      {"a plain name", AsQtShowsIt(dir.File("plain.txt")), dir.File("plain.txt")},
      {"UTF-8", AsQtShowsIt(dir.File("Caf\xC3\xA9.txt")), dir.File("Caf\xC3\xA9.txt")},
      {"empty", QString(), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ChosenPathToBytes(c.chosen), c.expected) << c.what;
}

}  // namespace
}  // namespace velmora
