// The offload layer of a host without coprocessors: sessions never open, so
// no routine ever offloads. The per-node registration tables and the
// clean-up stack keep their full behaviour, so that the memory manager and
// the unload path run the same steps as on a machine with coprocessors.
#include <cstring>

#include "offload/offload.h"
#include "runtime/core.h"

namespace qvn {

namespace {

struct ao_registration {
  uint64_t address;
  uint64_t size;
  uint64_t device;  // the device buffer; on the host, the host address itself
};

constexpr int32_t k_cleanup_capacity = 32;

struct ao_cleanup {
  ao_cleanup_fn cb;
  void* arg;
};

// Guarded by g_ao_lock.
ao_registration g_tables[ao_max_node + 1][ao_table_entries];
ao_cleanup g_cleanup[k_cleanup_capacity];
int32_t g_cleanup_count = 0;
lock_word g_ao_lock{0};

bool node_valid(int32_t node) { return node >= 0 && node <= ao_max_node; }

}  // namespace

int32_t ao_session_begin(ao_session* s, const char* routine, int32_t wait) {
  (void)wait;
  if (!s) return 1;
  std::memset(s, 0, sizeof *s);
  if (routine) {
    uint64_t n = strnlen_s(routine, sizeof s->routine - 1);
    std::memcpy(s->routine, routine, n);
  }
  // No offload runtime on this host: nothing is opened, nothing to end.
  return 1;
}

int32_t ao_session_end(ao_session* s) {
  if (s) s->open = 0;
  return -1;
}

int32_t ao_node_count() { return 0; }  // no coprocessor selected

int32_t ao_buffer_register(uint64_t address, uint64_t size, int32_t node) {
  if (address == 0 || size == 0 || !node_valid(node)) return -1;
  if (size > UINT64_MAX - address) return -1;  // the range must not wrap
  const uint64_t end = address + size;
  int32_t result = -1;
  spin_lock(&g_ao_lock);
  ao_registration* table = g_tables[node];
  ao_registration* free_entry = nullptr;
  bool overlap = false;
  for (int32_t i = 0; i < ao_table_entries && !overlap; ++i) {
    const ao_registration& e = table[i];
    if (e.address == 0) {
      if (!free_entry) free_entry = &table[i];
      continue;
    }
    overlap = address < e.address + e.size && e.address < end;
  }
  if (!overlap && free_entry) {
    *free_entry = ao_registration{address, size, address};
    result = 0;
  }
  spin_unlock(&g_ao_lock);
  return result;
}

int32_t ao_buffer_unregister(uint64_t address, int32_t node) {
  if (address == 0 || !node_valid(node)) return 0;
  spin_lock(&g_ao_lock);
  for (ao_registration& e : g_tables[node]) {
    if (e.address == address) {
      e = ao_registration{};
      break;
    }
  }
  spin_unlock(&g_ao_lock);
  return 0;
}

int32_t ao_cleanup_register(ao_cleanup_fn cb, void* arg) {
  if (!cb) return -1;
  int32_t result = -1;
  spin_lock(&g_ao_lock);
  if (g_cleanup_count < k_cleanup_capacity) {
    g_cleanup[g_cleanup_count++] = ao_cleanup{cb, arg};
    result = 0;
  }
  spin_unlock(&g_ao_lock);
  return result;
}

void ao_shutdown() {
  // Each callback is taken off the stack under the lock and run outside it,
  // so that a callback may itself use the offload layer.
  for (;;) {
    spin_lock(&g_ao_lock);
    if (g_cleanup_count == 0) {
      spin_unlock(&g_ao_lock);
      return;
    }
    ao_cleanup c = g_cleanup[--g_cleanup_count];
    spin_unlock(&g_ao_lock);
    c.cb(c.arg);
  }
}

}  // namespace qvn
