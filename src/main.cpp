// velmora: starts the program a command line asks for, velmora-batch for "--batch ..." and
// velmora-gui for anything else, with the same argument vector (argv[0] included, so the
// window's class and every message still name "velmora") and environment. Each is found from
// this program's own file (/proc/self/exe), never through PATH or a shell: beside it, as in
// the build tree, else at VELMORA_HELPERS_FROM_BIN (relative to this program's folder: the
// installed libexec place).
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

int main(int argc, char** argv) {
  // The batch program judges the rest of a batch command line, its usage errors included.
  const bool batch = argc > 1 && strcmp(argv[1], "--batch") == 0;
  return Become(batch ? "velmora-batch" : "velmora-gui", argv);
}
