/*
 * Writes texts into tiny MP3, Ogg, FLAC and M4A files with WriteFileTags, then reads them back
 * with TagLib's own classes or compares the raw bytes. The file tests follow one path: build the
 * bytes, put them in a temporary folder, tag them, look at the result. A result of std::nullopt
 * means there is nothing to tell, while a read-only file gives a text instead. The last test
 * touches no file and checks how TagsFor turns a search result into tags.
 */
#include "downloads/FileTags.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "downloads/TinyAudioFiles.h"
#include "support/TempDir.h"

namespace velmora {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The values are set by position: artist, title, album, page, licence URL, licence name,
// attribution. All are string literals, so swapping two text fields in FileTags would still
// compile and put texts under the wrong tags.
FileTags SourceTags() {
  return {"AC/DC",
          "Thunder: Live",
          "Back in Black",
          "https://www.jamendo.com/track/101464",
          "https://creativecommons.org/licenses/by-nc-sa/3.0/",
          "by-nc-sa 3.0",
          "\"Thunder\" by AC/DC is licensed under CC BY-NC-SA 3.0."};
}

std::string Property(const std::string& path, const char* key) {
  // False skips the audio properties, which no test here reads.
  const TagLib::FileRef file(path.c_str(), false);
  // A file that cannot be opened gives a text of its own, so a failure tells it from a missing
  // property, which reads as an empty string.
  if (file.isNull()) return "(no file)";
  return file.file()->properties()[key].toString().to8Bit(true);
}

// The M4A's items are its own; the others' are read through TagLib's property names.
std::string M4aItem(const std::string& path, const char* key) {
  TagLib::MP4::File file(path.c_str(), false);
  // isValid() comes first, so tag() is not used on a file that failed to parse. Such a file and a
  // missing item both give an empty string.
  if (!file.isValid() || !file.tag()->contains(key)) return "";
  return file.tag()->item(key).toStringList().toString().to8Bit(true);
}

struct FormatCase {
  const char* name;
  std::function<std::string()> make;
};

// The extension matters: the tests choose between M4aItem and Property by it, and TagLib's FileRef
// uses it to pick a reader.
const FormatCase kFormats[] = {
    {"song.mp3", testing::TinyMp3},
    {"song.ogg", testing::TinyOggVorbis},
    {"song.flac", testing::TinyFlac},
    {"song.m4a", testing::TinyM4a},
};

TEST(FileTagsTest, EachFormatGetsTheSourcesTextsAndReadsThemBack) {
  TempDir dir;
  const FileTags tags = SourceTags();
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string path = dir.File(format.name);
    WriteFile(path, format.make());
    EXPECT_EQ(WriteFileTags(path, tags), std::nullopt);
    if (std::string(format.name).ends_with(".m4a")) {
      // \251 is octal for the byte 0xA9 that starts these item names. An octal escape ends after
      // three digits; written as \xA9, it would take the A of ART or the a of alb as a further hex
      // digit.
      EXPECT_EQ(M4aItem(path, "\251ART"), "AC/DC");
      EXPECT_EQ(M4aItem(path, "\251nam"), "Thunder: Live");
      EXPECT_EQ(M4aItem(path, "\251alb"), "Back in Black");
      EXPECT_EQ(M4aItem(path, "----:com.apple.iTunes:COPYRIGHTURL"), tags.licenseUrl);
      EXPECT_EQ(M4aItem(path, "----:com.apple.iTunes:AUDIOSOURCEWEBPAGE"), tags.page);
      EXPECT_EQ(M4aItem(path, "----:com.apple.iTunes:LICENSE"), tags.licenseName);
      EXPECT_EQ(M4aItem(path, "----:com.apple.iTunes:ATTRIBUTION"), tags.attribution);
      continue;
    }
    EXPECT_EQ(Property(path, "ARTIST"), "AC/DC");
    EXPECT_EQ(Property(path, "TITLE"), "Thunder: Live");
    EXPECT_EQ(Property(path, "ALBUM"), "Back in Black");
    EXPECT_EQ(Property(path, "AUDIOSOURCEWEBPAGE"), tags.page);
    EXPECT_EQ(Property(path, "COPYRIGHTURL"), tags.licenseUrl);
    EXPECT_EQ(Property(path, "LICENSE"), tags.licenseName);
    EXPECT_EQ(Property(path, "ATTRIBUTION"), tags.attribution);
  }
}

