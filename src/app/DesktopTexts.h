#pragma once

#include <QString>

#include <cstddef>

namespace velmora {

// The notification's text when a command's downloads have ended, in the user's language:
// "12 files downloaded, 1 failed", "1 file downloaded, 0 failed". GUI thread.
QString DownloadsEndedMessage(std::size_t downloaded, std::size_t failed);

}  // namespace velmora
