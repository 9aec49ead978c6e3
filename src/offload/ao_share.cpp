// Sharing the coprocessors among the processes of a machine. Processes that
// set a resource limit keep a table of device processor slots in named
// shared memory, guarded by a named mutex: each session takes slots for its
// process, each session end gives them back, and the slots a process holds
// travel to the device's worker with every call.
//
// Anybody on the machine may have written the shared table, so nothing read
// from it is trusted: the header is checked, every slot count is cut to the
// record's room, and a table that fails the check is filled afresh.
#include <cstdio>
#include <cstring>

#include "offload/offload.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// Guarded by the offload lock (and, for the shared view, the named mutex).
char g_memory_name[64] = "qvn.tkr.sharing.memory";
char g_mutex_name[64] = "qvn.tkr.sharing.mutex";
bool g_joined = false;
bool g_held = false;
plat_named_mutex* g_mutex = nullptr;
plat_shared_memory* g_memory = nullptr;  // kept open for the life of the process
ao_share_table* g_view = nullptr;
ao_share_table g_saved;  // the table as this process left it last time
ao_share_table g_local;  // working copy of one allocation or release
double g_saved_fraction[ao_max_nodes];

constexpr size_t k_header_bytes = 8;

int32_t clamp_slots(int32_t v) { return v < 0 ? 0 : v > ao_share_slots ? ao_share_slots : v; }

int32_t found_devices() {
  int32_t n = ao_node_count_all() - 1;
  return n < 0 ? 0 : n > ao_max_devices ? ao_max_devices : n;
}

void copy_records(ao_share_table* to, const ao_share_table* from, int32_t n) {
  std::memcpy(to, from, k_header_bytes);
  if (n > 0) std::memcpy(to->record, from->record, sizeof(ao_share_record) * n);
}

// The table's header is sound and its slot counts lie in their records.
bool table_valid(ao_share_table* t, int32_t n) {
  if (t->initialised != 1 || t->record_count < 0 || t->record_count > ao_max_devices) return false;
  for (int32_t k = 0; k < n; ++k) t->record[k].slot_count = clamp_slots(t->record[k].slot_count);
  return true;
}

void release_without_write() {
  if (!g_held) return;
  plat_named_mutex_release(g_mutex);
  g_held = false;
}

int32_t pid_self() { return static_cast<int32_t>(plat_process_id()); }

// Builds and stores the parameter block of every found device from t
// (null: sharing off, no slot anywhere).
void store_params(const ao_share_table* t, const bool* changed, int32_t n) {
  int32_t params[ao_params_ints];
  int32_t pid = pid_self();
  for (int32_t k = 1; k <= n; ++k) {
    std::memset(params, 0, sizeof params);
    uint8_t* mask = reinterpret_cast<uint8_t*>(params);
    int32_t count = 0, held = 0;
    if (t) {
      const ao_share_record& r = t->record[k - 1];
      count = clamp_slots(r.slot_count);
      for (int32_t s = 0; s < count; ++s)
        if (r.owner[s] == pid) {
          mask[s] = 1;
          ++held;
        }
    }
    params[256] = count;
    params[257] = held;
    params[258] = held > 0 && changed && changed[k] ? 1 : 0;
    params[259] = pid;
    ao_device_param_set(k, params);
  }
}

}  // namespace

void ao_share_names_set(const char* memory, const char* mutex) {
  if (g_joined || !memory || !mutex) return;
  std::snprintf(g_memory_name, sizeof g_memory_name, "%s", memory);
  std::snprintf(g_mutex_name, sizeof g_mutex_name, "%s", mutex);
}

double ao_saved_fraction_get(int32_t ordinal) {
  return ordinal >= 1 && ordinal < ao_max_nodes ? g_saved_fraction[ordinal - 1] : 0.0;
}

void ao_resource_share_detach() {
  if (!g_joined) return;
  if (g_held) plat_named_mutex_release(g_mutex);
  g_held = false;
  plat_shared_memory_close(g_memory);
  plat_named_mutex_close(g_mutex);
  g_memory = nullptr, g_mutex = nullptr, g_view = nullptr;
  g_joined = false;
}

