// The Internet Archive's two answers: the search that names items, and one item's metadata
// whose MP3 files are the candidates.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ServiceReaderTestSupport.h"
#include "engines/ServiceReaders.h"

namespace velmora {
namespace {

// A search answer as advancedsearch.php documents it (output=json), with the given docs.
std::string SearchPage(const std::string& docs) {
  // The docs go into the array as raw JSON, so the caller writes the commas between them.
  return R"({"responseHeader": {"status": 0, "QTime": 12, "params": {"query": "rain",
  "fields": "identifier", "wt": "json", "rows": "10"}},
  "response": {"numFound": 2, "start": 0, "docs": [)" +
         docs + "]}}\n";
}

TEST(ArchiveReaderTest, NamesTheItemsOfASearch) {
  // An identifier comes back as the page has it, its blank included; percent-encoding happens only
  // when a link is made from it.
  EXPECT_EQ(ReadArchiveIdentifiers(SearchPage(R"({"identifier": "rain-sounds"},
                                                   {"identifier": "Live 1979"})")),
            (std::vector<std::string>{"rain-sounds", "Live 1979"}));
}

// Each item costs a request: the first ten docs name items, and a doc without an identifier
// names none (and still is one of the ten).
TEST(ArchiveReaderTest, NamesTheItemsOfTheFirstTenDocsOnly) {
  // Twelve docs, of which number 2 has only a title. Docs 0 to 9 therefore give nine names; if the
  // nameless doc did not count towards the ten, i10 would follow i9.
  std::string docs;
  for (int n = 0; n < 12; ++n) {
    if (n > 0) docs += ",";
    docs += n == 2 ? R"({"title": "no identifier"})"
                   : R"({"identifier": "i)" + std::to_string(n) + "\"}";
  }
  EXPECT_EQ(ReadArchiveIdentifiers(SearchPage(docs)),
            (std::vector<std::string>{"i0", "i1", "i3", "i4", "i5", "i6", "i7", "i8", "i9"}));
}

TEST(ArchiveReaderTest, SkipsDocsWithoutATextIdentifier) {
  // The one good doc stands last, so a doc that is null, a bare text or holds an unusable
  // identifier must be passed over without ending the read.
  EXPECT_EQ(ReadArchiveIdentifiers(SearchPage(R"({"identifier": null}, {"identifier": 42},
      {"identifier": ""}, {"identifier": ["a"]}, "b", null, {"identifier": "kept"})")),
            (std::vector<std::string>{"kept"}));
}

TEST(ArchiveReaderTest, ASearchOfAnotherShapeNamesNoItems) {
  // Each page is valid JSON that misses the expected path in its own way: an empty list, an object
  // where the list belongs, an array around the response, docs at the top level, or no docs at
  // all.
  for (const char* page : {R"({"response": {"numFound": 0, "start": 0, "docs": []}})",
                           R"({"response": {"docs": {"identifier": "a"}}})",
                           R"({"response": [{"docs": [{"identifier": "a"}]}]})",
                           R"({"docs": [{"identifier": "a"}]})", R"({"error": "Invalid query"})"}) {
    EXPECT_TRUE(ReadArchiveIdentifiers(page).empty()) << page;
  }
}

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  // gtest builds the test's name from this, so each case's name must be unique within its suite
  // and hold only letters, digits and underscores. It works for any case struct with a name
  // member.
  return param.param.name;
}

// The reader fills both placeholders with percent-encoded values.
constexpr const char* kFileUrl = "https://archive.org/download/{identifier}/{name}";

// An item's metadata answer as /metadata/{identifier} documents it, with the given files and
// metadata fields.
std::string ItemPage(const std::string& files, const std::string& metadata) {
  // Both arguments are pasted in as raw JSON. The metadata follows the title member directly, so a
  // text that is not empty must begin with a comma; the files are array elements and must not.
  return R"({"created": 1700000000, "d1": "ia800.us.archive.org", "dir": "/1/items/live",
  "files": [)" +
         files +
         R"(], "files_count": 4, "item_size": 123456,
  "metadata": {"identifier": "live", "mediatype": "audio", "title": "Live")" +
         metadata + R"(}, "server": "ia800.us.archive.org", "uniq": 123})";
}

// One MP3 file entry with the documented fields around the ones under test.
std::string Mp3File(const std::string& fields) {
  // The fields come after a comma, so they must hold at least one member and begin without a
  // comma. The format given here is what makes the entry count as an MP3 file.
  return R"({"source": "derivative", "format": "VBR MP3", "original": "01.flac",
    "mtime": "1700000000", "size": "3932160", "md5": "0f", "bitrate": "128", )" +
         fields + "}";
}

