/*
 * Checks the command line and reads from it the configuration folder and the term list to open.
 * UnknownOptionProblem goes through the raw argv, Qt's options included, while
 * ParseWindowArguments knows none of those and expects a list without them and without the
 * program's name. Faults come back as text, with an empty string or an unset problem for none. In
 * all the passes "--" ends the options.
 */
#include "app/StartupArgs.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace velmora {

namespace {

// Qt's own command-line options (QGuiApplication, QApplication and the X11 platform's).
constexpr std::array<std::string_view, 19> kQtOptionsWithValue = {"platform",
                                                                  "platformpluginpath",
                                                                  "platformtheme",
                                                                  "plugin",
                                                                  "qwindowgeometry",
                                                                  "qwindowicon",
                                                                  "qwindowtitle",
                                                                  "qmljsdebugger",
                                                                  "session",
                                                                  "display",
                                                                  "geometry",
                                                                  "title",
                                                                  "icon",
                                                                  "name",
                                                                  "style",
                                                                  "stylesheet",
                                                                  "visual",
                                                                  "dialogs",
                                                                  "fontengine"};
// These stand alone: UnknownOptionProblem refuses one with a value attached, such as "-sync=1".
constexpr std::array<std::string_view, 6> kQtFlags = {"reverse", "widgetcount", "nograb",
                                                      "dograb",  "sync",        "testability"};

// The size is a template parameter so that both tables, of 19 and 6 names, fit. Names must match
// in full and in case.
template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view known : names) {
    if (known == name) return true;
  }
  return false;
}

// Compared whole, so neither "-config" nor "--config=DIR" is taken for it; UnknownOptionProblem
// reports both as unknown.
constexpr std::string_view kConfigOption = "--config";

// Takes "--config DIR" out of the arguments before "--"; false with problem set when it
// cannot be taken.
bool TakeConfigOption(std::vector<std::string>& arguments, WindowStart& start) {
  for (std::size_t i = 0; i < arguments.size() && arguments[i] != "--"; ++i) {
    if (arguments[i] != kConfigOption) continue;
    // Tested first, so "--config a --config" is reported as lacking a value and not as given
    // twice.
    if (i + 1 == arguments.size()) {
      start.problem = "--config needs a value";
    } else if (start.configDir) {
      start.problem = "--config is given twice";
    } else if (arguments[i + 1].empty()) {
      start.problem = "--config needs a name that is not empty";
    } else {
      start.configDir = arguments[i + 1];
      // Option and value go together: "--config", "d", "list" leaves just "list".
      arguments.erase(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                      arguments.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      // The erase moved the next argument to index i, so the loop's ++i has to land there again.
      // At 0 the unsigned index wraps to its largest value, and ++i brings it back to 0.
      --i;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

std::string UnknownOptionProblem(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--") return "";
    // An empty argument and a lone "-" pass here; ParseWindowArguments has its own messages for
    // them.
    if (argument.size() < 2 || argument[0] != '-') continue;
    if (argument == kConfigOption) {
      if (++i == argc) return "--config needs a value";  // else i is the folder
      continue;
    }
    // One dash or two are treated alike: "--platform=xcb" gives the name "platform" with its value
    // attached, while "-platform" takes the next argument as its value.
    std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool valueAttached = equals != std::string_view::npos;
    // Without an equals sign the count is npos, and substr then keeps the whole name.
    name = name.substr(0, equals);
    if (Contains(kQtOptionsWithValue, name)) {
      if (!valueAttached) ++i;  // the value is the next argument
    } else if (!Contains(kQtFlags, name) || valueAttached) {
      return "unknown argument " + std::string(argument);
    }
  }
  return "";
}

void UseGeometryOptionOnEveryPlatform(int argc, char** argv, GeometryOptionName& name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return;
    if (std::strcmp(argv[i], "-geometry") == 0 || std::strcmp(argv[i], "--geometry") == 0) {
      // argv now points into name, which therefore has to live as long as argv is read. The change
      // helps only if made before Qt reads argv.
      argv[i] = name.text;
      ++i;  // the geometry itself
    }
  }
}

// Takes the list by value because TakeConfigOption erases from it.
WindowStart ParseWindowArguments(std::vector<std::string> arguments) {
  WindowStart start;
  if (!TakeConfigOption(arguments, start)) {
    // A second "--config" fails after the first folder has been stored, so the folder is cleared
    // and the result carries only the problem.
    start.configDir.reset();
    return start;
  }
  std::size_t next = 0;
  // Counts only in first place: "--", "-x" opens a list named "-x", whereas "a", "--" is refused
  // as two lists.
  const bool endOfOptions = !arguments.empty() && arguments[0] == "--";
  if (endOfOptions) next = 1;
  // No argument left is no fault: the program starts without a list.
  if (next == arguments.size()) return start;
  const std::string& first = arguments[next];
  // The first fault in this order is the one reported, so "-x", "a" gives the unknown argument and
  // not the surplus one.
  if (!endOfOptions && first.starts_with('-')) {
    start.problem = "unknown argument " + first;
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
