#include "downloads/FileTags.h"

#include <fcntl.h>
#include <unistd.h>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/FileIo.h"
#include "base/SystemPath.h"
#include "downloads/DownloadFileName.h"

namespace velmora {
namespace {

// TagLib fills some of its tables on their first use without a lock (the ID3v2 frames' names
// among them), and downloads end on threads of their own: every call into TagLib here holds
// this lock, for the process. Tags are small; only a file whose tag outgrows its place waits
// longer (TagLib moving it).
std::mutex& TagLibLock() {
  static std::mutex lock;
  return lock;
}

constexpr char kCannotWrite[] = "tags not written: the file cannot be written";
constexpr char kSaveFailed[] = "tags not written: the file could not be saved";

// The names the tags go under: TagLib's property names, which it writes as ID3v2 frames
// (TPE1, TIT2, TALB, WOAS, WCOP, TXXX) and as Vorbis comments alike.
struct TagField {
  const char* property;
  const char* mp4Item;
  std::string FileTags::*value;
};
constexpr TagField kTagFields[] = {
    {"ARTIST", "\251ART", &FileTags::artist},
    {"TITLE", "\251nam", &FileTags::title},
    {"ALBUM", "\251alb", &FileTags::album},
    {"AUDIOSOURCEWEBPAGE", "----:com.apple.iTunes:AUDIOSOURCEWEBPAGE", &FileTags::page},
    {"COPYRIGHTURL", "----:com.apple.iTunes:COPYRIGHTURL", &FileTags::licenseUrl},
    {"LICENSE", "----:com.apple.iTunes:LICENSE", &FileTags::licenseName},
    {"ATTRIBUTION", "----:com.apple.iTunes:ATTRIBUTION", &FileTags::attribution},
};

TagLib::String Utf8(const std::string& text) {
  return TagLib::String(text, TagLib::String::UTF8);
}

// The properties with every empty one the tags have filled; false when none changed.
bool FillProperties(TagLib::PropertyMap& properties, const FileTags& tags) {
  bool changed = false;
  for (const TagField& field : kTagFields) {
    const std::string& value = tags.*field.value;
    if (value.empty()) continue;
    const TagLib::String key(field.property);
    if (properties.contains(key) && !properties[key].toString().isEmpty()) continue;
    properties.replace(key, TagLib::StringList(Utf8(value)));
    changed = true;
  }
  return changed;
}

// Vorbis comments (Ogg Vorbis, Opus, Ogg FLAC, FLAC) take every property as a comment.
std::optional<std::string> TagByProperties(TagLib::File& file, const FileTags& tags) {
  TagLib::PropertyMap properties = file.properties();
  if (!FillProperties(properties, tags)) return std::nullopt;
  file.setProperties(properties);
  if (!file.save()) return kSaveFailed;
  return std::nullopt;
}

std::optional<std::string> TagMp4(TagLib::MP4::File& file, const FileTags& tags) {
  TagLib::MP4::Tag* tag = file.tag();
  if (tag == nullptr) return kSaveFailed;
  bool changed = false;
  for (const TagField& field : kTagFields) {
    const std::string& value = tags.*field.value;
    const TagLib::String key(field.mp4Item, TagLib::String::Latin1);
    if (value.empty() || (tag->contains(key) && !tag->item(key).toStringList().isEmpty())) {
      continue;
    }
    tag->setItem(key, TagLib::MP4::Item(TagLib::StringList(Utf8(value))));
    changed = true;
  }
  if (changed && !file.save()) return kSaveFailed;
  return std::nullopt;
}

// ID3v2's size field: 28 bits, seven to a byte.
void SetSynchsafeSize(TagLib::ByteVector& header, unsigned int size) {
  for (int byte = 0; byte < 4; ++byte) {
    header[9 - byte] = static_cast<char>((size >> (7 * byte)) & 0x7F);
  }
}

// The rendered tag padded to exactly room bytes (room is at least its size).
TagLib::ByteVector PaddedTag(TagLib::ByteVector tag, unsigned int room) {
  tag.resize(room, '\0');
  SetSynchsafeSize(tag, room - 10);
  return tag;
}

// Makes the file longer by room bytes at its start without moving its bytes, and writes tag
// there padded to fill it and the old tag's place (old bytes). False, the file as it was, when
// the file system cannot insert a range or the write failed (the range inserted is taken out
// again).
bool InsertTagRoom(const std::string& path, const TagLib::ByteVector& tag, long old) {
  constexpr long kBlock = 4096;
  const long needed = static_cast<long>(tag.size()) - old;
  const long room = (needed + kBlock - 1) / kBlock * kBlock;
  const char* name = SystemPath(path);
  if (name == nullptr) return false;
  const int fd = ::open(name, O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool written = false;
#ifdef FALLOC_FL_INSERT_RANGE
  if (::fallocate(fd, FALLOC_FL_INSERT_RANGE, 0, room) == 0) {
    const TagLib::ByteVector padded = PaddedTag(tag, static_cast<unsigned int>(room + old));
    written = ::pwrite(fd, padded.data(), padded.size(), 0) == static_cast<ssize_t>(padded.size());
    if (!written) ::fallocate(fd, FALLOC_FL_COLLAPSE_RANGE, 0, room);
  }
#endif
  written = ::close(fd) == 0 && written;
  return written;
}

std::optional<std::string> TagMp3(const std::string& path, const FileTags& tags) {
  TagLib::ByteVector rendered;
  long oldSize = 0;
  {
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid() || file.firstFrameOffset() < 0) return std::nullopt;  // no MP3: as it is
    if (file.readOnly()) return kCannotWrite;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    if (file.hasID3v2Tag()) oldSize = static_cast<long>(tag->header()->completeTagSize());
    TagLib::PropertyMap properties = tag->properties();
    if (!FillProperties(properties, tags)) return std::nullopt;
    tag->setProperties(properties);
    rendered = tag->render(TagLib::ID3v2::v4);
    // A tag that fits its old place (and its padding) is written there, in place.
    if (static_cast<long>(rendered.size()) <= oldSize) {
      if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4)) {
        return kSaveFailed;
      }
      return std::nullopt;
    }
  }
  if (InsertTagRoom(path, rendered, oldSize)) return std::nullopt;
  // The file system inserts no range: TagLib moves the song itself.
  TagLib::MPEG::File file(path.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  TagLib::PropertyMap properties = tag->properties();
  FillProperties(properties, tags);
  tag->setProperties(properties);
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4)) {
    return kSaveFailed;
  }
  return std::nullopt;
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

