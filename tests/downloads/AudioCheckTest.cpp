// Only audio is placed: a finished download takes its destination's place only when its
// bytes are audio of a known kind and match what its source declared, whatever the server
// said the body was. Each answer comes from a real loopback server through the real worker.
#include "downloads/AudioCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "RecordingNotify.h"
#include "downloads/DownloadWorker.h"
#include "downloads/FileTags.h"
#include "support/CurlEnvironment.h"
#include "support/Mp3Frames.h"
#include "support/RawResponseServer.h"
#include "support/TempDir.h"

namespace velmora::testing {
namespace {

void UseOnlyProxy(const std::string& url) {
  for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
  setenv("http_proxy", url.c_str(), 1);
}

// The tiny files below are made here, byte by byte, from their formats' published layouts;
// each is a whole file of its kind that holds (next to) no sound.

std::string LittleEndian(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

std::string BigEndian(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

// Ogg's page checksum: CRC-32 with the polynomial 0x04C11DB7, not reflected, over the page
// with its checksum field zero (RFC 3533, section 6).
std::uint32_t OggCrc(const std::string& page) {
  std::uint32_t crc = 0;
  for (const char c : page) {
    crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
  }
  return crc;
}

// An Ogg stream's first page (RFC 3533) carrying a Vorbis identification header (Vorbis I,
// section 4.2.2): mono, 44100 Hz, blocksizes 256 and 2048.
std::string OggVorbis() {
  const std::string packet = std::string("\x01vorbis", 7) + LittleEndian(0, 4) +
                             std::string(1, '\x01') + LittleEndian(44100, 4) + LittleEndian(0, 4) +
                             LittleEndian(128000, 4) + LittleEndian(0, 4) +
                             std::string("\xB8\x01", 2);
  std::string page = std::string("OggS\x00\x02", 6) + std::string(8, '\0') + LittleEndian(1, 4) +
                     LittleEndian(0, 4) + LittleEndian(0, 4) + std::string(1, '\x01') +
                     std::string(1, static_cast<char>(packet.size())) + packet;
  page.replace(22, 4, LittleEndian(OggCrc(page), 4));
  return page;
}

// "fLaC" and its one metadata block, STREAMINFO (the FLAC format's METADATA_BLOCK_STREAMINFO):
// blocks of 4096 samples, 44100 Hz, mono, 16 bits, no samples.
std::string Flac() {
  return std::string("fLaC\x80\x00\x00\x22", 8) + BigEndian(4096, 2) + BigEndian(4096, 2) +
         std::string(6, '\0') + std::string("\x0A\xC4\x40\xF0", 4) + std::string(4, '\0') +
         std::string(16, '\0');
}

// A RIFF/WAVE file of 8000 Hz, mono, 16-bit PCM holding 50 silent samples.
std::string Wave() {
  const std::string data(100, '\0');
  const std::string format = LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(8000, 4) +
                             LittleEndian(16000, 4) + LittleEndian(2, 2) + LittleEndian(16, 2);
  return "RIFF" +
         LittleEndian(static_cast<std::uint32_t>(4 + 8 + format.size() + 8 + data.size()), 4) +
         "WAVE" + "fmt " + LittleEndian(16, 4) + format + "data" + LittleEndian(100, 4) + data;
}

std::string Box(const std::string& type, const std::string& payload) {
  return BigEndian(static_cast<std::uint32_t>(8 + payload.size()), 4) + type + payload;
}

// An M4A file's boxes (ISO/IEC 14496-12): ftyp of the brand "M4A ", then a moov holding its
// mvhd (version 0, time scale 1000, no duration, next track 1); no track and an empty mdat.
std::string M4a() {
  std::string matrix = BigEndian(0x00010000, 4) + std::string(12, '\0') + BigEndian(0x00010000, 4) +
                       std::string(12, '\0') + BigEndian(0x40000000, 4);
  const std::string movieHeader = std::string(4, '\0') + std::string(8, '\0') + BigEndian(1000, 4) +
                                  BigEndian(0, 4) + BigEndian(0x00010000, 4) +
                                  BigEndian(0x0100, 2) + std::string(10, '\0') + matrix +
                                  std::string(24, '\0') + BigEndian(1, 4);
  return Box("ftyp", "M4A " + BigEndian(0, 4) + "M4A isommp42") +
         Box("moov", Box("mvhd", movieHeader)) + Box("mdat", "");
}

// An ID3v2.3 tag of size bytes (its header and size - 10 bytes of padding) before frames.
std::string Id3Tag(std::uint32_t size) {
  const std::uint32_t counted = size - 10;
  std::string header = std::string("ID3\x03\x00\x00", 6);
  for (int shift = 21; shift >= 0; shift -= 7)
    header += static_cast<char>((counted >> shift) & 0x7F);
  return header + std::string(counted, '\0');
}

const std::string kSong = SilentMp3(1440);
// kSong's digests, as Python's hashlib gives them.
constexpr const char* kSongMd5 = "29499ce4a67b7524f4c868ebc8323cf4";
constexpr const char* kSongSha1 = "533f75edb69c0897e9761b27dac89df60b75783d";
constexpr const char* kUsersFile = "the user's own file";

DeclaredFile Declared(std::int64_t size, DigestKind kind = DigestKind::Md5,
                      std::string digest = {}) {
  return DeclaredFile{size, kind, std::move(digest)};
}

struct AudioCase {
  const char* name;
  std::string body;
  std::string contentType;
  std::optional<DeclaredFile> declared;
  std::string reason;  // "" when the file is placed
};

void PrintTo(const AudioCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<AudioCase> AudioCases() {
  return {
      {"HtmlWith200",
       "<!DOCTYPE html>\n<html><head><title>Not found</title></head>\n"
       "<body><p>This file is gone.</p></body></html>\n",
       "audio/mpeg", std::nullopt, "not an audio file: HTML document"},
      {"LoginPage", "<html><body><form action=\"/login\">Sign in</form></body></html>", "text/html",
       std::nullopt, "not an audio file: HTML document"},
      {"PlainText", "Error 403: the file may not be downloaded from here.\n", "audio/mpeg",
       std::nullopt, "not an audio file: ASCII text"},
      {"EmptyBody", "", "audio/mpeg", std::nullopt, "not an audio file: empty"},
      {"TruncatedMp3Header", "\xFF\xFB", "audio/mpeg", std::nullopt,
       "not an audio file: ISO-8859 text"},
      {"TruncatedId3Header", "ID3\x03", "audio/mpeg", std::nullopt,
       "not an audio file: ID3 tag without audio"},
      {"Id3TagAlone", Id3Tag(2048), "audio/mpeg", std::nullopt,
       "not an audio file: ID3 tag without audio"},
      {"Id3TagBeforeAPage", Id3Tag(2048) + "<html><body>gone</body></html>", "audio/mpeg",
       std::nullopt, "not an audio file: HTML document"},
      {"Mp3AsAudioMpeg", kSong, "audio/mpeg", std::nullopt, ""},
      {"Mp3AsOctetStream", kSong, "application/octet-stream", std::nullopt, ""},
      {"Mp3AsAudioMp3", kSong, "audio/mp3", std::nullopt, ""},
      {"Mp3AsHtml", kSong, "text/html", std::nullopt, ""},
      // A cover picture makes a tag larger than what is judged: the frames after it are.
      {"Mp3WithALargeId3Tag", Id3Tag(200'000) + kSong, "audio/mpeg", std::nullopt, ""},
      {"Ogg", OggVorbis(), "audio/ogg", std::nullopt, ""},
      {"Flac", Flac(), "audio/flac", std::nullopt, ""},
      {"Wave", Wave(), "audio/wav", std::nullopt, ""},
      {"M4a", M4a(), "audio/mp4", std::nullopt, ""},
      {"RightSizeAndMd5", kSong, "audio/mpeg", Declared(1440, DigestKind::Md5, kSongMd5), ""},
      {"RightSha1", kSong, "audio/mpeg", Declared(-1, DigestKind::Sha1, kSongSha1), ""},
      {"WrongMd5", kSong, "audio/mpeg",
       Declared(1440, DigestKind::Md5, "0123456789abcdef0123456789abcdef"),
       "checksum does not match"},
      {"WrongSha1", kSong, "audio/mpeg",
       Declared(-1, DigestKind::Sha1, "0123456789abcdef0123456789abcdef01234567"),
       "checksum does not match"},
      {"WrongSize", kSong, "audio/mpeg", Declared(1441), "size does not match"},
      // What is no audio is told as such, before its size.
      {"PageOfAnotherSize", "<html><body>gone</body></html>", "audio/mpeg", Declared(1440),
       "not an audio file: HTML document"},
  };
}

class AudioCheckTest : public ::testing::TestWithParam<AudioCase> {
 protected:
  // Downloads the case's answer into destination and returns the reports.
  std::shared_ptr<RecordingNotify> Download(const std::string& destination,
                                            std::optional<FileTags> tags = std::nullopt) {
    const AudioCase& c = GetParam();
    RawResponseServer server([&c](const std::string&) {
      return "HTTP/1.1 200 OK\r\nContent-Type: " + c.contentType +
             "\r\nContent-Length: " + std::to_string(c.body.size()) +
             "\r\nConnection: close\r\n\r\n" + c.body;
    });
    UseOnlyProxy(server.Url());
    auto notify = std::make_shared<RecordingNotify>();
    DownloadWorker({.transferId = 7,
                    .notify = notify,
                    .url = "http://files.example/song.mp3",
                    .destinationPath = destination,
                    .control = nullptr,
                    .declared = c.declared,
                    .tags = std::move(tags)});
    return notify;
  }

  std::vector<std::string> PartialFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename().string().ends_with(".part")) names.push_back(entry.path());
    }
    return names;
  }

  TempDir dir;
};

// Placed: the body is the file. Refused: the row's last reports are the reason and the
// failure, nothing is left at a free destination and a file that stood there stays as it was.
TEST_P(AudioCheckTest, OnlyAudioThatMatchesItsDeclarationIsPlaced) {
  const AudioCase& c = GetParam();
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over the user's file" : "at a free name");
    const std::string path = dir.File(existing ? "mine.mp3" : "new.mp3");
    if (existing) WriteFile(path, kUsersFile);
    const std::shared_ptr<RecordingNotify> notify = Download(path);
    if (c.reason.empty()) {
      EXPECT_EQ(notify->Reports().back(), DoneReport());
      EXPECT_EQ(notify->Reasons(), std::vector<std::string>{});
      EXPECT_TRUE(ReadFile(path) == c.body);
    } else {
      EXPECT_EQ(notify->Reports().back(), StatusReport(kTransferFailed));
      ASSERT_FALSE(notify->Reasons().empty());
      EXPECT_EQ(notify->Reasons().back(), c.reason);
      if (existing) {
        EXPECT_EQ(ReadFile(path), kUsersFile);
      } else {
        EXPECT_FALSE(FileExists(path));
      }
    }
    EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
  }
}

// Tags to write change no verdict: the check judges the file as the server sent it (a tag the
// download put in front of an MP3's body is skipped as any ID3v2 tag, and the declared size and
// digest are of the bytes after it), and the tags go in only once it has passed. So a page is
// refused as it is without them, and a song that matches its declaration is placed tagged.
TEST_P(AudioCheckTest, TagsToWriteChangeNoVerdict) {
  const AudioCase& c = GetParam();
  FileTags tags;
  tags.artist = "AC/DC";
  tags.title = "Thunder";
  const std::string path = dir.File("tagged.mp3");
  const std::shared_ptr<RecordingNotify> notify = Download(path, tags);
  if (c.reason.empty()) {
    EXPECT_EQ(notify->Reports().back(), DoneReport());
    const std::string front = Mp3TagInFrontOf(c.body, tags);
    if (!front.empty()) {
      EXPECT_TRUE(ReadFile(path) == front + c.body) << "the tag, then the body";
    }
  } else {
    EXPECT_EQ(notify->Reports().back(), StatusReport(kTransferFailed));
    ASSERT_FALSE(notify->Reasons().empty());
    EXPECT_EQ(notify->Reasons().back(), c.reason);
    EXPECT_FALSE(FileExists(path));
  }
  EXPECT_EQ(PartialFiles(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Answers, AudioCheckTest, ::testing::ValuesIn(AudioCases()),
                         [](const ::testing::TestParamInfo<AudioCase>& param) {
                           return std::string(param.param.name);
                         });

// The tag's length is read from its header alone: ten bytes, its synchsafe size, and ten more
// when its flags name a footer; anything else is no whole header.
TEST(Id3v2TagLengthTest, ReadsTheLengthOfAWholeHeaderOnly) {
  using namespace std::string_literals;
  EXPECT_EQ(Id3v2TagLength("ID3\x04\x00\x00\x00\x00\x02\x01"s), 10u + 257u);
  EXPECT_EQ(Id3v2TagLength("ID3\x04\x00\x10\x00\x00\x00\x7F"s), 10u + 127u + 10u);
  EXPECT_EQ(Id3v2TagLength("ID3\x03\x00\x00\x7F\x7F\x7F\x7F"s), 10u + 0x0FFFFFFFu);
  EXPECT_EQ(Id3v2TagLength("ID3\x03\x00\x00\x00\x00\x00\x80"s), std::nullopt) << "not synchsafe";
  EXPECT_EQ(Id3v2TagLength("ID3\xFF\x00\x00\x00\x00\x00\x00"s), std::nullopt) << "no version";
  EXPECT_EQ(Id3v2TagLength("ID3\x03\x00\x00\x00\x00\x00"s), std::nullopt) << "cut short";
  EXPECT_EQ(Id3v2TagLength("TAG\x03\x00\x00\x00\x00\x00\x00"s), std::nullopt);
}

}  // namespace
}  // namespace velmora::testing
