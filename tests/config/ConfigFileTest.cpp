/*
 * Tests config.ini from its text to its file. The first tests go through FormatConfigText and
 * ParseConfigText, which turn a SettingsValues into lines of the form (type)name="value" and back;
 * later ones cover MergeConfigText, which puts new values into an existing text and leaves unknown
 * lines alone. The file tests use a temporary directory for reading, first-run detection and
 * writing, with failures, modes and symbolic links. Parsing changes only the fields whose entries
 * it finds, so the tests choose the values they start from with care.
 */
#include "config/ConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <system_error>

#include "engines/EngineDomains.h"
#include "engines/Engines.h"
#include "support/PermissionBits.h"
#include "support/RecordingProgram.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::RecordingProgram;
using testing::ScopedEnv;
using testing::TempDir;
using testing::WriteFile;

// Values that differ in every field from both the initial values and the first-run defaults,
// so a test sees which fields a text changed.
SettingsValues Distinct() {
  // Tests parse into a copy of these values and compare the whole struct afterwards. A field that
  // should have stayed but was reset, or one set by mistake, then shows up without being named.
  SettingsValues values;
  values.engineEnabled = {true, false, false, true};
  values.saveMp3Only = false;
  values.minSongLength = 11;
  values.maxSongLength = 22;
  values.maxSearches = 33;
  values.winampDir = "/untouched/winamp";
  values.downloadDir = "/untouched/downloads";
  values.playCommand = "untouched-play %U";
  values.enqueueCommand = "untouched-enqueue %U";
  values.maxDownloads = 44;
  values.showEachFileOnce = true;
  return values;
}

// One line as the formatter writes it. The value goes in raw: a quote inside it is not escaped,
// and that is the form the parser has to read.
std::string Entry(const std::string& key, const std::string& value) {
  return key + "=\"" + value + "\"\r\n";
}

// The names, their order and the line ends are spelled out instead of built with the formatter's
// own parts, as files already on disk depend on them. A renamed key would silently lose a user's
// setting.
TEST(FormatConfigText, WritesTheFirstRunDefaultsByteForByte) {
  const std::string expected = std::string("(bool)") + kMetaSearchDomain + "=\"0\"\r\n" + "(bool)" +
                               kTrackIndexDomain + "=\"0\"\r\n" + "(bool)" + kTrackIndexDomain +
                               " -filter=\"1\"\r\n" + "(bool)" + kBlogPlaylistsDomain +
                               "=\"0\"\r\n" +
                               "(bool)save mp3 files only=\"1\"\r\n"
                               "(int)minimum song length (sec)=\"90\"\r\n"
                               "(int)maximum song length (sec)=\"900\"\r\n"
                               "(int)maximum searches=\"6\"\r\n"
                               "(CString)winamp install directory=\"C:\\Program Files\\Winamp\"\r\n"
                               "(CString)default download directory=\"\"\r\n"
                               "(CString)play command=\"\"\r\n"
                               "(CString)enqueue command=\"\"\r\n"
                               "(int)maximum downloads=\"4\"\r\n"
                               "(bool)show each file once=\"0\"\r\n"
                               "(CString)file name template=\"{artist} - {title}\"\r\n"
                               "(bool)write tags=\"1\"\r\n"
                               "(bool)openverse=\"0\"\r\n"
                               "(bool)archive=\"0\"\r\n";
  EXPECT_EQ(FormatConfigText(SettingsValues::FirstRunDefaults()), expected);
}

// Quotes inside a command are written as they are, so a command that begins with a quoted path has
// two quotes after the "=". A negative limit is also written unchanged: the formatter does not
// correct values.
TEST(FormatConfigText, WritesThePlayerCommandsAndTheDownloadLimitAfterTheTenEntries) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.playCommand = "vlc --one-instance %U";
  values.enqueueCommand = "\"/opt/my player/run\" -e %U";
  values.maxDownloads = -3;
  const std::string text = FormatConfigText(values);
  const std::string tail =
      "(CString)default download directory=\"\"\r\n"
      "(CString)play command=\"vlc --one-instance %U\"\r\n"
      "(CString)enqueue command=\"\"/opt/my player/run\" -e %U\"\r\n"
      "(int)maximum downloads=\"-3\"\r\n"
      "(bool)show each file once=\"0\"\r\n"
      "(CString)file name template=\"{artist} - {title}\"\r\n"
      "(bool)write tags=\"1\"\r\n"
      "(bool)openverse=\"0\"\r\n"
      "(bool)archive=\"0\"\r\n";
  // The substr below subtracts the tail's size, which would wrap around if the text were shorter.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // One line end for each entry and none besides: 18 entries in all.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
}

// A config.ini written before the download limit existed has no such entry: four downloads
// run at once, as on a first run and in the batch mode.
TEST(ParseConfigText, AFileWithoutTheDownloadLimitRunsFourAtOnce) {
  SettingsValues old = Distinct();
  std::string text = FormatConfigText(old);
  // Erases from the entry to the end of the text, so everything written after the limit is missing
  // too, as in an older file.
  text.erase(text.find("(int)maximum downloads"));
  SettingsValues parsed;
  ParseConfigText(text, parsed);
  // parsed began with the initial values, not with Distinct()'s 44, so the 4 comes from
  // SettingsValues itself.
  EXPECT_EQ(parsed.maxDownloads, 4);
  old.maxDownloads = 4;
  old.showEachFileOnce = false;  // written after the limit, so cut with it
  EXPECT_EQ(parsed, old);
  EXPECT_EQ(SettingsValues::FirstRunDefaults().maxDownloads, 4);
}

