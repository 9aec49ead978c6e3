// The error handler. Every argument error and internal failure that the
// library reports goes through here with the LAPACK convention (name, status
// address, name length): one catalog message on the host's standard output,
// after which the caller returns without computing. The process goes on.
#include <atomic>
#include <cstring>

#include "entry/diag.h"
#include "runtime/core.h"

namespace qvn {

namespace {

constexpr int64_t k_name_max = 20;       // characters of the name that are printed
constexpr uint64_t k_name_bound = 4096;  // longest name that is measured
constexpr int32_t k_status_no_memory = 1089;

// Filled once with the default by the first wrapper or C entry that reports;
// never changed afterwards.
std::atomic<xerbla_handler> g_slot{nullptr};

struct coded_status {
  int32_t status;
  int32_t index;  // catalog entry, its one argument the name
};
constexpr coded_status k_coded[] = {{1000, 8}, {1001, 9}, {1212, 1212}, {k_status_no_memory, 1089}};
constexpr int32_t k_msg_line_feed = 0;
constexpr int32_t k_msg_parameter = 6;
constexpr int32_t k_msg_condition = 7;

// Low 32 bits of the status: a 64-bit status is read through its first four
// bytes (little-endian).
int32_t status_at(const void* status) {
  int32_t s;
  std::memcpy(&s, status, sizeof s);
  return s;
}

void report(const char* name, int32_t status, int64_t len) {
  // Only the given length of the name is read: a Fortran caller's name need
  // not be terminated within it. A negative length prints no name.
  int64_t n = len < 0 ? 0 : (len > k_name_max ? k_name_max : len);
  char shown[k_name_max + 2];
  shown[0] = '\0';
  if (n > 0) strncpy_s(shown, sizeof shown, name, static_cast<uint64_t>(n));
  shown[n] = '\0';

  msg_print(0, k_msg_line_feed, 0);
  for (const coded_status& c : k_coded) {
    if (status == c.status) {
      msg_print(0, c.index, 1, shown);
      return;
    }
  }
  if (status >= 1) {
    msg_print(0, k_msg_parameter, 2, status, shown);
  } else {
    // Minus the status; the most negative status wraps to itself instead of
    // overflowing.
    int32_t condition = static_cast<int32_t>(0u - static_cast<uint32_t>(status));
    msg_print(0, k_msg_condition, 2, condition, shown);
  }
}

}  // namespace

void xerbla_default(const char* name, const void* status, int64_t len) {
  if (!name || !status) return;
  report(name, status_at(status), len);
}

void xerbla_default_call(const char* name, const void* status, int64_t len) {
  xerbla_default(name, status, len);
}

void xerbla_install_default(xerbla_handler handler) {
  xerbla_handler expected = nullptr;
  g_slot.compare_exchange_strong(expected, handler, std::memory_order_acq_rel);
}

xerbla_handler xerbla_handler_get() { return g_slot.load(std::memory_order_acquire); }

void XERBLA(const char* name, const void* status, int64_t len) {
  if (!name || !status) return;
  if (xerbla_handler h = xerbla_handler_get()) {
    h(name, status, len);
    return;
  }
  report(name, status_at(status), len);
}

void cblas_xerbla(const char* name, int32_t position) {
  int64_t widened = position;  // per call: concurrent reports do not share it
  xerbla_install_default(xerbla_default_call);
  int64_t len = static_cast<int64_t>(strnlen_s(name, k_name_bound));
  xerbla_default_call(name, &widened, len);
}

int32_t alloc_failed(const void* p, const char*) { return p ? 0 : 1; }

int32_t alloc_failed_report(const void* p, const char* name) {
  if (p) return 0;
  int32_t status = k_status_no_memory;
  int64_t len = static_cast<int64_t>(strnlen_s(name, k_name_bound));
  if (!name) return 1;
  if (xerbla_handler h = xerbla_handler_get()) {
    h(name, &status, len);
    return 1;
  }
  report(name, status, len);
  return 1;
}

}  // namespace qvn
