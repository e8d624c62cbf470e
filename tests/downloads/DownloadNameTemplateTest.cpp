/*
 * Checks how a name template such as "{artist}/{title}" becomes the relative path a download is
 * saved under. Each test builds a SearchResult, passes it with a template and a search term to
 * DownloadFileNameFor, and compares the text that comes back; no file is made and no state is
 * shared between tests. Hits come in two forms: one carries its artist, title and album in a
 * HitSource, the other has just a title, which is split to get the fields. The last tests cover
 * the default template, numbering of names with folders, and the second name looked up for titles
 * taken from links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Settings.h"
#include "downloads/DownloadFileName.h"
#include "engines/EngineIndex.h"
#include "engines/Engines.h"

namespace velmora {
namespace {

constexpr char kMp3Link[] = "http://f.example/a.mp3";

// A service's hit: its own artist, title and album beside the title it shows.
SearchResult ServiceHit(const std::string& artist, const std::string& title,
                        const std::string& album = {}) {
  HitSource source;
  source.artist = artist;
  source.title = title;
  source.album = album;
  // Without an artist the shown title is the bare title, so no stray " - " stands in front of it.
  SearchResult hit{200, artist.empty() ? title : artist + " - " + title, kMp3Link};
  // The last index of the engine table, which keeps the hit off the MetaSearch to BlogPlaylists
  // engines whose titles are split.
  hit.engine = static_cast<int>(EngineCount()) - 1;
  hit.source = SharedHitSource(source);
  return hit;
}

std::string Named(const SearchResult& hit, const std::string& nameTemplate,
                  const std::string& term = "the term") {
  return DownloadFileNameFor(hit, {nameTemplate, term});
}

// The label is read from the table and goes into the expected names as it is, so a changed label
// needs no change here as long as it holds no character that cleaning would replace.
std::string Label(int engine) {
  return EngineTable()[static_cast<std::size_t>(engine)].optionsLabel;
}

struct TemplateCase {
  const char* nameTemplate;
  std::string name;
};

TEST(NameTemplateTest, EachFieldIsFilledIn) {
  const SearchResult hit = ServiceHit("Ann Vance", "Harbour Lights", "Coast");
  const std::string engine = Label(hit.engine);
  // The extension is added once: "{title}.{ext}" gives one ".mp3", not two. An unknown field or an
  // unclosed brace stays as literal text, and an empty template gives the same name as "{artist} -
  // {title}".
  const TemplateCase cases[] = {
      {"{artist} - {title}", "Ann Vance - Harbour Lights.mp3"},
      {"{title} ({artist})", "Harbour Lights (Ann Vance).mp3"},
      {"{album} - {title}", "Coast - Harbour Lights.mp3"},
      {"{term} - {title}", "the term - Harbour Lights.mp3"},
      {"{engine} - {title}", engine + " - Harbour Lights.mp3"},
      {"{title}.{ext}", "Harbour Lights.mp3"},
      {"{ext} - {title}", "mp3 - Harbour Lights.mp3"},
      {"{title} {unknown}", "Harbour Lights {unknown}.mp3"},
      {"{title", "{title.mp3"},
      {"", "Ann Vance - Harbour Lights.mp3"},
  };
  for (const TemplateCase& c : cases)
    EXPECT_EQ(Named(hit, c.nameTemplate), c.name) << c.nameTemplate;
}

TEST(NameTemplateTest, ASlashMakesFoldersUnderTheDownloadDirectory) {
  const SearchResult hit = ServiceHit("Ann Vance", "Harbour Lights", "Coast");
  const std::string engine = Label(hit.engine);
  // Components are judged one by one after the split at "/". In "./.hidden/{title}" the "." goes
  // and ".hidden" loses its dot, leaving "hidden/". An empty last component cannot be dropped, as
  // the file needs a name, so it becomes "download".
  const TemplateCase cases[] = {
      {"{artist}/{title}", "Ann Vance/Harbour Lights.mp3"},
      {"{artist}/{album}/{title}", "Ann Vance/Coast/Harbour Lights.mp3"},
      {"Music/{engine}/{artist} - {title}", "Music/" + engine + "/Ann Vance - Harbour Lights.mp3"},
      {"{ext}/{title}", "mp3/Harbour Lights.mp3"},
      // No folder above the download directory, no empty folder.
      {"/{artist}//{title}", "Ann Vance/Harbour Lights.mp3"},
      {"../{title}", "Harbour Lights.mp3"},
      {"{artist}/../{title}", "Ann Vance/Harbour Lights.mp3"},
      {"./.hidden/{title}", "hidden/Harbour Lights.mp3"},
      {"{artist}/", "Ann Vance/download.mp3"},
  };
  for (const TemplateCase& c : cases)
    EXPECT_EQ(Named(hit, c.nameTemplate), c.name) << c.nameTemplate;
}

// What goes with an empty field depends on its place: one neighbouring separator, the brackets
// around it, or the whole folder. "By {artist}/" disappears with its literal "By ", since its only
// field is empty, while "Music/" has no field and stays.
TEST(NameTemplateTest, AnEmptyFieldDropsItsSeparator) {
  const SearchResult noAlbum = ServiceHit("Ann", "One");
  const SearchResult noArtist = ServiceHit("", "One", "Coast");
  const struct {
    const SearchResult& hit;
    const char* nameTemplate;
    const char* name;
  } cases[] = {
      {noAlbum, "{artist} - {album} - {title}", "Ann - One.mp3"},
      {noAlbum, "[{album}] {title}", "One.mp3"},
      {noAlbum, "{title} ({album})", "One.mp3"},
      {noAlbum, "{artist}/{album}/{title}", "Ann/One.mp3"},
      {noArtist, "{artist} - {title}", "One.mp3"},
      {noArtist, "{artist} - {album} - {title}", "Coast - One.mp3"},
      {noArtist, "{artist}/{title}", "One.mp3"},
      {noArtist, "{title} - {artist}", "One.mp3"},
      {noArtist, "By {artist}/{title}", "One.mp3"},
      {noArtist, "Music/{artist}/{title}", "Music/One.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Named(c.hit, c.nameTemplate, ""), c.name) << c.nameTemplate;
  }
  EXPECT_EQ(Named(noAlbum, "{term}/{title}", ""), "One.mp3");
}

// A field is cleaned on its own: what it holds never makes, leaves or hides a folder.
TEST(NameTemplateTest, HostileFieldsStayInsideTheirOwnComponent) {
  // A folder is cut at 255 bytes, more than the 247 of a file name, because no ".99.part" is ever
  // added to a folder.
  const std::string longArtist(300, 'a');
  const struct {
    std::string artist;
    const char* nameTemplate;
    // Each unsafe character gives one blank, and trailing blanks stay: "C" and the eight
    // characters after it become "C" and eight blanks. "../.." turns into dots and blanks alone,
    // which name nothing, so its folder is dropped. The control character literals are split
    // because a hex escape would otherwise take in the "B" or "C" after it.
    std::string name;
  } cases[] = {
      {"AC/DC", "{artist}/{title}", "AC DC/Song.mp3"},
      {"AC/DC", "{artist} - {title}", "AC DC - Song.mp3"},
      {"..", "{artist}/{title}", "Song.mp3"},
      {"../..", "{artist}/{title}", "Song.mp3"},
      {"/", "{artist}/{title}", "Song.mp3"},
      {"..hidden", "{artist}/{title}", "hidden/Song.mp3"},
      {"A\x01"
       "B\x7F"
       "C\r\n",
       "{artist}/{title}", "A B C  /Song.mp3"},
      {"A\xC2\x85"
       "B",
       "{artist}/{title}", "A B/Song.mp3"},
      {"C:\\*?\"<>|", "{artist}/{title}", "C        /Song.mp3"},
      {longArtist, "{artist}/{title}", std::string(255, 'a') + "/Song.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Named(ServiceHit(c.artist, "Song"), c.nameTemplate), c.name) << c.artist;
  }
  // A long last component is cut so that its partial file fits, its extension kept.
  const std::string name = Named(ServiceHit("A", std::string(400, 't')), "{artist}/{title}");
  EXPECT_EQ(name.substr(0, 2), "A/");
  // The 2 bytes of "A/" do not count: the limit is for the last component, here 243 "t" and
  // ".mp3".
  EXPECT_EQ(name.size() - 2, MaxDownloadNameBytes());
  EXPECT_TRUE(name.ends_with("t.mp3"));
  // A term is the list's bytes: Windows-1252 text shows as UTF-8, its "/" a blank.
  EXPECT_EQ(Named(ServiceHit("A", "B"), "{term}/{title}", "Caf\xE9/Bar"), "Caf\xC3\xA9 Bar/B.mp3");
}

// The original engines' titles are file names, "Artist - Title.mp3" or a bare title.
TEST(NameTemplateTest, TheOriginalEnginesTitlesAreSplitAtTheirFirstSeparator) {
  // A split needs text on both sides of the first " - ". With an empty artist or an empty title
  // the whole title is kept as the file's name and no folder is made. A hyphen without blanks is
  // no separator.
  const struct {
    const char* title;
    const char* name;  // under "{artist}/{title}"
  } cases[] = {
      {"Marlow Vance - Harbour Lights.mp3", "Marlow Vance/Harbour Lights.mp3"},
      {"Marlow Vance - Harbour Lights - Live.mp3", "Marlow Vance/Harbour Lights - Live.mp3"},
      {"Harbour Lights.mp3", "Harbour Lights.mp3"},
      {"Harbour Lights", "Harbour Lights.mp3"},
      {"Marlow Vance-Harbour Lights.mp3", "Marlow Vance-Harbour Lights.mp3"},
      {" - Harbour Lights.mp3", " - Harbour Lights.mp3"},
      {"Marlow Vance - .mp3", "Marlow Vance - .mp3"},
      {"Song.MP3", "Song.MP3"},
      {"AC/DC - Thunder.mp3", "AC DC/Thunder.mp3"},
  };
  for (int engine = MetaSearch; engine <= BlogPlaylists; ++engine) {
    for (const auto& c : cases) {
      const SearchResult hit{.lengthSec = 200, .title = c.title, .url = kMp3Link, .engine = engine};
      EXPECT_EQ(Named(hit, "{artist}/{title}"), c.name) << engine << " " << c.title;
      // The default template gives every name the rule gave before it.
      EXPECT_EQ(Named(hit, "{artist} - {title}"), DownloadFileNameFor(hit)) << c.title;
    }
  }
}

TEST(NameTemplateTest, ASettingsFileWithoutATemplateNamesAsTheDefault) {
  // Values built without reading a file and those of a first run must agree on the template.
  EXPECT_EQ(SettingsValues{}.nameTemplate, kDefaultNameTemplate);
  EXPECT_EQ(SettingsValues::FirstRunDefaults().nameTemplate, kDefaultNameTemplate);
}

// Only a dot after the last "/" starts an extension, so "A.B/Song" is numbered at its end. Take
// compares the whole path without regard to case, but the numbered name keeps the case it was
// asked for.
TEST(NameTemplateTest, ANumberGoesBeforeTheExtensionOfTheLastComponent) {
  EXPECT_EQ(NumberedFileName("Mr. X/Song.mp3", 2), "Mr. X/Song (2).mp3");
  EXPECT_EQ(NumberedFileName("A.B/Song", 3), "A.B/Song (3)");
  DownloadNames names;
  EXPECT_EQ(names.Take("Ann/One.mp3"), "Ann/One.mp3");
  EXPECT_EQ(names.Take("ann/ONE.mp3"), "ann/ONE (2).mp3");
}

// Older versions decoded only "%20" of a link's name: their files are found under it.
TEST(NameTemplateTest, TheNameAnOlderVersionGaveKeepsTheOtherEscapes) {
  const SearchResult fromLink{200, "Rock&Roll Don't Stop.mp3",
                              "http://f.example/s/Rock%26Roll%20Don%27t%20Stop.mp3", MetaSearch};
  EXPECT_EQ(OlderDownloadFileNameFor(fromLink), "Rock%26Roll Don%27t Stop.mp3");
  // The same hit as a run that keeps no title made from a link holds it: named alike.
  SearchResult inLink = fromLink;
  // With the title empty, the flag is what sends both functions to the link for a name; an empty
  // title without it would be named "download".
  inLink.title.clear();
  inLink.titleFromLink = true;
  EXPECT_EQ(OlderDownloadFileNameFor(inLink), "Rock%26Roll Don%27t Stop.mp3");
  EXPECT_EQ(DownloadFileNameFor(inLink), "Rock&Roll Don't Stop.mp3");
  EXPECT_EQ(Named(inLink, "{artist}/{title}"), Named(fromLink, "{artist}/{title}"));
  // "%20" is the link's only escape, so both ways of decoding give "Rock Song.mp3" and there is no
  // second name to look for.
  const SearchResult plain{200, "Rock Song.mp3", "http://f.example/s/Rock%20Song.mp3", MetaSearch};
  EXPECT_EQ(OlderDownloadFileNameFor(plain), std::nullopt);
  // The link does hold "%26", but the title is not the decoded "A&B.mp3", so the name did not come
  // from the link.
  const SearchResult titled{200, "Page title", "http://f.example/s/A%26B.mp3", MetaSearch};
  EXPECT_EQ(OlderDownloadFileNameFor(titled), std::nullopt)
      << "a page's title never was the link's";
}

}  // namespace
}  // namespace velmora
