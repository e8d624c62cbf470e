// How long the program takes to start, each side a process of its own, beside plain Qt
// programs, medians of interleaved rounds printed as ratios:
//  1. "velmora --batch" of a one-term list with every engine off, against a Qt Core program
//     that does nothing (bound 1.5x); beside it velmora-batch started directly, without the
//     velmora program's exec.
//  2. The window mapped (no list), from the spawn to the X server's MapNotify of its first
//     top-level window, against a Qt Widgets hello world (bound 1.3x), under an Xvfb server
//     of this benchmark's own that both sides use alike; beside it velmora-gui started
//     directly.
// Arguments: the parts to run ("batch", "window"; both without any), and "--before PROGRAM"
// for another build's velmora to run beside them in every round (an earlier one, to compare).
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "config/ConfigFile.h"

extern char** environ;

namespace {

using velmora::bench::ChildCost;
using velmora::bench::ChildSetup;
using velmora::bench::Median;
using velmora::bench::RunChild;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 21;

// Another build's program, run beside the others when given.
const char* BeforeProgram = nullptr;

struct Side {
  const char* name;
  std::function<double()> run;  // one start, in seconds
  std::vector<double> times;
};

// Runs every side once per round, in turn, and prints the medians against the first side's.
// Each round begins one side further on, so that every side follows every other equally
// often: the side just after a program that starts no thread of its own reads up to half a
// millisecond slower than the same side later in the round (the processors the scheduler
// gives its first thread have gone idle meanwhile), which a fixed order charged to one side.
void CompareInRounds(const char* what, double bound, std::vector<Side>& sides) {
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      Side& side = sides[(round + turn) % sides.size()];
      side.times.push_back(side.run());
    }
  }
  const double peer = Median(sides[0].times);
  std::printf("%s (medians of %d interleaved rounds):\n", what, kRounds);
  std::printf("  %-44s %7.2f ms\n", sides[0].name, peer * 1e3);
  for (std::size_t i = 1; i < sides.size(); ++i) {
    const double ratio = Median(sides[i].times) / peer;
    std::printf("  %-44s %7.2f ms: ratio %.2f", sides[i].name, Median(sides[i].times) * 1e3, ratio);
    if (i == 1) std::printf(" (bound %.2f) %s", bound, ratio <= bound ? "PASS" : "FAIL");
    std::printf("\n");
  }
}

// A working directory with a config.ini that switches every engine off and a one-term list.
std::string BatchDirectory() {
  char pattern[] = "/tmp/velmora-startup-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  velmora::SettingsValues values = velmora::SettingsValues::FirstRunDefaults();
  values.engineEnabled = {false, false, false, false};
  if (velmora::WriteConfigFile(dir + "/config.ini", values)) std::abort();
  FILE* list = std::fopen((dir + "/one.txt").c_str(), "w");
  std::fputs("Marlow Vance\r\n", list);
  std::fclose(list);
  return dir;
}

double TimeOf(const std::vector<std::string>& argv, const ChildSetup& setup, int expectedStatus) {
  const ChildCost cost = RunChild(argv, setup);
  if (cost.status != expectedStatus) {
    std::fprintf(stderr, "%s ended with %d\n", argv[0].c_str(), cost.status);
    std::exit(1);
  }
  return cost.wallSeconds;
}

void CompareBatchStart() {
  const std::string dir = BatchDirectory();
  ChildSetup setup;
  setup.directory = dir;
  setup.environment = {"QT_QPA_PLATFORM=offscreen"};
  const std::vector<std::string> batch{"--batch", "one.txt", "--quiet"};
  auto with = [](std::string program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::move(program));
    return arguments;
  };
  // Every engine off: the run makes no request, which is exit status 1.
  std::vector<Side> sides{
      {"a Qt Core program that does nothing",
       [&] { return TimeOf({VELMORA_QTCORE_PEER}, setup, 0); },
       {}},
      {"velmora --batch, every engine off",
       [&] { return TimeOf(with(VELMORA_PROGRAM, batch), setup, 1); },
       {}},
      {"velmora-batch started directly",
       [&] { return TimeOf(with(VELMORA_BATCH_PROGRAM, batch), setup, 1); },
       {}},
  };
  if (BeforeProgram != nullptr)
    sides.push_back({"--before's velmora --batch",
                     [&] { return TimeOf(with(BeforeProgram, batch), setup, 1); },
                     {}});
  CompareInRounds("Batch start", 1.5, sides);
}

