#pragma once

#include <cstdint>
#include <string_view>

namespace velmora::catalogue {

// The songs' files are silent MPEG-1 Layer III streams: 32 kbit/s, 32 kHz, mono, no CRC,
// no padding, so every frame is 144 bytes and lasts 1152 samples (36 ms).
inline constexpr int kMp3FrameBytes = 144;
inline constexpr int kMp3SamplesPerFrame = 1152;
inline constexpr int kMp3SampleRate = 32000;
inline constexpr unsigned char kMp3FrameHeader[4] = {0xFF, 0xFB, 0x18, 0xC0};

// Enough frames to last lengthSec seconds (the last one may run past it).
std::uint64_t Mp3FrameCount(int lengthSec);
std::uint64_t Mp3FileSize(int lengthSec);

// The bytes of a stream of size bytes from offset on, as many as come handy (at least one
// while offset is below size, none from size on); the view stays valid while the program runs.
std::string_view Mp3BytesAt(std::uint64_t offset, std::uint64_t size);

}  // namespace velmora::catalogue