// "show each file once" comes after the download limit; a file without it shows every copy,
// as before, and so does a first run.
TEST(ParseConfigText, EachFileOnceIsReadAfterTheLimitAndIsOffWithoutTheEntry) {
  SettingsValues values = Distinct();
  std::string text = FormatConfigText(values);
  const std::size_t limit = text.find("(int)maximum downloads=\"44\"\r\n");
  ASSERT_NE(limit, std::string::npos);
  // The second entry must begin exactly where the first one ends, with nothing between them.
  EXPECT_EQ(text.find("(bool)show each file once=\"1\"\r\n"),
            limit + Entry("(int)maximum downloads", "44").size());
  SettingsValues parsed;
  ParseConfigText(text, parsed);
  EXPECT_EQ(parsed, values);

  // The shortened text is parsed twice, into values with the flag on and into fresh ones. It stays
  // on in the first and off in the second, so the parser leaves it alone and the off state is the
  // initial value.
  text.erase(text.find("(bool)show each file once"));
  SettingsValues older = Distinct();
  ParseConfigText(text, older);
  EXPECT_TRUE(older.showEachFileOnce) << "a missing entry changes nothing";
  SettingsValues fresh;
  ParseConfigText(text, fresh);
  EXPECT_FALSE(fresh.showEachFileOnce);
  EXPECT_FALSE(SettingsValues::FirstRunDefaults().showEachFileOnce);
}

// A config.ini written before the player commands existed has ten entries: both commands
// stay empty, which plays with winamp.exe as before.
// Each engine of the table has one switch, written and read under its own row's name: an
// entry turns on that engine and no other.
TEST(ParseConfigText, EachEngineSwitchIsTheEntryNamedByItsRow) {
  // Runs over the table in use instead of a fixed list, so an engine added to it is covered
  // without a change here.
  for (int engine = 0; engine < EngineCount(); ++engine) {
    const std::string key = "(bool)" + std::string(EngineKey(engine));
    SCOPED_TRACE(key);
    SettingsValues values;
    ParseConfigText(Entry(key, "1"), values);
    SettingsValues expected;
    expected.engineEnabled.Set(engine, true);
    // Comparing the whole struct shows that the one entry changed this engine's switch and nothing
    // else.
    EXPECT_EQ(values, expected);

    // Every line, the first too, follows a "\n" here, so a key is matched as a whole line's.
    const std::string lines = "\n" + FormatConfigText(expected);
    EXPECT_NE(lines.find("\n" + Entry(key, "1")), std::string::npos);
    // The key ends with its =\" here because one key can begin another: the track index's key is
    // also the start of its " -filter" entry.
    const std::string keyLine = "\n" + key + "=\"";
    // The first and the last place found are the same exactly when there is one match; that there
    // is at least one is checked above.
    EXPECT_EQ(lines.find(keyLine), lines.rfind(keyLine)) << "one entry per engine";
  }
}

// Starts from the first-run values, cuts the text before the commands and parses the rest into
// fresh values. The fields behind the cut have to come out as the initial ones, which is why two
// of them are changed in old before the comparison.
TEST(ParseConfigText, AFileWithoutThePlayerCommandsLeavesThemEmpty) {
  SettingsValues old = SettingsValues::FirstRunDefaults();
  old.winampDir = "D:\\Winamp";
  std::string text = FormatConfigText(old);
  text.erase(text.find("(CString)play command"));
  SettingsValues parsed;
  ParseConfigText(text, parsed);
  old.maxDownloads = 4;   // written after the commands, so cut with them
  old.writeTags = false;  // likewise
  EXPECT_EQ(parsed, old);
  EXPECT_EQ(parsed.Player(), (PlayerCommand{"D:\\Winamp", "", ""}));

  // Parses into the same struct once more, with just the enqueue command added. The play command
  // stays empty, so one command can be set without the other.
  ParseConfigText(text + "(CString)enqueue command=\"qmmp -e %U\"\r\n", parsed);
  EXPECT_EQ(parsed.Player(), (PlayerCommand{"D:\\Winamp", "", "qmmp -e %U"}));
}

struct RoundTripCase {
  const char* name;
  SettingsValues values;
};

// GoogleTest finds this by the argument's type, so it has to be in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << c.name;
}

class ConfigRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ConfigRoundTripTest, ParsesWhatWasFormatted) {
  const std::string text = FormatConfigText(GetParam().values);
  // Starts from values unlike the ones expected, so a field that the formatter leaves out or the
  // parser misses keeps its old value and fails the comparison.
  SettingsValues parsed = Distinct();
  ParseConfigText(text, parsed);
  EXPECT_EQ(parsed, GetParam().values) << text;
}

// Values that are hard to take apart again. They contain the very characters that separate a key
// from its value, so a parser that ended the value at the first quote inside would cut them: the
// play command begins with a quote and would come back empty. The lengths are the two ends of
// int's range.
SettingsValues WithAwkwardValues() {
  SettingsValues values;
  values.engineEnabled = {false, true, true, false};
  values.saveMp3Only = true;
  values.minSongLength = INT_MIN;
  values.maxSongLength = INT_MAX;
  values.maxSearches = -5;
  // Paths with "=" and quotes, which a POSIX file system allows.
  values.winampDir = "/opt/win=amp/\"x\"=\"";
  values.downloadDir = "/home/u/\"music\"/a=\"b\" c=";
  values.playCommand = "\"/opt/a=b/play er\" --x=\"\"\"y\"\"\" %U";
  values.enqueueCommand = "";
  return values;
}

