// The headless batch mode of the program itself, run as a child process with no display.
#include <QProcessEnvironment>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string_view>

#include "BatchProgram.h"
#include "config/ConfigFile.h"
#include "support/LoopbackProxy.h"

namespace velmora::testing {
namespace {

// A script that reads standard error can tell every line of the program's by its start.
bool EveryLineIsTheProgramsOwn(const std::string& err) {
  std::size_t start = 0;
  while (start < err.size()) {
    if (err.compare(start, 9, "velmora: ") != 0) return false;
    const std::size_t end = err.find('\n', start);
    if (end == std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

// The whole demo, as scripts/run.sh sets it up, against the bundled catalogue: its output and
// its playlist are kept in tests/app/data, so any change to what a search finds, how the tree
// is printed or how a playlist is written shows here.
TEST(BatchModeDemoTest, TheDemoRunPrintsAndExportsExactlyTheKeptFiles) {
  TempDir dir;
  const Outcome outcome = RunDemo(dir, {"--export", "demo.m3u"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, ReadFile(VELMORA_SOURCE_DIR "/tests/app/data/demo-batch.txt"));
  EXPECT_EQ(ReadFile(dir.File("demo.m3u")),
            ReadFile(VELMORA_SOURCE_DIR "/tests/app/data/demo.m3u"));
}

TEST_F(BatchModeTest, PrintsTheSearchedTreeInTreeOrder) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, true};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\nnothing at all\r\n");

  const Outcome outcome = Run({"--batch", "list.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string keeper = "http://files.velmora.example/songs/Test%20Artist%20-%20Keeper.mp3";
  const std::string shortOne =
      "http://files.velmora.example/songs/Test%20Artist%20-%20Too%20Short.mp3";
  EXPECT_EQ(outcome.out,
            "Test Artist (3/4)\n"
            "\t100\tTest Artist - Keeper.mp3\t" +
                keeper +
                "\n"
                "\t-1\tTest Artist - Keeper\t" +
                keeper +
                "\n"
                "\t-1\tTest Artist - Too Short\t" +
                shortOne +
                "\n"
                "nothing at all (0/0)\n");
}

TEST_F(BatchModeTest, AFirstRunTakesTheDefaultsAndWritesNothing) {
  WriteFile(dir.File("list.txt"), "Band\r\n");
  const Outcome outcome = Run({"--batch", "list.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Only the artist-restricted engine is on by default.
  EXPECT_EQ(outcome.out,
            "Band (1/1)\n"
            "\t300\tBand - Other "
            "Song.mp3\thttp://files.velmora.example/songs/Band%20-%20Other%20Song.mp3\n");
  EXPECT_EQ(outcome.err, "") << "no config.ini is no problem";
  EXPECT_FALSE(FileExists(ConfigPath()));
}

// Another program's config.ini in the current directory is passed over, said once on standard
// error, and left byte-equal; the settings come from the XDG folder. --config names a folder
// of its own, whose config.ini and engines.json are read instead.
TEST_F(BatchModeTest, AnotherProgramsConfigIsPassedOverAndConfigChoosesAFolder) {
  WriteFile(dir.File("list.txt"), "Test Artist\r\n");
  const std::string foreign = "[Desktop]\nicons=large\n";
  WriteFile(ConfigPath(), foreign);
  SettingsValues first = SettingsValues::FirstRunDefaults();
  first.engineEnabled = {true, false, false, false};
  std::filesystem::create_directories(homeDir.File("config/velmora"));
  WriteFile(XdgConfigPath(), FormatConfigText(first));

  const Outcome passed = Run({"--batch", "list.txt"});
  EXPECT_EQ(passed.status, 0) << passed.err;
  EXPECT_EQ(passed.err, "velmora: \"" + ConfigPath() +
                            "\" is not Velmora's settings file, so it is left as it is. "
                            "Velmora keeps its settings in \"" +
                            XdgConfigPath() + "\".\n");
  EXPECT_TRUE(passed.out.starts_with("Test Artist (1/2)\n")) << "the XDG folder's engine";
  EXPECT_EQ(ReadFile(ConfigPath()), foreign);

  std::filesystem::create_directories(dir.File("chosen"));
  SettingsValues chosen = first;
  chosen.engineEnabled = {true, false, false, true};
  WriteFile(dir.File("chosen/config.ini"), FormatConfigText(chosen));
  WriteFile(dir.File("chosen/engines.json"), "not JSON");
  const Outcome configured = Run({"--batch", "list.txt", "--config", "chosen"});
  EXPECT_EQ(configured.status, 1) << "the chosen folder's engines.json has a problem";
  EXPECT_NE(configured.err.find("velmora: engines.json"), std::string::npos) << configured.err;
  EXPECT_TRUE(configured.out.starts_with("Test Artist (3/4)\n")) << configured.out;
  EXPECT_EQ(ReadFile(ConfigPath()), foreign);
}

// A config.ini that is there but cannot be read is a first run as well, which is said, since
// no welcome dialog shows it; the file stays as it was.
TEST_F(BatchModeTest, AConfigThatCannotBeReadIsAFirstRunThatSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"directory", [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
       "Is a directory"},
      {"too large",
       [](const std::string& path) {
         WriteFile(path, FormatConfigText(SettingsValues{}));
         ASSERT_EQ(truncate(path.c_str(), 1024 * 1024 + 1), 0);
       },
       "config.ini is larger than 1 MiB"},
      {"unreadable",
       [](const std::string& path) {
         WriteFile(path, FormatConfigText(SettingsValues{}));
         ASSERT_EQ(chmod(path.c_str(), 0), 0);
       },
       "Permission denied"},
  };
  WriteFile(dir.File("list.txt"), "Band\r\n");
  for (const Case& c : cases) {
    // Root reads a file whatever its bits say.
    if (c.reason == "Permission denied" && geteuid() == 0) continue;
    std::filesystem::remove_all(ConfigPath());
    c.make(ConfigPath());
    struct stat before {};
    ASSERT_EQ(stat(ConfigPath().c_str(), &before), 0);
    const Outcome outcome = Run({"--batch", "list.txt"});
    struct stat after {};
    ASSERT_EQ(stat(ConfigPath().c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_size, before.st_size) << c.name << ": left as it was";
    EXPECT_EQ(outcome.status, 0) << c.name;
    EXPECT_EQ(outcome.err, "velmora: config.ini cannot be read: " + c.reason +
                               "; using the first-run settings\n")
        << c.name;
    EXPECT_EQ(outcome.out.rfind("Band (1/1)\n", 0), 0u) << c.name << ": " << outcome.out;
  }
}

// Output that cannot be written is a failed run, whether the disk is full or the reader has
// gone: nothing would have seen the tree.
TEST_F(BatchModeTest, OutputThatCannotBeWrittenEndsWithStatusOneAndTheReason) {
  WriteConfig(SettingsValues::FirstRunDefaults());
  WriteFile(dir.File("list.txt"), "Band\r\n");
  const QString proxy = QString("http://127.0.0.1:%1").arg(server->Port());

  const Outcome full = RunThrough(proxy, {"--batch", "list.txt"}, [](QProcess& process) {
    process.setStandardOutputFile("/dev/full");
  });
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "velmora: cannot write the output: No space left on device\n");

  int ends[2] = {-1, -1};
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);  // no one will ever read what is written
  const int writeEnd = ends[1];
  const Outcome closed = RunThrough(proxy, {"--batch", "list.txt"}, [writeEnd](QProcess& process) {
    process.setChildProcessModifier([writeEnd] { dup2(writeEnd, STDOUT_FILENO); });
  });
  close(writeEnd);
  EXPECT_EQ(closed.status, 1) << "not killed by SIGPIPE";
  EXPECT_EQ(closed.err, "velmora: cannot write the output: Broken pipe\n");
}

TEST_F(BatchModeTest, BadArgumentsAndUnreadableListsEndWithStatusTwo) {
  struct Case {
    QStringList arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"--batch", "missing.txt"}, "missing.txt"},
      {{"--batch", "."}, "Is a directory"},
      {{"--batch"}, "usage"},
      {{"--batch", "a.txt", "b.txt"}, "usage"},
      {{"--frobnicate"}, "unknown argument"},
      {{"--batch", "list.txt", "--export"}, "usage"},
      {{"--batch", "list.txt", "--output", "x.m3u"}, "usage"},
      {{"--batch", "huge.txt"}, "the list is larger than 256 MiB"},
      {{"--batch", "list.txt", "--download"}, "--download needs a value"},
      {{"--batch", "list.txt", "--archive", "a.txt"}, "--archive needs --download DIR"},
      {{"--batch", "list.txt", "--json", "--quiet", "--json"}, "--json is given twice"},
  };
  WriteConfig(SettingsValues::FirstRunDefaults());
  // Sparse: the list costs no disk, and is refused before it is read.
  WriteFile(dir.File("huge.txt"), "");
  ASSERT_EQ(truncate(dir.File("huge.txt").c_str(), 256 * 1024 * 1024 + 1), 0);
  for (const Case& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_TRUE(EveryLineIsTheProgramsOwn(outcome.err)) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(BatchModeTest, ExportWritesEveryResultAsThePlaylistExportWould) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, false, false, false};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\nnothing at all\r\nBand\r\n");
  WriteFile(dir.File("out.m3u"), std::string(1000, 'x'));

  const Outcome outcome = Run({"--batch", "list.txt", "--export", "out.m3u"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir.File("out.m3u")),
            "#EXTM3U\r\n"
            "#EXTINF:100,Test Artist - Keeper.mp3\r\n"
            "http://files.velmora.example/songs/Test%20Artist%20-%20Keeper.mp3\r\n"
            "#EXTINF:300,Band - Other Song.mp3\r\n"
            "http://files.velmora.example/songs/Band%20-%20Other%20Song.mp3\r\n");
  EXPECT_NE(outcome.out.find("Test Artist (1/2)\n"), std::string::npos) << "the tree is printed";
}

TEST_F(BatchModeTest, AnExportFileThatCannotBeWrittenEndsWithStatusOne) {
  WriteConfig(SettingsValues::FirstRunDefaults());
  WriteFile(dir.File("list.txt"), "Band\r\n");
  const Outcome outcome = Run({"--batch", "list.txt", "--export", "missing/out.m3u"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("missing/out.m3u"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
  EXPECT_FALSE(FileExists(dir.File("missing/out.m3u")));
}

// A hostile playlist puts a TAB and a CR into a title and a TAB into a link: neither may add
// a field or a line. A list's lone LF ends its line, so each side of it is a term of its own.
TEST_F(BatchModeTest, FieldsFromPagesAndListsCannotSplitTheOutput) {
  LoopbackProxy hostile([](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "#EXTM3U\n#EXTINF:-1,Evil\tField\rforged\\line\nhttp://f.example/x\\y.mp3\n",
        "audio/x-mpegurl");
  });
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, false, false, true};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Hostile\r\nsplit\nterm\r\n");

  const Outcome outcome =
      RunThrough(QString::fromStdString(hostile.Url()), {"--batch", "list.txt"});
  EXPECT_EQ(outcome.out,
            "Hostile (1/1)\n"
            "\t-1\tEvil\\tField\\rforged\\\\line\thttp://f.example/x\\\\y.mp3\n"
            "split (1/1)\n"
            "\t-1\tEvil\\tField\\rforged\\\\line\thttp://f.example/x\\\\y.mp3\n"
            "term (1/1)\n"
            "\t-1\tEvil\\tField\\rforged\\\\line\thttp://f.example/x\\\\y.mp3\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

TEST_F(BatchModeTest, ARunWithoutRequestsOrWithOnlyFailuresEndsWithStatusOne) {
  const struct {
    std::array<bool, 4> engines;
    int maxSearches;
    bool reachable;
    const char* says;
  } cases[] = {
      {{false, false, false, false}, 6, true, "velmora: no engine is enabled\n"},
      {{false, true, false, false}, 0, true, "velmora: maximum simultaneous searches is below 1\n"},
      {{true, false, true, false}, 6, false, "velmora: 4 of 4 requests failed; the first: "},
  };
  WriteFile(dir.File("list.txt"), "Test Artist\r\nBand\r\n");
  const QString nowhere = QString("http://127.0.0.1:%1").arg(ClosedLoopbackPort());
  for (const auto& c : cases) {
    SettingsValues values = SettingsValues::FirstRunDefaults();
    values.engineEnabled = c.engines;
    values.maxSearches = c.maxSearches;
    WriteConfig(values);
    const Outcome outcome =
        c.reachable ? Run({"--batch", "list.txt"}) : RunThrough(nowhere, {"--batch", "list.txt"});
    EXPECT_EQ(outcome.status, 1) << c.says;
    EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "Test Artist\nBand\n") << "the tree is printed all the same";
  }
  // libcurl's own words for the first failure.
  WriteConfig(SettingsValues::FirstRunDefaults());
  const Outcome refused = RunThrough(nowhere, {"--batch", "list.txt"});
  EXPECT_NE(refused.err.find("127.0.0.1"), std::string::npos) << refused.err;
}

TEST_F(BatchModeTest, ARunInWhichSomeRequestsFailedEndsWithStatusZeroAndTheCount) {
  catalogue::ServerOptions options;
  options.fileRedirects = {"/search"};  // every TrackIndex request ends in a refused redirect
  RestartServer(options);
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, true, false, false};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\n");
  const Outcome outcome = Run({"--batch", "list.txt"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("velmora: 1 of 2 requests failed; the first: "), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.out.rfind("Test Artist (1/2)\n", 0), 0u) << outcome.out;
}

// The libraries only a window needs. A batch run on a server without a display must not pay
// for loading them, nor depend on their being installed.
constexpr const char* kWindowingLibraries[] = {
    "libQt6Widgets", "libQt6Gui",   "libQt6OpenGL", "libxcb", "libX11",
    "libxkbcommon",  "libEGL",      "libGLX",       "libGL.", "libOpenGL",
    "libfontconfig", "libfreetype", "libharfbuzz",  "libpng"};

// The libraries in a process's memory map, read from /proc/PID/maps.
std::set<std::string> MappedLibraries(qint64 pid) {
  std::istringstream maps(ReadFile("/proc/" + std::to_string(pid) + "/maps"));
  std::set<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      libraries.insert(line.substr(slash + 1));
  }
  return libraries;
}

// A batch run that has searched, printed and started its downloads is held at its first
// download, its memory map read while it waits, and then let go.
TEST_F(BatchModeTest, ARunMapsNoWindowingLibrary) {
  SettingsValues values = SettingsValues::FirstRunDefaults();
  values.engineEnabled = {true, true, true, true};
  WriteConfig(values);
  WriteFile(dir.File("list.txt"), "Test Artist\r\n");

  std::mutex mutex;
  std::condition_variable changed;
  bool downloadAsked = false;
  bool letGo = false;
  const int catalogue = server->Port();
  LoopbackProxy proxy([&](const httplib::Request& request, httplib::Response& response) {
    if (request.target.find("files.velmora.example") != std::string::npos) {
      std::unique_lock lock(mutex);
      downloadAsked = true;
      changed.notify_all();
      changed.wait(lock, [&] { return letGo; });
    }
    RelayToLoopback(catalogue, request, response);
  });

  QProcess process;
  StartProgram(process, dir.path(), QString::fromStdString(proxy.Url()),
               {"--batch", "list.txt", "--json", "--export", "hits.m3u", "--download", "music"});
  ASSERT_TRUE(process.waitForStarted());
  const auto asked = [&] {
    std::lock_guard lock(mutex);
    return downloadAsked;
  };
  while (!asked() && !process.waitForFinished(50)) {
  }
  const std::set<std::string> libraries = MappedLibraries(process.processId());
  {
    std::lock_guard lock(mutex);
    letGo = true;
  }
  changed.notify_all();
  const Outcome outcome = FinishProgram(process);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_TRUE(downloadAsked) << outcome.err;

  EXPECT_TRUE(std::any_of(libraries.begin(), libraries.end(), [](const std::string& name) {
    return name.starts_with("libcurl");
  })) << "the map was read while the run was under way";
  for (const std::string& library : libraries) {
    for (const char* windowing : kWindowingLibraries)
      EXPECT_FALSE(library.starts_with(windowing)) << library;
  }
}

// The libraries an ELF64 program names in its dynamic section (DT_NEEDED), which the dynamic
// loader maps before main; empty when the file is no such program.
std::set<std::string> NeededLibraries(const std::string& path) {
  const std::string image = ReadFile(path);
  Elf64_Ehdr header{};
  if (image.size() < sizeof header) return {};
  std::memcpy(&header, image.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
    return {};
  const auto sectionAt = [&](std::size_t index) {
    Elf64_Shdr section{};
    std::memcpy(&section, image.data() + header.e_shoff + index * sizeof section, sizeof section);
    return section;
  };
  std::set<std::string> needed;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    const Elf64_Shdr dynamic = sectionAt(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    const Elf64_Shdr strings = sectionAt(dynamic.sh_link);
    for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry{};
      std::memcpy(&entry, image.data() + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NEEDED)
        needed.insert(std::string(image.data() + strings.sh_offset + entry.d_un.d_val));
    }
  }
  return needed;
}

// libcurl, libmagic, libcrypto, libxml2 and TagLib (and what they need) are loaded at their
// first use, so neither program maps them at start: a batch run without requests, downloads,
// HTML answers or tags, and a window before its first search, use none of them.
TEST(StartLibrariesTest, TheProgramsNeedNoNetworkFileCheckHtmlOrTagLibraryAtStart) {
  const std::filesystem::path programs = std::filesystem::path(VELMORA_EXECUTABLE).parent_path();
  for (const char* program : {"velmora-batch", "velmora-gui"}) {
    const std::set<std::string> needed = NeededLibraries(programs / program);
    EXPECT_TRUE(needed.contains("libc.so.6")) << program << " was read as an ELF64 program";
    for (const std::string& library : needed) {
      for (const std::string_view onDemand :
           {"libcurl", "libmagic", "libcrypto", "libssl", "libxml2", "libtag"})
        EXPECT_FALSE(library.starts_with(onDemand)) << program << " needs " << library;
    }
  }
}

// The batch program is the core alone: no Qt library, nor ICU or GLib, which Qt Core brings,
// is mapped for a batch run, which uses none of them.
TEST(StartLibrariesTest, TheBatchProgramNeedsNoQtLibrary) {
  const std::filesystem::path programs = std::filesystem::path(VELMORA_EXECUTABLE).parent_path();
  const std::set<std::string> needed = NeededLibraries(programs / "velmora-batch");
  EXPECT_TRUE(needed.contains("libc.so.6")) << "velmora-batch was read as an ELF64 program";
  for (const std::string& library : needed) {
    for (const std::string_view qt : {"libQt6", "libicu", "libglib"})
      EXPECT_FALSE(library.starts_with(qt)) << "velmora-batch needs " << library;
  }
}

}  // namespace
}  // namespace velmora::testing
