#include "Mp3Stream.h"

#include <algorithm>
#include <string>

namespace velmora::catalogue {
namespace {

// A run of identical frames: the header, then zeroed side information and main data, which
// a decoder plays as silence. Any stream is this block repeated, cut at the stream's size.
constexpr int kBlockFrames = 64;

const std::string& FrameBlock() {
  static const std::string block = [] {
    std::string frame(kMp3FrameBytes, '\0');
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(kMp3FrameHeader[i]);
    std::string frames;
    for (int i = 0; i < kBlockFrames; ++i) frames += frame;
    return frames;
  }();
  return block;
}

}  // namespace

std::uint64_t Mp3FrameCount(int lengthSec) {
  if (lengthSec <= 0) return 0;
  const auto samples = static_cast<std::uint64_t>(lengthSec) * kMp3SampleRate;
  return (samples + kMp3SamplesPerFrame - 1) / kMp3SamplesPerFrame;
}

std::uint64_t Mp3FileSize(int lengthSec) {
  return Mp3FrameCount(lengthSec) * kMp3FrameBytes;
}

std::string_view Mp3BytesAt(std::uint64_t offset, std::uint64_t size) {
  if (offset >= size) return {};
  const std::string& block = FrameBlock();
  const auto start = static_cast<size_t>(offset % kMp3FrameBytes);
  const auto count = std::min<std::uint64_t>(block.size() - start, size - offset);
  return std::string_view(block).substr(start, static_cast<size_t>(count));
}

}  // namespace velmora::catalogue
