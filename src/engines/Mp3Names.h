#pragma once

#include <string_view>

// The names services give an MP3 file, in one table: what a declared file type, a link's last
// path segment or its "format" parameter says when it says MP3. Pure; any thread.
namespace velmora {

// Every name, lower case; a name is compared whole, ignoring the case of ASCII letters.
// - "mp3": the extension itself, and the Archive's "MP3" format of an original upload.
// - "mp31", "mp32": Jamendo's audio formats (96 kbps MP3, VBR MP3), which Openverse passes on
//   as a Jamendo track's "filetype" and Jamendo puts in its links' last segment or "format".
// - "audio/mpeg": MP3's media type (RFC 3003); "audio/mp3": the unregistered one some
//   servers send.
// - "vbr mp3" and "<n>kbps mp3": the Internet Archive's format names of its MP3 files, the
//   VBR one the Archive derives from an audio upload, the others fixed bit rates.
inline constexpr std::string_view kMp3Names[] = {
    "mp3",         "mp31",        "mp32",        "audio/mpeg",  "audio/mp3",   "vbr mp3",
    "16kbps mp3",  "24kbps mp3",  "32kbps mp3",  "40kbps mp3",  "48kbps mp3",  "56kbps mp3",
    "64kbps mp3",  "80kbps mp3",  "96kbps mp3",  "112kbps mp3", "128kbps mp3", "144kbps mp3",
    "160kbps mp3", "192kbps mp3", "224kbps mp3", "256kbps mp3", "320kbps mp3",
};

// Whether name is one of kMp3Names, in any case.
bool NamesMp3(std::string_view name);

// Whether a link names an MP3 file without an extension: its path's last segment, or the
// value of a "format" parameter of its query, is one of kMp3Names
// (".../download/track/101464/mp32", "...?trackid=395289&format=mp32"). Neither is decoded:
// the names that hold a blank or a "/" are declared types, not parts of links.
bool LinkNamesMp3(std::string_view link);

}  // namespace velmora
