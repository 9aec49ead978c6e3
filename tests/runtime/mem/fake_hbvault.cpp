// A high-bandwidth heap library as the memory manager uses it. It hands out
// ordinary memory, refuses 2 MiB pages for blocks under 1 MiB (so both page
// sizes are seen) and counts what is outstanding.
#include <atomic>
#include <cstdint>
#include <cstdlib>

#define EXPORT __attribute__((visibility("default")))

#ifndef HBW_VERSION
#define HBW_VERSION 1001000
#endif

namespace {
std::atomic<long> g_live{0};
}

extern "C" {

EXPORT int32_t hbvault_get_version() { return HBW_VERSION; }

EXPORT int32_t hbw_posix_memalign_psize(void** out, uint64_t alignment, uint64_t size, int32_t page) {
  if (page == 2 && size < (uint64_t{1} << 20)) return 12;
  if (posix_memalign(out, alignment, size) != 0) return 12;
  ++g_live;
  return 0;
}

EXPORT void hbw_free(void* p) {
  --g_live;
  std::free(p);
}

EXPORT long hbw_test_live() { return g_live.load(); }

}  // extern "C"
