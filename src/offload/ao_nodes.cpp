// Which compute nodes the offload layer may use (the host and up to 32
// coprocessors, optionally narrowed by OFFLOAD_DEVICES), and the topology of
// each coprocessor. Discovery runs once, inside a session.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

// Guarded by the offload lock.
bool g_discovered = false;
int32_t g_total = 0;
int32_t g_used = 0;
int32_t g_enabled[ao_max_nodes];
int32_t g_coprocessors = -1;

constexpr int32_t k_info_size_kind5 = 5200;
constexpr int32_t k_info_size_kind4 = 5184;
constexpr int32_t k_info_threads = 1024;
constexpr int32_t k_info_logical = 1032;

void discover() {
  if (g_discovered) return;
  g_discovered = true;
  std::memset(g_enabled, 0, sizeof g_enabled);
  g_used = 0;
  char nodes[32];
  char devices[32];
  if (env_get("OFFLOAD_NODES", nodes, sizeof nodes) > 0) {
    // The offload library takes the node list itself; this process then
    // uses no node at all.
    if (env_get("OFFLOAD_DEVICES", devices, sizeof devices) <= 0) devices[0] = '\0';
    plat_setenv("TQX_OFFLOAD_NODES", nodes);
    plat_setenv("TQX_OFFLOAD_DEVICES", devices);
    g_total = 0;
    return;
  }
  int32_t total = 1;
  if (ao_tqx_available() == 0) {
    int32_t c = ao_engine_count_get();
    total = c >= ao_max_nodes - 1 ? ao_max_nodes : 1 + (c > 0 ? c : 0);
  }
  g_total = total;
  if (env_get("OFFLOAD_DEVICES", devices, sizeof devices) > 0) {
    g_enabled[0] = 1;
    g_used = 1;
    char* cursor = devices;
    for (char* field = ao_next_field(&cursor, ','); field; field = ao_next_field(&cursor, ',')) {
      char* end = nullptr;
      errno = 0;
      long d = std::strtol(field, &end, 10);
      if (errno != 0 || *end != '\0' || end == field) {
        // A list that cannot be read enables every device found.
        for (int32_t k = 0; k < total; ++k) g_enabled[k] = 1;
        g_used = total;
        break;
      }
      if (d >= 0 && d < total - 1 && !g_enabled[d + 1]) {
        g_enabled[d + 1] = 1;
        ++g_used;
      }
    }
    return;
  }
  for (int32_t k = 0; k < total; ++k) g_enabled[k] = 1;
  g_used = total;
}

}  // namespace

char* ao_next_field(char** cursor, char separator) {
  char* p = *cursor;
  while (p && *p == separator) ++p;
  if (!p || !*p) {
    *cursor = p;
    return nullptr;
  }
  char* field = p;
  while (*p && *p != separator) ++p;
  if (*p) *p++ = '\0';
  *cursor = p;
  return field;
}

int32_t ao_node_count_get() {
  discover();
  return g_used;
}

int32_t ao_node_count() { return ao_node_count_get(); }

int32_t ao_coprocessor_count() {
  if (g_coprocessors == -1) g_coprocessors = ao_node_count_get() - 1;
  return g_coprocessors;
}

int32_t ao_node_count_all() {
  discover();
  return g_total;
}

int32_t ao_node_enabled_get(int32_t k, int32_t* out) {
  discover();
  if (!out || k < 0 || k >= g_total) return -1;
  *out = g_enabled[k];
  return 0;
}

const int32_t* ao_nth_enabled_find(const int32_t* flags, int32_t length, int32_t n) {
  if (!flags || n < 1) return nullptr;
  for (int32_t i = 0; i < length; ++i)
    if (flags[i] != 0 && --n == 0) return flags + i;
  return nullptr;
}

int32_t ao_node_of_ordinal(int32_t ordinal) {
  discover();
  if (ordinal < 0) return -1;
  const int32_t* p = ao_nth_enabled_find(g_enabled, g_total, ordinal + 1);
  return p ? static_cast<int32_t>(p - g_enabled) : -1;
}

int32_t ao_device_engine_info_get(void* info, int32_t device) {
  const ao_tqx_table* t = ao_tqx();
  if (!t || !info || device < 0) return -1;
  int32_t kind = ao_engine_isa_get();
  void* engine = nullptr;
  if (t->engine_get_handle(kind, static_cast<uint32_t>(device), &engine) != tqx_success) return -1;
  uint32_t size = kind == 5 ? k_info_size_kind5 : k_info_size_kind4;
  if (t->engine_get_info(engine, size, info) != tqx_success) return -1;
  return 0;
}

int32_t ao_device_topology_get(ao_device_topology* out, int32_t ordinal) {
  if (ao_tqx_available() != 0 || !out || ordinal <= 0 || ordinal >= ao_node_count_get()) return -1;
  int32_t k = ao_node_of_ordinal(ordinal);
  if (k < 1) return -1;
  alignas(8) uint8_t info[k_info_size_kind5];
  std::memset(info, 0, sizeof info);
  if (ao_device_engine_info_get(info, k - 1) != 0) return -1;
  out->kind = ao_engine_isa_get() == 5 ? 3 : 2;
  std::memcpy(&out->default_threads, info + k_info_threads, 4);
  std::memcpy(&out->logical, info + k_info_logical, 4);
  return 0;
}

}  // namespace qvn
