#include "playback/PlayerCommand.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

constexpr char kTargetsCode[] = "%U";

}  // namespace

const std::string& PlayerCommand::For(PlayerMode mode) const {
  return mode == PlayerMode::Enqueue ? enqueue : play;
}

// Commands are kept as UTF-8 (config.ini and the Options dialog write them so); the target
// never passes through QString, so its bytes reach the player unchanged.
std::vector<std::string> CommandArguments(const std::string& command, const std::string& target) {
  const QStringList words = QProcess::splitCommand(
      QString::fromUtf8(command.data(), static_cast<qsizetype>(command.size())));
  std::vector<std::string> argv;
  bool targetPlaced = false;
  for (const QString& word : words) {
    if (word == QLatin1String(kTargetsCode)) {
      // The program's name is never a target.
      if (argv.empty()) return {};
      argv.push_back(target);
      targetPlaced = true;
    } else {
      argv.push_back(word.toUtf8().toStdString());
    }
  }
  if (argv.empty()) return {};
  if (!targetPlaced) argv.push_back(target);
  return argv;
}

std::string TargetArgument(const std::string& target) {
  if (target.empty() || target.front() != '-') return target;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(target, error);
  // Without a current directory the name still must not lead with "-".
  return error ? "./" + target : absolute.string();
}

}  // namespace velmora
