/*
 * Checks how the JSON text of engines.json changes the table of built-in engines. A test hands a
 * text and the built-in table to ApplyEngineFile, then inspects the two halves of the result: the
 * merged engines, looked up by key, and the list of problems. Sound entries add or replace rows.
 * Faulty ones run through one parameterised test, whose cases pair a text with the exact message
 * expected and say whether a sound neighbour survives. The last test goes through LoadEngineTable
 * instead, to cover a folder without the file and one where it cannot be read.
 */
#include "config/EngineFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace velmora {
namespace {

// Finds the first row whose configName equals the key, or gives null when there is none. The
// pointer goes into result.engines, so the result must outlive it; the tests keep the result in a
// local variable for that reason.
const Engine* Row(const EngineTableResult& result, std::string_view key) {
  for (const Engine& engine : result.engines) {
    if (engine.configName == key) return &engine;
  }
  return nullptr;
}

// Ends each problem with a line break, so that a failed expectation prints what was reported, one
// problem to a line. An empty list gives an empty text.
std::string Joined(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

TEST(EngineFileTest, AnEntryAddsAnEngineAfterTheBuiltInOnes) {
  // The member "extra" is not one an entry needs, and its value is a list. The test expects no
  // problem from it, so unknown members must be passed over, not rejected.
  const EngineTableResult result = ApplyEngineFile(R"json({"engines": [
    {"key": "jamendo", "label": "Jamendo", "reader": "jamendo",
     "url": "https://api.jamendo.com/v3.0/tracks/?client_id=abc&search={query}", "extra": [1]}
  ]})json",
                                                   BuiltInEngines());
  EXPECT_TRUE(result.problems.empty()) << Joined(result.problems);
  // Exactly one row more than the built-in table means the entry was added and nothing was
  // dropped. The check is an ASSERT because back() below needs a table that is not empty.
  ASSERT_EQ(result.engines.size(), BuiltInEngines().size() + 1);
  const Engine& added = result.engines.back();
  EXPECT_EQ(added.configName, "jamendo");
  EXPECT_EQ(added.optionsLabel, "Jamendo");
  EXPECT_EQ(added.reader, Reader::Jamendo);
  // The address is kept as the file writes it, with {query} still in place as a marker and not yet
  // filled in.
  EXPECT_EQ(added.urlForm, "https://api.jamendo.com/v3.0/tracks/?client_id=abc&search={query}");
  EXPECT_EQ(added.resultUrl, nullptr);
  EXPECT_FALSE(added.firstRunEnabled);
  EXPECT_FALSE(IsOriginalEngine(added));  // its switch after every other entry
  EXPECT_EQ(added.hitTitle, HitTitle::FromPageElseLink);
}

// engines.json names readers by the reader table's names: each service reader's name gives an
// engine of that reader; an original format has no name there, since its engines' URLs are
// made in code, so an entry cannot make an original engine.
TEST(EngineFileTest, EveryServiceReaderOfTheTableIsNamedAndNoOriginalFormatIs) {
  for (const ReaderRow& row : kReaders) {
    // A null readService marks a row of an original format. Such a row must have an empty name,
    // and the loop then skips it, since there is no name an entry could use.
    if (row.readService == nullptr) {
      EXPECT_TRUE(row.name.empty()) << static_cast<int>(row.reader);
      continue;
    }
    const std::string name(row.name);
    // The raw string stops just inside the opening quote of the reader's value, and the second one
    // starts with the closing quote. With the name jamendo the text ends in "reader":
    // "jamendo"}]}.
    const EngineTableResult result = ApplyEngineFile(
        R"({"engines": [{"key": "k", "label": "K", "url": "http://k/?q={query}", "reader": ")" +
            name + R"("}]})",
        BuiltInEngines());
    EXPECT_TRUE(result.problems.empty()) << name << ": " << Joined(result.problems);
    const Engine* added = Row(result, "k");
    // ASSERT leaves the test here when the entry gave no row, so the pointer is not null where it
    // is dereferenced below.
    ASSERT_NE(added, nullptr) << name;
    EXPECT_EQ(added->reader, row.reader) << name;
    EXPECT_FALSE(IsOriginalEngine(*added)) << name;
  }
  for (const char* original : {"metasearch", "trackindex", "blogplaylist", ""}) {
    const EngineTableResult result = ApplyEngineFile(
        std::string(R"({"engines": [{"key": "k", "label": "K", "url": "http://k/", "reader": ")") +
            original + R"("}]})",
        BuiltInEngines());
    // Only the absence of the row is checked here. The wording of the problem for an unknown
    // reader is covered by the fault cases further down.
    EXPECT_EQ(Row(result, "k"), nullptr) << original;
  }
}

