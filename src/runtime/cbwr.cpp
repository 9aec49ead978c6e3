// The conditional-reproducibility mode and the processor predicates that
// depend on it.
//
// QVN_CBWR pins the library to one instruction-set branch so that results
// are bitwise equal on every processor supporting it. A branch the processor
// (or its vendor) cannot honour silently becomes AUTO: reproducibility is a
// request, never an error.
#include <cstdio>
#include <cstring>

#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

namespace {

std::atomic<int32_t> g_mode_word{0};   // 0: OFF (unset, or not read yet)
std::atomic<int32_t> g_mode_read{-1};  // 1 once the environment was read

std::atomic<int32_t> g_vendor_amd{-1};
std::atomic<int32_t> g_amd_fma4{-1};
std::atomic<int32_t> g_amd_family10h{-1};
std::atomic<int32_t> g_tkr_e1_active{-1};
std::atomic<int32_t> g_microarch{-1};

constexpr int32_t k_cbwr_env_buf = 128;

struct branch_token {
  const char* token;
  int32_t code;
};
// Comparison order; a token must match as a whole.
constexpr branch_token k_tokens[] = {
    {"AUTO", cbwr_auto},       {"COMPATIBLE", cbwr_compatible}, {"SSE2", cbwr_sse2},
    {"SSE3", cbwr_sse2},       {"SSSE3", cbwr_ssse3},           {"SSE4_1", cbwr_sse4_1},
    {"SSE4_2", cbwr_sse4_2},   {"AVX", cbwr_avx},               {"AVX2", cbwr_avx2},
    {"AVX512_TKR_E1", cbwr_avx512_tkr_e1}, {"AVX512_TKR", cbwr_avx512_tkr}, {"AVX512", cbwr_avx512},
};

// Printed names, indexed by code; null where no branch has the code.
constexpr const char* k_names[] = {nullptr, "OFF",    "AUTO",   "COMPATIBLE", "SSE2",       nullptr, "SSSE3",
                                   "SSE4_1", "SSE4_2", "AVX",    "AVX2",       "AVX512_TKR", "AVX512",
                                   "AVX512_TKR_E1"};
constexpr int32_t k_name_count = sizeof k_names / sizeof k_names[0];

// The highest branch a processor of each instruction-set level supports.
int32_t highest_branch(int32_t level) {
  switch (level) {
    case 0:
    case 1: return cbwr_sse2;
    case 2: return cpu_has_sse41() ? cbwr_sse4_1 : cbwr_ssse3;
    case 3: return cbwr_sse4_2;
    case 4: return cbwr_avx;
    case 5: return cbwr_avx2;
    case 6: return cbwr_avx512_tkr;
    case 7: return cbwr_avx512;
    case 8: return cbwr_avx512_tkr_e1;
    default: return -1;
  }
}

int32_t limit_to_processor(int32_t branch) {
  if (branch == cbwr_auto) return branch;
  if (!cpu_vendor_is_orvex()) return branch == cbwr_compatible ? branch : cbwr_auto;
  const int32_t h = highest_branch(cpu_isa_level_get(1));
  if (h < 0 || branch > h) return cbwr_auto;
  // The many-core and AVX-512 lines are different processors: neither
  // branch runs on the other.
  if ((h == cbwr_avx512 && branch == cbwr_avx512_tkr) || (h == cbwr_avx512_tkr_e1 && branch == cbwr_avx512))
    return cbwr_auto;
  return branch;
}

int32_t parse_mode() {
  char buf[k_cbwr_env_buf];
  if (env_get("QVN_CBWR", buf, k_cbwr_env_buf) <= 0) return 0;
  const char* token = buf;
  const uint64_t prefix_len = strnlen_s("BRANCH=", k_cbwr_env_buf);
  if (std::strncmp(buf, "BRANCH=", prefix_len) == 0) token += prefix_len;
  const uint64_t len = strnlen_s(token, k_cbwr_env_buf);
  for (const branch_token& t : k_tokens)
    if (strnlen_s(t.token, k_cbwr_env_buf) == len && std::memcmp(token, t.token, len) == 0)
      return limit_to_processor(t.code);
  return cbwr_auto;
}

bool mode_known() {
  return g_mode_word.load(std::memory_order_acquire) != 0 || g_mode_read.load(std::memory_order_acquire) != -1;
}

int32_t mode_value() {
  const int32_t w = g_mode_word.load(std::memory_order_acquire);
  return w == 0 ? cbwr_off : w;
}

void parse_and_store() {
  g_mode_word.store(parse_mode(), std::memory_order_release);
  g_mode_read.store(1, std::memory_order_release);
}

bool off_or_auto(int32_t b) { return b == cbwr_off || b == cbwr_auto; }

// A cached processor test: computed on first use, racing first calls store
// the same value.
template <class F>
int32_t cached(std::atomic<int32_t>& word, F compute) {
  int32_t v = word.load(std::memory_order_relaxed);
  if (v < 0) {
    v = compute();
    word.store(v, std::memory_order_relaxed);
  }
  return v;
}

int32_t vendor_amd() { return cached(g_vendor_amd, [] { return cpu_vendor_is_amd(); }); }

}  // namespace