// The identifier for the links is this argument, not the one in the page's metadata, which stays
// "live" whatever is passed here.
std::vector<Read> ReadItem(const std::string& page, const std::string& identifier = "live",
                           const std::string& form = kFileUrl) {
  return Collect(
      [&](const OnCandidate& on) { return ReadArchiveItemPage(page, identifier, form, on); });
}

// The link that kFileUrl gives for ReadItem's default identifier and a file named a.mp3.
constexpr const char* kLink = "https://archive.org/download/live/a.mp3";

TEST(ArchiveReaderTest, TakesTheMp3FilesOfAnItemOnly) {
  // The format decides, not the name: 04.mp3 has no format and 05.mp3 has a number for one, so
  // both are left out in spite of their endings. A plain "mp3" in small letters counts as well as
  // "VBR MP3".
  const std::string files = R"({"name": "01.flac", "source": "original", "format": "Flac",
      "length": "245.32"},
    {"name": "cover.jpg", "source": "original", "format": "JPEG"},)" +
                            Mp3File(R"("name": "01.mp3", "title": "Intro", "length": "245.32")") +
                            R"(, {"name": "01.ogg", "format": "Ogg Vorbis"},
    {"name": "02.mp3", "format": "128Kbps MP3", "title": "Two"},
    {"name": "03.mp3", "format": "mp3", "title": "Three"},
    {"name": "live_meta.xml", "source": "metadata", "format": "Metadata"},
    {"name": "04.mp3", "title": "no format"}, {"name": "05.mp3", "format": 3})";
  // Whatever its format was called, each candidate's type is "mp3". A file without a length is
  // still a candidate, with kUnknownLength, and the item's creator goes before each title.
  EXPECT_EQ(
      ReadItem(ItemPage(files, R"(, "creator": "Band")")),
      (std::vector<Read>{
          {"https://archive.org/download/live/01.mp3", 245, "Band - Intro", "mp3"},
          {"https://archive.org/download/live/02.mp3", kUnknownLength, "Band - Two", "mp3"},
          {"https://archive.org/download/live/03.mp3", kUnknownLength, "Band - Three", "mp3"}}));
}

struct PrivateCase {
  const char* name;
  std::string privateField;  // the file's "private" member; empty for none
  bool candidate;
};

// gtest finds this overload through the argument's namespace and prints the case's name in a
// failure; without it the struct would be shown as raw bytes.
void PrintTo(const PrivateCase& c, std::ostream* os) {
  *os << c.name;
}

class ArchivePrivateFileTest : public ::testing::TestWithParam<PrivateCase> {};

// A private file's download answers 403 to all but its uploader: it is no candidate. The
// Archive writes the flag as the text "true"; the JSON value true is taken alike.
TEST_P(ArchivePrivateFileTest, LeavesOutPrivateFiles) {
  const PrivateCase& c = GetParam();
  // An empty privateField leaves the member out altogether, which differs from the PrivateOther
  // case, where the member is present and holds an empty text.
  const std::string field = c.privateField.empty() ? "" : R"(, "private": )" + c.privateField;
  // The second file is public and must be read in every case, so a private file does not end the
  // reading. The item itself is marked as restricted, which alone must not rule out its files.
  const std::string page =
      ItemPage(Mp3File(R"("name": "a.mp3")" + field) + "," + Mp3File(R"("name": "b.mp3")"),
               R"(, "access-restricted-item": "true")");
  std::vector<Read> expected;
  if (c.candidate) expected.push_back({kLink, kUnknownLength, "a.mp3", "mp3"});
  expected.push_back({"https://archive.org/download/live/b.mp3", kUnknownLength, "b.mp3", "mp3"});
  EXPECT_EQ(ReadItem(page), expected);
}

