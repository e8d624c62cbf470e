// libmagic and OpenSSL's libcrypto loaded when the finished-file check (downloads/AudioCheck)
// first asks for them, for the two programs (velmora-batch and velmora-gui), which link this
// file in place of the two libraries.
//
// Why: the two libraries, libcrypto above all (its relocations and its constructor), were
// most of what the programs' start cost beyond Qt's own, and only a finished download uses
// them. Each function here has the library's own prototype and forwards to the library's,
// which the first call of any of its functions loads (dlopen of its shared object), so none of
// the program's own code changes. Tests and benchmarks link the real libraries.
//
// Contract: any thread may make the first call; each library is loaded once (a
// function-local static). When one cannot be loaded, or lacks a function, the program writes
// why on standard error and ends with status 1, as the dynamic loader would have ended it at
// start.
#include <dlfcn.h>
#include <magic.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>

namespace {

constexpr const char* kLibmagic = "libmagic.so.1";    // libmagic's ABI name since 5.x
constexpr const char* kLibcrypto = "libcrypto.so.3";  // OpenSSL 3's

[[noreturn]] void EndWithout(const char* library) {
  const char* why = dlerror();
  std::fprintf(stderr, "velmora: the check of finished downloads cannot start (%s: %s)\n", library,
               why != nullptr ? why : "not found");
  std::fflush(nullptr);
  _exit(1);
}

// The library's handle, loaded on the first call; nullptr when it cannot be.
void* Library(const char* name) {
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* Libmagic() {
  static void* const library = Library(kLibmagic);
  return library;
}

void* Libcrypto() {
  static void* const library = Library(kLibcrypto);
  return library;
}

// The library's own function of that name.
template <typename Function>
Function Real(void* library, const char* libraryName, const char* name) {
  if (library == nullptr) EndWithout(libraryName);
  void* function = dlsym(library, name);
  if (function == nullptr) EndWithout(libraryName);
  return reinterpret_cast<Function>(function);
}

}  // namespace

// Each resolves its real function once, on its first call.
#define VELMORA_MAGIC(name) \
  static const auto real = Real<decltype(&::name)>(Libmagic(), kLibmagic, #name)
#define VELMORA_CRYPTO(name) \
  static const auto real = Real<decltype(&::name)>(Libcrypto(), kLibcrypto, #name)

extern "C" {

magic_t magic_open(int flags) {
  VELMORA_MAGIC(magic_open);
  return real(flags);
}

void magic_close(magic_t cookie) {
  VELMORA_MAGIC(magic_close);
  real(cookie);
}

int magic_load(magic_t cookie, const char* file) {
  VELMORA_MAGIC(magic_load);
  return real(cookie, file);
}

int magic_setflags(magic_t cookie, int flags) {
  VELMORA_MAGIC(magic_setflags);
  return real(cookie, flags);
}

const char* magic_buffer(magic_t cookie, const void* buffer, std::size_t length) {
  VELMORA_MAGIC(magic_buffer);
  return real(cookie, buffer, length);
}

EVP_MD_CTX* EVP_MD_CTX_new() {
  VELMORA_CRYPTO(EVP_MD_CTX_new);
  return real();
}

void EVP_MD_CTX_free(EVP_MD_CTX* context) {
  VELMORA_CRYPTO(EVP_MD_CTX_free);
  real(context);
}

const EVP_MD* EVP_md5() {
  VELMORA_CRYPTO(EVP_md5);
  return real();
}

const EVP_MD* EVP_sha1() {
  VELMORA_CRYPTO(EVP_sha1);
  return real();
}

int EVP_DigestInit_ex(EVP_MD_CTX* context, const EVP_MD* type, ENGINE* engine) {
  VELMORA_CRYPTO(EVP_DigestInit_ex);
  return real(context, type, engine);
}

int EVP_DigestUpdate(EVP_MD_CTX* context, const void* data, std::size_t count) {
  VELMORA_CRYPTO(EVP_DigestUpdate);
  return real(context, data, count);
}

int EVP_DigestFinal_ex(EVP_MD_CTX* context, unsigned char* digest, unsigned int* size) {
  VELMORA_CRYPTO(EVP_DigestFinal_ex);
  return real(context, digest, size);
}

}  // extern "C"
