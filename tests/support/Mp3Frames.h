#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::testing {

// A download is placed only when its bytes are audio, so the tests' servers serve MP3 bytes,
// made as the catalogue server makes its files: silent MPEG-1 Layer III frames of 144 bytes
// (32 kbit/s, 32 kHz, mono, no CRC, no padding), each its header and zeroed side information
// and main data, which a decoder plays as silence.
inline constexpr std::size_t kMp3FrameBytes = 144;

inline std::string SilentMp3Frame() {
  std::string frame(kMp3FrameBytes, '\0');
  frame[0] = static_cast<char>(0xFF);
  frame[1] = static_cast<char>(0xFB);
  frame[2] = static_cast<char>(0x18);
  frame[3] = static_cast<char>(0xC0);
  return frame;
}

// A silent stream of exactly bytes bytes, its last frame cut at the size.
inline std::string SilentMp3(std::size_t bytes) {
  const std::string frame = SilentMp3Frame();
  std::string stream;
  stream.reserve(bytes + kMp3FrameBytes);
  while (stream.size() < bytes) stream += frame;
  stream.resize(bytes);
  return stream;
}

// One silent frame, then text: MP3 bytes that still say which answer they are.
inline std::string Mp3Then(std::string_view text) {
  return SilentMp3Frame() + std::string(text);
}

// body with its first frame's bytes made a silent frame: a body whose bytes differ along it
// (so that a piece in the wrong place shows) that is an MP3 all the same.
inline std::string WithMp3Start(std::string body) {
  const std::string frame = SilentMp3Frame();
  body.replace(0, std::min(body.size(), frame.size()), frame.substr(0, body.size()));
  return body;
}

}  // namespace velmora::testing
