// The front door of the offload layer: sessions, the process-wide offload
// lock, the runtime state word, the per-thread offload status, the exit-time
// release of the devices and the optional reservation library.
#include <atomic>
#include <cstring>

#include "entry/diag.h"
#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// ---- the offload lock --------------------------------------------------------------
// Re-entrant for its holder; each thread counts how often it holds it, so
// that a session end on a thread that holds nothing never unlocks another
// thread's section.
std::atomic<int32_t> g_lock_init{0};
std::atomic<plat_mutex*> g_lock{nullptr};
thread_local int32_t t_lock_depth = 0;

plat_mutex* offload_lock() {
  plat_mutex* m = g_lock.load(std::memory_order_acquire);
  if (m) return m;
  int32_t expected = 0;
  if (g_lock_init.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
    m = plat_mutex_create_recursive();
    if (!m) fatal_exit(1);  // nothing can be serialised without it
    g_lock.store(m, std::memory_order_release);
    return m;
  }
  while (!(m = g_lock.load(std::memory_order_acquire))) plat_yield();
  return m;
}

// ---- runtime state ------------------------------------------------------------------
std::atomic<int32_t> g_state{ao_state_off};
std::atomic<int32_t> g_status_flags{0};

// ---- per-thread status ----------------------------------------------------------------
lock_word g_status_lock{0};
std::atomic<int32_t> g_status_slot_live{0};
uint32_t g_status_slot = 0;

int32_t status_slot_free_at_exit(void*) {
  spin_lock(&g_status_lock);
  if (g_status_slot_live.load(std::memory_order_relaxed)) {
    g_status_slot_live.store(0, std::memory_order_release);
    plat_tls_free(g_status_slot);
  }
  spin_unlock(&g_status_lock);
  return 0;
}

// ---- reservation library ----------------------------------------------------------------
using tvmb_fn = int32_t (*)(int32_t count, int32_t* ids, int32_t* modes, const char* tag);
std::atomic<int32_t> g_tvmb_loaded{0};  // 0 not tried, 1 loaded, -1 failed
tvmb_fn g_tvmb_reserve = nullptr;
tvmb_fn g_tvmb_release = nullptr;
tvmb_fn g_tvmb_reserve_partial = nullptr;
tvmb_fn g_tvmb_try_reserve = nullptr;

// ---- clean-up stack run by ao_shutdown ----------------------------------------------------
constexpr int32_t k_cleanup_capacity = 32;
struct ao_cleanup {
  ao_cleanup_fn cb;
  void* arg;
};
lock_word g_cleanup_lock{0};
ao_cleanup g_cleanup[k_cleanup_capacity];
int32_t g_cleanup_count = 0;

}  // namespace

int32_t ao_state_get() { return g_state.load(std::memory_order_acquire); }
void ao_state_set(int32_t state) { g_state.store(state, std::memory_order_release); }

int32_t ao_lock_enter() {
  plat_mutex_lock(offload_lock());
  ++t_lock_depth;
  return 0;
}

int32_t ao_lock_try_enter() {
  if (!plat_mutex_try_lock(offload_lock())) return 1;
  ++t_lock_depth;
  return 0;
}

int32_t ao_lock_leave() {
  if (t_lock_depth <= 0) return 0;  // not ours to release
  --t_lock_depth;
  plat_mutex_unlock(offload_lock());
  return 0;
}

int32_t ao_thread_status_set(int32_t value) {
  bool fresh = false;  // the slot did not exist before this store
  if (!g_status_slot_live.load(std::memory_order_acquire)) {
    spin_lock(&g_status_lock);
    if (!g_status_slot_live.load(std::memory_order_relaxed)) {
      uint32_t index = 0;
      if (!plat_tls_alloc(&index)) {
        spin_unlock(&g_status_lock);
        return ao_status_none;  // no slot: the store is dropped
      }
      g_status_slot = index;
      g_status_slot_live.store(1, std::memory_order_release);
      fresh = true;
      atexit_register(&status_slot_free_at_exit, nullptr);
    }
    spin_unlock(&g_status_lock);
  }
  void* old = plat_tls_get(g_status_slot);
  plat_tls_set(g_status_slot, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
  return fresh ? ao_status_none : static_cast<int32_t>(reinterpret_cast<intptr_t>(old));
}

int32_t ao_thread_status_get() {
  if (!g_status_slot_live.load(std::memory_order_acquire)) return ao_status_none;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(plat_tls_get(g_status_slot)));
}