// A built-in engine beyond the original four is replaced in its own row, so its switch and
// its place in the Options dialog stay; the item and file addresses of an archive reader take
// the service's own where the entry gives none.
TEST(EngineFileTest, AnEntryReplacesABuiltInServiceInItsRow) {
  // The raw string needs its own delimiter, json: the label "Openverse (local)" holds a closing
  // parenthesis followed by a quote, which would end a plain raw string in the middle of the text.
  const EngineTableResult result = ApplyEngineFile(R"json({"engines": [
    {"key": "openverse", "label": "Openverse (local)", "reader": "openverse",
     "url": "http://openverse.example/v1/audio/?q={query}"},
    {"key": "archive", "label": "Internet Archive", "reader": "archive",
     "url": "http://archive.example/advancedsearch.php?q={query}",
     "item_url": "http://archive.example/metadata/{identifier}"},
    {"key": "links", "label": "Links", "reader": "links", "url": "http://l.example/?q={query}",
     "file_url": "http://ignored.example/"}
  ]})json",
                                                   BuiltInEngines());
  EXPECT_TRUE(result.problems.empty()) << Joined(result.problems);
  const std::vector<Engine> builtIn = BuiltInEngines();
  // Three entries give only one row more: "openverse" and "archive" are keys of built-in rows and
  // replace them, while "links" is new and goes to the end. The ASSERT also keeps the index in the
  // loop below within range.
  ASSERT_EQ(result.engines.size(), builtIn.size() + 1);
  for (std::size_t row = 0; row < builtIn.size(); ++row) {
    EXPECT_EQ(result.engines[row].configName, builtIn[row].configName) << row;
  }
  const Engine* openverse = Row(result, "openverse");
  EXPECT_EQ(openverse->optionsLabel, "Openverse (local)");
  EXPECT_EQ(openverse->urlForm, "http://openverse.example/v1/audio/?q={query}");
  const Engine* archive = Row(result, "archive");
  EXPECT_EQ(archive->itemUrlForm, "http://archive.example/metadata/{identifier}");
  // The entry gives an item_url but no file_url, so this form falls back to the service's own
  // address, even though the entry's other two addresses name another host.
  EXPECT_EQ(archive->fileUrlForm, "https://archive.org/download/{identifier}/{name}");
  // The links entry does give a file_url. It is ignored without a problem, and the field stays
  // empty.
  EXPECT_TRUE(Row(result, "links")->fileUrlForm.empty()) << "only an archive reader has one";
}

// An Openverse entry's credentials go with its row; the published limits are those of the
// service its address names.
TEST(EngineFileTest, AnOpenverseEntryTakesCredentialsAndItsServicesPublishedLimits) {
  const EngineTableResult result = ApplyEngineFile(R"json({"engines": [
    {"key": "openverse", "label": "Openverse", "reader": "openverse",
     "url": "https://api.openverse.org/v1/audio/?q={query}",
     "client_id": "app-7", "client_secret": "hidden-secret"},
    {"key": "local", "label": "Local", "reader": "openverse",
     "url": "http://openverse.example/v1/audio/?q={query}"},
    {"key": "jam", "label": "Jamendo", "reader": "jamendo",
     "url": "https://api.jamendo.com/v3.0/tracks/?client_id=x&search={query}"}
  ]})json",
                                                   BuiltInEngines());
  EXPECT_TRUE(result.problems.empty()) << Joined(result.problems);
  const Engine* openverse = Row(result, "openverse");
  EXPECT_EQ(openverse->clientId, "app-7");
  EXPECT_EQ(openverse->clientSecret, "hidden-secret");
  // Two limits hold side by side: 5 requests in an hour and 100 in 24 hours. The order counts too,
  // since whole vectors are compared.
  EXPECT_EQ(openverse->documentedPace,
            (std::vector<RateLimit>{{5, std::chrono::hours(1)}, {100, std::chrono::hours(24)}}));
  EXPECT_TRUE(Row(result, "local")->clientId.empty());
  // This entry has the same reader as the one above but another host, which shows that the limits
  // come from the address and not from the reader.
  EXPECT_TRUE(Row(result, "local")->documentedPace.empty());
  // The month is counted as 30 days, so the window is 24 * 30 = 720 hours.
  EXPECT_EQ(Row(result, "jam")->documentedPace,
            (std::vector<RateLimit>{{35000, std::chrono::hours(24 * 30)}}));
  EXPECT_TRUE(Row(result, "archive")->documentedPace.empty()) << "no figure is published";
}

