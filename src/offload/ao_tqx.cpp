// The coprocessor offload library, loaded once at run time. Every entry is
// resolved by name; the library counts as available only when all twenty
// are there, although eight of them are never called.
#include <atomic>

#include "offload/offload.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

const char* const k_entries[20] = {
    "TQXEventRegisterUserEvent", "TQXPipelineDestroy",          "TQXEngineGetInfo",
    "TQXProcessDestroy",         "TQXProcessCreateFromFile",    "TQXEventUnregisterUserEvent",
    "TQXEventWait",              "TQXBufferSetState",           "TQXProcessGetFunctionHandles",
    "TQXBufferDestroy",          "TQXBufferWrite",              "TQXEngineGetCount",
    "TQXBufferRead",             "TQXPipelineRunFunction",      "TQXResultGetName",
    "TQXBufferCreate",           "TQXBufferCopy",               "TQXPipelineCreate",
    "TQXBufferCreateFromMemory", "TQXEngineGetHandle"};

std::atomic<int32_t> g_available{0};  // 0 not tried, 1 yes, -1 no
ao_tqx_table g_tqx;
std::atomic<int32_t> g_isa{0};

template <typename F>
void bind(F* slot, void* symbol) {
  *slot = reinterpret_cast<F>(symbol);
}

}  // namespace

int32_t ao_tqx_available() {
  int32_t a = g_available.load(std::memory_order_acquire);
  if (a != 0) return a == 1 ? 0 : -1;
  void* lib = plat_lib_open("tqx_host.dll");
  void* sym[20] = {};
  bool all = lib != nullptr;
  for (int i = 0; i < 20 && all; ++i) all = (sym[i] = plat_lib_symbol(lib, k_entries[i])) != nullptr;
  if (!all) {
    if (lib) plat_lib_close(lib);
    g_available.store(-1, std::memory_order_release);
    return -1;
  }
  bind(&g_tqx.pipeline_destroy, sym[1]);
  bind(&g_tqx.engine_get_info, sym[2]);
  bind(&g_tqx.process_destroy, sym[3]);
  bind(&g_tqx.process_create_from_file, sym[4]);
  bind(&g_tqx.event_wait, sym[6]);
  bind(&g_tqx.process_get_function_handles, sym[8]);
  bind(&g_tqx.buffer_destroy, sym[9]);
  bind(&g_tqx.engine_get_count, sym[11]);
  bind(&g_tqx.pipeline_run_function, sym[13]);
  bind(&g_tqx.pipeline_create, sym[17]);
  bind(&g_tqx.buffer_create_from_memory, sym[18]);
  bind(&g_tqx.engine_get_handle, sym[19]);
  g_available.store(1, std::memory_order_release);
  return 0;
}

const ao_tqx_table* ao_tqx() { return ao_tqx_available() == 0 ? &g_tqx : nullptr; }

int32_t ao_engine_isa_get() {
  int32_t isa = g_isa.load(std::memory_order_acquire);
  if (isa != 0) return isa;
  uint32_t count = 0;
  const ao_tqx_table* t = ao_tqx();
  isa = t && t->engine_get_count(5, &count) == tqx_success && count > 0 ? 5 : 4;
  g_isa.store(isa, std::memory_order_release);
  return isa;
}

int32_t ao_engine_isa_is5() { return ao_engine_isa_get() == 5 ? 1 : 0; }

int32_t ao_engine_count_get() {
  const ao_tqx_table* t = ao_tqx();
  uint32_t count = 0;
  if (!t || t->engine_get_count(ao_engine_isa_get(), &count) != tqx_success) return 0;
  return count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(count);
}

}  // namespace qvn