// Bytes outside ASCII and a NUL inside a value have to survive the round trip.
SettingsValues WithUtf8AndNul() {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.winampDir = "/home/j\xC3\xBCrgen/M\xC3\xBCsik";
  // The length 3 is given because a string made from the plain literal would end at the NUL and
  // hold just "a".
  values.downloadDir = std::string("a\0b", 3);
  return values;
}

INSTANTIATE_TEST_SUITE_P(
    Values, ConfigRoundTripTest,
    ::testing::Values(RoundTripCase{"Initial", SettingsValues{}},
                      RoundTripCase{"FirstRun", SettingsValues::FirstRunDefaults()},
                      RoundTripCase{"Awkward", WithAwkwardValues()},
                      RoundTripCase{"Utf8AndNul", WithUtf8AndNul()}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return param.param.name; });

// Removes every CR from a formatted text, as an editor saving with LF does. The awkward values are
// used so that quotes near the line's end are tried with this line end too.
TEST(ParseConfigText, ReadsLfOnlyLinesLikeCrLfLines) {
  std::string text = FormatConfigText(WithAwkwardValues());
  std::erase(text, '\r');
  SettingsValues parsed = Distinct();
  ParseConfigText(text, parsed);
  EXPECT_EQ(parsed, WithAwkwardValues());
}

// The end of the text closes the last line as a line end would. The closing quote is still needed,
// as a test further down shows.
TEST(ParseConfigText, ReadsALastLineWithoutLineEnd) {
  SettingsValues parsed = Distinct();
  ParseConfigText("(int)maximum searches=\"4\"", parsed);
  EXPECT_EQ(parsed.maxSearches, 4);
}

struct BoolCase {
  std::string value;
  bool expected;
};

// PrintToString puts the value in quotes and escapes it, so the empty value and the one with a
// leading blank can be told apart in the test's output.
void PrintTo(const BoolCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.value);
}

class ConfigBoolTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(ConfigBoolTest, IsTrueExactlyWhenTheValueStartsWithOne) {
  // Tried from both states. From true, a result of false proves that the entry was applied, even
  // with an empty value, and not skipped as unreadable.
  for (const bool before : {false, true}) {
    SettingsValues parsed;
    parsed.saveMp3Only = before;
    ParseConfigText(Entry("(bool)save mp3 files only", GetParam().value), parsed);
    EXPECT_EQ(parsed.saveMp3Only, GetParam().expected) << '"' << GetParam().value << '"';
  }
}

// The first byte alone decides: "10" and "1abc" are true, while " 1" is false because it starts
// with a blank, and "true" is false because it is no "1".
INSTANTIATE_TEST_SUITE_P(Values, ConfigBoolTest,
                         ::testing::Values(BoolCase{"1", true}, BoolCase{"10", true},
                                           BoolCase{"1abc", true}, BoolCase{"0", false},
                                           BoolCase{"true", false}, BoolCase{"", false},
                                           BoolCase{" 1", false}));

struct IntCase {
  std::string value;
  int expected;
};

void PrintTo(const IntCase& c, std::ostream* os) {
  *os << ::testing::PrintToString(c.value);
}

class ConfigIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ConfigIntTest, ReadsTheLeadingNumber) {
  // The minimum length starts at 11 here, so the 0 expected for "abc" and "" must have been
  // written by the parser.
  SettingsValues parsed = Distinct();
  ParseConfigText(Entry("(int)minimum song length (sec)", GetParam().value), parsed);
  EXPECT_EQ(parsed.minSongLength, GetParam().expected) << '"' << GetParam().value << '"';
}

// Blanks before the number are skipped and text after it is ignored, so " 120s" gives 120. No
// number at all gives 0, and 99999999999, too large for an int, stops at INT_MAX instead of
// wrapping around.
INSTANTIATE_TEST_SUITE_P(Values, ConfigIntTest,
                         ::testing::Values(IntCase{"-5", -5}, IntCase{"abc", 0}, IntCase{"", 0},
                                           IntCase{" 120s", 120}, IntCase{"99999999999", INT_MAX}));

class UnknownKeyTest : public ::testing::TestWithParam<std::string> {};

// The value 7 occurs in none of the fields, so any key wrongly accepted would change the struct.
TEST_P(UnknownKeyTest, IsNotRecognised) {
  SettingsValues parsed = Distinct();
  ParseConfigText(Entry(GetParam(), "7"), parsed);
  EXPECT_EQ(parsed, Distinct());
}

// Keys are compared byte for byte. Each of these differs from a real key in one way: a blank
// before or after it, the case of a letter, a character missing or added, no type in front, or no
// key at all.
INSTANTIATE_TEST_SUITE_P(Keys, UnknownKeyTest,
                         ::testing::Values(" (int)maximum searches", "(int)maximum searches ",
                                           "(INT)maximum searches", "(int)Maximum searches",
                                           "(int)maximum search", "(int)maximum searches x",
                                           "maximum searches", ""));