// The values are raw JSON: the quoted ones are texts and the bare ones booleans or null. Only
// true, in either form, hides a file; null and an empty text do not.
INSTANTIATE_TEST_SUITE_P(Files, ArchivePrivateFileTest,
                         ::testing::Values(PrivateCase{"PrivateText", R"("true")", false},
                                           PrivateCase{"PrivateTextAnyCase", R"("True")", false},
                                           PrivateCase{"PrivateTrue", "true", false},
                                           PrivateCase{"NotPrivateText", R"("false")", true},
                                           PrivateCase{"NotPrivate", "false", true},
                                           PrivateCase{"PrivateNull", "null", true},
                                           PrivateCase{"PrivateOther", R"("")", true},
                                           PrivateCase{"NoPrivateField", "", true}),
                         CaseName<PrivateCase>);

TEST(ArchiveReaderTest, MakesEachLinkFromTheEnginesForm) {
  // The last three entries have a missing, a null and an empty name. No link can be made for them,
  // so only the first becomes a candidate.
  const std::string page = ItemPage(Mp3File(R"("name": "disc 1/01 #1 (live).mp3")") + "," +
                                        Mp3File(R"("title": "no name")") + "," +
                                        Mp3File(R"("name": null)") + "," + Mp3File(R"("name": "")"),
                                    "");
  // A slash in the identifier is encoded as %2F, since it must stay one path segment, while a
  // slash in the file's name is kept as a folder separator. The title shows the name unencoded.
  EXPECT_EQ(ReadItem(page, "Live 1979/b"),
            (std::vector<Read>{{"https://archive.org/download/Live%201979%2Fb/"
                                "disc%201/01%20%231%20%28live%29.mp3",
                                kUnknownLength, "disc 1/01 #1 (live).mp3", "mp3"}}));
  // The name is encoded the same way when the form puts it in a query. With no candidate, at(0)
  // throws and fails the test instead of reading past the end.
  EXPECT_EQ(ReadItem(page, "x", "http://files.example/get?item={identifier}&f={name}").at(0).link,
            "http://files.example/get?item=x&f=disc%201/01%20%231%20%28live%29.mp3");
}

// Both field texts are appended after an existing member, so each one that is not empty begins
// with a comma.
struct TitleCase {
  const char* name;
  std::string fileFields;
  std::string metadataFields;
  std::string title;
};

class ArchiveTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(ArchiveTitleTest, TitlesAFile) {
  const TitleCase& c = GetParam();
  const std::string page = ItemPage(Mp3File(R"("name": "a.mp3")" + c.fileFields), c.metadataFields);
  EXPECT_EQ(ReadItem(page), (std::vector<Read>{{kLink, kUnknownLength, c.title, "mp3"}}));
}

// The file's own creator goes before the item's, and an empty one falls back to the item's. Of a
// list only the first creator counts: with [null, "Guest"] the title is just "Song", without
// moving on to the guest. A title that is missing or not text gives way to the file's name.
INSTANTIATE_TEST_SUITE_P(
    Titles, ArchiveTitleTest,
    ::testing::Values(
        TitleCase{"FileCreatorAndTitle", R"(, "title": "Song", "creator": "Singer")",
                  R"(, "creator": "Band")", "Singer - Song"},
        TitleCase{"ItemCreator", R"(, "title": "Song")", R"(, "creator": "Band")", "Band - Song"},
        TitleCase{"ItemCreatorsFirst", R"(, "title": "Song")", R"(, "creator": ["Band", "Guest"])",
                  "Band - Song"},
        TitleCase{"ItemCreatorsEmpty", R"(, "title": "Song")", R"(, "creator": [])", "Song"},
        TitleCase{"ItemCreatorsFirstNotText", R"(, "title": "Song")",
                  R"(, "creator": [null, "Guest"])", "Song"},
        TitleCase{"ItemCreatorNotText", R"(, "title": "Song")", R"(, "creator": {"n": "B"})",
                  "Song"},
        TitleCase{"EmptyFileCreator", R"(, "title": "Song", "creator": "")",
                  R"(, "creator": "Band")", "Band - Song"},
        TitleCase{"NoCreator", R"(, "title": "Song")", "", "Song"},
        TitleCase{"NameWithoutTitle", "", R"(, "creator": "Band")", "Band - a.mp3"},
        TitleCase{"TitleNotText", R"(, "title": 12)", "", "a.mp3"}),
    CaseName<TitleCase>);

TEST(ArchiveReaderTest, ItemCreatorNeedsMetadataObject) {
  // Here the metadata is a text instead of an object, and the creator beside it at the top level
  // is not taken in its place, so the title stands alone.
  const std::string page = R"({"files": [{"name": "a.mp3", "format": "MP3", "title": "Song"}],
                               "metadata": "Band", "creator": "Band"})";
  EXPECT_EQ(ReadItem(page), (std::vector<Read>{{kLink, kUnknownLength, "Song", "mp3"}}));
}

