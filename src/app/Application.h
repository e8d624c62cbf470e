#pragma once

#include <string>

namespace velmora {

class MainWindow;

// The application object: initialises the network layer, then runs the main window or the
// batch mode. Its file also keeps the process-wide seams declared in ui/UserPrompts.h and
// app/ProcessEnd.h (the prompts in use, what ends the process).
class Application {
 public:
  // Exit status: as the window or the batch mode ends, 2 for arguments it cannot take.
  int Run(int argc, char** argv);
};

// Opens the term list named on the command line (relative to the current directory) as
// "Browse..." opens a chosen file; a file that cannot be read is reported the same way.
void OpenStartupList(MainWindow& window, const std::string& argument);

}  // namespace velmora
