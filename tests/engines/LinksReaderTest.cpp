// Plain web pages that list audio files as links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceReaderTestSupport.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

constexpr const char* kPageUrl = "http://music.example/dir/list.html?sort=new";

// Gathers the reader's candidates in the order they are reported. The page's address is passed
// separately, because relative links cannot be completed from the markup alone.
std::vector<Read> ReadLinks(const std::string& page, const std::string& pageUrl = kPageUrl) {
  return Collect([&](const OnCandidate& on) { return ReadLinksPage(page, pageUrl, on); });
}

// A page as a web server sends it, line feeds kept, with body inside.
std::string Page(const std::string& body) {
  // The head declares UTF-8, so bytes such as \xC3\xA9 in a body are read as one character. Its
  // title, "Songs", must not appear in any candidate.
  return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Songs</title></head>\n"
         "<body>\n" +
         body + "\n</body>\n</html>\n";
}

// A link as the reader reports it: no length, no declared type.
Read Link(std::string link, std::string title = {}) {
  return {std::move(link), kUnknownLength, std::move(title), ""};
}

// The path's extension picks a link, in any letter case, but the link is reported with its query
// and fragment: "g.mp3?dl=1#t=30" is taken whole, while "play.php?file=h.mp3" is not. Only http
// and https links are taken.
class LinksReadTest : public ::testing::TestWithParam<ReaderCase> {};

// A title is all the text inside the element, nested elements included and comments left out. Runs
// of white space shrink to one blank and vanish at both ends, but a non-breaking space counts as
// text and stays. An element without text still gives a candidate, with an empty title.
TEST_P(LinksReadTest, ReadsAudioLinks) {
  const ReaderCase& c = GetParam();
  EXPECT_EQ(ReadLinks(c.page), c.expected);
}

