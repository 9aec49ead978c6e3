// Environment access and the verbose flag.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {
std::atomic<int32_t> g_verbose{-1};
}

int32_t env_get(const char* name, char* buf, int32_t len) {
  uint32_t size = len > 0 ? static_cast<uint32_t>(len) : 0;
  uint32_t r = plat_getenv(name, size ? buf : nullptr, size);
  if (r >= size) {
    if (len > 0) buf[0] = '\0';
    // A value too long to describe in 32 bits reads as too long for any buffer.
    return r > 0x7FFFFFFFu ? INT32_MIN + 1 : -static_cast<int32_t>(r);
  }
  if (r > 0) return static_cast<int32_t>(r);
  if (len > 0) buf[0] = '\0';
  return 0;
}

std::atomic<int32_t>* verbose_mode_get() {
  if (g_verbose.load(std::memory_order_acquire) != -1) return &g_verbose;
  char value[128];
  std::memset(value, 0, sizeof value);
  int32_t flag = 0;
  if (env_get("QVN_VERBOSE", value, sizeof value) > 0) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(value, &end, 0);
    if (end != value && *end == '\0' && errno == 0 && v == 1) flag = 1;
  }
  g_verbose.store(flag, std::memory_order_release);
  return &g_verbose;
}

}  // namespace qvn
