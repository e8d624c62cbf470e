// The web page of links, asked through the demo's engine URL: the songs' links in their three
// forms, each serving the song's file, beside the links no reader may take.
#include <gtest/gtest.h>

#include <set>

#include "catalogue/CatalogueHits.h"
#include "catalogue/ServerTestSupport.h"
#include "catalogue/ServiceTestSupport.h"

namespace velmora::testing {
namespace {

constexpr char kPageOrigin[] = "http://links.example";

struct Anchor {
  std::string href;
  std::string dataHref;
  std::string text;  // as the page has it, markup and entities included
};

std::string AttributeOf(const std::string& tag, const std::string& name) {
  const std::string start = " " + name + "=\"";
  const size_t at = tag.find(start);
  if (at == std::string::npos) return {};
  const size_t value = at + start.size();
  return tag.substr(value, tag.find('"', value) - value);
}

// Every <a ...>...</a> of the page, found by plain search: the server writes each on its own.
std::vector<Anchor> AnchorsOf(const std::string& page) {
  std::vector<Anchor> anchors;
  for (size_t at = page.find("<a "); at != std::string::npos; at = page.find("<a ", at + 1)) {
    const size_t tagEnd = page.find('>', at);
    const size_t close = page.find("</a>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) {
      ADD_FAILURE() << "an unclosed <a> at " << at;
      break;
    }
    const std::string tag = page.substr(at, tagEnd - at);
    anchors.push_back({AttributeOf(tag, "href"), AttributeOf(tag, "data-href"),
                       page.substr(tagEnd + 1, close - tagEnd - 1)});
  }
  return anchors;
}

// The text a reader shows: tags dropped, the entities the server writes decoded, white space
// collapsed and trimmed.
std::string ShownText(const std::string& html) {
  std::string text;
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      i = html.find('>', i);
      continue;
    }
    text += html[i];
  }
  for (const auto& [entity, c] :
       {std::pair{"&amp;", "&"}, {"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), c);
    }
  }
  std::string collapsed;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank) {
      collapsed += c;
    } else if (!collapsed.empty() && collapsed.back() != ' ') {
      collapsed += ' ';
    }
  }
  if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
  return collapsed;
}

// How a song's link is written: absolute, from the host's root, or from the page's folder.
std::string FormOf(const std::string& href) {
  if (href.rfind("http://", 0) == 0) return "absolute";
  if (href.rfind("../", 0) == 0) return "parent";
  if (href.rfind("/", 0) == 0) return "root";
  return "other";
}

// A song's link resolved by hand against the page's URL, http://links.example/search?q=...:
// the page is in the root folder, so "../" leads there too.
std::string Resolved(const std::string& href) {
  const std::string form = FormOf(href);
  if (form == "parent") return kPageOrigin + href.substr(2);
  if (form == "root") return kPageOrigin + href;
  EXPECT_EQ(form, "absolute") << href;
  return href;
}

// The links besides the songs': the home page before them, then four that lead to no audio
// file.
const std::vector<std::string> kLeadingHrefs = {"/"};
const std::vector<std::string> kOtherHrefs = {
    "/play?file=preview.mp3", "#top", "javascript:void(0)//preview.mp3", "/files/notes.txt"};

TEST_F(CatalogueServerTest, LinksPageListsEachTermsSongsBesideLinksToNoAudioFile) {
  StartServer();
  std::set<std::string> forms;
  for (const TermCase& c : CatalogueTermCases()) {
    if (c.artistOnly) continue;
    SCOPED_TRACE("term \"" + c.term + "\"");
    const Fetched page = CurlGet(DemoSearchUrl("links", c.term));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    for (const char* part : {"<!DOCTYPE html>", "<html", "<body", "</body>", "</html>"}) {
      EXPECT_NE(page.body.find(part), std::string::npos) << part;
    }
    const auto anchors = AnchorsOf(page.body);
    ASSERT_EQ(anchors.size(), kLeadingHrefs.size() + c.hits.size() + kOtherHrefs.size())
        << page.body;
    EXPECT_EQ(anchors.front().href, kLeadingHrefs.front());
    for (size_t i = 0; i < c.hits.size(); ++i) {
      const ExpectedHit& hit = c.hits[i];
      const Anchor& anchor = anchors[kLeadingHrefs.size() + i];
      const std::string url = Resolved(anchor.href);
      const bool known = url == FileHostUrl(hit) ||
                         url == kPageOrigin + std::string("/files/") + hit.file ||
                         url == kPageOrigin + std::string("/songs/") + hit.file;
      EXPECT_TRUE(known) << anchor.href;
      forms.insert(FormOf(anchor.href));
      EXPECT_EQ(ShownText(anchor.text), hit.name) << anchor.text;
      ExpectServesTheHitsFile(url, hit);
    }
    std::vector<std::string> others;
    for (size_t i = kLeadingHrefs.size() + c.hits.size(); i < anchors.size(); ++i) {
      others.push_back(anchors[i].href);
    }
    EXPECT_EQ(others, kOtherHrefs);
    EXPECT_EQ(anchors[anchors.size() - 3].dataHref, "/files/preview.mp3");
  }
  EXPECT_EQ(forms, (std::set<std::string>{"absolute", "root", "parent"}));
}

// Titles reach the page as HTML text: entities for the characters markup needs, and white
// space a reader must collapse.
TEST_F(CatalogueServerTest, LinksPageTitlesCarryEntitiesAndStrayWhiteSpace) {
  StartServer();
  const std::string salt = CurlGet(DemoSearchUrl("links", "salt & ember")).body;
  EXPECT_NE(salt.find("Salt &amp; Ember"), std::string::npos) << salt;
  const std::string dont = CurlGet(DemoSearchUrl("links", "don't")).body;
  EXPECT_NE(dont.find("Don&#39;t Wake"), std::string::npos) << dont;
  EXPECT_EQ(dont.find("Don't"), std::string::npos) << dont;
  const std::string harbour = CurlGet(DemoSearchUrl("links", "harbour")).body;
  EXPECT_NE(harbour.find("\n      Marlow Vance -\n"), std::string::npos) << harbour;
}

}  // namespace
}  // namespace velmora::testing