// Entries are applied in the order of the text, so the 3 is set first and then replaced by the 8.
TEST(ParseConfigText, LaterOfTwoEqualKeysWins) {
  SettingsValues parsed = Distinct();
  ParseConfigText(Entry("(int)maximum searches", "3") + Entry("(int)maximum searches", "8"),
                  parsed);
  EXPECT_EQ(parsed.maxSearches, 8);
}

TEST(ParseConfigText, FieldsWithoutTheirKeyKeepTheirValues) {
  SettingsValues parsed = Distinct();
  ParseConfigText(Entry("(CString)winamp install directory", "/opt/winamp"), parsed);
  SettingsValues expected = Distinct();
  expected.winampDir = "/opt/winamp";
  EXPECT_EQ(parsed, expected);
}

// An entry has to close on its own line. The first one must not take a quote from the line after
// it, so the searches stay at 33; the second is read as usual and gives 600; the last one is cut
// off by the end of the text and leaves the minimum at 11.
TEST(ParseConfigText, DropsAnEntryWithoutClosingQuoteAndReadsTheNextLine) {
  SettingsValues parsed = Distinct();
  ParseConfigText(
      "(int)maximum searches=\"7\r\n(int)maximum song length (sec)=\"600\"\r\n"
      "(int)minimum song length (sec)=\"5",
      parsed);
  SettingsValues expected = Distinct();
  expected.maxSongLength = 600;
  EXPECT_EQ(parsed, expected);
}

// None of these lines may stop the parsing: the good entry after the section, the comment, the
// empty key and the unquoted value must still be read.
TEST(ParseConfigText, SkipsUnknownAndMalformedLines) {
  SettingsValues parsed = Distinct();
  ParseConfigText("[section]\r\n; comment\r\n=\"\"\r\n\"\"\r\nkey=value\r\n\r\n" +
                      Entry("(int)maximum searches", "2") + "(int)maximum searches=2\r\n",
                  parsed);
  SettingsValues expected = Distinct();
  expected.maxSearches = 2;
  EXPECT_EQ(parsed, expected);
}

TEST(ParseConfigText, EmptyTextChangesNothing) {
  SettingsValues parsed;
  ParseConfigText("", parsed);
  EXPECT_EQ(parsed, SettingsValues{});
}

// The seed fixes the sequence, and std::mt19937 gives the same numbers on every platform, so a
// failure can be repeated.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

TEST(ParseConfigText, ReadsEntriesAmidBinaryData) {
  // The "\n" ends whatever line the random bytes were in, so the entry starts a line of its own.
  // Its CR LF separates it from the bytes that follow.
  std::string text = RandomBytes(64 * 1024, 1) + "\n" +
                     Entry("(CString)default download directory", std::string("d\0x", 3)) +
                     RandomBytes(64 * 1024, 2);
  // Makes sure that the input really has a NUL, since a parser working on C strings would stop
  // there.
  ASSERT_NE(text.find('\0'), std::string::npos);
  SettingsValues parsed = Distinct();
  ParseConfigText(text, parsed);
  SettingsValues expected = Distinct();
  expected.downloadDir = std::string("d\0x", 3);
  EXPECT_EQ(parsed, expected);
}

TEST(ParseConfigText, TakesAFileWithoutLineEndsAsOneLine) {
  // One megabyte without LF and without quotes after a complete entry: its value ends at the
  // entry's own closing quote.
  std::string junk = RandomBytes(1024 * 1024, 3);
  std::erase(junk, '\n');
  // Values may hold quotes themselves, so a quote left in the junk could be taken for the one that
  // closes the value.
  std::erase(junk, '"');
  SettingsValues parsed = Distinct();
  ParseConfigText("(int)maximum searches=\"5\"" + junk, parsed);
  SettingsValues expected = Distinct();
  expected.maxSearches = 5;
  EXPECT_EQ(parsed, expected);
}

// The number of unknown lines has no limit that would keep a later entry from being read.
TEST(ParseConfigText, ReadsTheKnownKeyAfter100000UnknownLines) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += Entry("(int)unknown " + std::to_string(i), "1");
  text += Entry("(int)maximum searches", "9");
  SettingsValues parsed = Distinct();
  ParseConfigText(text, parsed);
  SettingsValues expected = Distinct();
  expected.maxSearches = 9;
  EXPECT_EQ(parsed, expected);
}

// The system's text for an errno value. It is looked up instead of spelled out, as the wording can
// differ between systems.
std::string Reason(int error) {
  return std::generic_category().message(error);
}

TEST(ReadConfigFile, LoadsAWrittenFile) {
  TempDir dir;
  WriteFile(dir.File(kConfigFileName), FormatConfigText(WithAwkwardValues()));
  SettingsValues values;
  const ConfigReadResult result = ReadConfigFile(dir.File(kConfigFileName), values);
  EXPECT_EQ(result.status, ConfigReadStatus::Loaded);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(values, WithAwkwardValues());
}

// An empty file counts as loaded, so the values stay the initial ones and are not replaced by the
// first-run defaults.
TEST(ReadConfigFile, EmptyFileLoadsAndKeepsTheInitialValues) {
  TempDir dir;
  WriteFile(dir.File(kConfigFileName), "");
  SettingsValues values;
  EXPECT_EQ(ReadConfigFile(dir.File(kConfigFileName), values).status, ConfigReadStatus::Loaded);
  EXPECT_EQ(values, SettingsValues{});
}