int32_t ao_resource_share_begin(ao_share_table* t, int32_t* created) {
  if (!t || !created) return -1;
  int32_t n = found_devices();
  *created = 0;
  g_held = false;
  if (!g_joined) {
    bool made = false;
    plat_named_mutex* m = plat_named_mutex_open(g_mutex_name, &made);
    if (!m) return -1;
    plat_shared_memory* mem = plat_shared_memory_open(g_memory_name, sizeof(ao_share_table));
    if (!mem) {
      if (made) plat_named_mutex_release(m);
      plat_named_mutex_close(m);
      return -1;
    }
    g_mutex = m;
    g_memory = mem;
    g_view = static_cast<ao_share_table*>(plat_shared_memory_view(mem));
    g_joined = true;
    if (made) {
      // A new mutex is ours already; the caller fills the table and
      // writes it back, which releases the mutex.
      g_held = true;
      *created = 1;
      return 0;
    }
  }
  if (!plat_named_mutex_wait(g_mutex)) return -1;
  g_held = true;
  copy_records(t, g_view, n);
  if (!table_valid(t, n)) {
    *created = 1;  // never filled, or not ours to believe: start it again
    return 0;
  }
  // Slots of processes that no longer exist are free again. A process that
  // exists but may not be opened still holds its slots.
  int32_t last_pid = 0, last_alive = 1;
  for (int32_t k = 0; k < n; ++k) {
    ao_share_record& r = t->record[k];
    for (int32_t s = 0; s < r.slot_count; ++s) {
      int32_t p = r.owner[s];
      if (p == 0) continue;
      if (p != last_pid) {
        last_pid = p;
        last_alive = plat_process_exists(static_cast<uint32_t>(p));
      }
      if (!last_alive) r.owner[s] = 0;
    }
  }
  return 0;
}

int32_t ao_resource_share_update(const ao_share_table* t) {
  if (!t) return -1;
  if (!g_held) return 0;
  copy_records(g_view, t, found_devices());
  plat_named_mutex_release(g_mutex);
  g_held = false;
  return 0;
}

