// velmora-gui: the window program, which the velmora program starts for every command line
// that is not a batch run.
#include "app/Application.h"

int main(int argc, char** argv) {
  return velmora::Application().Run(argc, argv);
}
