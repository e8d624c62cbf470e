// The calls into TagLib (downloads/FileTagsModule.h) for the two programs (velmora-batch and
// velmora-gui), which link this file in place of downloads/FileTagsTagLib.cpp: the first call
// loads that code, built as the module VELMORA_TAGS_MODULE, from the folder of the program's
// own file (/proc/self/exe: the build tree's folder, or libexec/velmora once installed), never
// through PATH, the working directory or the loader's search, and forwards to it.
//
// Why: TagLib's relocations and constructors were a tenth of the batch program's start beyond
// Qt Core's, and only a download with tags uses it. TagLib is a C++ library, so the module is
// ours: FileTagsTagLib.cpp behind two C functions. Tests and benchmarks link that file in.
//
// Contract: any thread may make the first call; the module is loaded once (a function-local
// static). When it cannot be loaded, or lacks a function, no tag is written and the download
// still takes its place: velmora_write_file_tags says why, as the download's note ("tags not
// written: the tag module cannot be loaded (...)"), and velmora_render_front_tag makes no tag,
// so the file's tags are left to velmora_write_file_tags, which says it.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "downloads/FileTagsModule.h"

namespace {

struct Module {
  void* write = nullptr;   // the module's velmora_write_file_tags
  void* render = nullptr;  // its velmora_render_front_tag
  std::string note;        // why it cannot be used: the download's note; empty when it can
};

// The module's path: beside the program's own file; empty when the kernel cannot say where
// that is.
std::string ModulePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + VELMORA_TAGS_MODULE;
}

Module Load() {
  Module module;
  const std::string path = ModulePath();
  void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle != nullptr) {
    module.write = dlsym(handle, "velmora_write_file_tags");
    module.render = dlsym(handle, "velmora_render_front_tag");
  }
  if (module.write == nullptr || module.render == nullptr) {
    const char* why = path.empty() ? "the program's own file is not known" : dlerror();
    module.note = std::string("tags not written: the tag module cannot be loaded (") +
                  (why != nullptr ? why : VELMORA_TAGS_MODULE) + ")";
  }
  return module;
}

const Module& TagsModule() {
  static const Module module = Load();
  return module;
}

}  // namespace

const char* velmora_write_file_tags(const char* path, int kind, const VelmoraTags* tags) {
  const Module& module = TagsModule();
  if (module.write == nullptr) return module.note.c_str();
  return reinterpret_cast<decltype(&velmora_write_file_tags)>(module.write)(path, kind, tags);
}

void velmora_render_front_tag(const VelmoraTags* tags, VelmoraTakeBytes take, void* context) {
  const Module& module = TagsModule();
  if (module.render == nullptr) return;
  reinterpret_cast<decltype(&velmora_render_front_tag)>(module.render)(tags, take, context);
}
