#include "app/StartupArgs.h"

#include <cstring>

namespace velmora {

void UseGeometryOptionOnEveryPlatform(int argc, char** argv) {
  static char qtGeometry[] = "-qwindowgeometry";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return;
    if (std::strcmp(argv[i], "-geometry") == 0 || std::strcmp(argv[i], "--geometry") == 0) {
      argv[i] = qtGeometry;
      ++i;  // the geometry itself
    }
  }
}

WindowStart ParseWindowArguments(const std::vector<std::string>& arguments) {
  WindowStart start;
  std::size_t next = 0;
  const bool endOfOptions = !arguments.empty() && arguments[0] == "--";
  if (endOfOptions) next = 1;
  if (next == arguments.size()) return start;
  const std::string& first = arguments[next];
  if (!endOfOptions && first.starts_with('-')) {
    start.problem = "unknown option " + first;
  } else if (first.empty()) {
    start.problem = "the term list's name is empty";
  } else if (next + 1 < arguments.size()) {
    start.problem = "only one term list can be opened";
  } else {
    start.listPath = first;
  }
  return start;
}

}  // namespace velmora
