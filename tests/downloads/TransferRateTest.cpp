// The texts of the transfers list's "Size", "Speed" and "Time left" cells, and the speed
// averaged over the recent byte counts.
#include "downloads/TransferRate.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

TEST(TransferRateTest, SizesSpeedsAndTimesReadAsTheirUnits) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } sizes[] = {
      {-1, "\xE2\x80\x94"},  {0, "0 B"},
      {1023, "1023 B"},      {1024, "1.0 KB"},
      {3'565'158, "3.4 MB"}, {1'610'612'736, "1.5 GB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(SpeedText(1'258'291), "1.2 MB/s");
  EXPECT_EQ(SpeedText(-1), "");

  const struct {
    std::int64_t remaining;
    double speed;
    const char* text;
  } times[] = {
      {42'000, 1000, "0:42"},
      {41'001, 1000, "0:42"},
      {725'000, 1000, "12:05"},
      {3'723'000, 1000, "1:02:03"},
      {0, 1000, "0:00"},
      {1000, 0, ""},
      {1000, -1, ""},
      {-1, 1000, ""},
      {1'000'000'000'000, 1, ""},
  };
  for (const auto& c : times) {
    EXPECT_EQ(TimeLeftText(c.remaining, c.speed), c.text) << c.remaining << " at " << c.speed;
  }
}

// A burst long ago no longer counts once the window of recent counts has moved past it.
TEST(TransferRateTest, SpeedIsTheAverageOverTheLastFewSeconds) {
  TransferRate rate;
  const TransferRate::Clock::time_point start{};
  EXPECT_EQ(rate.BytesPerSecond(), -1) << "no count yet";
  rate.Add(start, 0);
  EXPECT_EQ(rate.BytesPerSecond(), -1) << "one count is no speed";
  rate.Add(start + 1s, 10'000'000);  // a fast first second
  EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 10'000'000);
  for (int second = 2; second <= 10; ++second) {
    rate.Add(start + std::chrono::seconds(second), 10'000'000 + (second - 1) * 1000);
  }
  EXPECT_DOUBLE_EQ(rate.BytesPerSecond(), 1000) << "only the last seconds count";
  rate.Clear();
  EXPECT_EQ(rate.BytesPerSecond(), -1);
}

}  // namespace
}  // namespace velmora::testing
