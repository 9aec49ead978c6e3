// Coprocessor worker processes: finding the device libraries, starting one
// worker per enabled coprocessor, its threading set-up and its shutdown; and
// the calls the host sends to a worker, each one run of the worker's dispatch
// function carrying one fixed-size call block.
#include <cstdio>
#include <cstring>

#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// Guarded by the offload lock. Indexed by ordinal (0, the host, unused).
ao_device_slot g_slots[ao_max_nodes];
int32_t g_started = 0;
ao_threading_record g_threading[ao_max_nodes];
bool g_threading_built[ao_max_nodes];
int32_t g_params[ao_max_nodes][ao_params_ints];  // by node index
// Worst case of one call block: kept off the stack of deep callers.
alignas(8) uint8_t g_block[ao_call_block_size];

const char* const k_dispatch = "rofx_prv_card_invoke";
const char* const k_openmp_runtime = "libzorth5.so";
constexpr int32_t k_path_part_max = 260;
constexpr int32_t k_dir_list_max = 4095;

bool coprocessor_ordinal(int32_t o) { return o >= 1 && o < ao_node_count_get() && o <= ao_max_devices; }

// Looks for name in each ";"-separated folder of list. A candidate path is
// built in a buffer sized after the list and the name (each counted up to
// 260 characters); one that does not fit is skipped, never cut, since a cut
// path would name some other file.
bool search_list(const char* list, const char* name, char* out, int32_t out_size) {
  char copy[4096];
  size_t list_len = std::strlen(list);
  if (list_len >= sizeof copy) return false;
  std::memcpy(copy, list, list_len + 1);
  size_t name_len = std::strlen(name);
  size_t size = (list_len < k_path_part_max ? list_len : k_path_part_max) +
                (name_len < k_path_part_max ? name_len : k_path_part_max) + 2;
  char candidate[k_path_part_max * 2 + 2];
  char* cursor = copy;
  for (char* dir = ao_next_field(&cursor, ';'); dir; dir = ao_next_field(&cursor, ';')) {
    int w = std::snprintf(candidate, size, "%s/%s", dir, name);
    if (w <= 0 || static_cast<size_t>(w) >= size) continue;
    if (!plat_is_regular_file(candidate)) continue;
    if (w >= out_size) continue;
    std::memcpy(out, candidate, w + 1);
    return true;
  }
  return false;
}

bool build_threading_default(int32_t o) {
  if (g_threading_built[o]) return true;
  ao_device_topology t;
  if (ao_device_topology_get(&t, o) != 0) return false;
  ao_threading_record& r = g_threading[o];
  std::memset(&r, 0, sizeof r);
  if (t.kind == 2) {
    r.threads = t.logical - 4;
    std::snprintf(r.affinity, sizeof r.affinity,
                  "RVP_AFFINITY=explicit,proclist=[%d-%d:1],granularity=fine", 1, r.threads);
  } else {
    r.threads = t.default_threads;
    std::snprintf(r.affinity, sizeof r.affinity, "%s",
                  t.default_threads == t.logical ? "RVP_AFFINITY=compact,granularity=fine"
                                                 : "RVP_AFFINITY=compact,1,0,granularity=fine");
  }
  g_threading_built[o] = true;
  return true;
}

void store_i32(uint8_t* block, int32_t offset, int32_t v) { std::memcpy(block + offset, &v, 4); }

}  // namespace

ao_device_slot* ao_device_slot_get(int32_t ordinal) {
  return ordinal >= 1 && ordinal < ao_max_nodes ? &g_slots[ordinal] : nullptr;
}

int32_t ao_workers_started() { return g_started; }

bool ao_library_search(const char* name, char* out, int32_t size) {
  if (!name || !out || size <= 0) return false;
  char list[4096];
  const char* var = ao_engine_isa_is5() ? "LD_LIBRARY_PATH" : "TKR_LD_LIBRARY_PATH";
  if (env_get(var, list, sizeof list) > 0 && search_list(list, name, out, size)) return true;
  if (env_get("QVNROOT", list, sizeof list) > 0 && search_list(list, name, out, size)) return true;
  return false;
}

int32_t ao_device_process_destroy(int32_t o) {
  ao_device_slot* s = ao_device_slot_get(o);
  const ao_tqx_table* t = ao_tqx();
  if (!s) return -1;
  if (t && s->pipeline) t->pipeline_destroy(s->pipeline);
  if (t && s->process) t->process_destroy(s->process, 0, 1, 0, nullptr);
  s->pipeline = nullptr;
  s->process = nullptr;
  s->function = nullptr;
  s->pending = 0;
  return 0;
}

