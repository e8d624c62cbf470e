// velmora-batch: the batch mode, on the window-free core alone, so that a run on a machine
// without a display maps no windowing library, and no Qt library at all. The velmora program starts
// it for every command line that begins with "--batch" (or "--config DIR --batch"), and for
// "--help" and "--version", which need no window either.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/BatchArguments.h"
#include "app/BatchMode.h"
#include "app/HelpText.h"
#include "app/Usage.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<std::string> info = velmora::InfoRequested(arguments)) {
    std::fputs(info->c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::string problem;
  const std::optional<velmora::BatchRequest> request =
      velmora::ParseBatchArguments(arguments, problem);
  if (!request)
    return velmora::Usage(problem.empty() ? "a batch run begins with --batch" : problem.c_str());
  return velmora::RunBatchMode(*request);
}
