// A simulated coprocessor offload library for the offload layer's tests.
// It implements the entries the layer calls with the semantics the layer
// relies on: engines with their information records, worker processes,
// pipelines whose calls complete at once, completion events and device
// buffers over host memory. Knobs, read from the environment on first use:
//   QVN_SIM_ENGINES      engines found (default 2)
//   QVN_SIM_KIND         engine kind, 5 or 4 (default 5)
//   QVN_SIM_LOGICAL      logical processors per engine (default 244)
//   QVN_SIM_THREADS      default thread count per engine (default logical - 4)
//   QVN_SIM_DEVICE_TIME  device compute time in seconds (default 0.5)
//   QVN_SIM_FAIL         an entry that fails: "Name", or "Name@d" for engine d only
// Every call block a worker receives is decoded into a log line, read with
// qvn_sim_log().
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "offload/tqx_api.h"

#if defined(_WIN32)
#define SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct sim_engine {
  uint32_t index;
};
struct sim_process {
  uint32_t device;
  int alive;
};
struct sim_pipeline {
  sim_process* process;
};

constexpr uint64_t k_event_magic = 0x5349'4D45'5645'4E54ull;
constexpr int k_max_engines = 64;

bool g_ready = false;
int g_engines = 2;
int g_kind = 5;
int g_logical = 244;
int g_threads = 240;
double g_device_time = 0.5;
char g_fail[128] = "";
int g_fail_device = -1;
sim_engine g_engine[k_max_engines];
std::string* g_log = nullptr;
char g_function_handle;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

void setup() {
  if (g_ready) return;
  g_ready = true;
  g_engines = env_int("QVN_SIM_ENGINES", 2);
  g_kind = env_int("QVN_SIM_KIND", 5);
  g_logical = env_int("QVN_SIM_LOGICAL", 244);
  g_threads = env_int("QVN_SIM_THREADS", g_logical - 4);
  const char* t = std::getenv("QVN_SIM_DEVICE_TIME");
  g_device_time = t && *t ? std::atof(t) : 0.5;
  const char* f = std::getenv("QVN_SIM_FAIL");
  if (f) {
    std::snprintf(g_fail, sizeof g_fail, "%s", f);
    if (char* at = std::strchr(g_fail, '@')) {
      *at = '\0';
      g_fail_device = std::atoi(at + 1);
    }
  }
  for (int i = 0; i < k_max_engines; ++i) g_engine[i].index = static_cast<uint32_t>(i);
  g_log = new std::string;
}

bool fails(const char* entry, int device = -1) {
  setup();
  if (std::strcmp(g_fail, entry) != 0) return false;
  return g_fail_device < 0 || g_fail_device == device;
}

void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void log_line(const char* fmt, ...) {
  char line[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  *g_log += line;
  *g_log += '\n';
}

int32_t i32_at(const uint8_t* b, int off) {
  int32_t v;
  std::memcpy(&v, b + off, 4);
  return v;
}

// What the worker does with one call block.
void worker_run(const sim_process* p, const uint8_t* b, uint32_t buffers, void* ret, uint16_t ret_size) {
  int32_t kind = i32_at(b, 0);
  switch (kind) {
    case 0:
      log_line("call device=%u kind=0", p->device);
      break;
    case 6:
      log_line("call device=%u kind=6 ordinal=%d used=%d dirs=%.4096s", p->device, i32_at(b, 4),
               i32_at(b, 8), reinterpret_cast<const char*>(b + 12));
      break;
    case 7:
      log_line("call device=%u kind=7", p->device);
      if (ret && ret_size >= 8) std::memcpy(ret, &g_device_time, 8);
      break;
    case 1: {
      const char* name = reinterpret_cast<const char*>(b + 8);
      int32_t len = i32_at(b, 4);
      const int32_t* params = reinterpret_cast<const int32_t*>(b + 31284);
      int first = -1, last = -1;
      for (int s = 0; s < 1024; ++s)
        if (b[31284 + s]) {
          if (first < 0) first = s;
          last = s;
        }
      char extra[1200] = "";
      if (std::strcmp(name, "configure_device_threading_worker") == 0 && len == 1028) {
        int32_t threads = i32_at(b, 264 + 1024);
        std::snprintf(extra, sizeof extra, " threads=%d affinity=%.1024s", threads,
                      reinterpret_cast<const char*>(b + 264));
      }
      log_line("call device=%u kind=1 name=%.256s length=%d timing=%d buffers=%u slots=%d held=%d "
               "changed=%d first=%d last=%d%s",
               p->device, name, len, i32_at(b, 31280), buffers, params[256], params[257], params[258],
               first, last, extra);
      break;
    }
    default:
      log_line("call device=%u kind=%d", p->device, kind);
  }
}

}  // namespace

SIM_EXPORT const char* qvn_sim_log() {
  setup();
  return g_log->c_str();
}

SIM_EXPORT int32_t TQXEngineGetCount(int32_t kind, uint32_t* count) {
  if (fails("TQXEngineGetCount") || !count) return 1;
  if (kind != g_kind) return 2;  // no engine of that kind
  *count = static_cast<uint32_t>(g_engines);
  return 0;
}

SIM_EXPORT int32_t TQXEngineGetHandle(int32_t kind, uint32_t index, void** engine) {
  if (fails("TQXEngineGetHandle", static_cast<int>(index)) || !engine) return 1;
  if (kind != g_kind || index >= static_cast<uint32_t>(g_engines) || index >= k_max_engines) return 2;
  *engine = &g_engine[index];
  return 0;
}