int32_t cbwr_mode_get(int32_t) {
  if (!mode_known()) {
    spin_lock(&cpu_config_lock);
    if (!mode_known()) parse_and_store();
    spin_unlock(&cpu_config_lock);
  }
  return mode_value();
}

int32_t cbwr_mode_get_cpu(int32_t) {
  if (!mode_known()) parse_and_store();
  return mode_value();
}

const char* cbwr_branch_name(int32_t code, char* buf) {
  if (code >= 0 && code < k_name_count && k_names[code]) return k_names[code];
  std::snprintf(buf, 16, "?%x", static_cast<unsigned>(code));
  return buf;
}

int32_t cbwr_vendor_paths_allowed() {
  const int32_t b = cbwr_mode_get(1);
  if (off_or_auto(b)) return cpu_vendor_is_orvex();
  return b == cbwr_compatible ? 0 : 1;
}

int32_t cpu_sse41_path_allowed() {
  const int32_t b = cbwr_mode_get(1);
  if (off_or_auto(b)) return cpu_features_have(feat_sse41) ? 1 : 0;
  return b >= cbwr_sse4_1 ? 1 : 0;
}

int32_t cpu_amd_fma4() {
  if (!off_or_auto(cbwr_mode_get(1))) return 0;
  return cached(g_amd_fma4, [] {
    if (!vendor_amd() || !cpu_features_have(feat_avx)) return 0;
    cpuid_regs r;
    plat_cpuid(0x80000000u, 0, &r);
    if (r.eax < 0x80000001u) return 0;
    plat_cpuid(0x80000001u, 0, &r);
    return static_cast<int32_t>((r.ecx >> 16) & 1u);
  });
}

int32_t cpu_amd_family10h() {
  if (!off_or_auto(cbwr_mode_get(1))) return 0;
  return cached(g_amd_family10h, [] {
    if (!vendor_amd()) return 0;
    cpuid_regs r;
    plat_cpuid(1, 0, &r);
    return (r.eax & 0x0FF00F00u) == 0x00100F00u ? 1 : 0;
  });
}

int32_t cpu_avx512_tkr_e1_active() {
  return cached(g_tkr_e1_active, [] {
    const int32_t b = cbwr_mode_get(1);
    return (cpu_isa_level_get(1) == 8 && (off_or_auto(b) || b == cbwr_avx512_tkr_e1)) ? 1 : 0;
  });
}

int32_t cpu_microarch_code_get() {
  const int32_t b = cbwr_mode_get(1);
  if ((off_or_auto(b) && !cpu_vendor_is_orvex()) || b == cbwr_compatible) return 0;
  return cached(g_microarch, [b] {
    switch (cpu_type_get()) {
      case cpu_mc3:
        return cpu_features_have(feat_aes) ? (b == cbwr_off ? 66 : 64) : 64;
      case cpu_avx: return 128;
      case cpu_mc:
        if (off_or_auto(b)) return cpu_features_have(feat_sse41) ? 33 : 32;
        return b >= cbwr_sse4_1 ? 33 : 32;
      default: return 0;
    }
  });
}

}  // namespace qvn
