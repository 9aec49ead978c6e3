// Threading settings and processor topology.
//
// The library is sequential, so the thread count is 1. What remains of the
// threading layer is the number of cores per package (block-size tuning)
// and the number of MPI ranks per node (sharing coprocessors between ranks).
#include <cerrno>
#include <cstdlib>

#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

std::atomic<int32_t> g_ranks_per_node{0};  // 0: not computed
std::atomic<int32_t> g_cores_per_package{1};
std::atomic<int32_t> g_topology_pending{1};
lock_word g_topology_lock{0};

constexpr int32_t k_topology_env_buf = 256;

// The value of a variable that strtol in base 10 consumes entirely, or -1.
int32_t whole_integer_env(const char* name, int32_t min_value) {
  char buf[k_topology_env_buf];
  if (env_get(name, buf, k_topology_env_buf) <= 0) return -1;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(buf, &end, 10);
  if (end == buf || *end != '\0' || errno != 0 || v < min_value || v > INT32_MAX) return -1;
  return static_cast<int32_t>(v);
}

int32_t ranks_from_environment() {
  int32_t v = whole_integer_env("QVN_MPI_PPN", 0);
  if (v > 0) return v;
  v = whole_integer_env("Z_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", 0);
  if (v > 0) return v;
  char buf[k_topology_env_buf];
  if (env_get("Z_MPI_PIN_MAPPING", buf, k_topology_env_buf) > 0) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(buf, &end, 10);
    if (end != buf && *end == ':' && errno == 0 && n > 0 && n <= INT32_MAX) return static_cast<int32_t>(n);
  }
  v = whole_integer_env("OMPI_COMM_WORLD_LOCAL_SIZE", 0);
  if (v > 0) return v;
  v = whole_integer_env("MPI_LOCALNRANKS", 1);
  return v > 0 ? v : -1;
}

// Bits needed to number x items (0 for one item).
uint32_t id_width(uint32_t x) {
  uint32_t w = 0;
  while (x > 1 && (uint32_t{1} << w) < x) ++w;
  return w;
}

int32_t count_distinct(const uint32_t* values, int32_t n) {
  int32_t distinct = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool seen = false;
    for (int32_t j = 0; j < i && !seen; ++j) seen = values[j] == values[i];
    if (!seen) ++distinct;
  }
  return distinct;
}

}  // namespace

int32_t thread_count_get() { return 1; }

int32_t mpi_ranks_per_node_get() {
  int32_t v = g_ranks_per_node.load(std::memory_order_acquire);
  if (v != 0) return v;
  v = ranks_from_environment();
  g_ranks_per_node.store(v, std::memory_order_release);
  return v;
}

// Pins the calling thread to each processor of the system in turn and reads
// its APIC identifier. Only the processors actually probed are counted, so a
// mask with gaps in its numbering is counted correctly.
void cpu_topology_by_affinity(int32_t* packages, int32_t* cores, int32_t* logical) {
  *packages = *cores = *logical = 1;
  uint64_t process_mask = 0, system_mask = 0;
  if (!plat_affinity_masks(&process_mask, &system_mask) || process_mask != system_mask || system_mask == 0)
    return;

  cpuid_regs r;
  plat_cpuid(0, 0, &r);
  const uint32_t max_leaf = r.eax;
  plat_cpuid(1, 0, &r);
  const bool described = cpu_vendor_is_orvex() && ((r.edx >> 28) & 1u);
  uint32_t logical_per_package = described ? (r.ebx >> 16) & 0xFF : 1;
  if (logical_per_package == 0) logical_per_package = 1;
  uint32_t cores_per_package = 1;
  if (described && max_leaf >= 4) {
    plat_cpuid(4, 0, &r);
    cores_per_package = (r.eax >> 26) + 1;
  }
  uint32_t logical_per_core = logical_per_package / cores_per_package;
  if (logical_per_core == 0) logical_per_core = 1;
  const uint32_t core_shift = id_width(logical_per_core);
  const uint32_t package_shift = core_shift + id_width(cores_per_package);
  const uint32_t core_mask = ((0xFFu << core_shift) ^ (0xFFu << package_shift)) & 0xFFu;
  const uint32_t package_mask = (0xFFu << id_width(logical_per_package)) & 0xFFu;

  uint32_t core_ids[64];
  uint32_t package_ids[64];
  int32_t probed = 0;
  uint64_t previous = 0;
  bool pinned_once = false;
  for (int k = 0; k < 64; ++k) {
    const uint64_t one = uint64_t{1} << k;
    if (!(system_mask & one)) continue;
    const uint64_t before = plat_thread_affinity_set(one);
    if (before == 0) continue;
    if (!pinned_once) {
      previous = before;
      pinned_once = true;
    }
    plat_sleep_ms(0);
    plat_cpuid(1, 0, &r);
    const uint32_t apic = r.ebx >> 24;
    core_ids[probed] = apic & core_mask;
    package_ids[probed] = apic & package_mask;
    ++probed;
  }
  if (pinned_once) {
    plat_thread_affinity_set(previous);
    plat_sleep_ms(0);
  }
  if (probed == 0) return;

  uint32_t combined[64];
  for (int32_t i = 0; i < probed; ++i) combined[i] = package_ids[i] | core_ids[i];
  *logical = probed;
  *cores = count_distinct(combined, probed);
  *packages = count_distinct(package_ids, probed);
}

int32_t cpu_cores_per_package_get() {
  if (g_topology_pending.load(std::memory_order_acquire) == 0)
    return g_cores_per_package.load(std::memory_order_relaxed);
  spin_lock(&g_topology_lock);
  if (g_topology_pending.load(std::memory_order_acquire) != 0) {
    mpi_ranks_per_node_get();
    int32_t cores = 1, packages = 1, logical = 1;
    if (!plat_topology_query(&cores, &packages, &logical)) cpu_topology_by_affinity(&packages, &cores, &logical);
    if (packages <= 0) packages = 1;
    // Block sizes are derived from this count: never hand out zero.
    const int32_t per_package = cores / packages;
    g_cores_per_package.store(per_package > 0 ? per_package : 1, std::memory_order_relaxed);
    g_topology_pending.store(0, std::memory_order_release);
  }
  spin_unlock(&g_topology_lock);
  return g_cores_per_package.load(std::memory_order_relaxed);
}

}  // namespace qvn