// Relative paths start from the page's folder, /dir/: "../up/./c.flac" climbs to the root, enters
// "up" and drops the single dot, giving "/up/c.flac". Climbing above the root stops there. Line
// breaks inside a link are removed, while inner blanks and non-ASCII bytes are percent-encoded
// with lower-case digits; an existing "%20" is not encoded again. The scheme is lowered, the host
// keeps its case. Equal links are each reported, and an outer link precedes one nested in it.
INSTANTIATE_TEST_SUITE_P(
    Links, LinksReadTest,
    ::testing::Values(
        ReaderCase{"Absolute",
                   Page(R"(<a href="https://cdn.example/a.mp3">A</a>)"),
                   {Link("https://cdn.example/a.mp3", "A")}},
        ReaderCase{"Relative",
                   Page(R"(<a href="b.ogg">B</a>)"),
                   {Link("http://music.example/dir/b.ogg", "B")}},
        ReaderCase{"ParentFolder",
                   Page(R"(<a href="../up/./c.flac">C</a>)"),
                   {Link("http://music.example/up/c.flac", "C")}},
        ReaderCase{"AboveTheRoot",
                   Page(R"(<a href="../../../d.wav">D</a>)"),
                   {Link("http://music.example/d.wav", "D")}},
        ReaderCase{"FromTheRoot",
                   Page(R"(<a href="/e.opus">E</a>)"),
                   {Link("http://music.example/e.opus", "E")}},
        ReaderCase{"OtherHost",
                   Page(R"(<a href="//other.example/f.m4a">F</a>)"),
                   {Link("http://other.example/f.m4a", "F")}},
        ReaderCase{"EveryExtensionAnyCase",
                   Page(R"(<a href="1.MP3"></a><a href="2.Ogg"></a><a href="3.OGA"></a>
                         <a href="4.opus"></a><a href="5.M4A"></a><a href="6.FLAC"></a>
                         <a href="7.Wav"></a>)"),
                   {Link("http://music.example/dir/1.MP3"), Link("http://music.example/dir/2.Ogg"),
                    Link("http://music.example/dir/3.OGA"), Link("http://music.example/dir/4.opus"),
                    Link("http://music.example/dir/5.M4A"), Link("http://music.example/dir/6.FLAC"),
                    Link("http://music.example/dir/7.Wav")}},
        ReaderCase{"QueryAfterTheFile",
                   Page(R"(<a href="g.mp3?dl=1#t=30">G</a>)"),
                   {Link("http://music.example/dir/g.mp3?dl=1#t=30", "G")}},
        // The path decides: a file named only in the query is the page of some script.
        ReaderCase{"Mp3OnlyInTheQuery",
                   Page(R"(<a href="play.php?file=h.mp3">H</a>
                           <a href="https://c.example/get?f=h.mp3&x=.ogg">H</a>
                           <a href="h.mp3.html">H</a><a href="h.mp4">H</a><a href="mp3">H</a>)"),
                   {}},
        ReaderCase{"OtherSchemes",
                   Page(R"html(<a href="ftp://files.example/i.mp3">I</a>
                           <a href="javascript:play('i.mp3')">I</a>
                           <a href="mailto:me@i.mp3">I</a>
                           <a href="file:///home/i.mp3">I</a>
                           <a href="data:audio/mpeg;base64,AAAA.mp3">I</a>)html"),
                   {}},
        ReaderCase{"UpperCaseMarkup",
                   Page(R"(<A HREF="HTTPS://CDN.example/J.MP3">J</A>)"),
                   {Link("https://CDN.example/J.MP3", "J")}},
        // Only an a element's href is a link to take.
        ReaderCase{"LinkInOtherAttributes",
                   Page(R"(<a data-href="k.mp3" title="k.mp3">K</a>
                           <a name="k.mp3">K</a><a>k.mp3</a>
                           <audio src="k.mp3"></audio><link href="k.mp3" rel="preload">
                           <area href="k.mp3"><img src="k.mp3" alt="k.mp3">)"),
                   {}},
        ReaderCase{
            "EntitiesInLinkAndText",
            Page(R"(<a href="R&amp;B%20mix.mp3">R&eacute;sum&#233; &amp; Co &lt;3</a>)"),
            {Link("http://music.example/dir/R&B%20mix.mp3", "R\xC3\xA9sum\xC3\xA9 & Co <3")}},
        ReaderCase{"WhiteSpaceCollapsed",
                   Page("<a href=\"l.mp3\">\n  Two\t\r\n words <b>bold</b>\n<i> end </i> </a>"),
                   {Link("http://music.example/dir/l.mp3", "Two words bold end")}},
        // Without text the search run names the hit from its link.
        ReaderCase{
            "NoText",
            Page(R"(<a href="m.mp3"><img src="play.png" alt="Play"></a>
                           <a href="n.mp3"> &#10; </a>)"),
            {Link("http://music.example/dir/m.mp3"), Link("http://music.example/dir/n.mp3")}},
        ReaderCase{"NonBreakingSpaceIsText",
                   Page(R"(<a href="o.mp3">&nbsp;O&nbsp;</a>)"),
                   {Link("http://music.example/dir/o.mp3", "\xC2\xA0O\xC2\xA0")}},
        ReaderCase{"CommentNotText",
                   Page(R"(<a href="p.mp3">P<!-- hidden --></a>)"),
                   {Link("http://music.example/dir/p.mp3", "P")}},
        // A link wrapped across lines, and blanks around it, as browsers read them.
        ReaderCase{"WrappedLink",
                   Page("<a href=\" \n  long/\nq.mp3\t\">Q</a>"),
                   {Link("http://music.example/dir/long/q.mp3", "Q")}},
        ReaderCase{"BlanksAndOtherLetters",
                   Page("<a href=\"my song caf\xC3\xA9.mp3\">S</a>"),
                   {Link("http://music.example/dir/my%20song%20caf%c3%a9.mp3", "S")}},
        ReaderCase{"UnquotedAndUnclosed",
                   Page(R"(<p><a href=t.mp3>T</a><p><a href='u.mp3'>U)"),
                   {Link("http://music.example/dir/t.mp3", "T"),
                    Link("http://music.example/dir/u.mp3", "U")}},
        ReaderCase{"NestedInPageOrder",
                   Page(R"(<a href="outer.mp3">Out <b><a href="inner.mp3">In</a></b></a>)"),
                   {Link("http://music.example/dir/outer.mp3", "Out In"),
                    Link("http://music.example/dir/inner.mp3", "In")}},
        ReaderCase{"SameLinkTwice",
                   Page(R"(<a href="v.mp3">V</a> <a href="v.mp3">again</a>)"),
                   {Link("http://music.example/dir/v.mp3", "V"),
                    Link("http://music.example/dir/v.mp3", "again")}},
        ReaderCase{"NoLinks", Page("<p>Nothing to hear.</p>"), {}}),
    ReaderCaseName);

// Relative links resolve against where the page was finally served from.
TEST(LinksReaderTest, ResolvesAgainstThePagesFinalUrl) {
  // The address ends in a slash, so "b" is itself the folder and "w.mp3" lands inside it. A
  // leading slash in the link replaces the whole path and keeps only scheme and host.
  const std::string page = Page(R"(<a href="w.mp3">W</a><a href="/x.mp3">X</a>)");
  EXPECT_EQ(ReadLinks(page, "https://mirror.example/a/b/"),
            (std::vector<Read>{Link("https://mirror.example/a/b/w.mp3", "W"),
                               Link("https://mirror.example/x.mp3", "X")}));
}

TEST(LinksReaderTest, APageUrlThatIsNoUrlLeavesTheAbsoluteLinks) {
  const std::string page = Page(R"(<a href="w.mp3">W</a><a href="http://c.example/y.mp3">Y</a>)");
  for (const char* pageUrl : {"", "not a url", "http://"}) {
    EXPECT_EQ(ReadLinks(page, pageUrl), (std::vector<Read>{Link("http://c.example/y.mp3", "Y")}))
        << pageUrl;
  }
}

// A bare fragment needs no html or body element around it. A lone byte \xE9 is not valid UTF-8, so
// it is read as Latin-1 and becomes the two bytes \xC3\xA9.
TEST(LinksReaderTest, PageWithoutMarkupOrEncodingStillReads) {
  EXPECT_EQ(ReadLinks(R"(<a href="z.mp3">Z</a>)"),
            (std::vector<Read>{Link("http://music.example/dir/z.mp3", "Z")}));
  // A Latin-1 page without a charset: its text arrives as UTF-8.
  EXPECT_EQ(ReadLinks("<a href=\"z.mp3\">Caf\xE9</a>"),
            (std::vector<Read>{Link("http://music.example/dir/z.mp3", "Caf\xC3\xA9")}));
}

// libxml2 writes a page's encoding faults to stderr unless told otherwise: a stranger's page
// must not write to the program's stderr (the batch mode's reasons go there).
TEST(LinksReaderTest, BytesTheDeclaredEncodingLacksWriteNothing) {
  for (const char* charset : {"ISO-2022-JP", "Shift_JIS", "UTF-32"}) {
    // The markup is written out here because Page() would place its own UTF-8 declaration ahead of
    // the charset under test.
    const std::string page = std::string("<meta charset=\"") + charset +
                             "\"><a href=\"a.mp3\">\x9A\x9A\x87\xC1\xF5\xC4</a>";
    ::testing::internal::CaptureStderr();
    // The candidates are ignored, since only the output on stderr matters here.
    ReadLinks(page);
    // Fetching the text also ends the capture, which has to happen in each round: googletest
    // allows one stderr capture at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << charset;
  }
}

// A title is bounded however much text its element holds, and never ends inside a
// character.
TEST(LinksReaderTest, AHugeTextMakesAShortenedTitle) {
  // The single "a" in front shifts the two-byte characters so that each one ends at an odd length.
  // A cut at an even size, such as 2048, would split a character, and the title would have to end
  // one byte earlier, at 2047.
  std::string text = "a";
  for (int i = 0; i < 100000; ++i) text += "\xC3\xA9";
  const std::vector<Read> read = ReadLinks(Page("<a href=\"h.mp3\">" + text + "</a>"));
  ASSERT_EQ(read.size(), 1u);
  const std::string& title = read[0].title;
  // The exact limit is left open: the title must be longer than 1000 bytes and shorter than the
  // full 200001.
  EXPECT_GT(title.size(), 1000u);
  EXPECT_LT(title.size(), text.size());
  // The shortened title must be an unchanged beginning of the text, with nothing appended to mark
  // the cut.
  EXPECT_EQ(text.compare(0, title.size(), title), 0);
  // One byte for the "a" plus whole pairs makes an odd size, so an even one would mean half a
  // character at the end.
  EXPECT_EQ(title.size() % 2, 1u) << "a cut character stays in the title";
}

}  // namespace
}  // namespace velmora
