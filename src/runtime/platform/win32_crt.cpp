// The host's C runtime on Windows. Messages and verbose lines must land in
// the host's own standard output, with its buffering and redirection, so the
// library does not print through the runtime it was linked with: it finds
// the runtime that the host process has loaded and calls six of its
// functions by name.
//
// A universal runtime is preferred, then the older ones, newest first. Only
// when the process has none of them loaded does the library load one itself
// (the first that loads and offers all six functions): binding a runtime of
// our own while the host's is loaded would give the library a second,
// separately buffered standard output, whose lines could overtake what the
// host had printed before them.
#include "runtime/platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/win32_internal.h"

namespace qvn {

namespace {

// The runtimes' own FILE records are opaque here: they belong to the host's
// runtime, not to ours.
using crt_file = void;

// Universal runtime (mode 2).
using u_vsscanf_fn = int (*)(uint64_t, const char*, size_t, const char*, void*, va_list);
using u_vsnprintf_s_fn = int (*)(uint64_t, char*, size_t, size_t, const char*, void*, va_list);
using u_vfprintf_s_fn = int (*)(uint64_t, crt_file*, const char*, void*, va_list);
using u_iob_fn = crt_file* (*)(unsigned);
// Older runtimes (mode 1).
using o_sscanf_fn = int (*)(const char*, const char*, ...);
using o_vfprintf_s_fn = int (*)(crt_file*, const char*, va_list);
using o_vsnprintf_s_fn = int (*)(char*, size_t, size_t, const char*, va_list);
using o_iob_fn = char* (*)();
using fflush_fn = int (*)(crt_file*);

constexpr const char* k_universal_names[] = {"APPCRT140.DLL", "APPCRT140D.DLL", "UCRTBASE.DLL",
                                             "UCRTBASED.DLL"};
constexpr const char* k_older_names[] = {"MSVCR120.DLL", "MSVCR120D.DLL", "MSVCR110.DLL",
                                         "MSVCR110D.DLL", "MSVCR100.DLL", "MSVCR100D.DLL",
                                         "MSVCR90.DLL",  "MSVCR90D.DLL",  "MSVCR80.DLL",
                                         "MSVCR80D.DLL", "MSVCRT.DLL",    "MSVCRTD.DLL"};
// The six functions of each kind of runtime, by role: scanning a text,
// scanning a stream (never called, but a runtime without it is not taken),
// formatting into a buffer, printing to a stream, the stream table, flushing.
constexpr const char* k_universal_functions[6] = {
    "__stdio_common_vsscanf",    "__stdio_common_vfscanf", "__stdio_common_vsnprintf_s",
    "__stdio_common_vfprintf_s", "__acrt_iob_func",        "fflush"};
constexpr const char* k_older_functions[6] = {"sscanf",     "fscanf",     "_vsnprintf_s",
                                              "vfprintf_s", "__iob_func", "fflush"};
constexpr int k_vsscanf = 0, k_vsnprintf = 2, k_vfprintf = 3, k_iob = 4, k_fflush = 5;

// The bound functions are written before the mode and never change after.
void* g_fn[6];
std::atomic<int32_t> g_mode{-1};
std::atomic<int32_t> g_bind_lock{0};

// Older runtimes' standard output: the second record of the stream table,
// each record 48 bytes.
constexpr size_t k_older_file_size = 48;

bool take_functions(HMODULE h, const char* const (&names)[6]) {
  void* fn[6];
  for (int i = 0; i < 6; ++i) {
    fn[i] = reinterpret_cast<void*>(GetProcAddress(h, names[i]));
    if (!fn[i]) return false;
  }
  std::memcpy(g_fn, fn, sizeof fn);
  return true;
}

template <size_t N>
bool bind_loaded(const char* const (&libs)[N], const char* const (&fns)[6]) {
  for (const char* lib : libs) {
    HMODULE h = GetModuleHandleA(lib);
    if (h && take_functions(h, fns)) return true;
  }
  return false;
}

// A runtime the library loads itself stays loaded for the life of the process.
template <size_t N>
bool bind_by_loading(const char* const (&libs)[N], const char* const (&fns)[6]) {
  for (const char* lib : libs) {
    HMODULE h = LoadLibraryExA(lib, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!h) continue;
    if (take_functions(h, fns)) return true;
    FreeLibrary(h);
  }
  return false;
}

int32_t bind() {
  int32_t mode = g_mode.load(std::memory_order_acquire);
  if (mode != -1) return mode;
  int32_t expected = 0;
  while (!g_bind_lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
  mode = g_mode.load(std::memory_order_relaxed);
  if (mode == -1) {
    if (bind_loaded(k_universal_names, k_universal_functions)) mode = 2;
    else if (bind_loaded(k_older_names, k_older_functions)) mode = 1;
    else if (bind_by_loading(k_universal_names, k_universal_functions)) mode = 2;
    else if (bind_by_loading(k_older_names, k_older_functions)) mode = 1;
    if (mode != -1) g_mode.store(mode, std::memory_order_release);
  }
  g_bind_lock.store(0, std::memory_order_release);
  return mode;
}

template <typename F>
F fn(int i) {
  return reinterpret_cast<F>(g_fn[i]);
}

crt_file* host_stdout(int32_t mode) {
  if (mode == 2) return fn<u_iob_fn>(k_iob)(1);
  return fn<o_iob_fn>(k_iob)() + k_older_file_size;
}

// Formats into buf of size bytes, cutting what does not fit: the length, or
// -1 when the text was cut or could not be formatted.
int format_truncating(int32_t mode, char* buf, size_t size, const char* format, va_list ap) {
  if (mode == 2) return fn<u_vsnprintf_s_fn>(k_vsnprintf)(0, buf, size, _TRUNCATE, format, nullptr, ap);
  return fn<o_vsnprintf_s_fn>(k_vsnprintf)(buf, size, _TRUNCATE, format, ap);
}

// The conversions of a scanning format that store a value ("%*d" does not,
// "%%" is no conversion).
int assigning_conversions(const char* format) {
  int n = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (p[1] != '*') ++n;
  }
  return n;
}

}  // namespace

int32_t win32_crt_mode() { return bind(); }

int plat_vprintf_stdout(const char* fmt, va_list ap) {
  int32_t mode = bind();
  if (mode == -1) return -1;
  if (mode == 2) return fn<u_vfprintf_s_fn>(k_vfprintf)(0, host_stdout(mode), fmt, nullptr, ap);
  return fn<o_vfprintf_s_fn>(k_vfprintf)(host_stdout(mode), fmt, ap);
}

void plat_flush_stdout() {
  if (bind() != -1) fn<fflush_fn>(k_fflush)(nullptr);
}

// The secure formatting functions report a cut text as -1; the length of the
// whole text, which callers ask for, is found by formatting into growing
// scratch buffers (never into a null one: the runtimes treat that as a fault).
int plat_vsnprintf(char* buf, size_t size, const char* fmt, va_list ap) {
  int32_t mode = bind();
  if (mode == -1 || !fmt) return -1;
  if (buf && size > 0) {
    va_list c;
    va_copy(c, ap);
    int n = format_truncating(mode, buf, size, fmt, c);
    va_end(c);
    if (n >= 0) return n;
  }
  for (size_t cap = size < 512 ? 1024 : 2 * size; cap <= (size_t{1} << 24); cap *= 2) {
    char* scratch = static_cast<char*>(std::malloc(cap));
    if (!scratch) return -1;
    va_list c;
    va_copy(c, ap);
    int n = format_truncating(mode, scratch, cap, fmt, c);
    va_end(c);
    std::free(scratch);
    if (n >= 0) return n;
  }
  return -1;
}

int plat_vsscanf(const char* str, const char* fmt, va_list ap) {
  int32_t mode = bind();
  if (mode == -1 || !str || !fmt) return -1;
  if (mode == 2) return fn<u_vsscanf_fn>(k_vsscanf)(0, str, std::strlen(str), fmt, nullptr, ap);
  // The older runtimes scan only from an argument list of their own: pass
  // the caller's addresses in a fixed list of 16, the rest null.
  int n = assigning_conversions(fmt);
  if (std::strchr(fmt, '%') == nullptr || n > 16) return 0;
  void* a[16] = {};
  for (int i = 0; i < n; ++i) a[i] = va_arg(ap, void*);
  return fn<o_sscanf_fn>(k_vsscanf)(str, fmt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
                                    a[9], a[10], a[11], a[12], a[13], a[14], a[15]);
}

}  // namespace qvn