// ID3v2.4, its source page as WOAS and its licence as WCOP, the song's bytes after it as
// they came.
TEST(FileTagsTest, AnMp3GetsAnId3v24TagInFrontOfItsUntouchedFrames) {
  TempDir dir;
  const std::string path = dir.File("song.mp3");
  const std::string song = testing::TinyMp3();
  WriteFile(path, song);
  ASSERT_EQ(WriteFileTags(path, SourceTags()), std::nullopt);
  const std::string tagged = ReadFile(path);
  // Guards the subtraction below: the sizes are unsigned, so a shorter file would wrap to a huge
  // offset and substr would throw.
  ASSERT_GT(tagged.size(), song.size());
  EXPECT_EQ(tagged.substr(tagged.size() - song.size()), song);
  TagLib::MPEG::File file(path.c_str(), false);
  ASSERT_TRUE(file.hasID3v2Tag());
  EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
  const TagLib::ID3v2::FrameListMap& frames = file.ID3v2Tag()->frameListMap();
  ASSERT_FALSE(frames["WOAS"].isEmpty());
  EXPECT_EQ(frames["WOAS"].front()->toString().to8Bit(true), SourceTags().page);
  ASSERT_FALSE(frames["WCOP"].isEmpty());
  EXPECT_EQ(frames["WCOP"].front()->toString().to8Bit(true), SourceTags().licenseUrl);
  // The size gained is the tag's whole length, so the first audio frame must start right there,
  // with no stray bytes between.
  EXPECT_EQ(file.firstFrameOffset(), static_cast<long>(tagged.size() - song.size()));
}

// A tag that outgrows its place takes room at the file's start: from the file system where it
// inserts a range (ext4, XFS), else by TagLib moving the song (tmpfs); the song's bytes stay.
TEST(FileTagsTest, AGrowingMp3TagMovesNoByteOfTheSongOutOfOrder) {
  TempDir here;
  std::vector<std::string> folders = {here.path()};
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) {
    char pattern[] = "/dev/shm/velmora-tags-XXXXXX";
    // mkdtemp writes the made name over the X's, so pattern must be a writable array. Without
    // /dev/shm only the first folder is tested.
    if (::mkdtemp(pattern) != nullptr) folders.emplace_back(pattern);
  }
  const std::string song = testing::TinyMp3();
  FileTags small;
  small.title = "T";
  FileTags large = SourceTags();
  // A tag of three short texts takes 4096 bytes in FileTagsThreadsTest.cpp, so 6000 letters alone
  // outgrow such a tag. The song is 40 frames of 144 bytes, 5760 in all, so the result must exceed
  // 11760 bytes.
  large.attribution = std::string(6000, 'a');
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::string path = folder + "/grow.mp3";
    WriteFile(path, song);
    ASSERT_EQ(WriteFileTags(path, small), std::nullopt);
    ASSERT_EQ(WriteFileTags(path, large), std::nullopt);
    const std::string tagged = ReadFile(path);
    ASSERT_GT(tagged.size(), song.size() + 6000);
    EXPECT_EQ(tagged.substr(tagged.size() - song.size()), song);
    // The title of the first write stays, although the second brings "Thunder: Live"; the artist,
    // empty until then, is filled.
    EXPECT_EQ(Property(path, "TITLE"), "T");
    EXPECT_EQ(Property(path, "ATTRIBUTION"), large.attribution);
    EXPECT_EQ(Property(path, "ARTIST"), "AC/DC");
    std::filesystem::remove(path, error);
  }
  if (folders.size() > 1) std::filesystem::remove_all(folders.back(), error);
}

