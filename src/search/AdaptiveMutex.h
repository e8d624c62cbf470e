#pragma once

#include <pthread.h>

namespace velmora {

// A mutex for a lock held only for a few instructions at a time (a lane of the search
// session's mailbox, which its worker and the session's thread take): a thread that finds it
// taken spins a moment before it sleeps, so the usual short wait costs no system call, to wait
// or to be woken. A BasicLockable for std::lock_guard and std::condition_variable_any. Any
// thread.
class AdaptiveMutex {
 public:
  AdaptiveMutex();
  ~AdaptiveMutex();
  AdaptiveMutex(const AdaptiveMutex&) = delete;
  AdaptiveMutex& operator=(const AdaptiveMutex&) = delete;

  void lock();
  void unlock();

 private:
  pthread_mutex_t mutex_;
};

}  // namespace velmora
