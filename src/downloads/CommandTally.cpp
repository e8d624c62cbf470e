/*
 * Keeps two maps in step: each id in commandOf_ counts once in its command's rowsLeft, which End
 * takes down to zero.
 */
#include "downloads/CommandTally.h"

namespace velmora {

void CommandTally::Add(const std::vector<int>& ids, const std::string& folder) {
  if (ids.empty()) return;
  const long long command = nextCommand_++;
  Command& added = commands_[command];
  added.counts.folder = folder;
  for (int id : ids) {
    // An id already followed keeps its earlier command and is not counted again: new ids {7, 7}
    // give rowsLeft 1.
    if (commandOf_.emplace(id, command).second) ++added.rowsLeft;
  }
  if (added.rowsLeft == 0) commands_.erase(command);
}

std::optional<CommandEnded> CommandTally::End(int id, RowEnd end) {
  const auto row = commandOf_.find(id);
  if (row == commandOf_.end()) return std::nullopt;
  const long long command = row->second;
  commandOf_.erase(row);
  Command& ending = commands_.at(command);
  if (end == RowEnd::Done) ++ending.counts.downloaded;
  if (end == RowEnd::Failed) ++ending.counts.failed;
  if (--ending.rowsLeft > 0) return std::nullopt;
  // The counts are moved out first, because the erase destroys ending.
  CommandEnded ended = std::move(ending.counts);
  commands_.erase(command);
  return ended;
}

void CommandTally::Forget() {
  commands_.clear();
  commandOf_.clear();
}

}  // namespace velmora
