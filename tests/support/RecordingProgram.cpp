#include "RecordingProgram.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "TempDir.h"

namespace velmora::testing {
namespace {

// A bound for a failing test, never a wait a passing one sits out: a loaded machine may take
// seconds to start a shell script.
constexpr std::chrono::seconds kLongestWait{30};
constexpr std::chrono::milliseconds kPollInterval{10};

}  // namespace

RecordingProgram::RecordingProgram(std::string path, std::string recordDir, bool executable)
    : path_(std::move(path)), recordDir_(std::move(recordDir)) {
  // Each call writes its record under a temporary name and renames it when complete, so a
  // reader never sees half a record. Arguments are separated by NUL bytes.
  WriteFile(path_,
            "#!/bin/sh\n"
            // The caller's PATH may hold nothing but stand-ins.
            "PATH=/usr/bin:/bin\n"
            "record=\"" +
                recordDir_ +
                "/call.$(date +%s%N).$$\"\n"
                ": > \"$record.part\"\n"
                "for arg in \"$@\"; do printf '%s\\0' \"$arg\" >> \"$record.part\"; done\n"
                "mv \"$record.part\" \"$record\"\n");
  chmod(path_.c_str(), executable ? 0755 : 0644);
}

std::vector<std::string> RecordingProgram::RecordNames() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(recordDir_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("call.", 0) == 0 && name.find(".part") == std::string::npos) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());  // the names start with the time of the call
  return names;
}

RecordingProgram::Call RecordingProgram::ReadCall(const std::string& name) const {
  const std::string bytes = ReadFile(recordDir_ + "/" + name);
  Call call;
  std::size_t start = 0;
  for (std::size_t nul = bytes.find('\0'); nul != std::string::npos;
       nul = bytes.find('\0', start)) {
    call.push_back(bytes.substr(start, nul - start));
    start = nul + 1;
  }
  return call;
}

std::vector<RecordingProgram::Call> RecordingProgram::Calls() const {
  std::vector<Call> calls;
  for (const std::string& name : RecordNames()) calls.push_back(ReadCall(name));
  return calls;
}

std::vector<RecordingProgram::Call> RecordingProgram::WaitForCalls(std::size_t count) const {
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  std::vector<Call> calls = Calls();
  while (calls.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(kPollInterval);
    calls = Calls();
  }
  return calls;
}

std::optional<RecordingProgram::Call> RecordingProgram::NextCall() {
  const auto until = std::chrono::steady_clock::now() + kLongestWait;
  for (;;) {
    for (const std::string& name : RecordNames()) {
      if (taken_.insert(name).second) return ReadCall(name);
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

PathPrefix::PathPrefix(const std::string& dir) {
  const char* path = std::getenv("PATH");
  hadPath_ = path != nullptr;
  previous_ = path ? path : "";
  // No colon is added when PATH was unset, because an empty entry would mean the current
  // directory.
  const std::string prefixed = dir + (hadPath_ ? ":" + previous_ : "");
  setenv("PATH", prefixed.c_str(), 1);
}

PathPrefix::~PathPrefix() {
  if (hadPath_) {
    setenv("PATH", previous_.c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

}  // namespace velmora::testing
