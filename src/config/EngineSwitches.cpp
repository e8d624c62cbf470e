/*
 * Grows the switch list only when an engine is turned on, and compares two lists as if the shorter
 * were padded with off.
 */
#include "config/EngineSwitches.h"

#include <algorithm>
#include <cstddef>

namespace velmora {

void EngineSwitches::Set(int engine, bool on) {
  if (engine < 0) return;
  const auto index = static_cast<std::size_t>(engine);
  if (index >= on_.size()) {
    // Switching off engine 7 in a list of four stores nothing, since it already reads as off.
    if (!on) return;
    on_.resize(index + 1, false);
  }
  on_[index] = on;
}

bool EngineSwitches::operator==(const EngineSwitches& other) const {
  const std::size_t size = std::max(on_.size(), other.on_.size());
  for (std::size_t engine = 0; engine < size; ++engine) {
    if ((*this)[static_cast<int>(engine)] != other[static_cast<int>(engine)]) return false;
  }
  return true;
}

}  // namespace velmora