// An Xvfb server of this benchmark's own; stopped when the object goes.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    std::string fd = std::to_string(ends[1]);
    std::vector<std::string> args{"/usr/bin/Xvfb", "-displayfd", fd,   "-screen", "0",
                                  "1280x1024x24",  "-nolisten",  "tcp"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::abort();
    close(ends[1]);
    char number[32] = {};
    const ssize_t got = read(ends[0], number, sizeof number - 1);
    close(ends[0]);
    if (got <= 0) std::abort();
    name_ = ":" + std::string(number, std::strcspn(number, "\n"));
  }
  ~VirtualDisplay() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Watches the display's root window for its children being mapped: the X server's own word
// that a program's window is up, the same for every program.
class MapWatch {
 public:
  explicit MapWatch(const std::string& display) {
    connection_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) std::abort();
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
  }
  ~MapWatch() { xcb_disconnect(connection_); }

  // Waits (10 s at most) for a top-level window that is no popup to be mapped; false when
  // none was.
  bool WaitForMap() {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
        std::free(event);
        if (mapped) return true;
      }
      pollfd watch{xcb_get_file_descriptor(connection_), POLLIN, 0};
      poll(&watch, 1, 100);
    }
    return false;
  }

  // Forgets the events of earlier rounds.
  void Drain() {
    Sync();
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
  }

 private:
  // A round trip: every event the server sent before it has arrived.
  void Sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

// From the spawn to the map of the program's window; then the program is ended.
double TimeToMap(const std::vector<std::string>& args, const std::string& directory,
                 const std::string& display, MapWatch& watch) {
  watch.Drain();
  std::vector<std::string> environment{
      "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + directory,
      "XDG_CACHE_HOME=" + directory + "/cache", "XDG_CONFIG_HOME=" + directory + "/config"};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
        std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0)
      environment.emplace_back(*entry);
  }
  std::vector<char*> envp, argv;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments(args);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  const auto start = Clock::now();
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  const bool mapped = watch.WaitForMap();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (!mapped) {
    std::fprintf(stderr, "%s showed no window\n", args[0].c_str());
    std::exit(1);
  }
  return seconds;
}

void CompareWindowStart() {
  const VirtualDisplay display;
  MapWatch watch(display.Name());
  // A config.ini of the first run's settings, so that the main window is the first to show.
  const std::string dir = BatchDirectory();
  if (velmora::WriteConfigFile(dir + "/config.ini", velmora::SettingsValues::FirstRunDefaults()))
    std::abort();
  std::vector<Side> sides{
      {"a Qt Widgets hello world",
       [&] { return TimeToMap({VELMORA_WIDGETS_PEER}, dir, display.Name(), watch); },
       {}},
      {"velmora, the window mapped",
       [&] { return TimeToMap({VELMORA_PROGRAM}, dir, display.Name(), watch); },
       {}},
      {"velmora-gui started directly",
       [&] { return TimeToMap({VELMORA_WINDOW_PROGRAM}, dir, display.Name(), watch); },
       {}},
  };
  if (BeforeProgram != nullptr)
    sides.push_back({"--before's velmora, the window mapped",
                     [&] { return TimeToMap({BeforeProgram}, dir, display.Name(), watch); },
                     {}});
  CompareInRounds("Window start, to the map of the first window", 1.3, sides);
}

// Whether the part is asked for: every part when no part is named.
bool Wanted(int argc, char** argv, const char* part) {
  bool any = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--before") == 0) {
      ++i;
      continue;
    }
    any = true;
    if (std::strcmp(argv[i], part) == 0) return true;
  }
  return !any;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("load average at start: ");
  if (FILE* load = std::fopen("/proc/loadavg", "r")) {
    char text[128] = {};
    if (std::fgets(text, sizeof text, load)) std::printf("%s", text);
    std::fclose(load);
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--before") == 0) BeforeProgram = argv[i + 1];
  }
  if (Wanted(argc, argv, "batch")) CompareBatchStart();
  if (Wanted(argc, argv, "window")) CompareWindowStart();
  return 0;
}
