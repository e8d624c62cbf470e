#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

class SearchSession;

// A term list larger than this is refused unread: no one keeps that many songs in a text
// file, and reading it would take as much memory.
inline constexpr std::uint64_t kMaxListBytes = 256 * 1024 * 1024;
inline constexpr char kListTooLarge[] = "the list is larger than 256 MiB";

// Opens the term list at path in the session, as "Browse..." and the batch mode do: path
// becomes the list's path, then the file's bytes become the list text and the terms are
// rebuilt from them. Called on the session's thread. When the file cannot be read (missing,
// not a regular file, larger than kMaxListBytes, a failed read) the reason comes back and the
// list text and the terms stay as they were.
std::optional<std::string> OpenTermList(SearchSession& session, const std::string& path);

}  // namespace velmora
