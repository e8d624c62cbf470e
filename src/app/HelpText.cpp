/*
 * Builds the texts the program shows about itself: its usage, its help, its version and the
 * complaint about a refused command line. The usage lines are kept once, in a constant array that
 * the help text, the error text and outside callers all draw on, so a change there reaches all
 * three. The functions only return strings; printing them and ending the process is left to the
 * caller.
 */
#include "app/HelpText.h"

#include <array>

#include "app/VelmoraVersion.h"

namespace velmora {
namespace {

// The second entry is one string made of three adjacent literals, so the missing commas are meant
// and the leading spaces keep the options apart. The size must match the entries: a larger number
// would leave null pointers, which the loops below would turn into strings.
constexpr std::array<const char*, 3> kUsageLines = {
    "usage: velmora [Qt options] [LIST] [--config DIR]",
    "usage: velmora --batch LIST [--export FILE] [--json] [--quiet] [--config DIR]"
    " [--best] [--wanted FILE] [--download DIR [--overwrite] [--archive FILE]"
    " [--name-template T] [--tags | --no-tags]]",
    "usage: velmora --help | --version",
};

// The options under the usage lines, as the manual describes them at more length.
constexpr char kOptions[] =
    "Searches web MP3 services for every line of a term list. Without --batch it opens the\n"
    "window, on LIST when one is given.\n"
    "\n"
    "  --config DIR    read config.ini and engines.json from DIR, and write config.ini\n"
    "                  there (made when it is first written)\n"
    "  --batch LIST    search without a window and print the results on standard output\n"
    "  --export FILE   write every hit to FILE as an M3U playlist\n"
    "  --json          print one JSON object per line instead of the tree\n"
    "  --quiet         leave out the progress and the summary on standard error\n"
    "  --best          keep each term's best hit alone, in every output and download\n"
    "  --wanted FILE   write the terms still wanted to FILE, a term list for a later run\n"
    "  --download DIR  download every hit into DIR (made when it is missing)\n"
    "  --overwrite     with --download: fetch files that are there again\n"
    "  --archive FILE  with --download: skip and record the links already downloaded\n"
    "  --name-template T\n"
    "                  with --download: name the files by T ({artist}, {title}, {term},\n"
    "                  {engine}, {album}, {ext}; a \"/\" makes folders)\n"
    "  --tags          with --download: write tags into the downloaded files\n"
    "  --no-tags       with --download: write no tags\n"
    "  --help          print this text and exit\n"
    "  --version       print the version and exit\n"
    "\n"
    "Without --config, config.ini is the start directory's when there is one, else\n"
    "$XDG_CONFIG_HOME/velmora/config.ini (~/.config/velmora/config.ini).\n"
    "\n"
    "Exit status of the batch mode: 0 after a run, 1 when no request succeeded, an output\n"
    "could not be written or a download failed, 2 for bad arguments or inputs, 130 or 143\n"
    "when SIGINT or SIGTERM stopped the downloads.\n"
    "\n"
    "The manual: man velmora\n";

}  // namespace

std::span<const char* const> UsageLines() {
  return kUsageLines;
}

std::string HelpText() {
  std::string text;
  // The entries carry no line end of their own, so it is added here; the extra one after the loop
  // makes the blank line before the options.
  for (const char* line : kUsageLines) text += std::string(line) + "\n";
  return text + "\n" + kOptions;
}

std::string VersionText() {
  return std::string("velmora ") + kVelmoraVersion + "\n";
}

std::optional<std::string> InfoRequested(const std::vector<std::string>& arguments) {
  // Reading the first element of an empty vector is undefined, so this test must stay first.
  if (arguments.empty()) return std::nullopt;
  if (arguments[0] == "--help") return HelpText();
  if (arguments[0] == "--version") return VersionText();
  return std::nullopt;
}

std::string UsageErrorText(const std::string& problem) {
  std::string text = "velmora: " + problem + "\n";
  // With the problem "no list" the result is four lines, "velmora: no list" and then three that
  // start "velmora: usage: ". A line break inside the problem would start a line without the
  // prefix.
  for (const char* line : kUsageLines) text += std::string("velmora: ") + line + "\n";
  return text;
}

}  // namespace velmora
