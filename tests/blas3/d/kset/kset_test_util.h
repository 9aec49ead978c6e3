// Shared pieces of the kernel-set tests of the avx2, avx512 and avx512_tkr
// targets: the per-target member table, a packer written from the packed
// panel layout, and the long-double product.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "blas3/framework/kset/dgemm_ukr_ref.h"
#include "blas3/framework/kset/dl3_kset.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace kset_test {

using qvn_test::target;

struct kset {
  const char* name;
  target t;
  qvn::ref::dgemm_ukr_form form;
  qvn::dgemm_ukr_sig* kernel;
  qvn::dgemm_ukr_sig* kernel_beta0;
  int unroll;
};

inline const std::vector<kset>& ksets() {
  static const std::vector<kset> v = {
      {"avx2", target::avx2, qvn::ref::ukr_form_avx2, qvn::avx2::dgemm_kernel_avx2,
       qvn::avx2::dgemm_kernel_beta0_avx2, 4},
      {"avx512", target::avx512, qvn::ref::ukr_form_avx512, qvn::avx512::dgemm_kernel_avx512,
       qvn::avx512::dgemm_kernel_beta0_avx512, 4},
      {"avx512_tkr", target::avx512_tkr, qvn::ref::ukr_form_avx512_tkr,
       qvn::avx512_tkr::dgemm_kernel_avx512_tkr, qvn::avx512_tkr::dgemm_kernel_beta0_avx512_tkr, 8},
  };
  return v;
}

inline std::vector<double> filled(int64_t len, uint32_t seed) {
  std::vector<double> v(static_cast<size_t>(len > 0 ? len : 0));
  qvn_test::fill_wide(v.data(), len, seed);
  return v;
}

// Widths of the slivers of `count` lines: whole slivers of `full`, then one
// per set bit of the remainder, widest first.
inline std::vector<int64_t> sliver_widths(int64_t count, int64_t full) {
  std::vector<int64_t> w(static_cast<size_t>(count / full), full);
  for (int64_t g = 32; g >= 1; g /= 2)
    if (g < full && ((count % full) & g)) w.push_back(g);
  return w;
}

// Packs `lines` lines of depth k, element (line, p) = get(line, p), into the
// sliver layout: a sliver of g lines starting at line L holds at K*L + p*g + r
// the value of line L + r at depth p.
template <class Get>
void pack_lines(int64_t lines, int64_t k, int64_t full, double* out, Get get) {
  int64_t start = 0;
  for (int64_t g : sliver_widths(lines, full)) {
    for (int64_t p = 0; p < k; ++p)
      for (int64_t r = 0; r < g; ++r) out[start * k + p * g + r] = get(start + r, p);
    start += g;
  }
}

}  // namespace kset_test
