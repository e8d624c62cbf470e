#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const;

 private:
  std::string path_;
};

// Writes bytes to a file, replacing it; fails the current test when that is impossible.
void WriteFile(const std::string& path, std::string_view bytes);
// The whole file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder, sorted; none when there is no folder.
std::vector<std::string> FolderNames(const std::string& path);

}  // namespace velmora::testing
