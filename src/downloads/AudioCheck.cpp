#include "downloads/AudioCheck.h"

#include <magic.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace velmora {
namespace {

// libmagic's checks that cost time and tell nothing about audio: no decompression, no
// archives, no executables, no office documents, no CSV or JSON parse. Its text checks stay,
// so that a page or an error text is named as what it is.
constexpr int kMagicFlags = MAGIC_NO_CHECK_COMPRESS | MAGIC_NO_CHECK_TAR | MAGIC_NO_CHECK_APPTYPE |
                            MAGIC_NO_CHECK_ELF | MAGIC_NO_CHECK_CDF | MAGIC_NO_CHECK_CSV |
                            MAGIC_NO_CHECK_JSON;

// The types libmagic gives the audio a download may be: MPEG audio (MP3 frames, also behind an
// ID3v2 tag it sees whole), Ogg audio (Vorbis, Opus, FLAC in Ogg), FLAC, RIFF/WAVE and
// MP4/M4A. libmagic names an MP4 file by its brand alone: "M4A " is audio/x-m4a, the general
// brands (isom, mp42) are video/mp4, which an audio-only MP4 has as well.
constexpr std::string_view kAudioTypes[] = {
    "audio/mpeg", "audio/ogg",      "audio/flac",  "audio/x-flac", "audio/x-wav", "audio/wav",
    "audio/wave", "audio/vnd.wave", "audio/x-m4a", "audio/mp4",    "video/mp4",
};

constexpr std::size_t kId3HeaderBytes = 10;
constexpr std::size_t kId3FooterBytes = 10;
constexpr unsigned char kId3FooterFlag = 0x10;
// A file may carry more than one ID3v2 tag before its audio (a tagger that added its own in
// front of another's); past this many the file is judged as it is.
constexpr int kMostId3Tags = 4;
// How much of the file a digest reads at once.
constexpr std::size_t kDigestChunkBytes = 256 * 1024;
// A description longer than this is cut: it goes into a window's cell and a line of stderr.
constexpr std::size_t kMostDescriptionBytes = 80;

using MagicCookie = std::unique_ptr<magic_set, decltype(&magic_close)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// Up to count bytes of fd from offset on; fewer at the file's end, none when it cannot be
// read.
std::string ReadAt(int fd, std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

// libmagic's words up to their first clause ("HTML document, ASCII text" is an HTML
// document), printable ASCII only and bounded: they may quote the file's own bytes.
std::string FirstClause(const char* description) {
  std::string_view words = description == nullptr ? "unknown data" : description;
  words = words.substr(0, std::min(words.find(", "), kMostDescriptionBytes));
  std::string clause;
  for (const char c : words) clause += (c >= 0x20 && c < 0x7F) ? c : ' ';
  return clause;
}

bool IsAudioType(const char* type) {
  if (type == nullptr) return false;
  return std::ranges::find(kAudioTypes, std::string_view(type)) != std::end(kAudioTypes);
}

// Why head is no audio, or "" when it is; cookie is this call's own.
std::string JudgeAudioBytes(magic_t cookie, const std::string& head) {
  if (magic_setflags(cookie, kMagicFlags | MAGIC_MIME_TYPE) != 0) return "unknown data";
  if (IsAudioType(magic_buffer(cookie, head.data(), head.size()))) return {};
  magic_setflags(cookie, kMagicFlags);
  return FirstClause(magic_buffer(cookie, head.data(), head.size()));
}

// The cookie is made for one check: each worker thread checks one file, so this is one
// cookie per thread, never shared (libmagic's cookies are not thread-safe), and it costs a
// fraction of a millisecond beside a download.
std::string AudioRefusal(int fd) {
  std::string head = ReadAt(fd, 0, kJudgedAudioBytes);
  const bool tagged = head.starts_with("ID3");
  std::uint64_t audioStart = 0;
  for (int tags = 0; tags < kMostId3Tags; ++tags) {
    const std::optional<std::uint64_t> tag = Id3v2TagLength(head);
    if (!tag) break;
    audioStart += *tag;
    head = ReadAt(fd, audioStart, kJudgedAudioBytes);
  }
  std::string reason;
  if (tagged && (audioStart == 0 || head.empty())) {
    reason = kTagWithoutAudio;
  } else {
    const MagicCookie cookie(magic_open(kMagicFlags), &magic_close);
    if (!cookie || magic_load(cookie.get(), nullptr) != 0) return "the file type cannot be checked";
    reason = JudgeAudioBytes(cookie.get(), head);
  }
  return reason.empty() ? reason : "not an audio file: " + reason;
}

const EVP_MD* DigestOf(DigestKind kind) {
  return kind == DigestKind::Sha1 ? EVP_sha1() : EVP_md5();
}

std::string HexText(const unsigned char* bytes, unsigned int size) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

// The digest of the kind of the file's bytes from offset from on, in lower-case hex; "" when
// it cannot be read or a stop was asked for.
std::string FileDigest(int fd, std::uint64_t from, DigestKind kind,
                       const std::function<bool()>& stopAsked) {
  const DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), DigestOf(kind), nullptr) != 1) return {};
  std::string chunk;
  for (std::uint64_t offset = from;; offset += chunk.size()) {
    if (stopAsked && stopAsked()) return {};
    chunk = ReadAt(fd, offset, kDigestChunkBytes);
    if (chunk.empty()) break;
    if (EVP_DigestUpdate(context.get(), chunk.data(), chunk.size()) != 1) return {};
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &size) != 1) return {};
  return HexText(digest.data(), size);
}

// Why the file's bytes from bodyStart on are not the file its source declared, or "".
std::string DeclaredRefusal(int fd, std::uint64_t bodyStart, const DeclaredFile& declared,
                            const std::function<bool()>& stopAsked) {
  struct stat info {};
  if (declared.size >= 0 &&
      (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(bodyStart) ||
       info.st_size - static_cast<off_t>(bodyStart) != declared.size)) {
    return std::string(kSizeMismatch);
  }
  if (declared.digest.empty()) return {};
  const std::string digest = FileDigest(fd, bodyStart, declared.digestKind, stopAsked);
  if (stopAsked && stopAsked()) return "stopped";
  return digest == declared.digest ? std::string() : std::string(kDigestMismatch);
}

}  // namespace

std::optional<std::uint64_t> Id3v2TagLength(std::string_view head) {
  if (head.size() < kId3HeaderBytes || !head.starts_with("ID3")) return std::nullopt;
  const auto byte = [head](std::size_t at) { return static_cast<unsigned char>(head[at]); };
  // The version's bytes are never 0xFF; the size is "synchsafe", seven bits a byte.
  if (byte(3) == 0xFF || byte(4) == 0xFF) return std::nullopt;
  std::uint64_t size = 0;
  for (std::size_t at = 6; at < kId3HeaderBytes; ++at) {
    if ((byte(at) & 0x80) != 0) return std::nullopt;
    size = (size << 7) | byte(at);
  }
  const bool footer = (byte(5) & kId3FooterFlag) != 0;
  return kId3HeaderBytes + size + (footer ? kId3FooterBytes : 0);
}

std::string FinishedFileRefusal(int fd, std::uint64_t bodyStart,
                                const std::optional<DeclaredFile>& declared,
                                const std::function<bool()>& stopAsked) {
  std::string refusal = AudioRefusal(fd);
  if (refusal.empty() && declared) refusal = DeclaredRefusal(fd, bodyStart, *declared, stopAsked);
  return refusal;
}

}  // namespace velmora