TEST(ReadConfigFile, MissingFileFailsToOpen) {
  TempDir dir;
  SettingsValues values = Distinct();
  const ConfigReadResult result = ReadConfigFile(dir.File(kConfigFileName), values);
  EXPECT_EQ(result.status, ConfigReadStatus::OpenFailed);
  EXPECT_EQ(result.error, Reason(ENOENT));
  // A failed read must leave the caller's values alone, so they can still be used after the error.
  EXPECT_EQ(values, Distinct());
}

TEST(ReadConfigFile, UnreadableFileFailsToOpen) {
  TempDir dir;
  WriteFile(dir.File(kConfigFileName), FormatConfigText(SettingsValues::FirstRunDefaults()));
  // Mode 0 takes the read permission from the owner too, but a process running as root may read
  // the file all the same.
  ASSERT_EQ(chmod(dir.File(kConfigFileName).c_str(), 0), 0);
  SettingsValues values;
  // Makes the permission bits count for this thread. Where that cannot be done the file would
  // open, so the test is skipped instead of failing.
  testing::PermissionBitsApply bits;
  if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
  EXPECT_EQ(ReadConfigFile(dir.File(kConfigFileName), values).status, ConfigReadStatus::OpenFailed);
}

// A directory named config.ini cannot be opened as a file, as a missing one cannot.
TEST(ReadConfigFile, DirectoryFailsToOpen) {
  // On Linux a directory can be opened for reading and fails with EISDIR only when it is read. It
  // has to be reported as a failure to open all the same, with that reason.
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File(kConfigFileName)));
  SettingsValues values = Distinct();
  const ConfigReadResult result = ReadConfigFile(dir.File(kConfigFileName), values);
  EXPECT_EQ(result.status, ConfigReadStatus::OpenFailed);
  EXPECT_EQ(result.error, Reason(EISDIR));
  EXPECT_EQ(values, Distinct());
}

// Ten entries take a few hundred bytes: a file of up to 1 MiB is read, a larger one is
// refused before it is read (a sparse file, so the test costs no disk).
TEST(ReadConfigFile, ReadsUpTo1MiBAndRefusesALargerFileUnread) {
  constexpr off_t kMiB = 1024 * 1024;
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  std::string atBound = Entry("(int)maximum searches", "5");
  // Fills the file with blanks to exactly 1 MiB, the largest size still read. The entry in front
  // shows that the content was parsed and not just accepted.
  atBound.resize(kMiB, ' ');
  WriteFile(path, atBound);
  SettingsValues values = Distinct();
  EXPECT_EQ(ReadConfigFile(path, values).status, ConfigReadStatus::Loaded);
  EXPECT_EQ(values.maxSearches, 5);

  // One byte over the bound. truncate lengthens the file with a zero byte and keeps the entry at
  // its start, so if the file were read the searches would become 5 instead of staying at 33.
  ASSERT_EQ(truncate(path.c_str(), kMiB + 1), 0);
  values = Distinct();
  const ConfigReadResult result = ReadConfigFile(path, values);
  EXPECT_EQ(result.status, ConfigReadStatus::OpenFailed);
  EXPECT_EQ(result.error, "config.ini is larger than 1 MiB");
  EXPECT_EQ(values, Distinct());
}

// What start-up goes on: a missing file is a plain first run; one that is there but cannot be
// opened as a file is a first run too, and says why, for those who can tell the user.
TEST(LoadStartSettings, AnExistingFileThatCannotBeOpenedIsAFirstRunWithItsReason) {
  // Takes one path through three states: nothing there, a directory, then a proper file. Both
  // first-run cases must give the same values as FirstRunSettings() and differ just in openError,
  // which stays empty for a file that is simply missing.
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  const StartSettings missing = LoadStartSettings(path);
  EXPECT_TRUE(missing.firstRun);
  EXPECT_EQ(missing.values, FirstRunSettings());
  EXPECT_EQ(missing.openError, "");

  ASSERT_TRUE(std::filesystem::create_directory(path));
  const StartSettings directory = LoadStartSettings(path);
  EXPECT_TRUE(directory.firstRun);
  EXPECT_EQ(directory.values, FirstRunSettings());
  EXPECT_EQ(directory.openError, Reason(EISDIR));
  EXPECT_EQ(directory.readError, "");

  // The directory has to go before a file can take its name. The values then come from the file,
  // not from the first run.
  ASSERT_TRUE(std::filesystem::remove(path));
  WriteFile(path, FormatConfigText(Distinct()));
  const StartSettings loaded = LoadStartSettings(path);
  EXPECT_FALSE(loaded.firstRun);
  EXPECT_EQ(loaded.values, Distinct());
  EXPECT_EQ(loaded.openError, "");
}

// A file Velmora wrote, whatever its values were.
std::string WrittenBefore() {
  // Used as the old content in the tests of writing. It is in Velmora's own form, so the write is
  // not refused as another program's file.
  return FormatConfigText(SettingsValues{});
}

TEST(WriteConfigFile, WritesTheFormattedText) {
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  // The file already has every entry with other values, so merging the new ones into it must give
  // the same bytes as formatting them from nothing.
  WriteFile(path, FormatConfigText(Distinct()));
  ASSERT_EQ(WriteConfigFile(path, WithAwkwardValues()), std::nullopt);
  EXPECT_EQ(ReadFile(path), FormatConfigText(WithAwkwardValues()));
}

