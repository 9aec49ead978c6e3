// The cache-size table that block sizes are derived from.
//
// Measured from CPUID leaf 4 when the reproducibility mode is OFF; fixed to
// standard sizes otherwise, so that blocking, and with it the order of the
// arithmetic, does not depend on the machine. Processors that do not
// describe their caches in leaf 4 leave the table at zeros.
#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

constexpr int k_cache_table_entries = 5;
constexpr int k_max_levels = 4;
// A provider that never reports the end of the list must not hang the walk.
constexpr uint32_t k_max_subleaves = 64;

std::atomic<int64_t> g_cache_table[k_cache_table_entries] = {{0}, {0}, {0}, {0}, {0}};
std::atomic<int32_t> g_ready{0};
lock_word g_cache_table_lock{0};

void table_store(int64_t count, const int64_t* sizes) {
  g_cache_table[0].store(count, std::memory_order_relaxed);
  for (int i = 0; i < k_max_levels; ++i)
    g_cache_table[i + 1].store(sizes[i], std::memory_order_relaxed);
  g_ready.store(1, std::memory_order_release);
}

void fill_measured() {
  int64_t sizes[k_max_levels] = {0, 0, 0, 0};
  int64_t count = 0;
  cpuid_regs r;
  plat_cpuid(0, 0, &r);
  const bool has_leaf4 = r.eax >= 4;
  for (uint32_t s = 0; has_leaf4 && s < k_max_subleaves && count < k_max_levels; ++s) {
    plat_cpuid(4, s, &r);
    const uint32_t type = r.eax & 0x1F;
    if (type == 0) break;
    if (type == 2) continue;  // instruction cache
    const uint64_t ways = (r.ebx >> 22) + 1;
    const uint64_t partitions = ((r.ebx >> 12) & 0x3FF) + 1;
    const uint64_t line = (r.ebx & 0xFFF) + 1;
    const uint64_t sets = uint64_t{r.ecx} + 1;
    sizes[count++] = static_cast<int64_t>(ways * partitions * line * sets);
  }
  table_store(count, sizes);
}

void fill_table() {
  if (g_ready.load(std::memory_order_acquire)) return;
  const int32_t b = cbwr_mode_get(1);
  if (b == cbwr_off) {
    spin_lock(&g_cache_table_lock);
    if (!g_ready.load(std::memory_order_acquire)) fill_measured();
    spin_unlock(&g_cache_table_lock);
    return;
  }
  const bool three = b >= cbwr_sse4_2 || (b == cbwr_auto && cpu_type_get() >= cpu_mc3);
  const int64_t sizes[k_max_levels] = {32768, 262144, three ? 4194304 : 0, 0};
  table_store(three ? 3 : 2, sizes);
}

}  // namespace

int64_t cpu_cache_sizes_get(int64_t out[5]) {
  fill_table();
  for (int i = 0; i < k_cache_table_entries; ++i)
    out[i] = g_cache_table[i].load(std::memory_order_relaxed);
  return k_cache_table_entries;
}

int64_t cpu_cache_size_get(int64_t index) {
  fill_table();
  const int64_t count = g_cache_table[0].load(std::memory_order_relaxed);
  if (index < 0 || index > count) return -1;
  return g_cache_table[index == 0 ? count : index].load(std::memory_order_relaxed);
}

}  // namespace qvn
