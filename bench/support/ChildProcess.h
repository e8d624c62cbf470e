#pragma once

#include <string>
#include <vector>

namespace velmora::bench {

// What one run of a program as a process of its own cost, from its own wait4 rusage (so
// nothing of the benchmark's own memory is counted) and the wall clock around it.
struct ChildCost {
  double wallSeconds = 0;  // from just before the spawn until wait4 returned
  double cpuSeconds = 0;   // user + system time of the process itself
  long peakKb = 0;         // its peak resident size
  int status = -1;         // its exit status; -1 when a signal ended it
  std::string output;      // its standard output, when asked for
};

// How a child runs: its working directory ("" for this one's), extra environment entries
// ("NAME=value", before this process's own), and whether its standard output is kept
// (otherwise it goes to /dev/null). Standard error stays this process's.
struct ChildSetup {
  std::string directory;
  std::vector<std::string> environment;
  bool keepOutput = false;
};

// Spawns argv (argv[0] a path; no shell), waits for it and returns its cost.
ChildCost RunChild(const std::vector<std::string>& argv, const ChildSetup& setup = {});

// This benchmark's own file (/proc/self/exe), for running one side of it as a process.
std::string ThisProgram();

// The median of values (the upper one of an even count).
double Median(std::vector<double> values);

}  // namespace velmora::bench
