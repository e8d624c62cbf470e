// velmora: starts the program a command line asks for, velmora-batch for "--batch ...",
// "--help" and "--version", and velmora-gui for anything else, with the same argument vector
// (argv[0] included, so the window's class and every message still name "velmora") and
// environment. Each is found from this program's own file (/proc/self/exe), never through
// PATH or a shell: beside it, as in the build tree, else at VELMORA_HELPERS_FROM_BIN
// (relative to this program's folder: the installed libexec place).
//
// Why a program of its own: a batch run must map no windowing library, and a window should
// not wait for the batch mode's libraries; this one needs the C library alone, linked in, so
// handing over costs the kernel's exec and nothing of the dynamic loader's.
//
// Why an entry point of its own (VELMORA_FAST_ENTRY, x86-64): even linked in, the C library's
// start costs more than the exec itself, 0.2 to 0.35 ms, mostly its reading of the processor's
// features (some forty cpuid instructions, each a trap to the hypervisor on a virtual
// machine) for the string functions it picks at start. The first thing this program runs is
// therefore TryProgramsFirst, which hands over with the kernel's own calls and nothing of the
// C library. Only when no program could be started does it go on into the C library's start,
// whose main tries the same places again and says why they failed. Sanitizer builds (linked
// dynamically, for the runtimes) and other processors start at main.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstddef>
#include <initializer_list>

namespace {

// Everything from here to main runs before the C library has started (TryProgramsFirst): it
// calls no function of the C library, and this file is built without the stack protector and
// without loops turned into calls of the C library's string functions.

constexpr const char* kBatchProgram = "velmora-batch";
constexpr const char* kWindowProgram = "velmora-gui";
// Where the programs are looked for, in this order, from this program's folder.
constexpr const char* kPlaces[] = {"", VELMORA_HELPERS_FROM_BIN "/"};

bool Equal(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Whether the command line is the batch program's: a batch run ("--batch ...", or
// "--config DIR --batch ..."), or "--help" or "--version", which need no window either.
bool ForTheBatchProgram(int argc, char** argv) {
  if (argc < 2) return false;
  const char* first = argv[1];
  if (Equal(first, "--batch") || Equal(first, "--help") || Equal(first, "--version")) return true;
  return argc > 3 && Equal(first, "--config") && Equal(argv[3], "--batch");
}

const char* ProgramFor(int argc, char** argv) {
  // The batch program judges the rest of a batch command line, its usage errors included.
  return ForTheBatchProgram(argc, argv) ? kBatchProgram : kWindowProgram;
}

// Cuts this program's path (length bytes, as /proc/self/exe reads) to its folder, its final
// '/' kept, into a C string; false when it names no folder.
bool CutToFolder(char (&path)[PATH_MAX], std::size_t length) {
  if (length >= PATH_MAX) return false;  // the whole buffer: the path may be cut short
  while (length > 0 && path[length - 1] != '/') --length;
  if (length == 0) return false;
  path[length] = '\0';
  return true;
}

// folder, place and program as one path; false when it would not fit.
bool JoinPath(char (&path)[PATH_MAX], const char* folder, const char* place, const char* program) {
  std::size_t at = 0;
  for (const char* part : {folder, place, program}) {
    for (; *part != '\0'; ++part) {
      if (at + 1 >= PATH_MAX) return false;
      path[at++] = *part;
    }
  }
  path[at] = '\0';
  return true;
}

}  // namespace

#ifdef VELMORA_FAST_ENTRY
#ifndef __x86_64__
#error "the entry point before the C library's start is written for x86-64"
#endif
#include <sys/syscall.h>

namespace {

// The kernel's call number with three arguments; its answer (-errno on failure).
long KernelCall(long number, long first, long second, long third) {
  long answer;
  asm volatile("syscall"
               : "=a"(answer)
               : "a"(number), "D"(first), "S"(second), "d"(third)
               : "rcx", "r11", "memory");
  return answer;
}

}  // namespace

// Replaces this process with the command line's program, tried in every place as main does,
// with the kernel's calls alone. stack is the process's first stack: argc, then argv and its
// nullptr, then the environment. Returns only when none could be started.
extern "C" [[gnu::used]] void TryProgramsFirst(long* stack) {
  const int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  char** environment = argv + argc + 1;
  char folder[PATH_MAX];
  const long length = KernelCall(SYS_readlink, reinterpret_cast<long>("/proc/self/exe"),
                                 reinterpret_cast<long>(folder), sizeof folder);
  if (length <= 0 || !CutToFolder(folder, static_cast<std::size_t>(length))) return;
  const char* program = ProgramFor(argc, argv);
  for (const char* place : kPlaces) {
    char path[PATH_MAX];
    if (!JoinPath(path, folder, place, program)) continue;
    KernelCall(SYS_execve, reinterpret_cast<long>(path), reinterpret_cast<long>(argv),
               reinterpret_cast<long>(environment));
  }
}

// The program's entry point (-e velmora_entry): the kernel's stack, as it is, to
// TryProgramsFirst, then, with the stack as the kernel left it and no exit function (%rdx),
// on to the C library's start.
asm(R"(
  .text
  .globl velmora_entry
  .type velmora_entry, @function
velmora_entry:
  mov %rsp, %rdi
  call TryProgramsFirst
  xor %edx, %edx
  jmp _start
  .size velmora_entry, . - velmora_entry
)");
#endif

namespace {

// Replaces this process with program, tried beside this one and then in the helpers'
// folder. Returns only when neither could be started, with the reason on standard error.
int Become(const char* program, char** argv) {
  char folder[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder);
  if (length <= 0 || !CutToFolder(folder, static_cast<std::size_t>(length))) {
    fprintf(stderr, "velmora: cannot find %s: %s\n", program,
            strerror(length < 0 ? errno : ENAMETOOLONG));
    return 1;
  }
  int reason = ENOENT;
  for (const char* place : kPlaces) {
    char path[PATH_MAX];
    if (!JoinPath(path, folder, place, program)) continue;
    execv(path, argv);
    // A missing file sends us to the next place; any other reason is the one to tell.
    if (errno != ENOENT && reason == ENOENT) reason = errno;
  }
  fprintf(stderr, "velmora: cannot start %s: %s\n", program, strerror(reason));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  return Become(ProgramFor(argc, argv), argv);
}
