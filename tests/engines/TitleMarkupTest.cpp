// Titles from the JSON services are text: a title or a name written in HTML (Wikimedia's titles
// as Openverse passes them on, entities in a name) is shown as the text it marks up.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordedAnswers.h"
#include "ServiceReaderTestSupport.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// A service's title and creator fields, as JSON string bodies, and the title shown.
struct MarkupCase {
  const char* name;
  std::string creator;
  std::string title;
  std::string shown;
};

void PrintTo(const MarkupCase& c, std::ostream* os) {
  *os << c.name;
}

const MarkupCase kMarkupCases[] = {
    {"Plain", "Ann", "Rain", "Ann - Rain"},
    {"BareAmpersand", "The Old Dada Weatherman", "Hello Black & White Bird",
     "The Old Dada Weatherman - Hello Black & White Bird"},
    {"AmpersandAndWord", "AT&T", "Rock &Roll", "AT&T - Rock &Roll"},
    {"LessThanNoTag", "Ann", "I <3 you < me", "Ann - I <3 you < me"},
    {"Span", "", "<span class='fn'> Juan de Heras</span>", "Juan de Heras"},
    {"LinkedCreator", R"(<a href=\"//commons.wikimedia.org/wiki/User:Ann\">Ann</a>)", "Rain",
     "Ann - Rain"},
    {"Entities", "Sim&oacute;n &amp; Gar", "Don&#039;t &quot;Go&quot; &#x2014; live",
     "Sim\xC3\xB3n & Gar - Don't \"Go\" \xE2\x80\x94 live"},
    {"TagsAndBlanks", "Ann", "<b>Rain</b>\\n  <i>on</i>   roofs", "Ann - Rain on roofs"},
    // A title of markup alone is none: the hit is named from its link.
    {"OnlyMarkup", "Ann", "<span></span>", ""},
    {"UnclosedTagStaysInItsPart", "<b>Ann", "Rain", "Ann - Rain"},
    {"Utf8Kept", "Ylva Brennh\xC3\xB8lt", "S\xC3\xB8ndag &amp; Regn",
     "Ylva Brennh\xC3\xB8lt - S\xC3\xB8ndag & Regn"},
};

std::string Field(const char* key, const std::string& body) {
  return body.empty() ? std::string() : std::string(", \"") + key + "\": \"" + body + "\"";
}

// The one candidate a reader gives for a page holding creator and title.
using ReadOne = std::function<std::vector<Read>(const MarkupCase&)>;

std::vector<Read> ReadOpenverse(const MarkupCase& c) {
  const std::string page = R"({"results": [{"url": "https://cdn.example/a.mp3")" +
                           Field("creator", c.creator) + Field("title", c.title) + "}]}";
  return Collect([&](const OnCandidate& on) { return ReadOpenversePage(page, on); });
}

std::vector<Read> ReadJamendo(const MarkupCase& c) {
  const std::string page = R"({"headers": {"status": "success"}, "results": [{"audio": )"
                           R"("https://prod-1.storage.jamendo.com/?trackid=1&format=mp31")" +
                           Field("artist_name", c.creator) + Field("name", c.title) + "}]}";
  return Collect([&](const OnCandidate& on) { return ReadJamendoPage(page, on); });
}

std::vector<Read> ReadArchiveFile(const MarkupCase& c) {
  const std::string page = R"({"files": [{"name": "a.mp3", "format": "VBR MP3")" +
                           Field("creator", c.creator) + Field("title", c.title) + "}]}";
  return Collect([&](const OnCandidate& on) {
    return ReadArchiveItemPage(page, "i", "https://archive.org/download/{identifier}/{name}", on);
  });
}

class TitleMarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(TitleMarkupTest, EveryJsonReaderShowsTheText) {
  const MarkupCase& c = GetParam();
  for (const auto& [reader, read] :
       std::vector<std::pair<const char*, ReadOne>>{{"openverse", &ReadOpenverse},
                                                    {"jamendo", &ReadJamendo},
                                                    {"archive", &ReadArchiveFile}}) {
    const std::vector<Read> candidates = read(c);
    ASSERT_EQ(candidates.size(), 1u) << reader;
    EXPECT_EQ(candidates[0].title, c.shown) << reader;
  }
}

std::string MarkupCaseName(const ::testing::TestParamInfo<MarkupCase>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleMarkupTest, ::testing::ValuesIn(kMarkupCases),
                         MarkupCaseName);

// Openverse's recorded answer: a Wikimedia Commons title in a span, no creator.
TEST(RecordedOpenverseTest, AWikimediaTitleInMarkupIsItsText) {
  const std::string page = RecordedAnswer("openverse-juan-lopez-2024.json");
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(Collect([&](const OnCandidate& on) { return ReadOpenversePage(page, on); }),
            (std::vector<Read>{
                {"https://upload.wikimedia.org/wikipedia/commons/8/88/"
                 "Fundaci%C3%B3n_Joaqu%C3%ADn_D%C3%ADaz_-_ATO_00651A_29_-_Juan_de_Heras_y_Baldina_"
                 "L%C3%B3pez_cr%C3%ADan_una_ni%C3%B1a.ogg",
                 33,
                 "Juan de Heras y Baldina L\xC3\xB3pez cr\xC3\xAD"
                 "an una ni\xC3\xB1"
                 "a",
                 "ogg"}}));
}

}  // namespace
}  // namespace velmora