// A file of kind File, tagged through its properties; nothing when it is no such file.
template <typename File>
std::optional<std::optional<std::string>> TagAs(const std::string& path, const FileTags& tags) {
  File file(path.c_str(), false);
  if (!file.isValid()) return std::nullopt;
  if (file.readOnly()) return kCannotWrite;
  return TagByProperties(file, tags);
}

// An Ogg stream of Vorbis, Opus or FLAC: the first kind that reads it is tagged.
std::optional<std::string> TagOgg(const std::string& path, const FileTags& tags) {
  if (auto vorbis = TagAs<TagLib::Ogg::Vorbis::File>(path, tags)) return *vorbis;
  if (auto opus = TagAs<TagLib::Ogg::Opus::File>(path, tags)) return *opus;
  if (auto flac = TagAs<TagLib::Ogg::FLAC::File>(path, tags)) return *flac;
  return std::nullopt;
}

std::optional<std::string> TagFlac(const std::string& path, const FileTags& tags) {
  TagLib::FLAC::File file(path.c_str(), false);
  if (!file.isValid()) return std::nullopt;
  if (file.readOnly()) return kCannotWrite;
  // Vorbis comments are FLAC's own tags; an ID3v2 tag some files carry is left as it is.
  TagLib::Ogg::XiphComment* comments = file.xiphComment(true);
  TagLib::PropertyMap properties = comments->properties();
  if (!FillProperties(properties, tags)) return std::nullopt;
  comments->setProperties(properties);
  if (!file.save()) return kSaveFailed;
  return std::nullopt;
}

std::optional<std::string> TagM4a(const std::string& path, const FileTags& tags) {
  TagLib::MP4::File file(path.c_str(), false);
  if (!file.isValid()) return std::nullopt;
  if (file.readOnly()) return kCannotWrite;
  return TagMp4(file, tags);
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
  const std::lock_guard lock(TagLibLock());
  TagLib::ID3v2::Tag tag;
  TagLib::PropertyMap properties;
  if (!FillProperties(properties, tags)) return {};
  tag.setProperties(properties);
  const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v4);
  constexpr unsigned int kBlock = 4096;
  const unsigned int room = (rendered.size() + kBlock - 1) / kBlock * kBlock;
  const TagLib::ByteVector padded = PaddedTag(rendered, room);
  return std::string(padded.data(), padded.size());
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
    return kCannotWrite;
  }
  const std::string start = FileStart(path);
  const std::string_view head(start);
  const std::lock_guard lock(TagLibLock());
  if (head.starts_with("OggS")) return TagOgg(path, tags);
  if (head.starts_with("fLaC")) return TagFlac(path, tags);
  if (head.size() >= 8 && head.substr(4, 4) == "ftyp") return TagM4a(path, tags);
  if (head.starts_with("ID3") || (head.size() >= 2 && static_cast<unsigned char>(head[0]) == 0xFF &&
                                  (static_cast<unsigned char>(head[1]) & 0xE0) == 0xE0)) {
    return TagMp3(path, tags);
  }
  return std::nullopt;  // nothing TagLib is asked to tag here
}

}  // namespace velmora
