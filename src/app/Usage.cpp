#include "app/Usage.h"

#include <cstdio>

namespace velmora {

int Usage(const char* problem) {
  constexpr int kUsageStatus = 2;
  std::fprintf(stderr,
               "velmora: %s\n"
               "velmora: usage: velmora [Qt options] [LIST]\n"
               "velmora: usage: velmora --batch LIST [--export FILE] [--json] [--quiet]"
               " [--download DIR [--overwrite] [--archive FILE]]\n",
               problem);
  return kUsageStatus;
}

}  // namespace velmora
