#include "support/targets.h"

#include <cstdio>

namespace qvn_test {

const char* target_name(target t) {
  switch (t) {
    case target::def: return "def";
    case target::cbwr: return "cbwr";
    case target::mc: return "mc";
    case target::mc3: return "mc3";
    case target::avx: return "avx";
    case target::avx2: return "avx2";
    case target::avx512: return "avx512";
    case target::avx512_tkr: return "avx512_tkr";
  }
  return "?";
}

bool can_run(target t) {
  __builtin_cpu_init();
  switch (t) {
    case target::def:
    case target::cbwr: return __builtin_cpu_supports("sse2");
    case target::mc: return __builtin_cpu_supports("ssse3");
    case target::mc3: return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("popcnt");
    case target::avx: return __builtin_cpu_supports("avx");
    case target::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
             __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    case target::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             can_run(target::avx2);
    case target::avx512_tkr:
      // The many-core code is compiled for AVX-512F and CD only; its
      // 4FMAPS-style steps are shims, so any such processor runs it.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512cd") &&
             can_run(target::avx2);
  }
  return false;
}

bool can_run_case(target t, const char* what, const char* name) {
  if (can_run(t)) return true;
  std::printf("%s %s left out: this processor cannot run the %s target\n", what, name, target_name(t));
  return false;
}

}  // namespace qvn_test
