#pragma once

// The two calls of FileTags into TagLib, as plain C functions, so that TagLib can be a module
// of its own: velmora_core's FileTags.cpp calls them, FileTagsTagLib.cpp makes them with
// TagLib. The tests link that file in with the core; the two programs link
// app/TagsOnDemand.cpp in its place, which loads it as velmora-tags.so from beside the
// program's own file at the first call, so that a run that writes no tags maps no TagLib.
//
// Both are called with the file closed by everyone else, from any thread: every call into
// TagLib holds one lock, in the implementation.
#include <stddef.h>

#define VELMORA_TAGS_MODULE_API extern "C" __attribute__((visibility("default")))

// A tag's text: UTF-8 bytes, not NUL-ended; size 0 is an empty field, not written.
struct VelmoraTagText {
  const char* bytes;
  size_t size;
};

// FileTags's fields, in its order.
struct VelmoraTags {
  VelmoraTagText artist;
  VelmoraTagText title;
  VelmoraTagText album;
  VelmoraTagText page;
  VelmoraTagText licenseUrl;
  VelmoraTagText licenseName;
  VelmoraTagText attribution;
};

// What the file holds, by its first bytes (FileTags.cpp judges them): how it is tagged.
enum VelmoraTagFileKind {
  kVelmoraTagOgg = 1,   // an Ogg stream: Vorbis, Opus or FLAC
  kVelmoraTagFlac = 2,  // FLAC
  kVelmoraTagMp4 = 3,   // an MP4 file (M4A)
  kVelmoraTagMp3 = 4,   // an ID3v2 tag or an MPEG audio frame first
};

// Fills the empty tags of the complete file at path (a C string) of that kind, as
// WriteFileTags says. nullptr when they were written, or none were needed, or the file is no
// such file after all; else why no tags were written ("tags not written: ..."), in storage
// that lasts as long as the process.
VELMORA_TAGS_MODULE_API const char* velmora_write_file_tags(const char* path, int kind,
                                                            const VelmoraTags* tags);

// The note of a file whose owner may not write it, which both sides give.
constexpr char kVelmoraTagsCannotWrite[] = "tags not written: the file cannot be written";

// Receives bytes the call made: size bytes at bytes, valid during the call only.
typedef void (*VelmoraTakeBytes)(void* context, const char* bytes, size_t size);

// The ID3v2.4 tag of the tags, padded to a whole 4096 bytes, as Mp3TagInFrontOf says: handed
// to take once, or not at all when every tag is empty (or the tag cannot be made).
VELMORA_TAGS_MODULE_API void velmora_render_front_tag(const VelmoraTags* tags,
                                                      VelmoraTakeBytes take, void* context);
