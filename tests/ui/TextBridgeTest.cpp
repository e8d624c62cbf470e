// The conversion between a term list's bytes and the text the windows show.
#include <gtest/gtest.h>

#include <string>

#include "ui/TextBridge.h"

namespace velmora {
namespace {

// The length is passed on, so a text that starts with U+0000, as in the "edges of Latin-1" case,
// keeps its units after the zero.
QString FromUtf16(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

struct EncodingCase {
  const char* name;
  std::string bytes;
  ListEncoding expected;
};

TEST(ListEncodingOf, ValidUtf8IsUtf8AndAnythingElseWindows1252) {
  // The overlong forms C0 AF and E0 80 AF would both decode to "/", F4 8F BF BF is exactly
  // U+10FFFF, and F4 90 80 80 would be U+110000. One bad sequence decides for the whole list:
  // "mixed" holds a valid C3 A9 and is still Windows-1252.
  const EncodingCase cases[] = {
      {"empty", "", ListEncoding::Utf8},
      {"ASCII", "Red Harbour - Lanterns\r\n", ListEncoding::Utf8},
      {"two-byte", "Caf\xC3\xA9", ListEncoding::Utf8},
      {"four-byte", "\xF0\x9F\x8E\xB5 tune", ListEncoding::Utf8},
      {"highest code point", "\xF4\x8F\xBF\xBF", ListEncoding::Utf8},
      {"Latin-1 byte", "Caf\xE9", ListEncoding::Windows1252},
      {"mixed", "Caf\xC3\xA9\r\nCaf\xE9", ListEncoding::Windows1252},
      {"overlong slash", "\xC0\xAF", ListEncoding::Windows1252},
      {"overlong three-byte", "\xE0\x80\xAF", ListEncoding::Windows1252},
      {"surrogate", "\xED\xA0\x80", ListEncoding::Windows1252},
      {"past U+10FFFF", "\xF4\x90\x80\x80", ListEncoding::Windows1252},
      {"cut sequence at the end", "ok \xE2\x82", ListEncoding::Windows1252},
      {"stray continuation byte", "\x80", ListEncoding::Windows1252},
  };
  for (const EncodingCase& c : cases) EXPECT_EQ(ListEncodingOf(c.bytes), c.expected) << c.name;
}

struct ConversionCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Both directions of the same pairs: the bytes show as the text, and the text gives the
// bytes back.
TEST(ListText, Windows1252BytesAndTheirTextConvertBothWays) {
  // The five bytes the code page leaves undefined are expected as the control characters of the
  // same number, so they are not lost on the way back. The strings that start with a zero byte
  // need their explicit length of 4, or they would end before it.
  const ConversionCase cases[] = {
      {"Latin-1 letter", "Caf\xE9", u"Caf\u00E9"},
      {"euro and quotes", "\x80 \x93quoted\x94 \x85", u"\u20AC \u201Cquoted\u201D \u2026"},
      {"upper half", "\x8A\x8C\x8E\x9A\x9C\x9E\x9F", u"\u0160\u0152\u017D\u0161\u0153\u017E\u0178"},
      {"undefined bytes", "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
      {"edges of Latin-1", std::string("\x00\x7F\xA0\xFF", 4),
       std::u16string(u"\0\u007F\u00A0\u00FF", 4)},
      {"mixed list shows every byte", "Caf\xC3\xA9\r\nCaf\xE9", u"Caf\u00C3\u00A9\r\nCaf\u00E9"},
  };
  for (const ConversionCase& c : cases) {
    EXPECT_EQ(ListTextToQString(c.bytes, ListEncoding::Windows1252), FromUtf16(c.text)) << c.name;
    EXPECT_EQ(ListTextFromQString(FromUtf16(c.text), ListEncoding::Windows1252), c.bytes) << c.name;
  }
}

TEST(ListText, EveryByteComesBackFromAWindows1252List) {
  std::string all;
  // The counter is an int because a char could not reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const QString shown = ListTextToQString(all, ListEncoding::Windows1252);
  // One UTF-16 unit for each byte, and none of them the replacement character, which would have
  // merged different bytes into one.
  EXPECT_EQ(shown.size(), 256);
  EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
  EXPECT_EQ(ListTextFromQString(shown, ListEncoding::Windows1252), all);
}

// Text with a character the code page lacks goes back as UTF-8, all of it; a UTF-8 list
// always stays UTF-8.
TEST(ListText, TextWithoutAWindows1252FormAndUtf8ListsGiveUtf8) {
  // U+0080 cannot become byte 80, since that byte shows as the euro sign; it would come back as
  // another character. In the check mark case the é has a one-byte form, yet it too is expected as
  // C3 A9, so that the result is not a mix of encodings.
  const ConversionCase toUtf8[] = {
      {"check mark", "Caf\xC3\xA9 \xE2\x9C\x93", u"Caf\u00E9 \u2713"},
      {"C1 control the code page uses", "\xC2\x80", u"\u0080"},
      {"character past the BMP", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
  };
  for (const ConversionCase& c : toUtf8) {
    EXPECT_EQ(ListTextFromQString(FromUtf16(c.text), ListEncoding::Windows1252), c.bytes) << c.name;
    EXPECT_EQ(ListTextFromQString(FromUtf16(c.text), ListEncoding::Utf8), c.bytes) << c.name;
  }
  // The same text gives the single byte E9 for a Windows-1252 list, so here the encoding argument
  // alone decides.
  EXPECT_EQ(ListTextFromQString(FromUtf16(u"Caf\u00E9"), ListEncoding::Utf8), "Caf\xC3\xA9");
  EXPECT_EQ(ListTextToQString("Caf\xC3\xA9", ListEncoding::Utf8), FromUtf16(u"Caf\u00E9"));
}

}  // namespace
}  // namespace velmora
