// The calls into TagLib that FileTags makes (FileTagsModule.h): linked into the tests with the
// core, and built alone as the module velmora-tags.so that the two programs load at their
// first tag (app/TagsOnDemand.cpp). It uses TagLib, the C and C++ libraries and headers of
// the core that need no linking (base/SystemPath.h), nothing else, so that the module needs
// no more.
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

#include <mutex>
#include <optional>
#include <string>

#include "base/SystemPath.h"
#include "downloads/FileTagsModule.h"

namespace {

// TagLib fills some of its tables on their first use without a lock (the ID3v2 frames' names
// among them), and downloads end on threads of their own: every call into TagLib here holds
// this lock, for the process. Tags are small; only a file whose tag outgrows its place waits
// longer (TagLib moving it).
std::mutex& TagLibLock() {
  static std::mutex lock;
  return lock;
}

constexpr char kSaveFailed[] = "tags not written: the file could not be saved";

// Why no tags were written: nullptr when they were, or none were needed. A static text.
using Note = const char*;

// The names the tags go under: TagLib's property names, which it writes as ID3v2 frames
// (TPE1, TIT2, TALB, WOAS, WCOP, TXXX) and as Vorbis comments alike.
struct TagField {
  const char* property;
  const char* mp4Item;
  VelmoraTagText VelmoraTags::*value;
};
constexpr TagField kTagFields[] = {
    {"ARTIST", "\251ART", &VelmoraTags::artist},
    {"TITLE", "\251nam", &VelmoraTags::title},
    {"ALBUM", "\251alb", &VelmoraTags::album},
    {"AUDIOSOURCEWEBPAGE", "----:com.apple.iTunes:AUDIOSOURCEWEBPAGE", &VelmoraTags::page},
    {"COPYRIGHTURL", "----:com.apple.iTunes:COPYRIGHTURL", &VelmoraTags::licenseUrl},
    {"LICENSE", "----:com.apple.iTunes:LICENSE", &VelmoraTags::licenseName},
    {"ATTRIBUTION", "----:com.apple.iTunes:ATTRIBUTION", &VelmoraTags::attribution},
};

TagLib::String Utf8(const VelmoraTagText& text) {
  return TagLib::String(std::string(text.bytes, text.size), TagLib::String::UTF8);
}

// The properties with every empty one the tags have filled; false when none changed.
bool FillProperties(TagLib::PropertyMap& properties, const VelmoraTags& tags) {
  bool changed = false;
  for (const TagField& field : kTagFields) {
    const VelmoraTagText& value = tags.*field.value;
    if (value.size == 0) continue;
    const TagLib::String key(field.property);
    if (properties.contains(key) && !properties[key].toString().isEmpty()) continue;
    properties.replace(key, TagLib::StringList(Utf8(value)));
    changed = true;
  }
  return changed;
}

// Vorbis comments (Ogg Vorbis, Opus, Ogg FLAC, FLAC) take every property as a comment.
Note TagByProperties(TagLib::File& file, const VelmoraTags& tags) {
  TagLib::PropertyMap properties = file.properties();
  if (!FillProperties(properties, tags)) return nullptr;
  file.setProperties(properties);
  if (!file.save()) return kSaveFailed;
  return nullptr;
}

Note TagMp4(TagLib::MP4::File& file, const VelmoraTags& tags) {
  TagLib::MP4::Tag* tag = file.tag();
  if (tag == nullptr) return kSaveFailed;
  bool changed = false;
  for (const TagField& field : kTagFields) {
    const VelmoraTagText& value = tags.*field.value;
    const TagLib::String key(field.mp4Item, TagLib::String::Latin1);
    if (value.size == 0 || (tag->contains(key) && !tag->item(key).toStringList().isEmpty())) {
      continue;
    }
    tag->setItem(key, TagLib::MP4::Item(TagLib::StringList(Utf8(value))));
    changed = true;
  }
  if (changed && !file.save()) return kSaveFailed;
  return nullptr;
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
  const char* name = velmora::SystemPath(path);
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

Note TagMp3(const std::string& path, const VelmoraTags& tags) {
  TagLib::ByteVector rendered;
  long oldSize = 0;
  {
    TagLib::MPEG::File file(path.c_str(), false);
    if (!file.isValid() || file.firstFrameOffset() < 0) return nullptr;  // no MP3: as it is
    if (file.readOnly()) return kVelmoraTagsCannotWrite;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    if (file.hasID3v2Tag()) oldSize = static_cast<long>(tag->header()->completeTagSize());
    TagLib::PropertyMap properties = tag->properties();
    if (!FillProperties(properties, tags)) return nullptr;
    tag->setProperties(properties);
    rendered = tag->render(TagLib::ID3v2::v4);
    // A tag that fits its old place (and its padding) is written there, in place.
    if (static_cast<long>(rendered.size()) <= oldSize) {
      if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4)) {
        return kSaveFailed;
      }
      return nullptr;
    }
  }
  if (InsertTagRoom(path, rendered, oldSize)) return nullptr;
  // The file system inserts no range: TagLib moves the song itself.
  TagLib::MPEG::File file(path.c_str(), false);
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  TagLib::PropertyMap properties = tag->properties();
  FillProperties(properties, tags);
  tag->setProperties(properties);
  if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4)) {
    return kSaveFailed;
  }
  return nullptr;
}

