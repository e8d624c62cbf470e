#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velmora {

// Which engines are switched on, by their index in the engine table. An engine never set is
// off, so switches made before a table grew, or for a shorter one, stay meaningful.
class EngineSwitches {
 public:
  EngineSwitches() = default;
  // The first engines' switches in table order; the rest off.
  EngineSwitches(std::initializer_list<bool> on) : on_(on) {}
  template <std::size_t N>
  EngineSwitches(const std::array<bool, N>& on) : on_(on.begin(), on.end()) {}

  // Off for an index outside what was ever set, a negative one included.
  bool operator[](int engine) const {
    return engine >= 0 && engine < static_cast<int>(on_.size()) &&
           on_[static_cast<unsigned>(engine)];
  }
  // A negative index is ignored.
  void Set(int engine, bool on);

  // The same engines on, however many off ones each has set.
  bool operator==(const EngineSwitches& other) const;

 private:
  std::vector<bool> on_;
};

}  // namespace velmora