class WriteConfigFailureTest : public ::testing::TestWithParam<std::string> {};

// Both paths have a parent in which no file can be created. The error must give a reason, the
// missing directory must not be created to make the write work, and the regular file standing in a
// directory's place must keep its content.
TEST_P(WriteConfigFailureTest, ReportsTheReasonAndCreatesNothing) {
  TempDir dir;
  WriteFile(dir.File("plain"), "keep me");
  const std::string path = dir.File(GetParam());
  const std::optional<std::string> error = WriteConfigFile(path, Distinct());
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->empty());
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(ReadFile(dir.File("plain")), "keep me");
}

// A directory that does not exist, and a "directory" that is a regular file.
INSTANTIATE_TEST_SUITE_P(Paths, WriteConfigFailureTest,
                         ::testing::Values("missing/config.ini", "plain/config.ini"));

TEST(WriteConfigFile, LeavesAFileInADirectoryThatRefusesWritesIntact) {
  TempDir dir;
  const std::string sub = dir.File("locked");
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  const std::string path = sub + "/" + kConfigFileName;
  WriteFile(path, WrittenBefore());
  // Both the file and its directory are made read-only, so neither writing into the file nor
  // creating another one beside it can work.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
  {
    // The permission check lasts for this block alone and ends before the file is read back.
    testing::PermissionBitsApply bits;
    if (!bits.Active()) GTEST_SKIP() << "cannot make permission bits bind this thread";
    EXPECT_EQ(WriteConfigFile(path, Distinct()), Reason(EACCES));
  }
  EXPECT_EQ(ReadFile(path), WrittenBefore());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type bits that st_mode also holds and leaves the permissions with the
  // set-user, set-group and sticky bits, so the result can be compared with an octal mode.
  return info.st_mode & 07777;
}

TEST(WriteConfigFile, KeepsTheModeOfAnExistingFile) {
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  // The content is written first and the mode set after it, so each round starts with exactly this
  // mode. The three differ in who besides the owner may read, so a mode taken from the umask could
  // not match them all.
  for (const mode_t mode : {0600u, 0640u, 0604u}) {
    WriteFile(path, WrittenBefore());
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(WriteConfigFile(path, Distinct()), std::nullopt);
    EXPECT_EQ(ModeOf(path), mode);
  }
}

TEST(WriteConfigFile, GivesANewFileTheModeTheUmaskAllows) {
  TempDir dir;
  // A new file asks for 0666, and a umask of 027 takes away group write and everything for others:
  // 0666 without 027 is 0640.
  const mode_t previous = umask(027);
  const std::optional<std::string> error = WriteConfigFile(dir.File(kConfigFileName), Distinct());
  // The umask belongs to the whole process, so it is put back before any check can leave the test.
  umask(previous);
  ASSERT_EQ(error, std::nullopt);
  EXPECT_EQ(ModeOf(dir.File(kConfigFileName)), 0640u);
}

TEST(WriteConfigFile, WritesThroughSymbolicLinks) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("real")));
  const std::string target = dir.File("real/settings.ini");
  WriteFile(target, WrittenBefore());
  // config.ini -> hop (relative) -> real/settings.ini (absolute)
  ASSERT_EQ(symlink(target.c_str(), dir.File("hop").c_str()), 0);
  // "hop" is a relative target, to be resolved against the directory of the link and not the
  // current one. Together with the absolute link above it makes a chain of two, which the write
  // has to follow to its end.
  ASSERT_EQ(symlink("hop", dir.File(kConfigFileName).c_str()), 0);

  ASSERT_EQ(WriteConfigFile(dir.File(kConfigFileName), Distinct()), std::nullopt);
  // Both links must still be links. A write that replaced the path itself would leave a plain file
  // here and the old content in the target.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File(kConfigFileName)));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("hop")));
  EXPECT_EQ(ReadFile(target), FormatConfigText(Distinct()));
}

// The link points at a file that does not exist yet. The write creates that file beside the link
// instead of failing or replacing the link.
TEST(WriteConfigFile, ADanglingLinkGetsItsTargetCreated) {
  TempDir dir;
  ASSERT_EQ(symlink("target.ini", dir.File(kConfigFileName).c_str()), 0);
  ASSERT_EQ(WriteConfigFile(dir.File(kConfigFileName), Distinct()), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File(kConfigFileName)));
  EXPECT_EQ(ReadFile(dir.File("target.ini")), FormatConfigText(Distinct()));
}

// Stand-ins named like the players in a folder that is all of PATH, and a Wine prefix of the
// test's own.
class FirstRunSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.File("bin"));
    std::filesystem::create_directories(dir.File("calls"));
  }
  // With executable set to false the file is there but cannot be run, which must not count as an
  // installed player.
  void Install(const std::string& program, bool executable = true) {
    RecordingProgram(dir.File("bin/" + program), dir.File("calls"), executable);
  }
  static SettingsValues WithCommands(const char* play, const char* enqueue) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.playCommand = play;
    values.enqueueCommand = enqueue;
    return values;
  }

  // Declared first because the two variables below are set from it. Members are destroyed in
  // reverse order, so the environment is put back before the directory goes.
  TempDir dir;
  // PATH is nothing but the test's own folder, so a player installed on the machine cannot change
  // the result.
  ScopedEnv path_{"PATH", dir.File("bin")};
  ScopedEnv wine_{"WINEPREFIX", dir.File("wine")};
};

