// The offload report printed at the end of every session when OFFLOAD_REPORT
// is 1 or 2: routine, work division, host and device times and, at level 2,
// the data moved each way.
#include <cstdio>
#include <cstring>

#include "entry/diag.h"
#include "offload/offload.h"

namespace qvn {

namespace {

// Guarded by the offload lock.
int32_t g_level = 0;
uint8_t g_flag = 0;
uint8_t g_skip[ao_max_nodes];
uint64_t g_bytes[ao_max_nodes][2];

bool ordinal_ok(int32_t o) { return o >= 1 && o < ao_max_nodes; }

}  // namespace

int32_t ao_report_level_set(int32_t level) {
  if (level < 0 || level > 2) return -1;
  g_level = level;
  g_flag = level != 0 ? 1 : 0;
  return 0;
}

int32_t ao_report_level_get() { return g_level; }

uint8_t ao_report_flag_swap(uint8_t flag) {
  uint8_t old = g_flag;
  g_flag = flag;
  return old;
}

void ao_device_time_skip_set(int32_t o) {
  if (ordinal_ok(o)) g_skip[o] = 1;
}

int32_t ao_device_time_skip_take(int32_t o) {
  if (!g_flag) return 0;
  if (!ordinal_ok(o) || !g_skip[o]) return 1;
  g_skip[o] = 0;
  return 2;
}

int32_t ao_device_time_skip_peek(int32_t o) { return ordinal_ok(o) && g_skip[o] ? 1 : 0; }

void ao_transfer_bytes_clear(int32_t o) {
  if (ordinal_ok(o)) g_bytes[o][0] = g_bytes[o][1] = 0;
}

uint64_t ao_transfer_bytes_get(int32_t o, int32_t direction) {
  return ordinal_ok(o) && (direction == 0 || direction == 1) ? g_bytes[o][direction] : 0;
}

void ao_report_print(const ao_session* s) {
  int32_t nodes = ao_node_count_get();
  if (!s || g_level == 0 || nodes < 2) return;
  if (nodes > ao_max_nodes) nodes = ao_max_nodes;
  double t[ao_max_nodes];
  bool any = false;
  for (int32_t o = 1; o < nodes; ++o) {
    t[o] = -1.0;
    if (ao_device_time_query(&t[o], o) == 0 && t[o] > 0.0) any = true;
  }
  if (!any) return;
  msg_print(0, 1400, 1, s->routine);
  char text[10 * ao_max_nodes];
  size_t len = 0;
  text[0] = '\0';
  for (int32_t i = 0; i < nodes; ++i) {
    char entry[10];
    int w = std::snprintf(entry, sizeof entry, "%1.2f%s", s->work[i], i + 1 < nodes ? " " : "");
    if (w <= 0 || static_cast<size_t>(w) >= sizeof entry || len + w >= 10u * nodes) break;
    std::memcpy(text + len, entry, w + 1);
    len += w;
  }
  msg_print(0, 1403, 2, s->routine, text);
  for (int32_t o = 1; o < nodes; ++o) {
    msg_print(0, 1401, 4, o - 1, s->routine, "CPU", s->offload_time);
    msg_print(0, 1401, 4, o - 1, s->routine, "TKR", t[o]);
    if (g_level == 2) {
      msg_print(0, 1402, 5, o - 1, s->routine, "CPU", "TKR",
                static_cast<unsigned long long>(g_bytes[o][0]));
      msg_print(0, 1402, 5, o - 1, s->routine, "TKR", "CPU",
                static_cast<unsigned long long>(g_bytes[o][1]));
    }
  }
}

}  // namespace qvn
