#include "downloads/TransferRate.h"

#include <cmath>
#include <cstdio>

namespace velmora {

void TransferRate::Add(Clock::time_point at, std::int64_t received) {
  samples_.emplace_back(at, received);
  // The oldest count that still reaches back to the window's start stays, so the average
  // spans the whole window once counts cover it.
  while (samples_.size() > 2 && at - samples_[1].first >= kRateWindow) samples_.pop_front();
}

double TransferRate::BytesPerSecond() const {
  if (samples_.size() < 2) return -1;
  const auto& [firstAt, firstBytes] = samples_.front();
  const auto& [lastAt, lastBytes] = samples_.back();
  const std::chrono::duration<double> span = lastAt - firstAt;
  if (span.count() <= 0) return -1;
  return static_cast<double>(lastBytes - firstBytes) / span.count();
}

std::string SizeText(std::int64_t bytes) {
  if (bytes < 0) return "\xE2\x80\x94";  // an em dash
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string SpeedText(double bytesPerSecond) {
  if (bytesPerSecond < 0) return "";
  return SizeText(static_cast<std::int64_t>(bytesPerSecond)) + "/s";
}

std::string TimeLeftText(std::int64_t remaining, double bytesPerSecond) {
  if (remaining < 0 || bytesPerSecond <= 0) return "";
  const double seconds = std::ceil(static_cast<double>(remaining) / bytesPerSecond);
  // Beyond about 11 years nothing useful is said; the cell stays empty.
  if (seconds > 1e8) return "";
  const auto total = static_cast<long long>(seconds);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

}  // namespace velmora
