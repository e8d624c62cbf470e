/*
 * Prints the usage error text and leaves exiting to the caller.
 */
#include "app/Usage.h"

#include <cstdio>

#include "app/HelpText.h"

namespace velmora {

int Usage(const char* problem) {
  std::fputs(UsageErrorText(problem).c_str(), stderr);
  return kUsageStatus;
}

}  // namespace velmora
