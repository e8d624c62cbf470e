#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// A partial file a download created and kept when its tries to go on after a broken
// connection had all failed, so that "Retry" goes on from its end. The device and inode are
// the file's identity when it was kept: a file put at that name since, or a link, is not it.
// Whoever holds the record owns the file: the worker that kept it until it reports it, then
// the row it reported to, then the worker that row's "Retry" starts. Each holder hands the
// record on or removes the file (RemoveKeptPartialFile), so none is left behind.
struct KeptPartialFile {
  std::string path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The first answer's ETag (or its Last-Modified): the If-Range of the request for the rest.
  std::string validator;
  // The whole body's declared length; -1 when the answer declared none.
  std::int64_t total = -1;
};

// Removes the kept file, only while its name names a regular file of the record's device and
// inode (never what was put in its place); true when it was removed.
bool RemoveKeptPartialFile(const KeptPartialFile& kept);

// Opens the kept file for writing, without following a link at its name and without
// truncating it, only when it is a regular file of the record's device and inode. Returns
// the descriptor (not inherited by programs started later) and sets size to the file's
// length; -1 otherwise, and the file stays as it is.
int OpenKeptPartialFile(const KeptPartialFile& kept, std::int64_t& size);

}  // namespace velmora
