#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

// How a row's download ended.
enum class RowEnd {
  Done,       // its file is whole at its destination
  Failed,     // the download gave up
  Cancelled,  // the user stopped it, or removed it from the list before it ran: it ends the
              // row, but is neither downloaded nor failed
};

// What one "Download" command (one hit or several) came to once all of its rows ended.
struct CommandEnded {
  std::size_t downloaded = 0;
  std::size_t failed = 0;
  std::string folder;  // path bytes: where the command saved its files
};

// Follows the "Download" commands of one download queue: each command's rows, by the ids
// their first downloads report under, until the last of them has ended. Only a row's first
// end counts: a row retried later reports under a new id, which belongs to no command, and
// an id ends once.
// Window-free and Qt-free; single-threaded (the GUI thread).
class CommandTally {
 public:
  // A command added the rows ids, saving into folder. Ids are unique among the commands
  // followed (until Forget); a command without rows is not followed.
  void Add(const std::vector<int>& ids, const std::string& folder);
  // The row id ended. When it was the last row of its command still running, the command
  // leaves the tally and its counts are returned; otherwise (more rows to end, or an id no
  // command follows) nothing.
  std::optional<CommandEnded> End(int id, RowEnd end);
  // The commands' downloads were all stopped at once (the transfers window or the program
  // closed): no command followed so far will end.
  void Forget();
  // How many commands have rows still to end.
  std::size_t CommandsFollowed() const { return commands_.size(); }

 private:
  struct Command {
    std::size_t rowsLeft = 0;
    CommandEnded counts;
  };
  std::unordered_map<long long, Command> commands_;  // by the order they were added
  std::unordered_map<int, long long> commandOf_;     // a row still to end -> its command
  long long nextCommand_ = 0;
};

}  // namespace velmora
