#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace velmora {

// A partial file a download created and kept when its tries to go on after a broken
// connection had all failed, so that "Retry" goes on from its end. The device, inode, size
// and times are the file as it was kept: a file put at that name since (one that got the
// same inode back from the file system too), one another writer changed since, or a link,
// is not it. Whoever holds the record owns the file: the worker that kept it until it reports
// it, then the row it reported to, then the worker that row's "Retry" starts. Each holder
// hands the record on or removes the file (RemoveKeptPartialFile), so none is left behind.
struct KeptPartialFile {
  std::string path;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  // Its last change of data and of state (st_mtim, st_ctim), in nanoseconds since the epoch.
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  // The first answer's strong ETag (or its Last-Modified): the If-Range of the request for
  // the rest.
  std::string validator;
  // The whole body's declared length; -1 when the answer declared none.
  std::int64_t total = -1;
  // The bytes in front of the body (the tag its download wrote there, Mp3TagInFrontOf): the
  // body goes on at size - prefix.
  std::int64_t prefix = 0;

  bool operator==(const KeptPartialFile&) const = default;
};

// The record of the file at path whose state is info (its fstat, once its last byte was
// written and it was closed).
KeptPartialFile KeptFileRecord(std::string path, const struct stat& info, std::string validator,
                               std::int64_t total);

// Removes the kept file, only while its name names the very file the record describes
// (never what was put in its place, nor the file once another writer changed it); true when
// it was removed.
bool RemoveKeptPartialFile(const KeptPartialFile& kept);

// Opens the kept file for writing (and reading, for the check of the finished file), without
// following a link at its name and without truncating it, only when it is the very file the record
// describes. Returns the descriptor (not inherited by programs started later) and sets size to the
// file's length; -1 otherwise, and the file stays as it is.
int OpenKeptPartialFile(const KeptPartialFile& kept, std::int64_t& size);

}  // namespace velmora
