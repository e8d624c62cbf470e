#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engines/DeclaredFile.h"

namespace velmora {

// The check a finished download passes before it takes its destination's place: a 200 answer
// may still be an HTML page ("soft 404"), a login page or an error text, or a file other than
// the one its source declared.

// At most this many bytes from the start of the audio are judged: libmagic's cost is bounded
// by it, whatever the file's size.
inline constexpr std::size_t kJudgedAudioBytes = 64 * 1024;

// The reasons a finished file is refused for a declared size or digest it does not match.
inline constexpr std::string_view kSizeMismatch = "size does not match";
inline constexpr std::string_view kDigestMismatch = "checksum does not match";
// What a file is called whose ID3v2 tag holds all of it, or whose tag's header is cut short.
inline constexpr std::string_view kTagWithoutAudio = "ID3 tag without audio";

// Why the finished file open for reading as fd may not take its destination's place, or ""
// when it may. Its first bytes must be audio of a kind libmagic knows: MPEG audio frames
// (after any ID3v2 tags, which are skipped by their own header's length), Ogg audio, FLAC,
// RIFF/WAVE or MP4/M4A; otherwise the reason is "not an audio file: " and libmagic's
// description of them up to its first comma ("not an audio file: HTML document"). Then the
// file must be of the declared size (kSizeMismatch) and have the declared digest
// (kDigestMismatch, md5 or sha1 through OpenSSL's EVP), when there are. bodyStart is where
// the server's bytes begin: a download may have written a tag of its own in front of them
// (Mp3TagInFrontOf), which the audio check skips as any ID3v2 tag and which the declared size
// and digest, being of the file as the server sent it, leave out. What the server said the
// body was (its Content-Type) plays no part. stopAsked is looked at while a digest reads the
// file; once it is true the reason is "stopped" and the check ends. Runs on the calling thread
// with a libmagic cookie of its own, so any number of workers check at once.
std::string FinishedFileRefusal(int fd, std::uint64_t bodyStart,
                                const std::optional<DeclaredFile>& declared,
                                const std::function<bool()>& stopAsked);

// The length of the ID3v2 tag head begins with (its 10-byte header, what its size counts, and
// its footer, when its flags name one), or none when head does not begin with a whole ID3v2
// header. Reads at most head's first 10 bytes.
std::optional<std::uint64_t> Id3v2TagLength(std::string_view head);

}  // namespace velmora
