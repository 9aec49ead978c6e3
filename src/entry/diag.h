// Diagnostics: the message catalog and its printer, the host C runtime
// binding and the error handler.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qvn {

// ---- message catalog and printer ---------------------------------------------------
struct msg_catalog_entry {
  const char* text;  // printf-style format
  int32_t number;    // index + 1
  int32_t kind;
};
constexpr int32_t msg_catalog_size = 1413;
// The entry of index 0 .. msg_catalog_size - 1; null for any other index.
const msg_catalog_entry* msg_catalog_get(int32_t index);

// Prints catalog entry `index` formatted with the arguments, then a line feed
// (index 0: the line feed alone). `ignored` and `argc` are not read.
void msg_print(int32_t ignored, int32_t index, int32_t argc, ...);
// Prints `format` with the arguments (no line feed of its own) when argc > 0.
void msg_print_text(int32_t ignored, const char* format, int32_t argc, ...);

// ---- the host's C runtime ------------------------------------------------------------
// Formatted output to the host's standard output and formatted string I/O.
// Every service binds to the host's runtime on first use; while no runtime
// can be bound they do nothing and return -1 (the binding is tried again on
// the next call).
//
// The formatting services write at most min(count, size - 1) characters and
// always terminate a buffer of size > 0. They return the number of characters
// written, or -1 when the text was cut or nothing could be formatted.
constexpr int64_t crt_no_count = 0x7FFFFFFF;  // "no maximum count of my own"

int crt_printf(const char* format, ...);  // then flushes standard output
int crt_snprintf(char* buffer, int64_t size, const char* format, ...);
int crt_vsnprintf(char* buffer, int64_t size, const char* format, va_list ap);
int crt_vsnprintf_s(char* buffer, int64_t size, int64_t count, const char* format, va_list ap);
int crt_snprintf_s(char* buffer, int64_t size, int64_t count, const char* format, ...);
// The length the formatted text needs (terminator not counted); -1 unbound.
int crt_vformat_length(const char* format, va_list ap);
// Scans text as the C runtime's sscanf does; returns what it returns.
int crt_sscanf(const char* text, const char* format, ...);
int crt_vsscanf(const char* text, const char* format, va_list ap);
// Flushes standard output; -1 when unbound.
int crt_fflush();
// The binding lock (a spin lock): held while a binding is being made.
void crt_bind_lock();
void crt_bind_unlock();

// The functions a host runtime offers. A locator finds the host's runtime and
// returns its table, or null when the host has none; tests install their own
// (null restores the real one) before the first service call of a process.
struct crt_functions {
  int (*vprintf_stdout)(const char* format, va_list ap);
  void (*flush_stdout)();
  int (*vsnprintf)(char* buffer, uint64_t size, const char* format, va_list ap);
  int (*vsscanf)(const char* text, const char* format, va_list ap);
};
using crt_locator = const crt_functions* (*)();
void crt_locator_set(crt_locator locator);

// ---- error handler ---------------------------------------------------------------------
// The LAPACK convention: a routine name (not necessarily terminated within
// len), the address of a status and the name's length. The status is read as
// a 32-bit integer: callers that keep a 64-bit status pass its address and its
// low half (first four bytes) is read. Positive: 1-based position of a bad
// argument; 1000, 1001, 1089, 1212: internal codes; 0 or less: internal
// condition number.
using xerbla_handler = void (*)(const char* name, const void* status, int64_t len);

void XERBLA(const char* name, const void* status, int64_t len);
void xerbla_default(const char* name, const void* status, int64_t len);
void xerbla_default_call(const char* name, const void* status, int64_t len);
// Fills the process-wide handler slot with `handler` when it is still empty.
void xerbla_install_default(xerbla_handler handler);
// The handler in the slot (null until a wrapper has installed the default).
xerbla_handler xerbla_handler_get();
// Reporter of the C entries: the name (terminated) and the 1-based position.
void cblas_xerbla(const char* name, int32_t position);
// 1 when p is null, else 0; prints nothing.
int32_t alloc_failed(const void* p, const char* name);
// 0 when p is not null; otherwise reports status 1089 for the name and
// returns 1.
int32_t alloc_failed_report(const void* p, const char* name);

}  // namespace qvn
