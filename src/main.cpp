// velmora: starts the program a command line asks for, velmora-batch for "--batch ...",
// "--help" and "--version", and velmora-gui for anything else, with the same argument vector
// (argv[0] included, so the window's class and every message still name "velmora") and
// environment. Each is found from this program's own file (/proc/self/exe), never through
// PATH or a shell: beside it, as in the build tree, else at VELMORA_HELPERS_FROM_BIN
// (relative to this program's folder: the installed libexec place).
//
// Why a program of its own: a batch run must map no windowing library, and a window should
// not wait for the batch mode's libraries; this one needs the C library alone, so handing
// over costs one exec (a few hundred microseconds) either way. It uses no C++ library on
// purpose, so the dynamic loader maps nothing more for it.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

// The folder of this program's file, with its final '/'; false when the kernel cannot say.
bool OwnFolder(char (&folder)[PATH_MAX]) {
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
  if (length <= 0) return false;
  folder[length] = '\0';
  char* slash = strrchr(folder, '/');
  if (slash == nullptr) return false;
  slash[1] = '\0';
  return true;
}

// Replaces this process with program, tried beside this one and then in the helpers'
// folder. Returns only when neither could be started, with the reason on standard error.
int Become(const char* program, char** argv) {
  char folder[PATH_MAX];
  if (!OwnFolder(folder)) {
    fprintf(stderr, "velmora: cannot find %s: %s\n", program, strerror(errno));
    return 1;
  }
  int reason = ENOENT;
  const char* const places[] = {"", VELMORA_HELPERS_FROM_BIN "/"};
  for (const char* place : places) {
    char path[PATH_MAX];
    if (snprintf(path, sizeof path, "%s%s%s", folder, place, program) >= PATH_MAX) continue;
    execv(path, argv);
    // A missing file sends us to the next place; any other reason is the one to tell.
    if (errno != ENOENT && reason == ENOENT) reason = errno;
  }
  fprintf(stderr, "velmora: cannot start %s: %s\n", program, strerror(reason));
  return 1;
}

}  // namespace

// Whether the command line is the batch program's: a batch run ("--batch ...", or
// "--config DIR --batch ..."), or "--help" or "--version", which need no window either.
bool ForTheBatchProgram(int argc, char** argv) {
  if (argc < 2) return false;
  const char* first = argv[1];
  if (strcmp(first, "--batch") == 0 || strcmp(first, "--help") == 0 ||
      strcmp(first, "--version") == 0) {
    return true;
  }
  return argc > 3 && strcmp(first, "--config") == 0 && strcmp(argv[3], "--batch") == 0;
}

int main(int argc, char** argv) {
  // The batch program judges the rest of a batch command line, its usage errors included.
  return Become(ForTheBatchProgram(argc, argv) ? "velmora-batch" : "velmora-gui", argv);
}
