#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct FileReadResult {
  bool ok = false;
  bool opened = false;   // the file could be opened as a file (a read may still have failed)
  bool missing = false;  // nothing is at the path: no such file
  std::string text;      // the bytes read (all of them when ok)
  std::string error;     // the system's reason when not ok
};

// The most bytes ReadWholeFile takes from one file, and the reason it gives for a larger one.
struct FileSizeBound {
  std::uint64_t maxBytes = 0;
  std::string_view tooLarge;  // points at text that outlives the read (a literal)
};

// Reads a whole file as bytes. Only regular files are read: a directory fails with the
// system's "Is a directory", a device or pipe with "not a regular file", and neither counts
// as opened. A file larger than the bound is refused with the bound's reason, and does not
// count as opened either: its size is looked at before a byte is read, and what is read is
// counted, so a file whose size was wrong or which grows while it is read stops there.
FileReadResult ReadWholeFile(const std::string& path, const FileSizeBound& bound);

// 0 when this process may write the existing file at path; otherwise why not, as an errno
// value (ENOENT when nothing is there). Asked as a write would ask it, by opening the file for
// writing (not truncated, not waiting on a pipe); and a file whose owner has no write bit is
// read-only for every user, so root, whom the system lets write it all the same, is refused
// it with EACCES as anyone else is.
int WriteRefusal(const std::string& path);

// Replaces the file at path with bytes so that a failure never leaves it truncated: the bytes
// go to a temporary file beside it, which is flushed to disk and renamed over it. An existing
// file the user may not write (WriteRefusal) is refused with the system's reason and stays
// untouched, whatever the directory allows. An existing file keeps its permission bits, and a
// symbolic link is written through, not replaced. Where no temporary file can be made beside it (a
// directory the user may not write to, holding a file they may), the file is rewritten in place
// once room for the new bytes is reserved; a disk that cannot hold them refuses before the file
// changes. A directory, device or pipe at path is refused without being opened ("Is a directory",
// "not a regular file"). Returns the system's reason on failure.
std::optional<std::string> ReplaceFileContents(const std::string& path, std::string_view bytes);

// dir + "/" + name, without doubling a trailing slash of dir; an empty dir gives name alone.
std::string JoinPath(const std::string& dir, const std::string& name);

// The process's working directory; "." when it cannot be told.
std::string CurrentDirectory();

}  // namespace velmora