// A file of kind File, tagged through its properties; nothing when it is no such file.
template <typename File>
std::optional<Note> TagAs(const std::string& path, const VelmoraTags& tags) {
  File file(path.c_str(), false);
  if (!file.isValid()) return std::nullopt;
  if (file.readOnly()) return kVelmoraTagsCannotWrite;
  return TagByProperties(file, tags);
}

// An Ogg stream of Vorbis, Opus or FLAC: the first kind that reads it is tagged.
Note TagOgg(const std::string& path, const VelmoraTags& tags) {
  if (auto vorbis = TagAs<TagLib::Ogg::Vorbis::File>(path, tags)) return *vorbis;
  if (auto opus = TagAs<TagLib::Ogg::Opus::File>(path, tags)) return *opus;
  if (auto flac = TagAs<TagLib::Ogg::FLAC::File>(path, tags)) return *flac;
  return nullptr;
}

Note TagFlac(const std::string& path, const VelmoraTags& tags) {
  TagLib::FLAC::File file(path.c_str(), false);
  if (!file.isValid()) return nullptr;
  if (file.readOnly()) return kVelmoraTagsCannotWrite;
  // Vorbis comments are FLAC's own tags; an ID3v2 tag some files carry is left as it is.
  TagLib::Ogg::XiphComment* comments = file.xiphComment(true);
  TagLib::PropertyMap properties = comments->properties();
  if (!FillProperties(properties, tags)) return nullptr;
  comments->setProperties(properties);
  if (!file.save()) return kSaveFailed;
  return nullptr;
}

Note TagM4a(const std::string& path, const VelmoraTags& tags) {
  TagLib::MP4::File file(path.c_str(), false);
  if (!file.isValid()) return nullptr;
  if (file.readOnly()) return kVelmoraTagsCannotWrite;
  return TagMp4(file, tags);
}

}  // namespace

const char* velmora_write_file_tags(const char* path, int kind, const VelmoraTags* tags) {
  const std::string file(path);
  const std::lock_guard lock(TagLibLock());
  switch (kind) {
    case kVelmoraTagOgg:
      return TagOgg(file, *tags);
    case kVelmoraTagFlac:
      return TagFlac(file, *tags);
    case kVelmoraTagMp4:
      return TagM4a(file, *tags);
    case kVelmoraTagMp3:
      return TagMp3(file, *tags);
    default:
      return nullptr;  // nothing TagLib is asked to tag here
  }
}

void velmora_render_front_tag(const VelmoraTags* tags, VelmoraTakeBytes take, void* context) {
  const std::lock_guard lock(TagLibLock());
  TagLib::ID3v2::Tag tag;
  TagLib::PropertyMap properties;
  if (!FillProperties(properties, *tags)) return;
  tag.setProperties(properties);
  const TagLib::ByteVector rendered = tag.render(TagLib::ID3v2::v4);
  constexpr unsigned int kBlock = 4096;
  const unsigned int room = (rendered.size() + kBlock - 1) / kBlock * kBlock;
  const TagLib::ByteVector padded = PaddedTag(rendered, room);
  take(context, padded.data(), padded.size());
}
