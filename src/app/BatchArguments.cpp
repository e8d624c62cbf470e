#include "app/BatchArguments.h"

#include <string_view>

namespace velmora {
namespace {

// The field of an option that takes the argument after it as its value; null for any other.
std::optional<std::string>* ValueField(std::string_view name, BatchRequest& request) {
  if (name == "--export") return &request.exportPath;
  if (name == "--download") return &request.downloadDir;
  if (name == "--archive") return &request.archivePath;
  if (name == "--name-template") return &request.nameTemplate;
  if (name == "--wanted") return &request.wantedPath;
  if (name == "--config") return &request.configDir;
  return nullptr;
}

void SetValue(std::optional<std::string>* field, std::string_view name, const std::string& value,
              std::string& problem) {
  // A field that already holds a value marks a repeated option, so no separate record of the
  // options seen is needed.
  if (*field) {
    problem = std::string(name) + " is given twice";
  } else if (value.empty()) {
    problem = std::string(name) + " needs a name that is not empty";
  } else {
    *field = value;
  }
}

// --tags and --no-tags: one of them, once.
bool SetTags(std::string_view name, BatchRequest& request, std::string& problem) {
  if (name != "--tags" && name != "--no-tags") return false;
  if (request.tags) problem = "--tags or --no-tags is given twice";
  request.tags = name == "--tags";
  return true;
}

bool SetSwitch(std::string_view name, BatchRequest& request, std::string& problem) {
  if (SetTags(name, request, problem)) return true;
  bool* field = nullptr;
  if (name == "--json") field = &request.json;
  if (name == "--quiet") field = &request.quiet;
  if (name == "--overwrite") field = &request.overwrite;
  if (name == "--best") field = &request.best;
  if (field == nullptr) return false;
  if (*field) problem = std::string(name) + " is given twice";
  *field = true;
  return true;
}

// The options that only mean something beside --download.
std::string MissingDownload(const BatchRequest& request) {
  if (request.downloadDir) return "";
  if (request.overwrite) return "--overwrite needs --download DIR";
  if (request.archivePath) return "--archive needs --download DIR";
  if (request.nameTemplate) return "--name-template needs --download DIR";
  if (request.tags)
    return std::string(*request.tags ? "--tags" : "--no-tags") + " needs --download DIR";
  return "";
}

// Reads the options after LIST into request; false with problem set on the first one that
// cannot be taken.
bool ReadOptions(const std::vector<std::string>& arguments, BatchRequest& request,
                 std::string& problem) {
  // Starts at 2, since 0 is "--batch" and 1 is LIST.
  for (std::size_t i = 2; i < arguments.size() && problem.empty(); ++i) {
    const std::string& name = arguments[i];
    if (std::optional<std::string>* field = ValueField(name, request)) {
      if (i + 1 == arguments.size()) {
        problem = name + " needs a value";
        break;
      }
      // The increment consumes the value whatever it looks like: "--export --json" exports to a
      // file named "--json" and leaves the switch off.
      SetValue(field, name, arguments[++i], problem);
    } else if (!SetSwitch(name, request, problem)) {
      problem = "unknown argument " + name;
    }
  }
  // Checked only after the loop, because --download may follow the options that depend on it.
  if (problem.empty()) problem = MissingDownload(request);
  return problem.empty();
}

// "--config DIR --batch LIST ..." read as "--batch LIST ... --config DIR", so the folder may
// come first as it may in the window's command line.
std::vector<std::string> ConfigOptionAfterTheList(const std::vector<std::string>& arguments) {
  if (arguments.size() < 3 || arguments[0] != "--config" || arguments[2] != "--batch") {
    return arguments;
  }
  std::vector<std::string> moved(arguments.begin() + 2, arguments.end());
  moved.insert(moved.end(), arguments.begin(), arguments.begin() + 2);
  return moved;
}

}  // namespace

std::optional<BatchRequest> ParseBatchArguments(const std::vector<std::string>& given,
                                                std::string& problem) {
  problem.clear();
  const std::vector<std::string> arguments = ConfigOptionAfterTheList(given);
  if (arguments.empty() || arguments[0] != "--batch") return std::nullopt;
  if (arguments.size() < 2) {
    problem = "--batch takes exactly one term list";
    return std::nullopt;
  }
  BatchRequest request;
  request.listPath = arguments[1];
  if (!ReadOptions(arguments, request, problem)) return std::nullopt;
  return request;
}

}  // namespace velmora
