#include "downloads/FileTags.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "base/FileIo.h"
#include "base/SystemPath.h"
#include "downloads/DownloadFileName.h"
#include "downloads/FileTagsModule.h"

namespace velmora {
namespace {

// The tags as the calls into TagLib take them: views of tags' own texts, valid while tags is.
VelmoraTags TagTexts(const FileTags& tags) {
  const auto text = [](const std::string& value) {
    return VelmoraTagText{value.data(), value.size()};
  };
  return {text(tags.artist),     text(tags.title),       text(tags.album),      text(tags.page),
          text(tags.licenseUrl), text(tags.licenseName), text(tags.attribution)};
}

// The first bytes of the file: what it holds decides how it is tagged, whatever its name.
std::string FileStart(const std::string& path) {
  std::string start(12, '\0');
  const char* name = SystemPath(path);
  const int fd = name == nullptr ? -1 : ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t got = ::read(fd, start.data(), start.size());
  ::close(fd);
  start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return start;
}

// How a file that begins with head is tagged; 0 when it is nothing TagLib is asked to tag.
int TagFileKind(std::string_view head) {
  if (head.starts_with("OggS")) return kVelmoraTagOgg;
  if (head.starts_with("fLaC")) return kVelmoraTagFlac;
  if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return kVelmoraTagMp4;
  if (head.starts_with("ID3") || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                                  (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0)) {
    return kVelmoraTagMp3;
  }
  return 0;
}

// An MPEG audio frame's header: the sync, then no reserved version, layer, bit rate or sample
// rate, as a reader of MP3 takes a frame.
bool IsMpegFrameHeader(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const bool sync = byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0;
  const bool version = ((byte(1) >> 3) & 0x03) != 0x01;
  const bool layer = ((byte(1) >> 1) & 0x03) != 0x00;
  const int bitrate = byte(2) >> 4;
  const bool rate = ((byte(2) >> 2) & 0x03) != 0x03;
  return sync && version && layer && bitrate != 0 && bitrate != 0x0F && rate;
}

}  // namespace

std::string Mp3TagInFrontOf(std::string_view bodyStart, const FileTags& tags) {
  if (!IsMpegFrameHeader(bodyStart)) return {};
  std::string tag;
  const VelmoraTags texts = TagTexts(tags);
  velmora_render_front_tag(
      &texts,
      [](void* context, const char* bytes, size_t size) {
        static_cast<std::string*>(context)->assign(bytes, size);
      },
      &tag);
  return tag;
}

FileTags TagsFor(const SearchResult& hit) {
  const HitNameParts parts = HitArtistAndTitle(hit);
  const HitSource& source = hit.source.Get();
  return {parts.artist,      parts.title,        source.album,      source.page,
          source.licenseUrl, source.licenseName, source.attribution};
}

std::optional<std::string> WriteFileTags(const std::string& path, const FileTags& tags) {
  if (!IsSystemPath(path)) return std::nullopt;
  // A file without its owner's write bit is read-only for root too, as every write here has it.
  if (const int refusal = WriteRefusal(path); refusal != 0 && refusal != ENOENT) {
    return kVelmoraTagsCannotWrite;
  }
  const int kind = TagFileKind(FileStart(path));
  if (kind == 0) return std::nullopt;  // nothing TagLib is asked to tag here
  const VelmoraTags texts = TagTexts(tags);
  const char* note = velmora_write_file_tags(path.c_str(), kind, &texts);
  if (note == nullptr) return std::nullopt;
  return std::string(note);
}

}  // namespace velmora
