#pragma once

namespace velmora {

// The application object: initialises the network layer, then runs the main window.
class CSearchApp {
 public:
  int Run(int argc, char** argv);
};

}  // namespace velmora
