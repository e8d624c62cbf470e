#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// What the batch mode was asked for:
//   --batch LIST [--export FILE] [--json] [--quiet] [--config DIR] [--best] [--wanted FILE]
//                [--download DIR [--overwrite] [--archive FILE] [--name-template T]
//                               [--tags | --no-tags]]
// The options after LIST come in any order, each at most once; "--config DIR" may also come
// before "--batch".
struct BatchRequest {
  std::string listPath;
  std::optional<std::string> exportPath;
  bool json = false;   // JSON lines on stdout instead of the text tree
  bool quiet = false;  // standard error gets the errors only
  std::optional<std::string> downloadDir;
  bool overwrite = false;                  // with downloadDir: existing files are fetched again
  std::optional<std::string> archivePath;  // with downloadDir: the links already downloaded
  // With downloadDir: the files' name template and whether they get tags, in place of the
  // settings' "File names" and "Write tags into downloaded files".
  std::optional<std::string> nameTemplate;
  std::optional<bool> tags;
  bool best = false;  // each term's best hit alone, in every output and download
  std::optional<std::string> wantedPath;  // where the terms still wanted are written
  std::optional<std::string> configDir;   // where config.ini and engines.json are read from
};

// Reads the arguments after the program name; nothing when they are not a batch request.
// problem then says why, or is "" when the first argument is not "--batch" at all.
std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& problem);

}  // namespace velmora
