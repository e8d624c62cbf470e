#pragma once

#include <optional>
#include <string>
#include <unordered_set>

namespace velmora {

// The --archive file: the links downloaded by earlier runs, one per line (LF or CR LF), and
// the links this run adds, each written and flushed as its download finishes, so a run that
// is stopped keeps every line it wrote. Used on one thread.
class BatchArchive {
 public:
  BatchArchive() = default;
  ~BatchArchive();
  BatchArchive(const BatchArchive&) = delete;
  BatchArchive& operator=(const BatchArchive&) = delete;

  // Reads the links of the file at path (none when there is no file yet) and opens it for
  // adding, creating it when missing; the system's reason when either fails. A last line
  // without its LF gets one, so the next link starts a line of its own.
  std::optional<std::string> Open(const std::string& path);

  const std::unordered_set<std::string>& Links() const { return links_; }

  // Adds link and an LF to the file in one write; the system's reason when it did not all
  // get there. Nothing happens without an open file.
  std::optional<std::string> Add(const std::string& link);

 private:
  std::optional<std::string> WriteAll(const std::string& bytes);

  std::unordered_set<std::string> links_;
  int fd_ = -1;
};

}  // namespace velmora
