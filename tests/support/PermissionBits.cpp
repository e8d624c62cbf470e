/*
 * Clears three capabilities from the calling thread's effective set on construction and writes the
 * saved effective words back on destruction. Both steps read the current sets first, so the
 * permitted and inheritable words return as they were read.
 */
#include "PermissionBits.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velmora::testing {
namespace {

struct CapabilitySets {
  // Process id 0 means the calling thread; version 3 spreads each set over two 32-bit words.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool Get(CapabilitySets& sets) {
  return syscall(SYS_capget, &sets.header, sets.data) == 0;
}

bool Set(CapabilitySets& sets) {
  return syscall(SYS_capset, &sets.header, sets.data) == 0;
}

constexpr unsigned Bit(int capability) {
  return 1u << (capability % 32);
}

}  // namespace

PermissionBitsApply::PermissionBitsApply() {
  if (geteuid() != 0) {
    active_ = true;
    return;
  }
  CapabilitySets sets;
  if (!Get(sets)) return;
  effective_[0] = sets.data[0].effective;
  effective_[1] = sets.data[1].effective;
  // All three capabilities lie in the first 32 bits.
  sets.data[0].effective &= ~(Bit(CAP_DAC_OVERRIDE) | Bit(CAP_DAC_READ_SEARCH) | Bit(CAP_FOWNER));
  dropped_ = Set(sets);
  active_ = dropped_;
}

PermissionBitsApply::~PermissionBitsApply() {
  // Stays false for a non-root thread although active_ is true there.
  if (!dropped_) return;
  CapabilitySets sets;
  if (!Get(sets)) return;
  sets.data[0].effective = effective_[0];
  sets.data[1].effective = effective_[1];
  Set(sets);
}

}  // namespace velmora::testing
