/*
 * Reads a served stream as MPEG-1 Layer III frames and reports through gtest where it departs from
 * a mono, 32 kbps, 32 kHz pattern. The first header gives the frame size, and the body is then
 * walked in steps of that size. The frame total is held against a count made from the song's
 * length alone.
 */
#include <gtest/gtest.h>

#include "catalogue/ServerTestSupport.h"

namespace velmora::testing {
namespace {

struct FrameHeader {
  bool valid = false;
  int bitrateKbps = 0;
  int sampleRate = 0;
  bool mono = false;
  size_t frameBytes = 0;
};

// The 4-byte header of an MPEG-1 Layer III frame.
FrameHeader ReadFrameHeader(const unsigned char* h) {
  // A zero in either table makes the header invalid, which also keeps the division by sampleRate
  // below away from zero.
  static constexpr int kBitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                        112, 128, 160, 192, 224, 256, 320, 0};
  static constexpr int kRates[4] = {44100, 48000, 32000, 0};
  FrameHeader out;
  const bool sync = h[0] == 0xFF && (h[1] & 0xE0) == 0xE0;
  const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
  const bool layer3 = ((h[1] >> 1) & 3) == 1;
  out.bitrateKbps = kBitrates[h[2] >> 4];
  out.sampleRate = kRates[(h[2] >> 2) & 3];
  out.mono = (h[3] >> 6) == 3;
  const int padding = (h[2] >> 1) & 1;
  out.valid = sync && mpeg1 && layer3 && out.bitrateKbps > 0 && out.sampleRate > 0;
  if (out.valid) {
    // 32 kbps at 32000 Hz gives 144 * 32 * 1000 / 32000 = 144 bytes, plus one when the padding bit
    // is set.
    out.frameBytes = static_cast<size_t>(144 * out.bitrateKbps * 1000 / out.sampleRate + padding);
  }
  return out;
}

}  // namespace

// A partial frame counts as a whole one: 1 s is 32000 samples, 27 frames hold 31104, so the answer
// is 28.
std::uint64_t ExpectedFrameCount(int lengthSec) {
  std::uint64_t frames = 0;
  while (frames * 1152 < static_cast<std::uint64_t>(lengthSec) * 32000) ++frames;
  return frames;
}

void ExpectMp3OfLength(const std::string& body, int lengthSec) {
  ASSERT_GE(body.size(), 4u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  const FrameHeader first = ReadFrameHeader(bytes);
  ASSERT_TRUE(first.valid) << "no MPEG-1 Layer III frame header at the start";
  EXPECT_EQ(first.bitrateKbps, 32);
  EXPECT_EQ(first.sampleRate, 32000);
  EXPECT_TRUE(first.mono);
  ASSERT_EQ(body.size() % first.frameBytes, 0u);
  size_t badFrames = 0;
  for (size_t at = 0; at < body.size(); at += first.frameBytes) {
    if (body.compare(at, 4, body, 0, 4) != 0) ++badFrames;
  }
  EXPECT_EQ(badFrames, 0u) << "frames whose header differs from the first";
  EXPECT_EQ(body.size() / first.frameBytes, ExpectedFrameCount(lengthSec));
}

}  // namespace velmora::testing
