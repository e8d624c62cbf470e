#pragma once

// The program's own texts that are not captions of a window.
namespace velmora::strings {

inline constexpr char kAboutMenuEntry[] = "&About Velmora...";
inline constexpr char kNetworkInitFailed[] = "Windows sockets initialization failed.";
inline constexpr char kAppTitle[] = "Velmora";
inline constexpr char kIconPath[] = ":/velmora/icon.svg";
inline constexpr char kEnterInteger[] = "Please enter an integer.";
inline constexpr char kFolderPrompt[] = "Please select a folder and press 'OK'.";

}  // namespace velmora::strings
