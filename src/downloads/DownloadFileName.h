#pragma once

#include <string>

namespace velmora {

// The file name proposed for a download: the title with each of \ / : * ? " < > | replaced
// by one blank. Nothing else changes: blanks are neither trimmed nor merged, no extension
// is added, and the length stays the same.
std::string MakeDownloadFileName(std::string title);

}  // namespace velmora