int32_t ao_status_flags_get() { return g_status_flags.load(std::memory_order_acquire); }

int32_t ao_is_off() { return ao_enable_value() == 0 ? 1 : 0; }

int32_t ao_tvmb_load(const char* library) {
  int32_t done = g_tvmb_loaded.load(std::memory_order_acquire);
  if (done != 0) return done == 1 ? 0 : -1;
  void* lib = plat_lib_open(library);
  void* r = plat_lib_symbol(lib, "TVMBReserve");
  void* rel = plat_lib_symbol(lib, "TVMBRelease");
  void* part = plat_lib_symbol(lib, "TVMBReservePartial");
  void* tr = plat_lib_symbol(lib, "TVMBTryReserve");
  if (!lib || !r || !rel || !part || !tr) {
    if (lib) plat_lib_close(lib);
    g_tvmb_loaded.store(-1, std::memory_order_release);
    return -1;
  }
  g_tvmb_reserve = reinterpret_cast<tvmb_fn>(r);
  g_tvmb_release = reinterpret_cast<tvmb_fn>(rel);
  g_tvmb_reserve_partial = reinterpret_cast<tvmb_fn>(part);
  g_tvmb_try_reserve = reinterpret_cast<tvmb_fn>(tr);
  g_tvmb_loaded.store(1, std::memory_order_release);
  return 0;
}

int32_t ao_tvmb_try_reserve(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  if (g_tvmb_loaded.load(std::memory_order_acquire) != 1) return 0;
  return g_tvmb_try_reserve(count, ids, modes, tag);
}

int32_t ao_tvmb_release(int32_t count, int32_t* ids, int32_t* modes, const char* tag) {
  if (g_tvmb_loaded.load(std::memory_order_acquire) != 1) return 0;
  return g_tvmb_release(count, ids, modes, tag);
}

void ao_devices_release() {
  ao_devices_shutdown();
  if (ao_state_get() == ao_state_running) ao_state_set(ao_state_enabled);
}

void ao_atexit_handler() {
  ao_lock_enter();
  ao_devices_release();
  ao_lock_leave();
}

int32_t ao_runtime_init() {
  if (ao_state_get() == ao_state_failed) {
    ao_thread_status_set(ao_status_host);
    return -1;
  }
  ao_env_read();
  int32_t state = ao_state_get();
  if (state == ao_state_off) {
    ao_thread_status_set(ao_status_disabled);
    return -1;
  }
  if (state == ao_state_enabled) {
    // Any failure below leaves the final state.
    ao_state_set(ao_state_failed);
    int32_t n = ao_coprocessor_count();
    bool ok = n > 0 && n <= ao_max_devices && ao_device_process_start("libqvn_ao_worker.so") == 0;
    for (int32_t o = 1; ok && o <= n; ++o) ok = ao_device_threading_configure(o) == 0;
    if (ok) {
      ao_state_set(ao_state_running);
      if (ao_reservation_on()) ao_tvmb_load("libtqoff.so.5");
      if (plat_crt_atexit(&ao_atexit_handler)) return 0;
      ao_state_set(ao_state_failed);
    }
  } else if (state == ao_state_running) {
    if (ao_reservation_on()) ao_tvmb_load("libtqoff.so.5");
    return 0;
  }
  // The devices could not be started: offload stays off for the process.
  ao_thread_status_set(ao_status_host);
  if (ao_host_fallback_disabled()) {
    msg_print(0, 1399, 0);
    fatal_exit(1);
  }
  ao_devices_release();
  return -1;
}

