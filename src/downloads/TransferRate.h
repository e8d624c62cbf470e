#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace velmora {

// The speed is averaged over the byte counts of this last stretch of time, so one slow or
// fast sample does not make the "Speed" and "Time left" cells jump.
inline constexpr std::chrono::seconds kRateWindow{3};

// A download's speed from its sampled byte counts. Owned by the row that shows it and used
// on its thread only.
class TransferRate {
 public:
  using Clock = std::chrono::steady_clock;

  // A count of bytes received, seen at the given time; counts come in the order seen.
  void Add(Clock::time_point at, std::int64_t received);
  void Clear() { samples_.clear(); }
  // Bytes per second between the oldest and the newest count of the last kRateWindow; -1
  // until two counts lie apart in time.
  double BytesPerSecond() const;

 private:
  std::deque<std::pair<Clock::time_point, std::int64_t>> samples_;
};

// "512 B", "3.4 KB", "12.0 MB", "1.5 GB" (units of 1024); "—" for a negative, unknown size.
std::string SizeText(std::int64_t bytes);
// The size text of one second's bytes with "/s"; "" when the speed is not known.
std::string SpeedText(double bytesPerSecond);
// "0:42", "12:05", "1:02:03" for the bytes still to come at this speed; "" when the speed or
// the remainder is not known.
std::string TimeLeftText(std::int64_t remaining, double bytesPerSecond);

}  // namespace velmora