int32_t ao_device_process_start(const char* worker) {
  if (g_started) return 0;
  const ao_tqx_table* t = ao_tqx();
  if (!t || !worker) return -1;
  char worker_path[k_path_part_max * 2 + 2];
  if (!ao_library_search(worker, worker_path, sizeof worker_path)) return -1;
  int32_t used = ao_node_count_get();
  // The folders of the two device libraries, in this order.
  char dirs[k_dir_list_max + 1];
  dirs[0] = '\0';
  size_t len = 0;
  const char* libs[2] = {worker, k_openmp_runtime};
  for (const char* lib : libs) {
    char found[k_path_part_max * 2 + 2];
    if (!ao_library_search(lib, found, sizeof found)) return -1;
    size_t dir_len = std::strlen(found) - std::strlen(lib) - 1;
    size_t need = len + (len ? 1 : 0) + dir_len;
    if (need >= static_cast<size_t>(k_dir_list_max)) return -1;
    if (len) dirs[len++] = ';';
    std::memcpy(dirs + len, found, dir_len);
    len += dir_len;
    dirs[len] = '\0';
  }
  bool ok = len > 0;
  int32_t o = 0;
  for (int32_t d = 0; ok && d < ao_max_devices; ++d) {
    int32_t enabled = 0;
    if (ao_node_enabled_get(d + 1, &enabled) != 0 || !enabled) continue;
    ++o;
    ao_device_slot* s = ao_device_slot_get(o);
    void* engine = nullptr;
    void* process = nullptr;
    void* function = nullptr;
    void* pipeline = nullptr;
    const char* names[1] = {k_dispatch};
    ok = t->engine_get_handle(ao_engine_isa_get(), static_cast<uint32_t>(d), &engine) == tqx_success &&
         t->process_create_from_file(engine, worker_path, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                     dirs, &process) == tqx_success;
    s->process = ok ? process : nullptr;
    ok = ok && t->process_get_function_handles(process, 1, names, &function) == tqx_success &&
         t->pipeline_create(process, 0, nullptr, &pipeline) == tqx_success;
    if (!ok) break;
    s->pipeline = pipeline;
    s->function = function;
    s->pending = 0;
    std::memset(g_block, 0, sizeof g_block);
    store_i32(g_block, 0, ao_call_init);
    store_i32(g_block, ao_cb_init_ordinal, o);
    store_i32(g_block, ao_cb_init_used, used);
    std::memcpy(g_block + ao_cb_init_dirs, dirs, len + 1);
    ok = ao_device_call_async(g_block, nullptr, 0, o) == 0 && ao_device_call_wait(o, 1) == 0;
  }
  if (!ok) {
    for (int32_t i = 1; i < used && i <= ao_max_devices; ++i) ao_device_process_destroy(i);
    return -1;
  }
  g_started = 1;
  return 0;
}

int32_t ao_devices_shutdown() {
  if (!g_started) return -1;
  int32_t used = ao_node_count_get();
  for (int32_t o = 1; o < used && o <= ao_max_devices; ++o) {
    std::memset(g_block, 0, sizeof g_block);
    store_i32(g_block, 0, ao_call_stop);
    if (ao_device_call_async(g_block, nullptr, 0, o) == 0) ao_device_call_wait(o, 1);
    ao_device_process_destroy(o);
  }
  g_started = 0;
  return 0;
}

int32_t ao_device_affinity_get(ao_threading_record* out, int32_t o) {
  if (!out || !coprocessor_ordinal(o) || !build_threading_default(o)) return -1;
  std::memcpy(out, &g_threading[o], sizeof *out);
  return 0;
}

int32_t ao_device_affinity_set(const ao_threading_record* in, int32_t o) {
  int32_t state = ao_state_get();
  if (state == ao_state_running || state == ao_state_failed) return -1;
  if (!in || !coprocessor_ordinal(o) || !build_threading_default(o)) return -1;
  std::memcpy(&g_threading[o], in, sizeof *in);
  g_threading[o].affinity[sizeof g_threading[o].affinity - 1] = '\0';
  return 0;
}

int32_t ao_device_threading_configure(int32_t o) {
  if (!coprocessor_ordinal(o) || !build_threading_default(o)) return -1;
  if (ao_device_call("configure_device_threading_worker", &g_threading[o], sizeof g_threading[o],
                     nullptr, 0, o) != 0)
    return -1;
  return ao_device_call_finish(o) == 0 ? 0 : -1;
}

// ---- calls ------------------------------------------------------------------------------
int32_t ao_pipeline_run(const uint8_t* block, int32_t size, void* const* handles, int32_t count,
                        void* ret, int32_t ret_size, int32_t o) {
  const ao_tqx_table* t = ao_tqx();
  ao_device_slot* s = ao_device_slot_get(o);
  if (!t || !s || !s->pipeline || count < 0 || count > ao_call_buffers_max) return -1;
  int32_t access[ao_call_buffers_max];
  for (int32_t i = 0; i < count; ++i) access[i] = 2;
  int32_t r = t->pipeline_run_function(s->pipeline, s->function, static_cast<uint32_t>(count),
                                       count ? handles : nullptr, count ? access : nullptr, 0, nullptr,
                                       block, static_cast<uint16_t>(size), ret,
                                       static_cast<uint16_t>(ret_size), &s->event);
  return r == tqx_success ? 0 : -1;
}