// A service's published limits follow the host its address names, however the address writes
// it: the case of its letters, a final dot, its default port, a user name before it.
TEST(DocumentedPaceTest, FollowsTheHostHoweverTheAddressWritesIt) {
  const std::vector<RateLimit> openverse{{5, std::chrono::hours(1)}, {100, std::chrono::hours(24)}};
  const std::vector<RateLimit> jamendo{{35000, std::chrono::hours(24 * 30)}};
  const std::vector<RateLimit> none;
  // Each case points at one of the three lists above, so those must outlive the array. In the
  // host, %67 is the escape for the letter g, so openverse.or%67 names the same host as
  // openverse.org. Port 8443 is not the default of https, a longer name that merely begins with
  // the host is another host, and the host's name inside a path does not count: these three get no
  // limits.
  const std::pair<const char*, const std::vector<RateLimit>*> cases[] = {
      {"https://api.openverse.org/v1/audio/?q={query}", &openverse},
      {"http://api.openverse.org/v1/audio/?q={query}", &openverse},
      {"https://API.Openverse.ORG/v1/audio/?q={query}", &openverse},
      {"https://api.openverse.org./v1/audio/?q={query}", &openverse},
      {"https://api.openverse.org:443/v1/audio/?q={query}", &openverse},
      {"https://me@api.jamendo.com/v3.0/tracks/?search={query}", &jamendo},
      {"https://api.jamendo.com/v3.0/tracks/?client_id=x&search={query}", &jamendo},
      {"https://api.openverse.org:8443/v1/audio/?q={query}", &none},
      {"https://api.openverse.org.example/v1/audio/?q={query}", &none},
      {"https://mirror.example/api.openverse.org/?q={query}", &none},
      {"https://mirror.example/?q=%20{query}", &none},
      {"https://api.openverse.or%67/v1/audio/?q={query}", &openverse},
      {"https://archive.org/advancedsearch.php?q={query}", &none},
      {"http://svc.example/v1/audio/?q={query}", &none},
  };
  for (const auto& [url, limits] : cases) EXPECT_EQ(DocumentedPaceOf(url), *limits) << url;
}

struct FaultCase {
  // Also becomes the last part of the test's name, so it must be unique among the cases and use
  // only characters GoogleTest allows there: letters, digits and underscores.
  std::string name;
  std::string text;
  std::string problem;  // the whole message
  bool goodKept;        // whether the file's good entry still works
};

// GoogleTest finds this function by the type of its argument and uses it to print the parameter.
// Without it, a failure would show the struct as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class EngineFileFaultTest : public ::testing::TestWithParam<FaultCase> {};

// A faulty entry is named by its line and left out; the file's other entries and every
// built-in engine still work. A file that is not such JSON at all leaves the built-in table.
TEST_P(EngineFileFaultTest, ReportsTheFaultByLineAndKeepsTheRest) {
  const FaultCase& c = GetParam();
  const EngineTableResult result = ApplyEngineFile(c.text, BuiltInEngines());
  // Exactly one problem is required, so a single fault must not set off further messages. The
  // ASSERT also makes index 0 below valid.
  ASSERT_EQ(result.problems.size(), 1u) << Joined(result.problems);
  EXPECT_EQ(result.problems[0], c.problem);
  for (const Engine& builtIn : BuiltInEngines()) {
    EXPECT_NE(Row(result, builtIn.configName), nullptr) << builtIn.configName;
  }
  EXPECT_EQ(Row(result, "good") != nullptr, c.goodKept);
  // The count catches a faulty entry that got a row after all. For a repeated "good" key, the
  // lookup above would succeed with one such row or two; only the size shows that the second was
  // left out.
  EXPECT_EQ(result.engines.size(), BuiltInEngines().size() + (c.goodKept ? 1 : 0));
}

// Must stay free of line breaks, because the line numbers expected in the cases count on it
// filling one line. Its key must not be that of a built-in engine either, or it would replace a
// row and the expected size would be one too high.
const std::string kGood =
    R"({"key": "good", "label": "Good", "reader": "links", "url": "http://g.example/{query}"})";

