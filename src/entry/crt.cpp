// The host C runtime binding. Messages and verbose lines go into the host
// process's own standard output, so they share its buffering and redirection
// with whatever the host prints. The services bind to the host's runtime on
// first use, through a locator that the platform layer backs; a host without
// a usable runtime leaves them unbound, and then they do nothing and return -1
// and the next call tries again.
#include <atomic>

#include "entry/diag.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

int host_vsnprintf(char* buffer, uint64_t size, const char* format, va_list ap) {
  return plat_vsnprintf(buffer, static_cast<size_t>(size), format, ap);
}

constexpr crt_functions k_host_functions = {plat_vprintf_stdout, plat_flush_stdout,
                                            host_vsnprintf, plat_vsscanf};

const crt_functions* host_locator() { return &k_host_functions; }

// -1: not bound; 2: bound. The table is published before the mode and never
// changes afterwards, so a reader that sees mode 2 may use it without a lock.
std::atomic<int32_t> g_mode{-1};
std::atomic<const crt_functions*> g_functions{nullptr};
std::atomic<crt_locator> g_locator{nullptr};
lock_word g_bind_lock{0};

// The bound table, or null when no runtime can be bound yet.
const crt_functions* bound() {
  if (g_mode.load(std::memory_order_acquire) == -1) {
    crt_bind_lock();
    if (g_mode.load(std::memory_order_relaxed) == -1) {
      crt_locator locate = g_locator.load(std::memory_order_acquire);
      const crt_functions* f = (locate ? locate : host_locator)();
      if (f && f->vprintf_stdout && f->flush_stdout && f->vsnprintf && f->vsscanf) {
        g_functions.store(f, std::memory_order_relaxed);
        g_mode.store(2, std::memory_order_release);
      }
    }
    crt_bind_unlock();
    if (g_mode.load(std::memory_order_acquire) == -1) return nullptr;
  }
  return g_functions.load(std::memory_order_relaxed);
}

int vprintf_flush(const char* format, va_list ap) {
  const crt_functions* f = bound();
  if (!f || !format) return -1;
  int r = f->vprintf_stdout(format, ap);
  f->flush_stdout();
  return r;
}

}  // namespace

void crt_locator_set(crt_locator locator) { g_locator.store(locator, std::memory_order_release); }

void crt_bind_lock() { spin_lock(&g_bind_lock); }
void crt_bind_unlock() { spin_unlock(&g_bind_lock); }

int crt_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vprintf_flush(format, ap);
  va_end(ap);
  return r;
}

int crt_vsnprintf_s(char* buffer, int64_t size, int64_t count, const char* format, va_list ap) {
  const crt_functions* f = bound();
  if (!f || !buffer || size <= 0 || !format) return -1;
  // The secure-runtime convention: keep at most `count` characters and the
  // terminator, and report a cut text as -1.
  int64_t limit = count < 0 ? 0 : (count < size - 1 ? count : size - 1);
  int n = f->vsnprintf(buffer, static_cast<uint64_t>(limit) + 1, format, ap);
  if (n < 0) {
    buffer[0] = '\0';
    return -1;
  }
  return n <= limit ? n : -1;
}

int crt_vsnprintf(char* buffer, int64_t size, const char* format, va_list ap) {
  return crt_vsnprintf_s(buffer, size, crt_no_count, format, ap);
}

int crt_snprintf(char* buffer, int64_t size, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = crt_vsnprintf_s(buffer, size, crt_no_count, format, ap);
  va_end(ap);
  return r;
}

int crt_snprintf_s(char* buffer, int64_t size, int64_t count, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = crt_vsnprintf_s(buffer, size, count, format, ap);
  va_end(ap);
  return r;
}

int crt_vformat_length(const char* format, va_list ap) {
  const crt_functions* f = bound();
  if (!f || !format) return -1;
  return f->vsnprintf(nullptr, 0, format, ap);
}

int crt_vsscanf(const char* text, const char* format, va_list ap) {
  const crt_functions* f = bound();
  if (!f || !text || !format) return -1;
  return f->vsscanf(text, format, ap);
}

int crt_sscanf(const char* text, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = crt_vsscanf(text, format, ap);
  va_end(ap);
  return r;
}

int crt_fflush() {
  const crt_functions* f = bound();
  if (!f) return -1;
  f->flush_stdout();
  return 0;
}

}  // namespace qvn
