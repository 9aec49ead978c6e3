// The CPU-type code: which target's variants this process runs.
//
// The code comes from a finer scale, the instruction-set level, detected from
// the feature mask and limited by the user's instruction cap; a
// reproducibility branch replaces detection, and the debugging override
// replaces everything. The code is computed once under cpu_config_lock.
#include <cstdarg>
#include <cstring>

#include "entry/diag.h"
#include "runtime/cpu.h"
#include "runtime/platform/platform.h"

namespace qvn {

lock_word cpu_config_lock{0};

namespace {

std::atomic<int32_t> g_cpu_type_code{-1};

// Debugging override: state -1 not read, 0 absent, 1 present.
std::atomic<int32_t> g_debug_state{-1};
std::atomic<int32_t> g_debug_value{-1};

// Instruction cap and whether it has been read and applied.
std::atomic<int32_t> g_cap_code{-1};
std::atomic<int32_t> g_cap_applied{0};

// Which levels detection may reach.
enum allow_index { allow_sse42, allow_avx, allow_avx2, allow_avx512_tkr, allow_avx512, allow_tkr_e1, allow_count };
std::atomic<int32_t> g_allow[allow_count] = {{1}, {1}, {1}, {1}, {1}, {1}};

// Environment values of 30 characters or more read as unset.
constexpr int32_t k_cpu_type_env_buf = 30;

// The instruction-set levels: the code each maps to, and the per-target
// library each names in the design; only the list of valid levels is used.
struct level_entry {
  int32_t code;
  const char* library;
};
constexpr level_entry k_levels[] = {
    {cpu_def, "qvn_def.dll"},         {cpu_alias, "qvn_def.dll"},       {cpu_mc, "qvn_mc.dll"},
    {cpu_mc3, "qvn_mc3.dll"},         {cpu_avx, "qvn_avx.dll"},         {cpu_avx2, "qvn_avx2.dll"},
    {cpu_avx2, "qvn_avx512_tkr.dll"}, {cpu_avx512, "qvn_avx512.dll"}, {cpu_avx512_tkr, "qvn_avx512_tkr.dll"},
};
constexpr int32_t k_level_count = sizeof k_levels / sizeof k_levels[0];

// QVN_ENABLE_INSTRUCTIONS words and their cap codes, in comparison order.
struct cap_word {
  const char* word;
  int32_t code;
};
constexpr cap_word k_cap_words[] = {{"AVX512_TKR_E1", 5}, {"AVX512_TKR", 3}, {"AVX512", 4},
                                    {"AVX2", 2},          {"AVX", 1},        {"SSE4_2", 0}};

// Flags per cap code 0-5, in allow_index order.
constexpr int32_t k_cap_flags[6][allow_count] = {
    {1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0},
    {1, 1, 1, 1, 0, 0}, {1, 1, 1, 0, 1, 0}, {1, 1, 1, 1, 0, 1},
};

// The level each reproducibility branch stands for (index = branch code).
constexpr int32_t k_branch_level[] = {-1, -1, -1, 0, 0, -1, 2, 2, 3, 4, 5, 6, 7, 8};

// The host C runtime's "%i": decimal, 0x hexadecimal or leading-0 octal.
int scan_int(const char* s, ...) {
  va_list ap;
  va_start(ap, s);
  int n = plat_vsscanf(s, "%i", ap);
  va_end(ap);
  return n;
}

void debug_override_read() {
  if (g_debug_state.load(std::memory_order_acquire) != -1) return;
  char buf[k_cpu_type_env_buf];
  int value = -1;
  int32_t state = 0;
  if (env_get("QVN_DEBUG_CPU_TYPE", buf, k_cpu_type_env_buf) > 0 && scan_int(buf, &value) == 1)
    state = 1;
  g_debug_value.store(state ? value : -1, std::memory_order_relaxed);
  g_debug_state.store(state, std::memory_order_release);
}

bool debug_override_present() {
  debug_override_read();
  return g_debug_state.load(std::memory_order_acquire) == 1;
}

bool allowed(allow_index i) { return g_allow[i].load(std::memory_order_relaxed) != 0; }

void cap_read_apply() {
  if (g_cap_applied.load(std::memory_order_acquire) == 1) return;
  char buf[k_cpu_type_env_buf];
  if (env_get("QVN_ENABLE_INSTRUCTIONS", buf, k_cpu_type_env_buf) > 0) {
    int32_t code = -1;
    for (const cap_word& w : k_cap_words)
      if (std::strcmp(buf, w.word) == 0) {
        code = w.code;
        break;
      }
    g_cap_code.store(code, std::memory_order_relaxed);
  }
  cpu_enable_instructions_apply(g_cap_code.load(std::memory_order_relaxed));
}

[[noreturn]] void unsupported_processor() {
  msg_print(0, 1210, 0);
  msg_print(0, 1211, 0);
  fatal_exit(1);
}

// The detected level under the allowed flags.
int32_t detect_level() {
  if (!cpu_vendor_is_orvex()) return 0;
  if (cpu_features_have(feat_avx)) {
    if (cpu_features_have(feat_avx2_group)) {
      if (allowed(allow_avx512) && cpu_features_have(feat_avx512_group)) return 7;
      if (allowed(allow_avx512_tkr) && cpu_features_have(feat_tkr_group))
        return (allowed(allow_tkr_e1) && cpu_has_tkr_e1()) ? 8 : 6;
      if (allowed(allow_avx2)) return 5;
    }
    if (allowed(allow_avx)) return 4;
  }
  if (allowed(allow_sse42) && cpu_features_have(feat_sse42)) return 3;
  if (cpu_features_have(feat_ssse3)) return 2;
  if (cpu_features_have(feat_sse2)) return 0;
  unsupported_processor();
}

bool cap_reachable(int32_t cap) {
  switch (cap) {
    case 0: return cpu_features_have(feat_sse42);
    case 1: return cpu_features_have(feat_avx);
    case 2: return cpu_features_have(feat_avx2_group);
    case 3: return cpu_features_have(feat_tkr_group);
    case 4: return cpu_features_have(feat_avx512_group);
    default: return cpu_has_tkr_e1() != 0;
  }
}

int32_t store_code(int32_t level) {
  const int32_t code = k_levels[level].code;
  g_cpu_type_code.store(code, std::memory_order_release);
  return code;
}

}  // namespace

int32_t cpu_level_code(int32_t level) {
  return (level >= 0 && level < k_level_count) ? k_levels[level].code : -1;
}

int32_t cpu_enable_instructions_apply(int32_t cap) {
  int32_t changed = 0;
  if (cpu_vendor_is_orvex() && !debug_override_present() && cap >= 0 && cap <= 5 &&
      cap_reachable(cap)) {
    // A cap the processor cannot reach is no cap: the flags stay at 1.
    for (int i = 0; i < allow_count; ++i) g_allow[i].store(k_cap_flags[cap][i], std::memory_order_relaxed);
    changed = 1;
  }
  // Published after the flags, so that a reader who sees the cap applied
  // also sees the flags it set.
  g_cap_applied.store(1, std::memory_order_release);
  return changed;
}

int32_t cpu_sse42_allowed() { return cap_read_apply(), g_allow[allow_sse42].load(std::memory_order_relaxed); }
int32_t cpu_avx_allowed() { return cap_read_apply(), g_allow[allow_avx].load(std::memory_order_relaxed); }
int32_t cpu_avx2_allowed() { return cap_read_apply(), g_allow[allow_avx2].load(std::memory_order_relaxed); }
int32_t cpu_avx512_allowed() { return cap_read_apply(), g_allow[allow_avx512].load(std::memory_order_relaxed); }
int32_t cpu_avx512_tkr_allowed() {
  return cap_read_apply(), g_allow[allow_avx512_tkr].load(std::memory_order_relaxed);
}

int32_t cpu_isa_level_get(int32_t selector) {
  if (selector == 0) return g_cpu_type_code.load(std::memory_order_acquire);
  if (debug_override_present()) return g_debug_value.load(std::memory_order_relaxed);
  cap_read_apply();
  return detect_level();
}

int32_t cpu_type_get() {
  int32_t code = g_cpu_type_code.load(std::memory_order_acquire);
  if (code >= 0) return code;
  spin_lock(&cpu_config_lock);
  code = g_cpu_type_code.load(std::memory_order_acquire);
  if (code >= 0) {
    spin_unlock(&cpu_config_lock);
    return code;
  }
  const int32_t branch = cbwr_mode_get_cpu(1);
  if (debug_override_present()) {
    // The override wins over the branch and the cap; it is not compared with
    // the processor, so a level whose instructions are missing is the user's
    // own choice.
    const int32_t level = g_debug_value.load(std::memory_order_relaxed);
    if (level < 0 || level >= k_level_count) {
      msg_print(0, 1213, 1, static_cast<int>(level));
      spin_unlock(&cpu_config_lock);
      fatal_exit(1);
    }
    code = store_code(level);
  } else {
    cap_read_apply();
    // The parser has already limited a branch to what detection would give.
    const bool branch_set = branch >= cbwr_compatible && branch <= cbwr_avx512_tkr_e1 &&
                            k_branch_level[branch] >= 0;
    code = store_code(branch_set ? k_branch_level[branch] : detect_level());
  }
  spin_unlock(&cpu_config_lock);
  return code;
}

}  // namespace qvn
