// velmora-batch: the batch mode, on Qt Core and the window-free core alone, so that a run on
// a machine without a display maps no windowing library. The velmora program starts it for
// every command line that begins with "--batch".
#include <optional>
#include <string>
#include <vector>

#include "app/BatchArguments.h"
#include "app/BatchMode.h"
#include "app/Usage.h"

int main(int argc, char** argv) {
  std::string problem;
  const std::optional<velmora::BatchRequest> request =
      velmora::ParseBatchArguments(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!request)
    return velmora::Usage(problem.empty() ? "a batch run begins with --batch" : problem.c_str());
  return velmora::RunBatchMode(argc, argv, *request);
}
