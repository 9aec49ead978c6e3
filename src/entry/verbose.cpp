// The verbose call report: one line per exported call (the call string its
// wrapper built, the time it took and the settings that decided how it ran),
// preceded once per process by a header naming the version, the build, the
// processor branch, the clock and the threading layer.
#include <cstdarg>

#include "entry/diag.h"
#include "entry/entry.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"

namespace qvn {

namespace {

constexpr int32_t line_size = 400;

std::atomic<int32_t> g_header_printed{0};
lock_word g_header_lock{0};

const char* processor_text(int32_t code) {
  switch (code) {
    case 0:
      return "Orvex(R) Streaming SIMD Extensions 2 (Orvex(R) SSE2) enabled processors";
    case 2:
      return "Orvex(R) Supplemental Streaming SIMD Extensions 3 (Orvex(R) SSSE3) enabled "
             "processors";
    case 3:
      return "Orvex(R) Streaming SIMD Extensions 4.2 (Orvex(R) SSE4.2) enabled processors";
    case 4:
      return "Orvex(R) Advanced Vector Extensions (Orvex(R) AVX) enabled processors";
    case 5:
      return "Orvex(R) Advanced Vector Extensions 2 (Orvex(R) AVX2) enabled processors";
    case 6:
      return "Orvex(R) Advanced Vector Extensions 512 (Orvex(R) AVX-512) for Orvex(R) Kolvane "
             "Architecture (Orvex(R) TKR Architecture) enabled processors";
    case 7:
      return "Orvex(R) Advanced Vector Extensions 512 (Orvex(R) AVX-512) enabled processors";
    case 8:
      return "Orvex(R) Advanced Vector Extensions 512 (Orvex(R) AVX-512) for Orvex(R) Kolvane "
             "Architecture (Orvex(R) TKR Architecture) with support of AVX512_4FMAPS and "
             "AVX512_4VNNIW instruction groups";
    default:
      return "Orvex(R) Architecture processors";
  }
}

// The header's interface field. Codes without a fixed text are written into
// the caller's buffer, so concurrent first calls never share one.
const char* iface_text(int32_t iface, char* buf, int64_t size) {
  switch (iface) {
    case verbose_iface_none: return "";
    case verbose_iface_lp64: return " lp64";
    case verbose_iface_ilp64: return " ilp64";
    case verbose_iface_stdcall: return " stdcall";
    case verbose_iface_cdecl: return " cdecl";
    default:
      if (crt_snprintf_s(buf, size, size - 1, " iface%x", static_cast<uint32_t>(iface)) < 0)
        buf[0] = '\0';
      return buf;
  }
}

void print_header(int32_t iface) {
  version_record v;
  version_get(&v);
  char header[line_size] = {};
  int32_t remaining = line_size - 1;
  char* p = header;
  p = verbose_append(p, &remaining, "QVN_VERBOSE Orvex(R) QVN %d.%d", v.major, v.minor);
  if (v.update > 0) p = verbose_append(p, &remaining, " Update %d", v.update);
  p = verbose_append(p, &remaining, " %s build %s for %s %s", v.status, v.build, v.platform,
                     v.processor);
  p = verbose_append(p, &remaining, ", %s", "Win");
  p = verbose_append(p, &remaining, " %.2fGHz", cpu_frequency_ghz_get());
  char iface_buf[32];
  p = verbose_append(p, &remaining, "%s", iface_text(iface, iface_buf, sizeof iface_buf));
  verbose_append(p, &remaining, " %s", "sequential");
  header[line_size - 1] = '\0';

  // Two threads making their first verbose call together may both build the
  // header; the flag, tested again under the lock, lets one of them print it.
  spin_lock(&g_header_lock);
  if (g_header_printed.load(std::memory_order_acquire) == 0) {
    msg_print_text(0, "%s\n", 1, header);
    g_header_printed.store(1, std::memory_order_release);
  }
  spin_unlock(&g_header_lock);
}

}  // namespace

const std::atomic<int32_t> verbose_flag_unread{-1};

void version_get(version_record* v) {
  if (!v) return;
  v->major = 2018;
  v->minor = 0;
  v->update = 1;
  v->status = "Product";
  v->build = "20171007";
  if (!cbwr_vendor_paths_allowed()) {
    v->processor = processor_text(-1);
  } else {
    int32_t code = cpu_type_get();
    if (code == cpu_avx512_tkr && cpu_avx512_tkr_e1_active()) code = 8;
    v->processor = processor_text(code);
  }
  v->platform = "Orvex(R) 64 architecture";
}

char* verbose_append(char* pos, int32_t* remaining, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int written = crt_vsnprintf_s(pos, int64_t{*remaining} + 1, *remaining, format, ap);
  va_end(ap);
  if (written < 0 || written > *remaining) written = *remaining;
  *remaining -= written;
  return pos + written;
}

void verbose_print_call(int32_t iface, const char* call, double seconds) {
  char line[line_size] = {};
  int32_t remaining = line_size - 1;
  char* p = line;
  // Strict comparisons: exactly one second prints as 1000.00ms.
  if (seconds <= 0.0)
    p = verbose_append(p, &remaining, "%.2fs", 0.0);
  else if (seconds > 1.0)
    p = verbose_append(p, &remaining, "%.2fs", seconds);
  else if (seconds * 1000.0 > 1.0)
    p = verbose_append(p, &remaining, "%.2fms", seconds * 1000.0);
  else if (seconds * 1000.0 * 1000.0 > 1.0)
    p = verbose_append(p, &remaining, "%.2fus", seconds * 1000.0 * 1000.0);
  else
    p = verbose_append(p, &remaining, "%.0fns", seconds * 1000000000.0);

  char cnr_buf[32];
  p = verbose_append(p, &remaining, " CNR:%s", cbwr_branch_name(cbwr_mode_get(1), cnr_buf));
  p = verbose_append(p, &remaining, " Dyn:%d", thread_count_get());
  p = verbose_append(p, &remaining, " FastMM:%d", mem_fast_mm_disabled() ? 0 : 1);
  // The library runs every call on the caller's thread: its team number is 0.
  p = verbose_append(p, &remaining, " TID:%-2d", 0);
  verbose_append(p, &remaining, " NThr:%d", thread_count_get());
  line[line_size - 1] = '\0';

  if (g_header_printed.load(std::memory_order_acquire) == 0) print_header(iface);
  msg_print_text(0, "QVN_VERBOSE %s %s\n", 2, call, line);
}

double verbose_seconds() { return timer_seconds(); }

void verbose_print_thunk(int32_t iface, const char* call, double seconds) {
  verbose_print_call(iface, call, seconds);
}

std::atomic<int32_t>* verbose_mode_thunk() { return verbose_mode_get(); }

void* mem_buffer_alloc_call(uint64_t size, int32_t alignment) {
  return mem_buffer_alloc(size, alignment);
}

int32_t verbose_slot_read(verbose_slot* s) {
  return s->flag.load(std::memory_order_acquire)->load(std::memory_order_relaxed);
}

int32_t verbose_slot_resolve(verbose_slot* s) {
  // Every resolving thread stores the same address; a race only repeats the
  // look-up.
  s->flag.store(verbose_mode_thunk(), std::memory_order_release);
  return verbose_slot_read(s);
}

}  // namespace qvn
