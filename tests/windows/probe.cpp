// A test DLL built from the library's objects with a few exported helpers,
// so the Windows programs can watch the entry point's work: the per-thread
// state a thread leaves behind, the at-exit stack that FreeLibrary runs, the
// runtime the library prints through.
#include <cstdint>

#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "runtime/platform/win32_internal.h"

#define PROBE_EXPORT extern "C" __declspec(dllexport)

// Registers a callback of the host on the library's at-exit stack.
PROBE_EXPORT void probe_atexit(int32_t (*callback)(void*), void* arg) {
  qvn::atexit_register(callback, arg);
}

// The calling thread's vector-math status: stores one, returns the previous.
PROBE_EXPORT int32_t probe_status_set(int32_t status) { return qvn::vml_status_set(status); }

// Vector-math blocks allocated and not yet given back.
PROBE_EXPORT int64_t probe_live_blocks() { return qvn::vml_state_live_blocks(); }

PROBE_EXPORT int32_t probe_module_is_dll() { return qvn::module_is_dll(); }

// 2 universal C runtime, 1 older runtime, -1 none.
PROBE_EXPORT int32_t probe_crt_mode() { return qvn::win32_crt_mode(); }

PROBE_EXPORT int32_t probe_cpu_type() { return qvn::cpu_type_get(); }

// Takes a work buffer in the calling thread and gives it back, so the
// thread's cache keeps it as a free entry; returns the thread's number.
PROBE_EXPORT int32_t probe_cache_use() {
  void* p = qvn::mem_buffer_alloc(uint64_t{1} << 20, 64);
  qvn::mem_buffer_free(p);
  int32_t number = 0, generation = 0;
  qvn::mem_thread_tag_get(&number, &generation);
  return p ? number : -1;
}

// Entries held in the cache of thread `number`; -1 when it has no cache.
PROBE_EXPORT int32_t probe_cache_entries(int32_t number) {
  qvn::mem_cache_view v;
  return qvn::mem_cache_view_get(number, &v) ? v.count : -1;
}
