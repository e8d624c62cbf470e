/*
 * Runs a temporary Application on the command line and returns its result as the exit status.
 */
#include "app/Application.h"

int main(int argc, char** argv) {
  return velmora::Application().Run(argc, argv);
}