struct LengthCase {
  const char* name;
  std::string value;  // the JSON value of "length"; empty for none
  int seconds;
};

class ArchiveLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ArchiveLengthTest, ReadsAFilesLength) {
  const LengthCase& c = GetParam();
  // The value is pasted in with its own quotes, so "245.32" as text and 245.32 as a number are
  // separate cases.
  const std::string length = c.value.empty() ? "" : R"(, "length": )" + c.value;
  const std::vector<Read> read = ReadItem(ItemPage(Mp3File(R"("name": "a.mp3")" + length), ""));
  // An unreadable length must still leave the file a candidate. The assertion also ends the test
  // before read[0] could index an empty vector.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].length, c.seconds);
}

// Fields count in sixties from the right: 1:02:03 is 3600 + 120 + 3 = 3723. A fraction is allowed
// in the last field only and is rounded, so 04:05.6 is 245.6 and gives 246. Zero is a known
// length, unlike kUnknownLength, and a number too large for an int is unknown rather than wrapped
// or clamped.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveLengthTest,
    ::testing::Values(LengthCase{"Seconds", R"("245.32")", 245},
                      LengthCase{"SecondsRoundUp", R"("245.5")", 246},
                      LengthCase{"WholeSeconds", R"("245")", 245}, LengthCase{"Zero", R"("0")", 0},
                      LengthCase{"MinutesSeconds", R"("4:05")", 245},
                      LengthCase{"MinutesFraction", R"("04:05.6")", 246},
                      LengthCase{"HoursMinutesSeconds", R"("1:02:03")", 3723},
                      LengthCase{"Blanks", R"(" 4:05 ")", 245}, LengthCase{"Number", "245.32", 245},
                      LengthCase{"Integer", "3723", 3723}, LengthCase{"NumberZero", "0", 0},
                      LengthCase{"Absent", "", kUnknownLength},
                      LengthCase{"Null", "null", kUnknownLength},
                      LengthCase{"EmptyText", R"("")", kUnknownLength},
                      LengthCase{"Words", R"("four minutes")", kUnknownLength},
                      LengthCase{"FourFields", R"("1:2:3:4")", kUnknownLength},
                      LengthCase{"EmptyField", R"("4:")", kUnknownLength},
                      LengthCase{"FractionBeforeColon", R"("4.5:05")", kUnknownLength},
                      LengthCase{"TwoDots", R"("1.2.3")", kUnknownLength},
                      LengthCase{"Negative", R"("-5")", kUnknownLength},
                      LengthCase{"NegativeNumber", "-5", kUnknownLength},
                      LengthCase{"Exponent", R"("1e3")", kUnknownLength},
                      LengthCase{"Infinity", R"("inf")", kUnknownLength},
                      LengthCase{"BeyondAnInt", R"("99999999999")", kUnknownLength},
                      LengthCase{"ManyDigits", "\"" + std::string(400, '9') + "\"", kUnknownLength},
                      LengthCase{"Array", "[245]", kUnknownLength}),
    CaseName<LengthCase>);

struct DeclaredCase {
  const char* name;
  std::string fields;  // the file entry's size, md5 and sha1 members, as the test writes them
  std::optional<DeclaredFile> declared;
};