// Adds players step by step and asks again each time. The choice follows a fixed order of
// preference, not the order of installing: vlc comes before qmmp though it was added later, and
// audacious before both once it can be run.
TEST_F(FirstRunSettingsTest, WithoutWinampTheFirstPlayerFoundFillsBothCommands) {
  EXPECT_EQ(FirstRunSettings(), SettingsValues::FirstRunDefaults()) << "no player: Winamp's";
  Install("audacious", false);  // not executable: not a player
  Install("qmmp");
  Install("vlc");
  EXPECT_EQ(FirstRunSettings(),
            WithCommands("vlc --one-instance %U", "vlc --one-instance --playlist-enqueue %U"));
  Install("audacious");
  EXPECT_EQ(FirstRunSettings(), WithCommands("audacious -E %U", "audacious -e %U"));
}

TEST_F(FirstRunSettingsTest, WinampInTheWineDriveKeepsTheCommandsEmpty) {
  Install("deadbeef");
  // Wine keeps its drives as entries under "dosdevices" in the prefix, so this is the default
  // Winamp folder, C:\Program Files\Winamp, as a path of the host.
  const std::string winamp = dir.File("wine/dosdevices/c:/Program Files/Winamp");
  std::filesystem::create_directories(winamp);
  EXPECT_EQ(FirstRunSettings(), WithCommands("deadbeef %U", "deadbeef --queue %U"))
      << "a Winamp folder without winamp.exe is no Winamp";
  RecordingProgram(winamp + "/winamp.exe", dir.File("calls"));
  // With winamp.exe in place both commands are empty again although deadbeef is still installed: a
  // Winamp that is found goes before any other player.
  EXPECT_EQ(FirstRunSettings(), SettingsValues::FirstRunDefaults());
}

}  // namespace
// A switch of an engine the table in use lacks (its engines.json entry missing today) is
// kept as written and written back after the other entries, once; a switch of an engine the
// table has is that engine's, never kept twice. Only switches are kept.
TEST(ParseConfigText, KeepsTheSwitchesOfEnginesTheTableLacks) {
  SettingsValues values;
  // For a kept switch the first of two entries counts, so jamendo stays "1"; for a known key the
  // later one wins. The number is no switch, and the broken line has no closing quote, so neither
  // is kept.
  ParseConfigText(Entry("(bool)jamendo", "1") + Entry("(bool)archive", "1") +
                      Entry("(bool)jamendo", "0") + Entry("(int)other number", "5") +
                      Entry("(bool)feed", "0") + "(bool)broken=\"1\r\n",
                  values);
  EXPECT_EQ(values.otherSwitches,
            (std::vector<std::string>{"(bool)jamendo=\"1\"", "(bool)feed=\"0\""}));
  EXPECT_TRUE(values.engineEnabled[BlogPlaylists + 2]) << "the archive engine's own switch";
  const std::string text = FormatConfigText(values);
  EXPECT_TRUE(text.ends_with("(bool)archive=\"1\"\r\n(bool)jamendo=\"1\"\r\n(bool)feed=\"0\"\r\n"))
      << text;
  SettingsValues again;
  ParseConfigText(text, again);
  // Reading the written text gives the same values, and writing them once more gives the same
  // text, so the kept switches do not pile up from one save to the next.
  EXPECT_EQ(again, values);
  EXPECT_EQ(FormatConfigText(again), text);
}

// The lines of a formatted text, each with its CR LF, but those of the keys named.
std::string FormattedLinesBut(const SettingsValues& values, const std::vector<std::string>& keys) {
  const std::string all = FormatConfigText(values);
  std::string kept;
  for (std::size_t start = 0; start < all.size();) {
    // Steps past the CR LF. Every line of a formatted text ends with one, so the search always
    // finds it.
    const std::size_t end = all.find("\r\n", start) + 2;
    const std::string line = all.substr(start, end - start);
    const bool named = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
      // The key is compared together with its =\" so that it does not also match a longer key that
      // begins with it.
      return line.starts_with(key + "=\"");
    });
    if (!named) kept += line;
    start = end;
  }
  return kept;
}

// Every line Velmora does not know stays byte for byte in its place, with its own line end:
// a comment, blank lines, an INI section, an unknown entry, a switch of an engine the table
// lacks, a last line without a line end. Known entries take the new value where they are,
// keeping what follows the value and their line end; the missing ones follow in their fixed
// order.
TEST(MergeConfigText, KeepsEveryLineItDoesNotKnowByteForByteInItsPlace) {
  const std::string current =
      "; written by hand\r\n"
      "(bool)save mp3 files only=\"1\"\n"
      "\r\n"
      "   \t\r\n"
      "[Velmora]\r\n"
      "(int)unknown=\"1\"\r\n"
      "(bool)jamendo=\"1\"\r\n"
      "(int)maximum searches=\"3\" ; six was too many\r\n"
      "\xE9t\xE9\x01\r\r\n"
      "last line without end";
  // The values are read from the same text first, so the jamendo switch is among them. Two fields
  // are then changed, as a user would, to see that just their values are replaced.
  SettingsValues values;
  ParseConfigText(current, values);
  values.saveMp3Only = false;
  values.maxSearches = 9;
  const std::string merged = MergeConfigText(current, values);
  // The last line had no line end and gets one, or the first missing entry would be joined to it.
  // The entries already in the text, jamendo's included, are left out of the added block so that
  // none appears twice.
  EXPECT_EQ(merged,
            "; written by hand\r\n"
            "(bool)save mp3 files only=\"0\"\n"
            "\r\n"
            "   \t\r\n"
            "[Velmora]\r\n"
            "(int)unknown=\"1\"\r\n"
            "(bool)jamendo=\"1\"\r\n"
            "(int)maximum searches=\"9\" ; six was too many\r\n"
            "\xE9t\xE9\x01\r\r\n"
            "last line without end\r\n" +
                FormattedLinesBut(values, {"(bool)save mp3 files only", "(int)maximum searches",
                                           "(bool)jamendo"}));
  // The merged text must also read back as the values it was made from, and merging them into it
  // again must find nothing left to add.
  SettingsValues again;
  ParseConfigText(merged, again);
  EXPECT_EQ(again, values);
  EXPECT_EQ(MergeConfigText(merged, values), merged) << "a second Apply changes nothing";
}

