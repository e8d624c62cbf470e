#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Which digest a source declares for a file.
enum class DigestKind : std::uint8_t { Md5, Sha1 };

// What a source declares of a file before it is fetched (the Internet Archive's file metadata
// gives its size, md5 and sha1): a download checks its finished file against it, and one
// that differs is never placed. size is -1 when the source declares none; digest is the
// digest in lower-case hex (32 digits for Md5, 40 for Sha1), "" when it declares none.
struct DeclaredFile {
  std::int64_t size = -1;
  DigestKind digestKind = DigestKind::Md5;
  std::string digest{};

  bool operator==(const DeclaredFile&) const = default;
};

}  // namespace velmora
