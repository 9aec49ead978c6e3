// Offload settings from the environment, read once per process by the first
// session, and the three small stores they feed: the work fractions of host
// and coprocessors, the resource limit and the per-device memory limits.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "offload/offload.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {

namespace {

// Guarded by the offload lock, except the enable cache (every writer stores
// the same value).
std::atomic<int32_t> g_enable_read{0};
std::atomic<int64_t> g_enable_value{0};
bool g_read_complete = false;
int32_t g_fallback_disabled = 0;
int32_t g_reservation_on = 0;

bool g_fractions_ready = false;
double g_fraction[ao_max_nodes];
int32_t g_automatic = 0;
double g_fixed_sum = 0.0;

double g_resource_limit = 0.0;

bool g_memory_ready = false;
int64_t g_max_memory_kib[ao_max_nodes];

// The variable's text when it is set, not empty and fits in size bytes.
bool env_text(const char* name, char* buf, int32_t size) { return env_get(name, buf, size) > 0; }

// The per-device name of ordinal o ("QVN_TKR_0_WORKDIVISION") when set,
// else the general one ("QVN_TKR_WORKDIVISION"); *general tells which.
bool env_device_text(const char* prefix, const char* suffix, int32_t o, char* buf, int32_t size,
                     bool* general) {
  char name[96];
  std::snprintf(name, sizeof name, "%s_%d_%s", prefix, o - 1, suffix);
  *general = false;
  if (env_text(name, buf, size)) return true;
  std::snprintf(name, sizeof name, "%s_%s", prefix, suffix);
  *general = true;
  return env_text(name, buf, size);
}

void fractions_init() {
  if (g_fractions_ready) return;
  g_fractions_ready = true;
  int32_t n = ao_coprocessor_count();
  if (n < 0) n = 0;
  if (n > ao_max_devices) n = ao_max_devices;
  for (int32_t i = 0; i < ao_max_nodes; ++i) g_fraction[i] = i <= n ? -1.0 : 0.0;
  g_automatic = n + 1;
  g_fixed_sum = 0.0;
}

void memory_init() {
  if (g_memory_ready) return;
  g_memory_ready = true;
  for (int64_t& v : g_max_memory_kib) v = -1;
}

// A fraction as the variables give it: unset or unparsable -1 (automatic),
// negative -1, above 1 cut to 1.
double clamp_fraction(double x) { return x < 0.0 ? -1.0 : x > 1.0 ? 1.0 : x; }

}  // namespace

bool ao_parse_whole_long(const char* text, long* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text, &end, 0);
  if (end == text || *end != '\0') return false;
  *out = v;
  return true;
}

bool ao_parse_whole_real(const char* text, double* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0') return false;
  *out = v;
  return true;
}

int64_t ao_memory_limit_bytes(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 0);
  if (end == text) return 0;
  // The count is a 32-bit number, as the platform's strtol reads it.
  if (v > INT32_MAX) v = INT32_MAX;
  if (v <= 0) return 0;  // a limit of nothing (or less) is no limit
  int64_t mult = int64_t{1} << 20;
  switch (*end) {
    case 'K': case 'k': mult = int64_t{1} << 10; break;
    case 'M': case 'm': mult = int64_t{1} << 20; break;
    case 'G': case 'g': mult = int64_t{1} << 30; break;
    case 'T': case 't': mult = int64_t{1} << 40; break;
    default: break;
  }
  int64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(v), mult, &bytes)) return 0;
  return bytes;
}

int64_t ao_enable_value() {
  if (g_enable_read.load(std::memory_order_acquire)) return g_enable_value.load(std::memory_order_relaxed);
  char buf[64];
  long v = 0;
  if (!env_text("QVN_TKR_ENABLE", buf, sizeof buf) || !ao_parse_whole_long(buf, &v)) v = 0;
  g_enable_value.store(v, std::memory_order_relaxed);
  g_enable_read.store(1, std::memory_order_release);
  return v;
}

int32_t ao_host_fallback_disabled() { return g_fallback_disabled; }
int32_t ao_reservation_on() { return g_reservation_on; }

