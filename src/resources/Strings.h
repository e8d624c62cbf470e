#pragma once

// The marker the catalogue's texts are found by, as Qt defines it (the same tokens, so a Qt
// header included after this one defines it again without a conflict). Not through
// <QtGlobal>: the batch program includes these texts and links no Qt library.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

// The program's own texts that are not captions of a window. Those the windows show are
// marked for the catalogue ("velmora" context) and shown through UiText (ui/Translations.h);
// the batch mode prints them as they are.
namespace velmora::strings {

inline constexpr char kAboutMenuEntry[] = QT_TRANSLATE_NOOP("velmora", "&About Velmora...");
inline constexpr char kNetworkInitFailed[] =
    QT_TRANSLATE_NOOP("velmora", "Windows sockets initialization failed.");
inline constexpr char kAppTitle[] = "Velmora";
inline constexpr char kIconPath[] = ":/velmora/icon.svg";
// The action of the notification that downloads have ended.
inline constexpr char kOpenFolderAction[] = QT_TRANSLATE_NOOP("velmora", "Open folder");
// Why the program keeps the computer from sleeping, as the desktop may show it.
inline constexpr char kSleepInhibitReason[] = QT_TRANSLATE_NOOP("velmora", "Downloading files");
// The notification that a command's downloads have ended: one file, with %1 the failed ones;
// other counts, with %1 the files downloaded and %2 the failed ones.
inline constexpr char kOneFileDownloaded[] =
    QT_TRANSLATE_NOOP("velmora", "1 file downloaded, %1 failed");
inline constexpr char kFilesDownloaded[] =
    QT_TRANSLATE_NOOP("velmora", "%1 files downloaded, %2 failed");
inline constexpr char kEnterInteger[] = QT_TRANSLATE_NOOP("velmora", "Please enter an integer.");
inline constexpr char kFolderPrompt[] =
    QT_TRANSLATE_NOOP("velmora", "Please select a folder and press 'OK'.");
// The Options dialog's note under the player's commands.
inline constexpr char kCommandNote[] = QT_TRANSLATE_NOOP(
    "velmora", "%U stands for the file or link; without %U it goes last. Empty: Winamp.");
inline constexpr char kWinampPlayerNote[] = QT_TRANSLATE_NOOP(
    "velmora",
    "Plays with winamp.exe in the Winamp install directory (a C:\\ path is read in Wine).");
inline constexpr char kDesktopPlayerNote[] = QT_TRANSLATE_NOOP(
    "velmora",
    "The desktop default cannot enqueue: \"Enqueue\" opens the file or link as \"Play\" does.");
// Failures to read a file, with %1 the file's path and %2 the system's reason; the window
// shows them in a message, the batch mode on standard error.
inline constexpr char kListReadFailed[] =
    QT_TRANSLATE_NOOP("velmora", "Could not read the term list \"%1\":\n%2");
inline constexpr char kEngineFileProblems[] = QT_TRANSLATE_NOOP(
    "velmora", "Some engines of engines.json cannot be used; the others search as usual:\n\n%1");
// A download of several hits into the folder %1, whose names %2 (one a line, each with the
// system's reason) are directories there.
inline constexpr char kFilesAtFolders[] =
    QT_TRANSLATE_NOOP("velmora", "Could not download these files into \"%1\":\n%2");
// Why "Download" is grayed on a hit whose service gives its link for playing alone.
inline constexpr char kStreamOnlyTip[] = QT_TRANSLATE_NOOP(
    "velmora", "The artist allows no download of this track: it can be played and enqueued only.");
// The hits a download leaves out because their artists allow no download, one a line.
inline constexpr char kStreamOnlyLeftOut[] = QT_TRANSLATE_NOOP(
    "velmora", "These tracks are not downloaded: their artists allow no download.\n%1");
// "Forget downloaded links" could not remove the record %1, for the system's reason %2.
inline constexpr char kForgetLinksFailed[] =
    QT_TRANSLATE_NOOP("velmora", "Could not forget the downloaded links in \"%1\":\n%2");
// "Download best of each term" when none of the chosen terms has a best hit to download.
inline constexpr char kNoBestToDownload[] =
    QT_TRANSLATE_NOOP("velmora", "None of these terms has a best hit to download.");
// ... and when each of those that have one has a file in the folder %1 already.
inline constexpr char kBestFilesThere[] =
    QT_TRANSLATE_NOOP("velmora", "Each of these terms has its file in \"%1\" already.");
// "Save the terms still wanted..." when every term has a best hit or a file already there.
inline constexpr char kNoTermWanted[] = QT_TRANSLATE_NOOP(
    "velmora", "No term is still wanted: each has a best hit or a file already there.");
// The terms still wanted could not be written to %1, for the system's reason %2.
inline constexpr char kWantedSaveFailed[] =
    QT_TRANSLATE_NOOP("velmora", "Could not save the terms still wanted to \"%1\":\n%2");
// Another program's config.ini in the start directory (or --config's), passed over: %1 the
// file, %2 the config.ini Velmora reads and writes instead.
inline constexpr char kForeignConfigLeft[] =
    QT_TRANSLATE_NOOP("velmora",
                      "\"%1\" is not Velmora's settings file, so it is left as it is.\n"
                      "Velmora keeps its settings in \"%2\".");
inline constexpr char kSettingsReadFailed[] =
    QT_TRANSLATE_NOOP("velmora", "Could not read all of the settings from \"%1\":\n%2");

}  // namespace velmora::strings