TEST(MergeConfigText, OfAFileVelmoraWroteIsTheFormattedText) {
  // With no text to keep, merging is the same as formatting.
  EXPECT_EQ(MergeConfigText("", Distinct()), FormatConfigText(Distinct()));
  EXPECT_EQ(MergeConfigText(FormatConfigText(SettingsValues{}), Distinct()),
            FormatConfigText(Distinct()));
  SettingsValues kept = Distinct();
  kept.otherSwitches = {"(bool)feed=\"1\""};
  EXPECT_EQ(MergeConfigText(FormatConfigText(SettingsValues{}), kept), FormatConfigText(kept))
      << "a kept switch the file no longer has is written after the entries";
  // Entries keep the line end of the line they stand on, so a file with LF alone does not end up
  // with a mix of both.
  std::string lfOnly = FormatConfigText(SettingsValues{});
  std::erase(lfOnly, '\r');
  std::string expected = FormatConfigText(Distinct());
  std::erase(expected, '\r');
  EXPECT_EQ(MergeConfigText(lfOnly, Distinct()), expected) << "LF lines stay LF lines";
}

TEST(IsForeignConfigText, IsAFileWithTextAndNoLineInVelmorasForm) {
  // One line of the right form makes the file Velmora's, whatever surrounds it. That form needs a
  // type of bool, int or CString in exactly this spelling, a key that is not empty, and a closing
  // quote; the key need not be a known one. Text that is empty or blank is not foreign either, as
  // it holds nothing that could be lost.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {"\r\n\n  \t\r\n", false},
      {"(int)maximum searches=\"4\"", false},
      {"[General]\r\ngeometry=1\r\n(CString)default download directory=\"\"\r\n", false},
      {"# comment\n(bool)a key of another engine=\"1\"\r\n", false},
      {"(int)unknown=\"1\"(bool)x=\"0\"", false},
      {"[General]\r\ngeometry=\"@ByteArray(x)\"\r\nstate=3\r\n", true},
      {"x", true},
      {std::string(5000, 'x') + "\r\n", true},
      {"(bool)=\"1\"\r\n", true},
      {"(int)no closing quote=\"1\r\n", true},
      {"(Bool)case=\"1\"\r\n", true},
      {"(float)ratio=\"1.5\"\r\n", true},
      {"key=\"value\"\r\n", true},
      {std::string("\x00\x01\xff", 3), true},
  };
  for (const auto& [text, foreign] : cases) {
    EXPECT_EQ(IsForeignConfigText(text), foreign) << ::testing::PrintToString(text);
  }
}

// Another program's file, or one that cannot be read whole, is never rewritten: what it holds
// would be lost.
TEST(WriteConfigFile, RefusesAnotherProgramsFileAndLeavesItByteEqual) {
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  // One line looks close to an entry, with its quoted value, but has no type in front, so the
  // whole file is foreign. The mixed line ends and the last line without one would show any
  // rewriting.
  const std::string foreign = "[General]\r\nwindow=\"maximised\"\n\n# the end";
  WriteFile(path, foreign);
  EXPECT_EQ(WriteConfigFile(path, Distinct()), std::string(kForeignConfigRefused));
  EXPECT_EQ(ReadFile(path), foreign);

  WriteFile(path, FormatConfigText(SettingsValues{}));
  // The content in front is Velmora's own, so the size is the one reason to refuse it. A file that
  // is too large to be read whole could not be merged, and the unread part would be lost.
  ASSERT_EQ(truncate(path.c_str(), 1024 * 1024 + 1), 0);
  EXPECT_EQ(WriteConfigFile(path, Distinct()), "config.ini is larger than 1 MiB");
  EXPECT_EQ(std::filesystem::file_size(path), 1024u * 1024u + 1u);
}

TEST(WriteConfigFile, KeepsTheLinesItDoesNotKnow) {
  TempDir dir;
  const std::string path = dir.File(kConfigFileName);
  // A comment before the entries, and a blank line and a section after them. No entry is missing,
  // so nothing is added behind the section, and the new values take the places of the old ones
  // between the kept lines.
  const std::string mine = "# my settings\r\n" + FormatConfigText(SettingsValues{}) + "\r\n[x]\n";
  WriteFile(path, mine);
  ASSERT_EQ(WriteConfigFile(path, Distinct()), std::nullopt);
  EXPECT_EQ(ReadFile(path), "# my settings\r\n" + FormatConfigText(Distinct()) + "\r\n[x]\n");
}

}  // namespace velmora