// Keeping is decided field by field: the first write sets only artist and licence name, so the
// second, with all seven texts, may add title and attribution but not replace those two.
TEST(FileTagsTest, TagsAlreadyThereAreKeptAndOnlyEmptyOnesFilled) {
  TempDir dir;
  FileTags first;
  first.artist = "Kept Artist";
  first.licenseName = "cc0";
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string path = dir.File(format.name);
    WriteFile(path, format.make());
    ASSERT_EQ(WriteFileTags(path, first), std::nullopt);
    ASSERT_EQ(WriteFileTags(path, SourceTags()), std::nullopt);
    if (std::string(format.name).ends_with(".m4a")) {
      EXPECT_EQ(M4aItem(path, "\251ART"), "Kept Artist");
      EXPECT_EQ(M4aItem(path, "\251nam"), "Thunder: Live");
      EXPECT_EQ(M4aItem(path, "----:com.apple.iTunes:LICENSE"), "cc0");
      continue;
    }
    EXPECT_EQ(Property(path, "ARTIST"), "Kept Artist");
    EXPECT_EQ(Property(path, "LICENSE"), "cc0");
    EXPECT_EQ(Property(path, "TITLE"), "Thunder: Live");
    EXPECT_EQ(Property(path, "ATTRIBUTION"), SourceTags().attribution);
    // Nothing left to fill: the file stays byte for byte.
    const std::string before = ReadFile(path);
    EXPECT_EQ(WriteFileTags(path, SourceTags()), std::nullopt);
    EXPECT_EQ(ReadFile(path), before);
  }
}

// A file whose owner may not write it (root included) stays as it arrived, and says why.
TEST(FileTagsTest, AReadOnlyFileStaysAsItArrivedAndSaysWhy) {
  TempDir dir;
  for (const FormatCase& format : kFormats) {
    SCOPED_TRACE(format.name);
    const std::string path = dir.File(format.name);
    const std::string song = format.make();
    WriteFile(path, song);
    // 0444 clears every write bit. Root may open such a file for writing all the same, so a
    // refused open alone could not produce the expected note there.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(WriteFileTags(path, SourceTags()), "tags not written: the file cannot be written");
    EXPECT_EQ(ReadFile(path), song);
  }
}

// A file none of the formats' readers takes is placed as it came, with no note: it is no
// file that has tags of these kinds.
TEST(FileTagsTest, AFileTagLibCannotReadIsLeftUntouched) {
  TempDir dir;
  // Some cases begin with a real format's signature and then break off into nonsense; the others
  // are a web page and an empty file. The third holds NUL bytes, so its length is given: 4 + 14 =
  // 18. Its literal is split because \x10 would otherwise take the f of ftyp as a hex digit.
  const std::string cases[] = {
      "OggS" + std::string(60, '\x01'),
      "fLaC" + std::string(3, '\x7F'),
      std::string("\0\0\0\x10"
                  "ftypM4A broken",
                  18),
      "ID3" + std::string(20, '\xFF'),
      "<html>Not Found</html>",
      "",
  };
  for (const std::string& bytes : cases) {
    const std::string path = dir.File("odd.mp3");
    WriteFile(path, bytes);
    EXPECT_EQ(WriteFileTags(path, SourceTags()), std::nullopt) << bytes;
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

TEST(FileTagsTest, AHitsTagsAreItsSourcesTextsElseItsTitleSplit) {
  HitSource source;
  source.artist = "AC/DC";
  source.title = "Thunder";
  source.album = "Live";
  source.page = "https://archive.org/details/acdc";
  source.licenseUrl = "https://creativecommons.org/licenses/by/4.0/";
  SearchResult service{200, "AC/DC - Thunder", "http://a.example/t.mp3"};
  service.source = SharedHitSource(source);
  // The licence name and attribution stay empty although the licence URL is set: neither is made
  // up from it.
  EXPECT_EQ(TagsFor(service),
            (FileTags{"AC/DC", "Thunder", "Live", source.page, source.licenseUrl, "", ""}));
  // Without a source the title is split at " - " and loses its extension: "AC/DC - Thunder.mp3"
  // gives artist "AC/DC" and title "Thunder". With no separator, as in the next case, the whole
  // name is the title and the artist stays empty.
  const SearchResult page{200, "AC/DC - Thunder.mp3", "http://a.example/t.mp3"};
  EXPECT_EQ(TagsFor(page), (FileTags{"AC/DC", "Thunder", "", "", "", "", ""}));
  const SearchResult bare{200, "Thunder.mp3", "http://a.example/t.mp3"};
  EXPECT_EQ(TagsFor(bare), (FileTags{"", "Thunder", "", "", "", "", ""}));
}

}  // namespace
}  // namespace velmora