int32_t ao_session_begin(ao_session* s, const char* routine, int32_t blocking) {
  if (!s) return -1;
  double t0 = timer_seconds();
  s->routine[0] = '\0';
  if (routine) {
    size_t n = strnlen(routine, ao_name_size);
    if (n < static_cast<size_t>(ao_name_size)) std::memcpy(s->routine, routine, n + 1);
  }
  s->routine[ao_name_size - 1] = '\0';
  s->offload_time = 0.0;
  s->start_time = -1.0;
  s->active = 0;
  s->reservation_count = 0;

  int32_t result = -1;
  if (blocking) {
    ao_lock_enter();
  } else if (ao_lock_try_enter() != 0) {
    ao_thread_status_set(ao_status_host);
    return 1;
  }
  if (ao_runtime_init() != 0) {
    ao_lock_leave();
    return -1;  // the runtime check stored the status
  }
  bool ok = true;
  bool reserved = false;
  int32_t n = ao_coprocessor_count();
  s->reservation_count = n;
  if (n <= 0 || n > ao_max_devices) ok = false;
  if (ok) {
    bool any = false;
    for (int32_t o = 1; o <= n; ++o) {
      double saved = ao_saved_fraction_get(o);
      if (saved != 0.0) ao_work_division_set(saved, o);
      double f = ao_work_division_get(o);
      s->reservation_ids[o - 1] = o - 1;
      s->reservation_modes[o - 1] = f == 0.0 ? 0 : 2;
      any = any || f != 0.0;
    }
    ok = any;
  }
  if (ok) {
    if (!ao_reservation_on()) {
      s->reservation_count = 0;
    } else if (ao_tvmb_try_reserve(n, s->reservation_ids, s->reservation_modes, "QVN") != 0) {
      ok = false;
    } else {
      reserved = true;
    }
  }
  if (ok) {
    int32_t r = ao_work_division_compute(n, 8);
    double limit = 0.0;
    ao_resource_limit_get(&limit);
    if (r <= 0 && limit > 0.0 && limit <= 1.0) ok = false;
  }
  if (!ok) {
    // A reservation made for a session that will not run is given back.
    if (reserved && s->reservation_count > 0)
      ao_tvmb_release(s->reservation_count, s->reservation_ids, s->reservation_modes, "QVN");
    s->reservation_count = 0;
    ao_thread_status_set(ao_status_host);
    ao_lock_leave();
    return -1;
  }
  for (int32_t j = 0; j < ao_max_nodes; ++j) s->work[j] = ao_work_division_get(j) == 0.0 ? 0.0 : -1.0;
  int32_t nodes = ao_node_count_get();
  for (int32_t o = 1; o < nodes; ++o) {
    ao_device_time_skip_set(o);
    ao_transfer_bytes_clear(o);
  }
  s->active = 1;
  double t1 = timer_seconds();
  s->offload_time = t0 > 0.0 && t1 - t0 > 0.0 ? t1 - t0 : 0.0;
  s->start_time = timer_seconds();
  result = 0;
  ao_thread_status_set(ao_status_offloaded);
  return result;
}

int32_t ao_session_end(ao_session* s) {
  int32_t result = -1;
  if (s && s->active) {
    double t = timer_seconds();
    if (s->start_time > 0.0) {
      double d = t - s->start_time;
      s->offload_time += d > 0.0 ? d : 0.0;
      s->start_time = -1.0;
    }
    ao_report_print(s);
    s->active = 0;
    result = 0;
  }
  if (s && ao_reservation_on() && s->reservation_count > 0)
    ao_tvmb_release(s->reservation_count, s->reservation_ids, s->reservation_modes, "QVN");
  if (t_lock_depth > 0) ao_resource_share_end();
  ao_lock_leave();
  return result;
}

int32_t ao_cleanup_register(ao_cleanup_fn cb, void* arg) {
  if (!cb) return -1;
  int32_t result = -1;
  spin_lock(&g_cleanup_lock);
  if (g_cleanup_count < k_cleanup_capacity) {
    g_cleanup[g_cleanup_count++] = ao_cleanup{cb, arg};
    result = 0;
  }
  spin_unlock(&g_cleanup_lock);
  return result;
}

void ao_shutdown() {
  // The devices are stopped by the exit-time handler; what remains are the
  // clean-ups other parts of the library left here. Each is taken off the
  // stack under the lock and run outside it, so it may use the offload layer.
  for (;;) {
    spin_lock(&g_cleanup_lock);
    if (g_cleanup_count == 0) {
      spin_unlock(&g_cleanup_lock);
      ao_resource_share_detach();
      return;
    }
    ao_cleanup c = g_cleanup[--g_cleanup_count];
    spin_unlock(&g_cleanup_lock);
    c.cb(c.arg);
  }
}

}  // namespace qvn
