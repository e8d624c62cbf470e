#pragma once

namespace velmora::testing {

// For the scope of one object, permission bits bind the calling thread also when it runs as
// root: the capabilities that let root pass them (overriding read, write and search bits,
// acting as any file's owner) leave the thread's effective set and come back at the end.
// Other threads keep theirs. Without root there is nothing to drop.
class PermissionBitsApply {
 public:
  PermissionBitsApply();
  ~PermissionBitsApply();
  PermissionBitsApply(const PermissionBitsApply&) = delete;
  PermissionBitsApply& operator=(const PermissionBitsApply&) = delete;

  // False when the capabilities could not be dropped; the test should then skip.
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  bool dropped_ = false;
  unsigned effective_[2] = {0, 0};
};

}  // namespace velmora::testing
