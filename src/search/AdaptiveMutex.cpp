#include "search/AdaptiveMutex.h"

#include <cerrno>
#include <system_error>

namespace velmora {

AdaptiveMutex::AdaptiveMutex() {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // glibc's adaptive kind spins a bounded number of times before it waits in the kernel.
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
  const int error = pthread_mutex_init(&mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "mutex");
}

AdaptiveMutex::~AdaptiveMutex() {
  pthread_mutex_destroy(&mutex_);
}

void AdaptiveMutex::lock() {
  const int error = pthread_mutex_lock(&mutex_);
  if (error != 0) throw std::system_error(error, std::generic_category(), "mutex");
}

void AdaptiveMutex::unlock() {
  pthread_mutex_unlock(&mutex_);
}

}  // namespace velmora
