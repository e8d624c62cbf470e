#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What the window mode was asked to do by the arguments that remain once Qt has taken its
// own options (-style, -platform, -geometry, ...).
struct WindowStart {
  std::optional<std::string> listPath;   // the term list to open at start-up, as given
  std::optional<std::string> configDir;  // --config DIR: where the settings live, as given
  std::string problem;                   // why the arguments are refused; "" when they are not
};

// Accepts no argument, one term list FILE that does not start with "-", or "--" and any FILE,
// and "--config DIR" before the "--" (once, DIR not empty). Anything else is refused with a
// problem for the usage line.
WindowStart ParseWindowArguments(std::vector<std::string> arguments);

// Looks at the arguments before Qt does, so that a usage error needs no display: an option
// that is none of Qt's (in its "-name" or "--name" form, "-name=value" included) is refused
// with a problem for the usage line, as is a "--config" without its value; "" when every
// option may be Qt's or is "--config" with its value. Stops at "--". What
// Qt then leaves is judged by ParseWindowArguments.
std::string UnknownOptionProblem(int argc, const char* const* argv);

// The text a renamed "-geometry" entry of argv points at. Owned by the caller, who keeps it
// as long as argv is used.
struct GeometryOptionName {
  char text[sizeof("-qwindowgeometry")] = "-qwindowgeometry";
};

// Qt reads "-geometry" only on X11; "-qwindowgeometry" is its name for the same option on
// every platform (Wayland, offscreen). Renames the option in argv, up to a "--", before Qt
// sees it. The renamed entries point at name's text.
void UseGeometryOptionOnEveryPlatform(int argc, char** argv, GeometryOptionName& name);

}  // namespace velmora
