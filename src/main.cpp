// velmora: the batch mode itself, on Qt Core and the window-free core alone, so that a run
// on a machine without a display loads no windowing library; any other command line is the
// window program's, which this process then becomes.
#include <string>
#include <vector>

#include "app/BatchArguments.h"
#include "app/BatchMode.h"
#include "app/Usage.h"
#include "app/WindowProgram.h"

int main(int argc, char** argv) {
  std::string problem;
  const std::optional<velmora::BatchRequest> request =
      velmora::ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!problem.empty()) return velmora::Usage(problem.c_str());
  if (request) return velmora::RunBatchMode(argc, argv, *request);
  return velmora::RunWindowProgram(argv);
}
