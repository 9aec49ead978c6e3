// Spin locks, the library's at-exit stack and fatal exit.
#include <cstddef>

#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// Optional tracing tool: told to suppress its threading reports whenever the
// library takes one of its own spin locks (they are deliberate races).
using tpx_mark_fn = void (*)(int32_t mode, uint32_t mask, void* address, size_t size);
std::atomic<int32_t> g_tpx_state{-1};  // -1 not looked for, 0 absent, 1 loaded
std::atomic<tpx_mark_fn> g_tpx_mark{nullptr};

constexpr int k_spin_attempts = 5000;
constexpr int k_atexit_capacity = 32;

struct atexit_entry {
  atexit_callback cb;
  void* arg;
};
atexit_entry g_atexit[k_atexit_capacity];
std::atomic<int32_t> g_atexit_count{0};
lock_word g_atexit_register_lock{0};
lock_word g_atexit_run_lock{0};

}  // namespace

int32_t tpx_hook_load() {
  void* lib = plat_lib_open("tpxnotify.dll");
  if (!lib) {
    g_tpx_state.store(0, std::memory_order_release);
    return 0;
  }
  auto fn = reinterpret_cast<tpx_mark_fn>(plat_lib_symbol(lib, "__tpx_suppress_mark_range"));
  if (!fn) {
    // The library stays loaded, as a loaded tool would.
    g_tpx_state.store(0, std::memory_order_release);
    return 0;
  }
  g_tpx_mark.store(fn, std::memory_order_release);
  g_tpx_state.store(1, std::memory_order_release);
  return 1;
}

int32_t spin_try_lock(lock_word* w) {
  if (w->load(std::memory_order_relaxed) != 0) return 0;
  int32_t expected = 0;
  return w->compare_exchange_strong(expected, 1, std::memory_order_acquire,
                                    std::memory_order_relaxed)
             ? 1
             : 0;
}

void spin_lock(lock_word* w) {
  int32_t state = g_tpx_state.load(std::memory_order_acquire);
  if (state == -1) state = tpx_hook_load();
  if (state == 1) {
    tpx_mark_fn fn = g_tpx_mark.load(std::memory_order_acquire);
    if (fn) fn(1, 255, nullptr, 0);
  }
  if (spin_try_lock(w)) return;
  for (int i = 0; i < k_spin_attempts; ++i) {
    plat_pause();
    if (spin_try_lock(w)) return;
  }
  for (;;) {
    plat_yield();
    if (spin_try_lock(w)) return;
  }
}

void spin_unlock(lock_word* w) { w->store(0, std::memory_order_release); }

int32_t atexit_register(atexit_callback cb, void* arg) {
  plat_exit_watch_arm();
  spin_lock(&g_atexit_register_lock);
  int32_t n = g_atexit_count.load(std::memory_order_relaxed);
  if (n < k_atexit_capacity) {
    g_atexit[n].cb = cb;
    g_atexit[n].arg = arg;
    g_atexit_count.store(n + 1, std::memory_order_release);
    spin_unlock(&g_atexit_register_lock);
    return 0;
  }
  spin_unlock(&g_atexit_register_lock);
  fatal_exit(3);
}

void atexit_run_all() {
  spin_lock(&g_atexit_run_lock);
  // The count is read again after every callback: a callback may register
  // further callbacks, which then run in the same pass.
  for (;;) {
    spin_lock(&g_atexit_register_lock);
    int32_t n = g_atexit_count.load(std::memory_order_relaxed);
    if (n <= 0) {
      spin_unlock(&g_atexit_register_lock);
      break;
    }
    --n;
    atexit_entry e = g_atexit[n];
    g_atexit_count.store(n, std::memory_order_release);
    spin_unlock(&g_atexit_register_lock);
    e.cb(e.arg);
  }
  spin_unlock(&g_atexit_run_lock);
}

void fatal_exit(uint32_t code) { plat_terminate(code); }

}  // namespace qvn
