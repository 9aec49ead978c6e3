// Shared helpers of the ZGEMM tests: random complex data, bitwise
// comparison, and the two copies of the classic road side by side.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "blas3/z/zgemm.h"
#include "blas3/z/zgemm_ref.h"

namespace ztest {

using qvn::ref::zval;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// count complex elements, uniform in (-1, 1) per part (doubles, 2 per element).
inline std::vector<double> random_z(size_t count, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<double> v(2 * count);
  for (double& d : v) d = u(rng);
  return v;
}

// Index of the first double whose bits differ, or -1.
inline long first_diff(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], 8) != 0) return long(i);
  return -1;
}

// Same as first_diff, but two NaNs match whatever their payload or sign.
inline long first_diff_nan(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != a[i] && b[i] != b[i]) continue;
    if (std::memcmp(&a[i], &b[i], 8) != 0) return long(i);
  }
  return -1;
}

// A 16-byte aligned buffer of doubles, optionally shifted by one double.
struct abuf {
  std::vector<double> store;
  double* p;
  abuf(size_t doubles, bool shift8 = false) : store(doubles + 4, 0.0) {
    uintptr_t a = reinterpret_cast<uintptr_t>(store.data());
    a = (a + 15) & ~uintptr_t{15};
    p = reinterpret_cast<double*>(a) + (shift8 ? 1 : 0);
  }
};

struct classic_copy {
  const char* name;
  void (*pack_a[3])(QVN_ZGEMM_PACK_A_PARAMS);
  void (*pack_b[3])(QVN_ZGEMM_PACK_B_PARAMS);
  void (*kernel)(QVN_ZGEMM_KERNEL_PARAMS);
  void (*kernel_beta)(QVN_ZGEMM_KERNEL_PARAMS);
  void (*kernel_beta0)(QVN_ZGEMM_KERNEL_PARAMS);
  void (*kernel_beta1)(QVN_ZGEMM_KERNEL_PARAMS);
  qvn::gemm_sig<double>* nopack;
  qvn::gemm_sig<double>* driver;
  qvn::gemm_beta_sig<double>* beta;
  void (*zero)(QVN_ZGEMM_ZERO_PARAMS);
};

inline const classic_copy (&classic_copies())[2] {
  using namespace qvn;
  static const classic_copy copies[2] = {
      {"def",
       {def::zgemm_pack_a_n_def, def::zgemm_pack_a_t_def, def::zgemm_pack_a_c_def},
       {def::zgemm_pack_b_n_def, def::zgemm_pack_b_t_def, def::zgemm_pack_b_c_def},
       def::zgemm_kernel_def, def::zgemm_kernel_beta_def, def::zgemm_kernel_beta0_def,
       def::zgemm_kernel_beta1_def, def::zgemm_nopack_def, def::zgemm_def, def::zgemm_beta_def,
       def::zgemm_zero_def},
      {"cbwr",
       {cbwr::zgemm_pack_a_n_cbwr, cbwr::zgemm_pack_a_t_cbwr, cbwr::zgemm_pack_a_c_cbwr},
       {cbwr::zgemm_pack_b_n_cbwr, cbwr::zgemm_pack_b_t_cbwr, cbwr::zgemm_pack_b_c_cbwr},
       cbwr::zgemm_kernel_cbwr, cbwr::zgemm_kernel_beta_cbwr, cbwr::zgemm_kernel_beta0_cbwr,
       cbwr::zgemm_kernel_beta1_cbwr, cbwr::zgemm_nopack_cbwr, cbwr::zgemm_cbwr, cbwr::zgemm_beta_cbwr,
       cbwr::zgemm_zero_cbwr}};
  return copies;
}

}  // namespace ztest
