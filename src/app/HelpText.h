#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmora {

// The exit status of a command line the program cannot take.
inline constexpr int kUsageStatus = 2;

// The usage lines, without the "velmora: " that starts every line on standard error: one for
// the window, one for the batch mode, one for --help and --version.
std::span<const char* const> UsageLines();

// What --help prints: the usage lines, then each option with what it does, the exit
// statuses and where the manual is. Ends with a line end.
std::string HelpText();

// What --version prints: "velmora " and the project's version, and a line end.
std::string VersionText();

// The text for standard output when the first argument asks about the program ("--help" or
// "--version"; whatever follows is not looked at), after which the program ends with status
// 0; nothing for any other command line. Decided before any window library is touched, so it
// needs no display.
std::optional<std::string> InfoRequested(const std::vector<std::string>& arguments);

// What standard error gets for a command line that is refused: the problem, then the usage
// lines, each line starting with "velmora: ".
std::string UsageErrorText(const std::string& problem);

}  // namespace velmora