void ao_env_read() {
  if (g_read_complete) return;
  int32_t state = ao_state_get();
  if (ao_enable_value() != 0 && state == ao_state_off) ao_state_set(state = ao_state_enabled);
  if (state != ao_state_enabled && state != ao_state_running) return;

  char buf[64];
  long lv = 0;
  g_fallback_disabled =
      env_text("QVN_TKR_DISABLE_HOST_FALLBACK", buf, sizeof buf) && ao_parse_whole_long(buf, &lv) && lv != 0;

  int32_t n = ao_coprocessor_count();
  if (n >= 1 && n <= ao_max_devices) {
    double x = -1.0;
    if (!env_text("QVN_HOST_WORKDIVISION", buf, sizeof buf) || !ao_parse_whole_real(buf, &x)) x = -1.0;
    ao_work_division_set(clamp_fraction(x), 0);
    for (int32_t o = 1; o <= n; ++o) {
      bool general = false;
      x = -1.0;
      if (!env_device_text("QVN_TKR", "WORKDIVISION", o, buf, sizeof buf, &general) ||
          !ao_parse_whole_real(buf, &x))
        x = -1.0;
      x = clamp_fraction(x);
      // The general value is split evenly among the devices.
      if (general && x > 0.0) x /= n;
      ao_work_division_set(x, o);
    }
    for (int32_t o = 1; o <= n; ++o) {
      bool general = false;
      if (!env_device_text("QVN_TKR", "MAX_MEMORY", o, buf, sizeof buf, &general)) continue;
      int64_t bytes = ao_memory_limit_bytes(buf);
      if (bytes != 0) ao_device_max_memory_set(static_cast<int64_t>(static_cast<uint64_t>(bytes) >> 10), o);
    }
    for (int32_t o = 1; o <= n; ++o) {
      ao_threading_record rec;
      bool ok = ao_device_affinity_get(&rec, o) == 0;
      bool general = false;
      if (ok && env_device_text("TKR", "OMP_NUM_THREADS", o, buf, sizeof buf, &general) &&
          ao_parse_whole_long(buf, &lv) && lv >= INT32_MIN && lv <= INT32_MAX)
        rec.threads = static_cast<int32_t>(lv);
      char affinity[1024];
      if (ok && env_device_text("TKR", "RVP_AFFINITY", o, affinity, sizeof affinity, &general)) {
        // A text too long for the record keeps the default, never a cut one.
        char text[sizeof rec.affinity];
        int w = std::snprintf(text, sizeof text, "RVP_AFFINITY=%s", affinity);
        if (w > 0 && static_cast<size_t>(w) < sizeof text) std::memcpy(rec.affinity, text, w + 1);
      }
      if (!ok || ao_device_affinity_set(&rec, o) != 0) {
        ao_state_set(ao_state_failed);
        return;
      }
    }
  }

  int32_t level = 0;
  if (env_text("OFFLOAD_REPORT", buf, sizeof buf) && ao_parse_whole_long(buf, &lv) && lv >= INT32_MIN &&
      lv <= INT32_MAX)
    level = static_cast<int32_t>(lv);
  if (ao_report_level_set(level) != 0) ao_report_level_set(0);

  g_reservation_on =
      env_text("OFFLOAD_ENABLE_TVMB", buf, sizeof buf) && ao_parse_whole_long(buf, &lv) && lv != 0;

  double limit = 0.0;
  ao_resource_limit_get(&limit);
  if (limit == 0.0) {
    double h = 0.0;
    if (!env_text("QVN_TKR_RESOURCE_LIMIT", buf, sizeof buf) || !ao_parse_whole_real(buf, &h)) h = 0.0;
    if (h != 0.0) {
      ao_resource_limit_set(h);
    } else {
      char word[256];
      bool mpi = env_text("QVN_TKR_RESOURCE_LIMIT", word, sizeof word) && std::strcmp(word, "QVN_MPI_PPN") == 0;
      ao_resource_limit_set(mpi ? -1.0 : 0.0);
    }
  }
  g_read_complete = true;
}

double ao_work_division_get(int32_t ordinal) {
  fractions_init();
  if (ordinal < 0 || ordinal >= ao_max_nodes) return 0.0;
  return g_fraction[ordinal];
}

int32_t ao_work_division_set(double x, int32_t o) {
  fractions_init();
  if (o < 0 || o >= ao_max_nodes) return 0;
  double old = g_fraction[o];
  if (old == -1.0)
    --g_automatic;
  else
    g_fixed_sum -= old;
  if (x == -1.0) {
    ++g_automatic;
    g_fraction[o] = -1.0;
    return 0;
  }
  if (x == 1.0) {
    int32_t n = ao_coprocessor_count();
    if (n > ao_max_devices) n = ao_max_devices;
    int32_t others = 0;
    for (int32_t i = 0; i <= n; ++i) {
      if (g_fraction[i] == 0.0 && i != o) continue;
      g_fraction[i] = -1.0;
      if (i != o) ++others;
    }
    g_automatic = others;
    g_fixed_sum = 1.0;
    g_fraction[o] = 1.0;
  } else {
    if (x + g_fixed_sum > 1.0) x = 1.0 - g_fixed_sum;
    g_fixed_sum += x;
    g_fraction[o] = x;
  }
  if (g_automatic == 0 && g_fixed_sum < 1.0) {
    // Nobody would take the rest: the host does.
    if (g_fraction[0] != -1.0) g_fixed_sum -= g_fraction[0];
    g_fraction[0] = -1.0;
    g_automatic = 1;
  }
  return 0;
}

int32_t ao_resource_limit_set(double x) {
  if (x == -1.0) {
    int32_t r = mpi_ranks_per_node_get();
    x = r == -1 || r == 0 ? 0.0 : 1.0 / r;
  }
  if (!(x >= 0.0 && x <= 1.0)) return -1;
  g_resource_limit = x;
  return 0;
}

int32_t ao_resource_limit_get(double* out) {
  if (!out) return -1;
  *out = g_resource_limit;
  return 0;
}

int32_t ao_device_max_memory_set(int64_t kib, int32_t ordinal) {
  memory_init();
  if (ordinal >= 0 && ordinal < ao_max_nodes) g_max_memory_kib[ordinal] = kib;
  return 0;
}

int64_t ao_device_max_memory_get(int32_t ordinal) {
  memory_init();
  return ordinal >= 0 && ordinal < ao_max_nodes ? g_max_memory_kib[ordinal] : -1;
}

}  // namespace qvn
