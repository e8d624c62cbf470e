#include "downloads/TransferState.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "base/FileIo.h"

namespace velmora {
namespace {

using Json = nlohmann::json;

// A state file of many thousand rows stays far below this; a larger file is none this
// program wrote.
constexpr std::uint64_t kMaxStateBytes = 64 * 1024 * 1024;
constexpr char kStateTooLarge[] = "larger than 64 MiB";
constexpr int kStateVersion = 1;

constexpr char kHexDigits[] = "0123456789abcdef";

std::string HexOf(const std::string& bytes) {
  std::string hex;
  for (const unsigned char byte : bytes) {
    hex += kHexDigits[byte >> 4];
    hex += kHexDigits[byte & 0xF];
  }
  return hex;
}

int HexValue(char digit) {
  const char* at = std::strchr(kHexDigits, digit);
  return digit != '\0' && at != nullptr ? static_cast<int>(at - kHexDigits) : -1;
}

std::optional<std::string> BytesOfHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < hex.size(); at += 2) {
    const int high = HexValue(hex[at]);
    const int low = HexValue(hex[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

// A UTF-8 text as a JSON string, any other bytes as {"hex": "..."}.
Json BytesValue(const std::string& bytes) {
  try {
    (void)Json(bytes).dump();
    return bytes;
  } catch (const Json::type_error&) {
    return Json{{"hex", HexOf(bytes)}};
  }
}

std::optional<std::string> BytesFrom(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("hex") && value["hex"].is_string()) {
    return BytesOfHex(value["hex"].get<std::string>());
  }
  return std::nullopt;
}

const char* const kStatusNames[] = {"paused", "connecting", "downloading", "finished",
                                    "queued", "error",      "cancelled",   "interrupted"};

std::optional<TransferStatus> StatusNamed(const std::string& name) {
  for (std::size_t at = 0; at < std::size(kStatusNames); ++at) {
    if (name == kStatusNames[at]) return static_cast<TransferStatus>(at);
  }
  return std::nullopt;
}

Json PartialValue(const KeptPartialFile& partial) {
  return Json{{"path", BytesValue(partial.path)},
              {"device", partial.device},
              {"inode", partial.inode},
              {"size", partial.size},
              {"validator", BytesValue(partial.validator)},
              {"total", partial.total},
              {"prefix", partial.prefix}};
}

// The tags' fields by their keys in the file, in one table for both directions.
constexpr std::pair<const char*, std::string FileTags::*> kTagFields[] = {
    {"artist", &FileTags::artist},
    {"title", &FileTags::title},
    {"album", &FileTags::album},
    {"page", &FileTags::page},
    {"license_url", &FileTags::licenseUrl},
    {"license_name", &FileTags::licenseName},
    {"attribution", &FileTags::attribution},
};

Json TagsValue(const FileTags& tags) {
  Json value = Json::object();
  for (const auto& [key, field] : kTagFields) value[key] = BytesValue(tags.*field);
  return value;
}

constexpr char kMd5Name[] = "md5";
constexpr char kSha1Name[] = "sha1";

Json DeclaredValue(const DeclaredFile& declared) {
  return Json{{"size", declared.size},
              {"digest_kind", declared.digestKind == DigestKind::Sha1 ? kSha1Name : kMd5Name},
              {"digest", declared.digest}};
}

Json RowValue(const SavedTransfer& row) {
  Json value{{"name", BytesValue(row.name)},
             {"url", BytesValue(row.url)},
             {"path", BytesValue(row.path)},
             {"status", kStatusNames[static_cast<int>(row.status)]}};
  if (row.partial) value["partial"] = PartialValue(*row.partial);
  if (row.tags) value["tags"] = TagsValue(*row.tags);
  if (!row.foldersUnder.empty()) value["folders_under"] = BytesValue(row.foldersUnder);
  if (row.declared) value["declared"] = DeclaredValue(*row.declared);
  return value;
}

template <class Number>
bool ReadNumber(const Json& object, const char* key, Number& into) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_number_integer()) return false;
  into = found->get<Number>();
  return true;
}

bool ReadBytes(const Json& object, const char* key, std::string& into) {
  const auto found = object.find(key);
  if (found == object.end()) return false;
  std::optional<std::string> bytes = BytesFrom(*found);
  if (!bytes) return false;
  into = std::move(*bytes);
  return true;
}

std::optional<KeptPartialFile> PartialFrom(const Json& value) {
  KeptPartialFile partial;
  if (!value.is_object() || !ReadBytes(value, "path", partial.path) ||
      !ReadNumber(value, "device", partial.device) || !ReadNumber(value, "inode", partial.inode) ||
      !ReadNumber(value, "size", partial.size) ||
      !ReadBytes(value, "validator", partial.validator) ||
      !ReadNumber(value, "total", partial.total)) {
    return std::nullopt;
  }
  // A file written before tags went in front of a body has no prefix: none was written.
  if (value.contains("prefix") &&
      (!ReadNumber(value, "prefix", partial.prefix) || partial.prefix < 0)) {
    return std::nullopt;
  }
  return partial;
}

std::optional<FileTags> TagsFrom(const Json& value) {
  FileTags tags;
  if (!value.is_object()) return std::nullopt;
  for (const auto& [key, field] : kTagFields) {
    if (!ReadBytes(value, key, tags.*field)) return std::nullopt;
  }
  return tags;
}

// A digest as the sources give it: hex digits only, as many as the kind has.
bool IsDigestOf(const std::string& digest, DigestKind kind) {
  const std::size_t digits = kind == DigestKind::Sha1 ? 40 : 32;
  return digest.empty() || (digest.size() == digits && BytesOfHex(digest).has_value());
}

std::optional<DeclaredFile> DeclaredFrom(const Json& value) {
  DeclaredFile declared;
  std::string kind;
  if (!value.is_object() || !ReadNumber(value, "size", declared.size) || declared.size < -1 ||
      !ReadBytes(value, "digest_kind", kind) || (kind != kMd5Name && kind != kSha1Name) ||
      !ReadBytes(value, "digest", declared.digest)) {
    return std::nullopt;
  }
  declared.digestKind = kind == kSha1Name ? DigestKind::Sha1 : DigestKind::Md5;
  if (!IsDigestOf(declared.digest, declared.digestKind)) return std::nullopt;
  return declared;
}

// The row's tags, folder root and declared file, which a file of an older version has not:
// none then.
bool ReadTagsFolderAndDeclared(const Json& value, SavedTransfer& row) {
  if (const auto tags = value.find("tags"); tags != value.end()) {
    row.tags = TagsFrom(*tags);
    if (!row.tags) return false;
  }
  if (const auto declared = value.find("declared"); declared != value.end()) {
    row.declared = DeclaredFrom(*declared);
    if (!row.declared) return false;
  }
  return !value.contains("folders_under") || ReadBytes(value, "folders_under", row.foldersUnder);
}

std::optional<SavedTransfer> RowFrom(const Json& value) {
  SavedTransfer row;
  if (!value.is_object() || !ReadBytes(value, "name", row.name) ||
      !ReadBytes(value, "url", row.url) || !ReadBytes(value, "path", row.path)) {
    return std::nullopt;
  }
  const auto status = value.find("status");
  if (status == value.end() || !status->is_string()) return std::nullopt;
  const std::optional<TransferStatus> named = StatusNamed(status->get<std::string>());
  if (!named) return std::nullopt;
  row.status = *named;
  if (const auto partial = value.find("partial"); partial != value.end()) {
    row.partial = PartialFrom(*partial);
    if (!row.partial) return std::nullopt;
  }
  if (!ReadTagsFolderAndDeclared(value, row)) return std::nullopt;
  return row;
}

// A free name beside path for a file set aside.
std::string AsideName(const std::string& path) {
  std::string aside = path + ".broken";
  struct stat info {};
  for (int n = 1; ::lstat(aside.c_str(), &info) == 0; ++n) {
    aside = path + ".broken." + std::to_string(n);
  }
  return aside;
}

std::string SetAside(const std::string& path, const std::string& why) {
  const std::string aside = AsideName(path);
  std::string problem = "the download state " + path + " cannot be used (" + why + ")";
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    problem += "; it was moved to " + aside;
  } else {
    problem += "; it cannot be moved aside: " + std::string(std::strerror(errno));
  }
  return problem;
}

