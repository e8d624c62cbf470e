#pragma once

#include <string>
#include <vector>

namespace velmora::testing {

// A stand-in for an outside program: an executable script that records the arguments of
// every call it gets, one record per call, in a directory of its own. It finds its own tools
// in /usr/bin and /bin, so it works under a PATH that holds only stand-ins.
class RecordingProgram {
 public:
  using Call = std::vector<std::string>;  // the arguments after the program's name

  // Writes the script at path (made executable unless executable is false) and records
  // into recordDir, which must exist.
  RecordingProgram(std::string path, std::string recordDir, bool executable = true);

  const std::string& path() const { return path_; }
  // Every call recorded so far, in the order of their process ids' records.
  std::vector<Call> Calls() const;
  // Waits until at least count calls are recorded (up to 10 s) and returns them.
  std::vector<Call> WaitForCalls(std::size_t count) const;

 private:
  std::string path_;
  std::string recordDir_;
};

// Puts dir first on PATH while it lives.
class PathPrefix {
 public:
  explicit PathPrefix(const std::string& dir);
  ~PathPrefix();
  PathPrefix(const PathPrefix&) = delete;
  PathPrefix& operator=(const PathPrefix&) = delete;

 private:
  std::string previous_;
  bool hadPath_;
};

}  // namespace velmora::testing
