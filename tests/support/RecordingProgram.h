#pragma once

#include <optional>
#include <set>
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
  // Every call recorded so far, in the order the calls began by the clock. Each call is a
  // detached process: two started back to back may begin, and so record, in either order.
  std::vector<Call> Calls() const;
  // Waits until at least count calls are recorded (up to 30 s) and returns them. Their order
  // is certain only where each was awaited before the next was started (see NextCall).
  std::vector<Call> WaitForCalls(std::size_t count) const;
  // The earliest call that NextCall has not returned yet, waited for (up to 30 s); nullopt
  // when none came. A test that reads the order of calls takes each with NextCall before the
  // action that starts the next: then that one is the only call NextCall has not seen, and
  // the order is the order the actions were taken, however loaded the machine.
  std::optional<Call> NextCall();

 private:
  std::vector<std::string> RecordNames() const;  // the whole records, oldest first
  Call ReadCall(const std::string& name) const;

  std::string path_;
  std::string recordDir_;
  std::set<std::string> taken_;  // the records NextCall has returned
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
