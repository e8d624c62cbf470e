// libxml2 loaded when a service reader first parses HTML (engines/HtmlText,
// engines/LinksReader), for the two programs (velmora-batch and velmora-gui), which link this
// file in place of the library.
//
// Why: a batch run or a window whose engines answer no HTML never uses it, and its loading
// (with its relocations) was a tenth of the batch program's start. Each function here has
// libxml2's own prototype and forwards to libxml2's, which the first call of any of them
// loads (dlopen of its shared object); xmlFree, which libxml2 declares as a variable holding
// its free function, is one here too, holding a function that forwards to libxml2's. None of
// the program's own code changes. Tests and benchmarks link the real library.
//
// Contract: any thread may make the first call; the library is loaded once (a
// function-local static). When it cannot be loaded, or lacks a function, the program writes
// why on standard error and ends with status 1, as the dynamic loader would have ended it at
// start.
#include <dlfcn.h>
#include <libxml/HTMLparser.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlstring.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr const char* kLibxml = "libxml2.so.2";  // libxml2's ABI name

[[noreturn]] void EndWithoutLibxml() {
  const char* why = dlerror();
  std::fprintf(stderr, "velmora: the HTML reader cannot start (%s: %s)\n", kLibxml,
               why != nullptr ? why : "not found");
  std::fflush(nullptr);
  _exit(1);
}

void* Libxml() {
  static void* const library = dlopen(kLibxml, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) EndWithoutLibxml();
  return library;
}

// libxml2's own symbol of that name: a function, or for xmlFree its variable.
void* RealSymbol(const char* name) {
  void* symbol = dlsym(Libxml(), name);
  if (symbol == nullptr) EndWithoutLibxml();
  return symbol;
}

template <typename Function>
Function Real(const char* name) {
  return reinterpret_cast<Function>(RealSymbol(name));
}

// What xmlFree holds: libxml2's own free function, read from its variable at the first call.
void FreeThroughLibxml(void* memory) {
  static const xmlFreeFunc real = *static_cast<xmlFreeFunc*>(RealSymbol("xmlFree"));
  real(memory);
}

}  // namespace

// Each resolves its real function once, on its first call.
#define VELMORA_REAL(name) static const auto real = Real<decltype(&::name)>(#name)

extern "C" {

xmlFreeFunc xmlFree = &FreeThroughLibxml;

htmlDocPtr htmlReadMemory(const char* buffer, int size, const char* url, const char* encoding,
                          int options) {
  VELMORA_REAL(htmlReadMemory);
  return real(buffer, size, url, encoding, options);
}

xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) {
  VELMORA_REAL(xmlDocGetRootElement);
  return real(doc);
}

void xmlFreeDoc(xmlDocPtr doc) {
  VELMORA_REAL(xmlFreeDoc);
  real(doc);
}

xmlChar* xmlGetNoNsProp(const xmlNode* node, const xmlChar* name) {
  VELMORA_REAL(xmlGetNoNsProp);
  return real(node, name);
}

void xmlInitParser() {
  VELMORA_REAL(xmlInitParser);
  real();
}

void xmlSetGenericErrorFunc(void* context, xmlGenericErrorFunc handler) {
  VELMORA_REAL(xmlSetGenericErrorFunc);
  real(context, handler);
}

int xmlStrEqual(const xmlChar* first, const xmlChar* second) {
  VELMORA_REAL(xmlStrEqual);
  return real(first, second);
}

xmlGenericErrorFunc* __xmlGenericError() {
  VELMORA_REAL(__xmlGenericError);
  return real();
}

void** __xmlGenericErrorContext() {
  VELMORA_REAL(__xmlGenericErrorContext);
  return real();
}

}  // extern "C"
