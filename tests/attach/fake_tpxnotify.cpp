// A stand-in for the optional tracing tool: counts the notifications that
// the library's spin locks send, and those whose arguments are not the
// expected suppress request (mode 1, mask 255, no address, size 0).
#include <cstddef>
#include <cstdint>

namespace {
int64_t g_calls = 0;
int64_t g_unexpected = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) void __tpx_suppress_mark_range(
    int32_t mode, uint32_t mask, void* address, size_t size) {
  ++g_calls;
  if (mode != 1 || mask != 255 || address != nullptr || size != 0) ++g_unexpected;
}

extern "C" __attribute__((visibility("default"))) int64_t fake_tpx_calls() { return g_calls; }
extern "C" __attribute__((visibility("default"))) int64_t fake_tpx_unexpected() {
  return g_unexpected;
}
