// Library attach and detach. Loading does almost nothing: only the memory
// manager's choice of allocator is made at once, everything else is created on
// first use. A thread that ends gives back everything the library keeps for
// it: its vector-math block, factor data an unpaired QR call left behind, its
// cached buffers and, once none of them is in use, its cache record and
// thread number; unloading the library while the process goes on tears the
// global state down once. At process exit nothing is done: the system
// reclaims everything, and the host's other modules may still be running.
#include "lapack/svd/gesvd.h"
#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

std::atomic<int32_t> g_shutdown_done{0};
lock_word g_shutdown_lock{0};

}  // namespace

int32_t dll_main_body(uint32_t reason, void* reserved) {
  switch (reason) {
    case dll_process_attach:
      allocator_hooks_load();
      break;
    case dll_thread_detach:
      vml_state_detach(dll_thread_detach);
      on_thread_detach();
      break;
    case dll_process_detach:
      // A non-null reserved pointer means the process is ending: leave
      // everything to the system.
      if (!reserved) {
        vml_state_detach(dll_process_detach);
        on_process_detach();
      }
      break;
    default:  // thread attach: nothing to prepare
      break;
  }
  return 1;
}

// The factor data are a cached buffer of the thread: they go back to its
// cache before the cache itself is given back.
void on_thread_detach() {
  gesvd_tls_thread_end();
  on_thread_detach_mem();
}
void on_thread_detach_mem() { mem_buffer_thread_end(); }
void on_process_detach() { on_process_detach_services(); }
void on_process_detach_services() { library_shutdown(); }

void library_shutdown() {
  if (g_shutdown_done.load(std::memory_order_acquire)) return;
  spin_lock(&g_shutdown_lock);
  if (g_shutdown_done.load(std::memory_order_relaxed)) {
    spin_unlock(&g_shutdown_lock);
    return;
  }
  mem_buffer_release_all();
  ao_shutdown();
  atexit_run_all();
  g_shutdown_done.store(1, std::memory_order_release);
  spin_unlock(&g_shutdown_lock);
}

}  // namespace qvn
