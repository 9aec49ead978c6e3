// Placement and case tables shared by the mc CTRMM tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "blas3/c/mc/ctrmm_mc.h"

namespace ctrmm_mc_test {

// len floats starting `shift` bytes past a 64-byte boundary.
struct placed {
  std::vector<char> raw;
  float* p;
  placed(int64_t len, size_t shift) : raw(static_cast<size_t>(len) * 4 + 128) {
    const uintptr_t v = (reinterpret_cast<uintptr_t>(raw.data()) + 63) & ~uintptr_t{63};
    p = reinterpret_cast<float*>(v + shift);
  }
  uintptr_t addr() const { return reinterpret_cast<uintptr_t>(p); }
};

struct right_kernel {
  const char* name;
  qvn::ctrmm_small_sig* fn;
  char uplo, op;
};
inline const right_kernel right_kernels[] = {
    {"upper_n", qvn::mc::ctrmm_case_right_upper_n_mc, 'U', 'N'},
    {"lower_n", qvn::mc::ctrmm_case_right_lower_n_mc, 'L', 'N'},
    {"upper_t", qvn::mc::ctrmm_case_right_upper_t_mc, 'U', 'T'},
    {"lower_t", qvn::mc::ctrmm_case_right_lower_t_mc, 'L', 'T'},
    {"upper_c", qvn::mc::ctrmm_case_right_upper_c_mc, 'U', 'C'},
    {"lower_c", qvn::mc::ctrmm_case_right_lower_c_mc, 'L', 'C'},
};

struct left_kernel {
  const char* name;
  qvn::ctrmm_mc_left_sig* leaf;
  qvn::ctrmm_mc_left_sig* recursive;
  char uplo, op;
};
inline const left_kernel left_kernels[] = {
    {"upper_n", qvn::mc::ctrmm_case_left_upper_n_mc, qvn::mc::ctrmm_recursive_left_upper_n_mc, 'U', 'N'},
    {"lower_n", qvn::mc::ctrmm_case_left_lower_n_mc, qvn::mc::ctrmm_recursive_left_lower_n_mc, 'L', 'N'},
    {"upper_t", qvn::mc::ctrmm_case_left_upper_t_mc, qvn::mc::ctrmm_recursive_left_upper_t_mc, 'U', 'T'},
    {"lower_t", qvn::mc::ctrmm_case_left_lower_t_mc, qvn::mc::ctrmm_recursive_left_lower_t_mc, 'L', 'T'},
    {"upper_c", qvn::mc::ctrmm_case_left_upper_c_mc, qvn::mc::ctrmm_recursive_left_upper_c_mc, 'U', 'C'},
    {"lower_c", qvn::mc::ctrmm_case_left_lower_c_mc, qvn::mc::ctrmm_recursive_left_lower_c_mc, 'L', 'C'},
};

}  // namespace ctrmm_mc_test
