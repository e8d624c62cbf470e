#include "Mp3Stream.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/ServerTestSupport.h"

namespace velmora::testing {
namespace {

using namespace velmora::catalogue;

TEST(Mp3Stream, HasJustEnoughFramesForTheLength) {
  for (const int length : {1, 9, 12, 89, 90, 900, 5999}) {
    EXPECT_EQ(Mp3FrameCount(length), ExpectedFrameCount(length)) << length;
    EXPECT_EQ(Mp3FileSize(length), ExpectedFrameCount(length) * 144) << length;
  }
  EXPECT_EQ(Mp3FrameCount(9), 250u);  // 9 s is exactly 250 frames of 36 ms
  EXPECT_EQ(Mp3FrameCount(0), 0u);
}

// The stream is handed out in pieces from any offset; joined, they must give whole frames.
TEST(Mp3Stream, PiecesFromAnyOffsetJoinIntoValidFrames) {
  const std::uint64_t size = Mp3FileSize(12);
  for (const std::uint64_t step : {1000u, 144u, 7u}) {
    std::string joined;
    while (joined.size() < size) {
      const std::string_view piece = Mp3BytesAt(joined.size(), size);
      ASSERT_FALSE(piece.empty());
      joined.append(piece.substr(0, step));
    }
    ASSERT_EQ(joined.size(), size);
    ExpectMp3OfLength(joined, 12);
  }
  EXPECT_EQ(Mp3BytesAt(size - 1, size).size(), 1u);
  EXPECT_TRUE(Mp3BytesAt(size, size).empty());
  EXPECT_TRUE(Mp3BytesAt(size + 5, size).empty());
}

}  // namespace
}  // namespace velmora::testing