bool MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

std::string TransferStatePath(const char* fileName) {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return JoinPath(JoinPath(state, "velmora"), fileName);
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return {};
  return JoinPath(JoinPath(home, ".local/state/velmora"), fileName);
}

std::string FormatTransferState(const std::vector<SavedTransfer>& rows) {
  Json list = Json::array();
  for (const SavedTransfer& row : rows) list.push_back(RowValue(row));
  return Json{{"version", kStateVersion}, {"transfers", std::move(list)}}.dump(1) + "\n";
}

std::optional<std::vector<SavedTransfer>> ParseTransferState(const std::string& text) {
  const Json state = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!state.is_object()) return std::nullopt;
  const auto version = state.find("version");
  const auto list = state.find("transfers");
  if (version == state.end() || *version != kStateVersion || list == state.end() ||
      !list->is_array()) {
    return std::nullopt;
  }
  std::vector<SavedTransfer> rows;
  for (const Json& value : *list) {
    std::optional<SavedTransfer> row = RowFrom(value);
    if (!row) return std::nullopt;
    rows.push_back(std::move(*row));
  }
  return rows;
}

TransferStateRead ReadTransferState(const std::string& path) {
  TransferStateRead read;
  if (path.empty()) return read;
  const FileReadResult file = ReadWholeFile(path, {kMaxStateBytes, kStateTooLarge});
  if (file.missing) return read;
  if (!file.ok) {
    read.problem = SetAside(path, file.error);
    return read;
  }
  std::optional<std::vector<SavedTransfer>> rows = ParseTransferState(file.text);
  if (!rows) {
    read.problem = SetAside(path, "not a download state this program wrote");
    return read;
  }
  read.rows = std::move(*rows);
  return read;
}

TransferStateLock::TransferStateLock(const std::string& path) {
  if (path.empty() || !MakeFolders(path)) return;
  const std::string lockPath = path + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  const int reason = errno;
  ::close(fd_);
  fd_ = -1;
  if (reason != EWOULDBLOCK) return;
  problem_ = "the download state " + path +
             " is in use by another Velmora run: this run's downloads will not be resumed after "
             "a crash";
}

TransferStateLock::~TransferStateLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> WriteTransferState(const std::string& path,
                                              const std::vector<SavedTransfer>& rows) {
  if (path.empty()) return std::nullopt;
  if (rows.empty()) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return std::nullopt;
    return std::string(std::strerror(errno));
  }
  if (!MakeFolders(path)) return std::string(std::strerror(errno));
  return ReplaceFileContents(path, FormatTransferState(rows));
}

}  // namespace velmora
