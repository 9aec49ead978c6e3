// Host blocks registered with each coprocessor, so that the offload library
// builds a device buffer over them once rather than at every call. The
// registered blocks are also the regions a worker call finds its buffer
// arguments in.
#include "offload/offload.h"

namespace qvn {

namespace {

struct ao_buffer_entry {
  uint64_t address;  // 0: empty
  uint64_t size;
  void* handle;
};

// Guarded by the offload lock; by ordinal (0, the host, unused).
ao_buffer_entry g_tables[ao_max_nodes][ao_table_entries];

bool contains(const ao_buffer_entry& e, uint64_t a) { return a >= e.address && a - e.address < e.size; }

}  // namespace

void* ao_buffer_create(uint64_t address, uint64_t size, int32_t ordinal) {
  const ao_tqx_table* t = ao_tqx();
  ao_device_slot* s = ao_device_slot_get(ordinal);
  if (!t || !s) return nullptr;
  void* process = s->process;
  void* buffer = nullptr;
  if (t->buffer_create_from_memory(size, 1, 0, reinterpret_cast<void*>(address), 1, &process,
                                   &buffer) != tqx_success)
    return nullptr;
  return buffer;
}

int32_t ao_buffer_register(uint64_t address, uint64_t size, int32_t o) {
  if (address == 0 || size == 0 || o < 1 || o > ao_max_devices) return -1;
  if (size - 1 > UINT64_MAX - address) return -1;  // the block must not wrap
  const uint64_t last = address + (size - 1);
  ao_buffer_entry* table = g_tables[o];
  ao_buffer_entry* empty = nullptr;
  // Every used entry is checked, also those after a gap that an earlier
  // unregistration left, before the first empty entry is taken.
  for (int32_t i = 0; i < ao_table_entries; ++i) {
    ao_buffer_entry& e = table[i];
    if (e.address == 0) {
      if (!empty) empty = &e;
      continue;
    }
    if (contains(e, address) || contains(e, last)) return -1;
  }
  if (!empty) return -1;
  void* handle = ao_buffer_create(address, size, o);
  if (!handle) return -1;
  *empty = ao_buffer_entry{address, size, handle};
  return 0;
}

int32_t ao_buffer_unregister(uint64_t address, int32_t o) {
  if (address == 0 || o < 1 || o > ao_max_devices) return 0;
  const ao_tqx_table* t = ao_tqx();
  for (ao_buffer_entry& e : g_tables[o]) {
    if (e.address != address) continue;
    if (t && e.handle) t->buffer_destroy(e.handle);
    e = ao_buffer_entry{};
    break;
  }
  return 0;
}

uint64_t ao_buffer_lookup(int32_t o, uint64_t address, void** handle) {
  if (o < 1 || o > ao_max_devices || !handle) return 0;
  for (const ao_buffer_entry& e : g_tables[o]) {
    if (e.address != 0 && contains(e, address)) {
      *handle = e.handle;
      return e.address;
    }
  }
  return 0;
}

}  // namespace qvn