void PrintTo(const DeclaredCase& c, std::ostream* os) {
  *os << c.name;
}

class ArchiveDeclaredFileTest : public ::testing::TestWithParam<DeclaredCase> {};

// Both are in the accepted shape, lower-case hexadecimal: 32 digits for the md5 and 40 for the
// sha1.
constexpr const char* kMd5 = "0cc175b9c0f1b6a831c399e269772661";
constexpr const char* kSha1 = "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8";

std::string TextField(const std::string& name, const std::string& text) {
  // Nothing is escaped, so the text must hold no quotes or backslashes.
  return "\"" + name + "\": \"" + text + "\"";
}

// A file's declared size and digest ride on its candidate, for its download to be checked
// against; the md5 is taken before the sha1, a digest in capitals is lower-cased, and a value
// of another shape is left out rather than failing a good download.
TEST_P(ArchiveDeclaredFileTest, CarriesTheFilesDeclaredSizeAndDigest) {
  const DeclaredCase& c = GetParam();
  // Mp3File is not used here because it already writes a size and an md5, which would stand beside
  // the members under test.
  std::string file = R"({"name": "a.mp3", "format": "VBR MP3")";
  if (!c.fields.empty()) file += ", " + c.fields;
  file += "}";
  std::vector<std::optional<DeclaredFile>> declared;
  ReadArchiveItemPage(ItemPage(file + "," + file, ""), "live", kFileUrl,
                      [&](const Candidate& candidate) { declared.push_back(candidate.declared); });
  EXPECT_EQ(declared, (std::vector<std::optional<DeclaredFile>>{c.declared, c.declared}))
      << "each file its own, the second as the first";
}

// A size of -1 means none was declared, and an empty digest means there is none to compare,
// whatever its kind says. One usable value is enough for a DeclaredFile; with neither there is no
// value at all. The twenty nines exceed a 64-bit integer, so that size is left out.
INSTANTIATE_TEST_SUITE_P(
    Files, ArchiveDeclaredFileTest,
    ::testing::Values(
        DeclaredCase{
            "SizeMd5AndSha1",
            R"("size": "3932160", )" + TextField("md5", kMd5) + ", " + TextField("sha1", kSha1),
            DeclaredFile{3932160, DigestKind::Md5, kMd5}},
        DeclaredCase{"Sha1Alone", TextField("sha1", kSha1),
                     DeclaredFile{-1, DigestKind::Sha1, kSha1}},
        DeclaredCase{"Md5InCapitals", R"("md5": "0CC175B9C0F1B6A831C399E269772661")",
                     DeclaredFile{-1, DigestKind::Md5, kMd5}},
        DeclaredCase{"SizeAsANumber", R"("size": 1234)", DeclaredFile{1234, DigestKind::Md5, ""}},
        DeclaredCase{"ShortMd5FallsBackToSha1",
                     TextField("md5", "0f") + ", " + TextField("sha1", kSha1),
                     DeclaredFile{-1, DigestKind::Sha1, kSha1}},
        DeclaredCase{"OddValues",
                     R"("size": "12kB", "md5": "zz175b9c0f1b6a831c399e269772661", "sha1": 7)",
                     std::nullopt},
        DeclaredCase{"NegativeSize", R"("size": -5)", std::nullopt},
        DeclaredCase{"SizeTooLarge", R"("size": "99999999999999999999")", std::nullopt},
        DeclaredCase{"Nothing", "", std::nullopt}),
    CaseName<DeclaredCase>);

TEST(ArchiveReaderTest, AnItemOfAnotherShapeGivesNoCandidates) {
  // An object in place of the file list, and list entries that are not objects, are passed over
  // without a candidate.
  for (const char* page :
       {R"({})", R"({"files": {"name": "a.mp3", "format": "MP3"}})",
        R"({"files": [null, 1, "a.mp3", ["a.mp3", "MP3"]]})", R"({"error": "item not found"})"}) {
    EXPECT_TRUE(ReadItem(page).empty()) << page;
  }
}

}  // namespace
}  // namespace velmora
