// libcurl loaded when the program first asks for it, for the two programs (velmora and
// velmora-gui), which link this file in place of libcurl itself.
//
// Why: libcurl and the thirty libraries it needs (TLS, Kerberos, LDAP, SSH, IDN, ...) were
// most of the batch mode's start and a sixth of the window's, and a batch run that makes no
// request, or a window before its first search, uses none of them. Each curl_ function here
// has libcurl's own prototype and forwards to libcurl's, which the first call of any of them
// loads (dlopen of its shared object, then curl_global_init once), so none of the program's
// own code changes. Tests and benchmarks link the real libcurl.
//
// Contract: any thread may make the first call; loading happens once (a function-local
// static). When the library cannot be loaded or initialised, curl_global_init returns
// CURLE_FAILED_INIT (the window says so in a message box); any other function then writes
// the network layer's failure on standard error and ends the process with status 1, as the
// dynamic loader would have ended it at start.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "resources/Strings.h"

namespace {

constexpr const char* kLibcurl = "libcurl.so.4";  // libcurl's ABI name since 7.16

struct Loaded {
  void* library = nullptr;
  bool initialised = false;
};

const Loaded& Libcurl() {
  static const Loaded loaded = [] {
    Loaded result;
    result.library = dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL);
    if (result.library == nullptr) return result;
    using Init = CURLcode (*)(long);
    const auto init = reinterpret_cast<Init>(dlsym(result.library, "curl_global_init"));
    result.initialised = init != nullptr && init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return result;
  }();
  return loaded;
}

[[noreturn]] void EndWithoutNetwork() {
  const char* why = dlerror();
  std::fprintf(stderr, "velmora: %s (%s: %s)\n", velmora::strings::kNetworkInitFailed, kLibcurl,
               why != nullptr ? why : "curl_global_init failed");
  std::fflush(nullptr);
  _exit(1);
}

// libcurl's own function of that name, loading the library on the first call.
template <typename Function>
Function Real(const char* name) {
  const Loaded& loaded = Libcurl();
  if (!loaded.initialised) EndWithoutNetwork();
  void* function = dlsym(loaded.library, name);
  if (function == nullptr) EndWithoutNetwork();
  return reinterpret_cast<Function>(function);
}

}  // namespace

// Each resolves its real function once, on its first call.
#define VELMORA_REAL(name) static const auto real = Real<decltype(&::name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags) {
  if (!Libcurl().initialised) return CURLE_FAILED_INIT;
  VELMORA_REAL(curl_global_init);
  return real(flags);
}

CURL* curl_easy_init() {
  VELMORA_REAL(curl_easy_init);
  return real();
}

// The one value after the option is a long, a pointer (object, function or blob) or a
// curl_off_t, by the option's number range, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  VELMORA_REAL(curl_easy_setopt);
  va_list values;
  va_start(values, option);
  CURLcode code;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    code = real(handle, option, va_arg(values, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    code = real(handle, option, va_arg(values, curl_off_t));
  } else {
    code = real(handle, option, va_arg(values, void*));
  }
  va_end(values);
  return code;
}

// Every piece of information is written through the one pointer after the info.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  VELMORA_REAL(curl_easy_getinfo);
  va_list values;
  va_start(values, info);
  void* target = va_arg(values, void*);
  va_end(values);
  return real(handle, info, target);
}

CURLcode curl_easy_perform(CURL* handle) {
  VELMORA_REAL(curl_easy_perform);
  return real(handle);
}

void curl_easy_cleanup(CURL* handle) {
  VELMORA_REAL(curl_easy_cleanup);
  real(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  VELMORA_REAL(curl_easy_strerror);
  return real(code);
}

char* curl_easy_escape(CURL* handle, const char* text, int length) {
  VELMORA_REAL(curl_easy_escape);
  return real(handle, text, length);
}

CURLHcode curl_easy_header(CURL* handle, const char* name, size_t index, unsigned int origin,
                           int request, struct curl_header** header) {
  VELMORA_REAL(curl_easy_header);
  return real(handle, name, index, origin, request, header);
}

struct curl_header* curl_easy_nextheader(CURL* handle, unsigned int origin, int request,
                                         struct curl_header* previous) {
  VELMORA_REAL(curl_easy_nextheader);
  return real(handle, origin, request, previous);
}

void curl_free(void* pointer) {
  VELMORA_REAL(curl_free);
  real(pointer);
}

time_t curl_getdate(const char* text, const time_t* unused) {
  VELMORA_REAL(curl_getdate);
  return real(text, unused);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  VELMORA_REAL(curl_slist_append);
  return real(list, text);
}

void curl_slist_free_all(struct curl_slist* list) {
  VELMORA_REAL(curl_slist_free_all);
  real(list);
}

CURLU* curl_url() {
  VELMORA_REAL(curl_url);
  return real();
}

void curl_url_cleanup(CURLU* url) {
  VELMORA_REAL(curl_url_cleanup);
  real(url);
}

CURLU* curl_url_dup(CURLU* url) {
  VELMORA_REAL(curl_url_dup);
  return real(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** text, unsigned int flags) {
  VELMORA_REAL(curl_url_get);
  return real(url, part, text, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* text, unsigned int flags) {
  VELMORA_REAL(curl_url_set);
  return real(url, part, text, flags);
}

CURLM* curl_multi_init() {
  VELMORA_REAL(curl_multi_init);
  return real();
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
  VELMORA_REAL(curl_multi_cleanup);
  return real(multi);
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
  VELMORA_REAL(curl_multi_add_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
  VELMORA_REAL(curl_multi_remove_handle);
  return real(multi, handle);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  VELMORA_REAL(curl_multi_perform);
  return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd* extra, unsigned int count,
                          int timeoutMs, int* ready) {
  VELMORA_REAL(curl_multi_poll);
  return real(multi, extra, count, timeoutMs, ready);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  VELMORA_REAL(curl_multi_info_read);
  return real(multi, left);
}

}  // extern "C"