// A file of the good entry, then entry on line 3.
std::string WithEntry(const std::string& entry) {
  return "{\"engines\": [\n  " + kGood + ",\n  " + entry + "\n]}\n";
}

FaultCase Entry(std::string name, const std::string& entry, const std::string& problem) {
  return {std::move(name), WithEntry(entry), "engines.json, line 3: " + problem, true};
}

INSTANTIATE_TEST_SUITE_P(
    Files, EngineFileFaultTest,
    ::testing::Values(
        Entry("MissingUrl", R"({"key": "jam", "label": "Jam", "reader": "jamendo"})",
              R"(the entry "jam" has no "url")"),
        // A secret is never quoted in a problem.
        Entry("AClientIdWithoutASecret",
              R"({"key": "ov", "label": "O", "reader": "openverse", "url": "http://o/",
                  "client_id": "app-7"})",
              R"(the entry "ov" needs both a "client_id" and a "client_secret", or neither)"),
        Entry("ASecretWithoutAClientId",
              R"({"key": "ov", "label": "O", "reader": "openverse", "url": "http://o/",
                  "client_secret": "hidden-secret"})",
              R"(the entry "ov" needs both a "client_id" and a "client_secret", or neither)"),
        Entry(
            "CredentialsOfAReaderThatTakesNone",
            R"({"key": "jam", "label": "J", "reader": "jamendo", "url": "http://j/",
                  "client_id": "app-7", "client_secret": "hidden-secret"})",
            R"(the entry "jam" has a "client_id" or "client_secret", which only an openverse reader takes)"),
        Entry("UrlOfTheWrongType",
              R"({"key": "jam", "label": "Jam", "reader": "jamendo", "url": 5})",
              R"(the entry "jam" has no "url")"),
        Entry("EmptyLabel",
              R"({"key": "jam", "label": "", "reader": "jamendo", "url": "http://j/"})",
              R"(the entry "jam" has no "label")"),
        Entry("NoKey", R"({"label": "Jam", "reader": "jamendo", "url": "http://j/"})",
              R"(the entry has no "key")"),
        Entry("UnknownReader",
              R"({"key": "jam", "label": "Jam", "reader": "rss", "url": "http://j/"})",
              R"(the entry "jam" names an unknown reader "rss")"),
        Entry("AnOriginalEngine",
              R"({"key": ")" + std::string(kTrackIndexDomain) +
                  R"(", "label": "T", "reader": "links", "url": "http://j/"})",
              "the entry \"" + std::string(kTrackIndexDomain) +
                  "\" would replace one of the original engines"),
        Entry(
            "ASettingsName",
            R"({"key": "save mp3 files only", "label": "S", "reader": "links", "url": "http://j/"})",
            R"(the entry "save mp3 files only" has a key config.ini cannot hold as a switch of its own)"),
        Entry("AQuoteInTheKey",
              R"({"key": "a\"b", "label": "S", "reader": "links", "url": "http://j/"})",
              R"(the entry "a"b" has a key config.ini cannot hold as a switch of its own)"),
        Entry("ALineBreakInTheKey",
              R"({"key": "a\nb", "label": "S", "reader": "links", "url": "http://j/"})",
              R"(the entry "a\nb" has a key config.ini cannot hold as a switch of its own)"),
        // The file's texts are quoted as the batch output writes fields: no control byte of
        // a file reaches a terminal or starts a line of its own.
        Entry(
            "AnEscapeInTheReader",
            R"({"key": "e", "label": "E", "reader": "\u001b[2J\u001b]0;x\u0007", "url": "http://j/"})",
            R"(the entry "e" names an unknown reader "\x1B[2J\x1B]0;x\x07")"),
        Entry("ControlBytesInAnAddress",
              R"({"key": "k\\ey", "label": "F", "reader": "links", "url": "file:///a\r\u007f"})",
              R"(the entry "k\\ey" has an address that is not http or https: "file:///a\r\x7F")"),
        Entry("AFileAddress",
              R"({"key": "f", "label": "F", "reader": "links", "url": "file:///etc/passwd"})",
              R"(the entry "f" has an address that is not http or https: "file:///etc/passwd")"),
        Entry("AnItemAddressElsewhere",
              R"({"key": "f", "label": "F", "reader": "archive", "url": "https://a/",
                  "item_url": "ftp://a/{identifier}"})",
              R"(the entry "f" has an address that is not http or https: "ftp://a/{identifier}")"),
        Entry("ARepeatedKey", kGood, R"(the entry "good" repeats the key of an earlier entry)"),
        Entry("NotAnObject", "[1, 2]", "an entry is not an object"),
        FaultCase{"NotJson", "{\"engines\": [\n  " + kGood + "\n  " + kGood + "\n]}",
                  "engines.json, line 3: the file is not valid JSON (The JSON document has an "
                  "improper structure: missing or superfluous commas, braces, missing keys, "
                  "etc.)",
                  false},
        FaultCase{"ABadLiteral", "{\"engines\": [\n\n " + kGood + ", tru]}",
                  "engines.json, line 3: the file is not valid JSON (Problem while parsing an "
                  "atom starting with the letter 't')",
                  false},
        FaultCase{"Cut", "{\"engines\": [\n  " + kGood,
                  "engines.json, line 2: the file is not valid JSON (The JSON document has an "
                  "improper structure: missing or superfluous commas, braces, missing keys, "
                  "etc.)",
                  false},
        // A file cut inside a string is faulty where it ends, not on its first line.
        FaultCase{"CutInsideAString", "{\"engines\": [\n  " + kGood + ",\n  {\"key\": \"cu",
                  "engines.json, line 3: the file is not valid JSON (A string is opened, but "
                  "never closed.)",
                  false},
        FaultCase{"ATabInAStringOnLine3",
                  "{\"engines\": [\n  " + kGood + ",\n  {\"key\": \"a\tb\"}\n]}\n",
                  "engines.json, line 3: the file is not valid JSON (Within strings, some "
                  "characters must be escaped, we found unescaped characters)",
                  false},
        FaultCase{"AStringNotClosedOnLine3",
                  "{\"engines\": [\n  " + kGood + ",\n  {\"key\": \"a},\n  " + kGood + ",\n  " +
                      kGood + "\n]}\n",
                  "engines.json, line 3: the file is not valid JSON (A string is opened, but "
                  "never closed.)",
                  false},
        FaultCase{"NotUtf8OnLine3",
                  "{\"engines\": [\n  " + kGood + ",\n  {\"key\": \"\xC3(\"}\n]}\n",
                  "engines.json, line 3: the file is not valid JSON (The input is not valid "
                  "UTF-8)",
                  false},
        FaultCase{"NoEnginesList", "{\"engine\": []}",
                  R"(engines.json, line 1: the file holds no "engines" list)", false},
        FaultCase{"NotAnObjectAtAll", "[]",
                  R"(engines.json, line 1: the file holds no "engines" list)", false},
        FaultCase{"Empty", "",
                  "engines.json, line 1: the file is not valid JSON (Empty: no JSON found)",
                  false}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// Editors on some systems start a UTF-8 file with a byte order mark; it is no fault.
TEST(EngineFileTest, AByteOrderMarkAtTheStartIsAllowed) {
  // The three bytes EF BB BF are the mark in UTF-8. Both entries are looked up below, so that a
  // text skipped in silence would not pass as one without problems.
  const EngineTableResult result =
      ApplyEngineFile("\xEF\xBB\xBF" + WithEntry(R"({"key": "second", "label": "Second",
      "reader": "links", "url": "http://s.example/{query}"})"),
                      BuiltInEngines());
  EXPECT_TRUE(result.problems.empty()) << Joined(result.problems);
  EXPECT_NE(Row(result, "good"), nullptr);
  EXPECT_NE(Row(result, "second"), nullptr);
}

TEST(EngineFileTest, NoFileIsTheBuiltInTableAndAnUnreadableOneIsAProblem) {
  velmora::testing::TempDir dir;
  // Nothing has been put into the folder yet, so this is the case of a missing file, which is no
  // problem at all.
  EngineTableResult result = LoadEngineTable(dir.path());
  EXPECT_TRUE(result.problems.empty());
  EXPECT_EQ(result.engines.size(), BuiltInEngines().size());

  // A directory under the file's name makes reading fail for every user, root included, whom
  // permission bits would not stop. The ASSERT matters: if mkdir failed, the call below would meet
  // a missing file again.
  ASSERT_EQ(mkdir(dir.File(kEngineFileName).c_str(), 0700), 0);
  result = LoadEngineTable(dir.path());
  ASSERT_EQ(result.problems.size(), 1u);
  // The message names no line, unlike those about the file's contents, and ends with the system's
  // own text for the error.
  EXPECT_EQ(result.problems[0], "engines.json cannot be read: Is a directory");
  EXPECT_EQ(result.engines.size(), BuiltInEngines().size());
}

}  // namespace
}  // namespace velmora