SIM_EXPORT int32_t TQXEngineGetInfo(void* engine, uint32_t size, void* info) {
  auto* e = static_cast<sim_engine*>(engine);
  if (!e || !info || fails("TQXEngineGetInfo", static_cast<int>(e->index))) return 1;
  if (size != (g_kind == 5 ? 5200u : 5184u)) return 3;
  std::memset(info, 0, size);
  std::memcpy(static_cast<uint8_t*>(info) + 1024, &g_threads, 4);
  std::memcpy(static_cast<uint8_t*>(info) + 1032, &g_logical, 4);
  return 0;
}

SIM_EXPORT int32_t TQXProcessCreateFromFile(void* engine, const char* path, int32_t, const char**,
                                            int32_t, const char**, int32_t, const char*, uint64_t,
                                            const char* lib_dirs, void** process) {
  auto* e = static_cast<sim_engine*>(engine);
  if (!e || !path || !process) return 1;
  const char* base = std::strrchr(path, '/');
  log_line("create device=%u worker=%s dirs=%s%s", e->index, base ? base + 1 : path,
           lib_dirs ? lib_dirs : "(null)",
           fails("TQXProcessCreateFromFile", static_cast<int>(e->index)) ? " refused" : "");
  if (fails("TQXProcessCreateFromFile", static_cast<int>(e->index))) return 1;
  *process = new sim_process{e->index, 1};
  return 0;
}

SIM_EXPORT int32_t TQXProcessGetFunctionHandles(void* process, uint32_t count, const char** names,
                                                void** functions) {
  auto* p = static_cast<sim_process*>(process);
  if (!p || count != 1 || !names || !functions || fails("TQXProcessGetFunctionHandles", p->device))
    return 1;
  if (std::strcmp(names[0], "rofx_prv_card_invoke") != 0) return 4;
  functions[0] = &g_function_handle;
  return 0;
}

SIM_EXPORT int32_t TQXPipelineCreate(void* process, int32_t, void*, void** pipeline) {
  auto* p = static_cast<sim_process*>(process);
  if (!p || !pipeline || fails("TQXPipelineCreate", p->device)) return 1;
  *pipeline = new sim_pipeline{p};
  return 0;
}

SIM_EXPORT int32_t TQXPipelineRunFunction(void* pipeline, void* function, uint32_t buffer_count,
                                          void* const* buffers, const int32_t* access, uint32_t,
                                          const void*, const void* block, uint16_t block_size,
                                          void* ret, uint16_t ret_size, void* event) {
  auto* pl = static_cast<sim_pipeline*>(pipeline);
  if (!pl || function != &g_function_handle || !block || !event) return 1;
  if (fails("TQXPipelineRunFunction", pl->process->device)) return 1;
  if (block_size != 32328 || (buffer_count && (!buffers || !access))) return 5;
  for (uint32_t i = 0; i < buffer_count; ++i)
    if (access[i] != 2 || !buffers[i]) return 5;
  worker_run(pl->process, static_cast<const uint8_t*>(block), buffer_count, ret, ret_size);
  uint64_t ev[2] = {k_event_magic, pl->process->device};
  std::memcpy(event, ev, sizeof ev);
  return 0;
}

SIM_EXPORT int32_t TQXEventWait(uint32_t count, const void* events, int32_t, int32_t, uint32_t*,
                                uint32_t*) {
  if (count != 1 || !events) return 1;
  uint64_t ev[2];
  std::memcpy(ev, events, sizeof ev);
  if (ev[0] != k_event_magic) return 6;
  if (fails("TQXEventWait", static_cast<int>(ev[1]))) return 1;
  return 0;
}

SIM_EXPORT int32_t TQXPipelineDestroy(void* pipeline) {
  delete static_cast<sim_pipeline*>(pipeline);
  return 0;
}

SIM_EXPORT int32_t TQXProcessDestroy(void* process, int32_t, int32_t, int32_t, int32_t*) {
  auto* p = static_cast<sim_process*>(process);
  if (!p) return 1;
  log_line("destroy device=%u", p->device);
  delete p;
  return 0;
}

SIM_EXPORT int32_t TQXBufferCreateFromMemory(uint64_t size, int32_t, int32_t, void* address,
                                             uint32_t process_count, void* const* processes,
                                             void** buffer) {
  if (fails("TQXBufferCreateFromMemory") || !address || !size || process_count != 1 || !processes ||
      !processes[0] || !buffer)
    return 1;
  log_line("buffer device=%u size=%llu", static_cast<sim_process*>(processes[0])->device,
           static_cast<unsigned long long>(size));
  *buffer = new uint64_t{size};
  return 0;
}

SIM_EXPORT int32_t TQXBufferDestroy(void* buffer) {
  if (!buffer) return 1;
  log_line("buffer-destroy size=%llu", static_cast<unsigned long long>(*static_cast<uint64_t*>(buffer)));
  delete static_cast<uint64_t*>(buffer);
  return 0;
}

// Resolved by the layer but never called.
SIM_EXPORT int32_t TQXEventRegisterUserEvent() { return 1; }
SIM_EXPORT int32_t TQXEventUnregisterUserEvent() { return 1; }
SIM_EXPORT int32_t TQXBufferSetState() { return 1; }
SIM_EXPORT int32_t TQXBufferWrite() { return 1; }
SIM_EXPORT int32_t TQXBufferRead() { return 1; }
SIM_EXPORT int32_t TQXResultGetName() { return 1; }
SIM_EXPORT int32_t TQXBufferCreate() { return 1; }
#ifndef SIM_WITHOUT_BUFFER_COPY
SIM_EXPORT int32_t TQXBufferCopy() { return 1; }
#endif