int32_t ao_device_event_wait(int32_t wait, int32_t o) {
  const ao_tqx_table* t = ao_tqx();
  ao_device_slot* s = ao_device_slot_get(o);
  if (!t || !s) return -1;
  int32_t r = t->event_wait(1, &s->event, wait ? -1 : 0, 1, nullptr, nullptr);
  if (r == tqx_success) return 0;
  return r == tqx_time_out ? -2 : -1;
}

int32_t ao_device_call_wait(int32_t o, int32_t wait) {
  ao_device_slot* s = ao_device_slot_get(o);
  if (!s || !s->pending) return 0;
  int32_t r = ao_device_event_wait(wait, o);
  if (r == 0) {
    s->pending = 0;
    return 0;
  }
  return r == -2 ? 1 : -1;
}

int32_t ao_device_call_async(uint8_t* block, void* const* handles, int32_t count, int32_t o) {
  ao_device_slot* s = ao_device_slot_get(o);
  if (!s || !block) return -1;
  if (s->pending) {
    int32_t r = ao_device_call_wait(o, 1);
    if (r != 0) return r;
    s->pending = 0;
  }
  int32_t kind = 0;
  std::memcpy(&kind, block, 4);
  void* ret = kind == ao_call_time ? block + ao_cb_time_ret : nullptr;
  int32_t ret_size = kind == ao_call_time ? ao_cb_time_ret_size : 0;
  if (ao_pipeline_run(block, ao_call_block_size, handles, count, ret, ret_size, o) != 0) return -1;
  s->pending = 1;
  return 0;
}

int32_t ao_device_call(const char* name, const void* data, int32_t length, const uint64_t* addresses,
                       int32_t count, int32_t n) {
  if (!g_started || !name || (!data && length > 0) || length < 0 ||
      strnlen(name, ao_call_name_size) >= static_cast<size_t>(ao_call_name_size - 1) ||
      length >= ao_call_data_max || (!addresses && count != 0) || count < 0 ||
      count > ao_call_buffers_max || !coprocessor_ordinal(n))
    return -1;
  int32_t k = ao_node_of_ordinal(n);
  if (k < 1) return -1;
  void* handles[ao_call_buffers_max];
  uint64_t offsets[ao_call_buffers_max];
  for (int32_t i = 0; i < count; ++i) {
    void* h = nullptr;
    uint64_t start = ao_buffer_lookup(n, addresses[i], &h);
    if (start == 0) return -1;
    handles[i] = h;
    offsets[i] = addresses[i] - start;
  }
  std::memset(g_block, 0, sizeof g_block);
  store_i32(g_block, 0, ao_call_named);
  store_i32(g_block, ao_cb_length, length);
  std::memcpy(g_block + ao_cb_name, name, std::strlen(name) + 1);
  if (length > 0) std::memcpy(g_block + ao_cb_data, data, length);
  if (count > 0) std::memcpy(g_block + ao_cb_offsets, offsets, sizeof(uint64_t) * count);
  store_i32(g_block, ao_cb_timing, ao_device_time_skip_take(n));
  std::memcpy(g_block + ao_cb_params, g_params[k], sizeof g_params[k]);
  return ao_device_call_async(g_block, handles, count, n) == 0 ? 0 : -1;
}

int32_t ao_device_call_finish(int32_t o) {
  if (!g_started || !coprocessor_ordinal(o)) return -1;
  return ao_device_call_wait(o, 1);
}

int32_t ao_device_time_query(double* out, int32_t o) {
  if (!out || !g_started || !coprocessor_ordinal(o)) return -1;
  if (ao_device_time_skip_peek(o)) {
    *out = 0.0;  // not called in this session: nothing to ask
    return 0;
  }
  std::memset(g_block, 0, sizeof g_block);
  store_i32(g_block, 0, ao_call_time);
  std::snprintf(reinterpret_cast<char*>(g_block + ao_cb_time_name), ao_call_name_size, "%s",
                "rofx_prv_query_device_time_worker");
  if (ao_device_call_async(g_block, nullptr, 0, o) != 0 || ao_device_call_wait(o, 1) != 0) return -1;
  std::memcpy(out, g_block + ao_cb_time_ret, sizeof *out);
  return 0;
}

int32_t ao_device_param_set(int32_t k, const int32_t* params) {
  if (!params || k < 1 || k > ao_node_count_all() - 1 || k >= ao_max_nodes) return -1;
  std::memcpy(g_params[k], params, sizeof g_params[k]);
  return 0;
}

const int32_t* ao_device_param_get(int32_t k) {
  return k >= 1 && k < ao_max_nodes ? g_params[k] : nullptr;
}

}  // namespace qvn
