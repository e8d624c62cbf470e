#include "app/SearchApp.h"

int main(int argc, char** argv) {
  return velmora::CSearchApp().Run(argc, argv);
}