int32_t ao_work_division_compute(int32_t m, int32_t minimum) {
  double limit = 0.0;
  ao_resource_limit_get(&limit);
  int32_t n = found_devices();
  if (limit <= 0.0) {
    store_params(nullptr, nullptr, n);
    return 0;
  }
  if (n <= 0) return -1;
  ao_share_table* t = &g_local;
  std::memset(t, 0, sizeof *t);
  int32_t pid = pid_self();
  int32_t capacity[ao_max_nodes] = {};
  int32_t candidates[ao_max_nodes];
  int32_t ncand = 0;
  int64_t capacity_sum = 0;
  int32_t result = 0;
  bool table_read = false;
  bool changed[ao_max_nodes] = {};
  int32_t o = 0;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t enabled = 0;
    if (ao_node_enabled_get(k, &enabled) != 0 || !enabled) continue;
    ++o;
    ao_device_topology topo;
    if (ao_device_topology_get(&topo, o) != 0) {
      store_params(nullptr, nullptr, n);
      return -1;
    }
    capacity[k] = clamp_slots(topo.logical - 4);
    if (ao_work_division_get(o) != 0.0) {
      candidates[ncand++] = k;
      capacity_sum += capacity[k];
    }
  }
  if (capacity_sum == 0) {
    store_params(nullptr, nullptr, n);
    return -1;
  }
  int64_t quota = static_cast<int64_t>(static_cast<double>(capacity_sum) * limit);
  quota -= quota % 4;
  if (quota < minimum) {
    store_params(nullptr, nullptr, n);
    return 0;
  }
  int32_t created = 0;
  if (ao_resource_share_begin(t, &created) != 0) {
    store_params(nullptr, nullptr, n);
    return -1;
  }
  table_read = true;
  if (created) {
    std::memset(t, 0, sizeof *t);
    t->initialised = 1;
    t->record_count = n;
    for (int32_t k = 1; k <= n; ++k) {
      int32_t enabled = 0;
      ao_node_enabled_get(k, &enabled);
      t->record[k - 1].slot_count = enabled ? capacity[k] : 0;
    }
    for (ao_share_record& r : g_saved.record) std::memset(r.owner, 0, sizeof r.owner);
  }
  int32_t free_slots[ao_max_nodes] = {}, mine[ao_max_nodes] = {}, alloc[ao_max_nodes] = {};
  bool disturbed[ao_max_nodes] = {};
  bool any_free = false;
  for (int32_t c = 0; c < ncand; ++c) {
    int32_t k = candidates[c];
    const ao_share_record& r = t->record[k - 1];
    const ao_share_record& saved = g_saved.record[k - 1];
    for (int32_t s = 0; s < r.slot_count; ++s) {
      if (r.owner[s] == 0) ++free_slots[k];
      if (saved.owner[s] == pid) {
        ++mine[k];
        if (r.owner[s] != 0) disturbed[k] = true;
      }
    }
    any_free = any_free || free_slots[k] > 0;
  }
  if (any_free) {
    int32_t best = -1;
    int64_t best_v = -1;
    for (int32_t c = 0; c < ncand; ++c) {
      int32_t k = candidates[c];
      int64_t v = free_slots[k] < quota ? free_slots[k] : quota;
      if (v < minimum) continue;
      if (v > best_v || (v == best_v && mine[k] == v && !disturbed[k])) {
        best = k;
        best_v = v;
      }
    }
    if (best_v == quota) {
      alloc[best] = static_cast<int32_t>(best_v);
    } else {
      int32_t mm = m < ncand ? m : ncand;
      bool spread = false;
      if (mm > 1) {
        // Candidates by free slots, most first; equal ones keep node order.
        int32_t order[ao_max_nodes];
        for (int32_t c = 0; c < ncand; ++c) order[c] = candidates[c];
        for (int32_t i = 1; i < ncand; ++i)
          for (int32_t j = i; j > 0 && free_slots[order[j]] > free_slots[order[j - 1]]; --j) {
            int32_t x = order[j];
            order[j] = order[j - 1];
            order[j - 1] = x;
          }
        int32_t usable = mm;
        for (int32_t i = 0; i < mm; ++i)
          if (free_slots[order[i]] < minimum) --usable;
        for (int32_t c = 1; c <= usable && !spread; ++c) {
          if (quota / c > free_slots[order[c - 1]]) continue;
          int32_t share = static_cast<int32_t>((quota / c) & ~int64_t{3});
          for (int32_t i = 0; i < c; ++i) alloc[order[i]] = share;
          spread = true;
        }
      }
      if (!spread && best > 0) alloc[best] = static_cast<int32_t>(best_v);
    }
    for (int32_t c = 0; c < ncand; ++c) {
      int32_t k = candidates[c];
      int32_t a = alloc[k];
      if (a <= 0) continue;
      result += a;
      ao_share_record& r = t->record[k - 1];
      const ao_share_record& saved = g_saved.record[k - 1];
      if (a == mine[k] && !disturbed[k]) {
        for (int32_t s = 0; s < r.slot_count; ++s)
          if (saved.owner[s] == pid) r.owner[s] = pid;
      } else {
        changed[k] = true;
        for (int32_t s = 0, left = a; s < r.slot_count && left > 0; ++s)
          if (r.owner[s] == 0) {
            r.owner[s] = pid;
            --left;
          }
      }
    }
    std::memcpy(&g_saved, t, sizeof g_saved);
    o = 0;
    for (int32_t k = 1; k <= n; ++k) {
      int32_t enabled = 0;
      if (ao_node_enabled_get(k, &enabled) != 0 || !enabled) continue;
      ++o;
      double w = ao_work_division_get(o);
      // A device this process got no slot on gets no work in this session.
      if (w != 0.0 && alloc[k] <= 0) ao_work_division_set(0.0, o);
      g_saved_fraction[o - 1] = w;
    }
  }
  ao_resource_share_update(t);
  store_params(table_read ? t : nullptr, changed, n);
  return result;
}

int32_t ao_resource_share_end() {
  double limit = 0.0;
  ao_resource_limit_get(&limit);
  if (limit <= 0.0) return 0;
  ao_share_table* t = &g_local;
  int32_t created = 0;
  if (ao_resource_share_begin(t, &created) != 0) return -1;
  if (created) {
    // Nothing trustworthy to give back into; leave the table to the next
    // allocation, which fills it.
    release_without_write();
    return 0;
  }
  int32_t pid = pid_self();
  int32_t n = found_devices();
  int32_t count = 0;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t enabled = 0;
    if (ao_node_enabled_get(k, &enabled) != 0 || !enabled) continue;
    ao_share_record& r = t->record[k - 1];
    for (int32_t s = 0; s < r.slot_count; ++s)
      if (r.owner[s] == pid) {
        r.owner[s] = 0;
        ++count;
      }
  }
  ao_resource_share_update(t);
  return count;
}

}  // namespace qvn
