// Diagonal blocks of the SYRK-type operations in the avx2, avx512 and
// avx512_tkr kernel sets: every element of the triangle gets exactly the
// micro-kernel's value for the whole block (C + sum, or the sum), whatever
// path it takes (straight call or merged tile); no other element of C is
// read or written (NaN around and, for the storing forms, in the block).
#include <cmath>
#include <limits>

#include "kset_test_util.h"

namespace test_dsyrk_diag {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct member {
  const char* name;
  bool upper, beta0;
  qvn::dsyrk_diag_sig* fn[3];  // avx2, avx512, avx512_tkr
};
const member members[] = {
    {"upper",
     true,
     false,
     {qvn::avx2::dsyrk_diag_upper_avx2, qvn::avx512::dsyrk_diag_upper_avx512,
      qvn::avx512_tkr::dsyrk_diag_upper_avx512_tkr}},
    {"upper_beta0",
     true,
     true,
     {qvn::avx2::dsyrk_diag_upper_beta0_avx2, qvn::avx512::dsyrk_diag_upper_beta0_avx512,
      qvn::avx512_tkr::dsyrk_diag_upper_beta0_avx512_tkr}},
    {"lower",
     false,
     false,
     {qvn::avx2::dsyrk_diag_lower_avx2, qvn::avx512::dsyrk_diag_lower_avx512,
      qvn::avx512_tkr::dsyrk_diag_lower_avx512_tkr}},
    {"lower_beta0",
     false,
     true,
     {qvn::avx2::dsyrk_diag_lower_beta0_avx2, qvn::avx512::dsyrk_diag_lower_beta0_avx512,
      qvn::avx512_tkr::dsyrk_diag_lower_beta0_avx512_tkr}},
};

TEST(DsyrkDiagSets, TriangleGetsTheMicroKernelsValues) {
  const auto& sets = ksets();
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    const kset& ks = sets[ti];
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    uint32_t seed = 9000;
    for (const member& mb : members)
      for (int64_t m : {int64_t{1}, mr - 1, mr, 2 * mr + 5, 4 * mr + 3})
        for (int64_t n : {int64_t{1}, nr - 1, nr + 3, 3 * nr + 1})
          for (int64_t d : {-3 * mr - 2, -mr, int64_t{-5}, int64_t{0}, int64_t{1}, int64_t{3}, nr,
                            2 * nr + 3, int64_t{200}})
            for (int64_t k : {int64_t{1}, int64_t{5}, int64_t{13}}) {
              const int64_t ldc = m + 2;
              const std::vector<double> a = filled(m * k, seed), b = filled(n * k, seed + 1);
              std::vector<double> c = filled(ldc * n, seed + 2);
              for (int64_t j = 0; j < n; ++j) {
                c[m + j * ldc] = c[m + 1 + j * ldc] = kNaN;  // outside the block
                if (mb.beta0)
                  for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = kNaN;
              }
              std::vector<double> full = c, want = c;
              qvn::ref::dgemm_ukr_ref(ks.form, mb.beta0, m, n, k, a.data(), b.data(), full.data(),
                                      ldc);
              for (int64_t j = 0; j < n; ++j)
                for (int64_t i = 0; i < m; ++i)
                  if (mb.upper ? i + d <= j : i + d >= j) want[i + j * ldc] = full[i + j * ldc];
              mb.fn[ti](&m, &n, &k, a.data(), b.data(), c.data(), &ldc, &d);
              ASSERT_TRUE(same_bits(c.data(), want.data(), ldc * n))
                  << ks.name << " " << mb.name << " m=" << m << " n=" << n << " d=" << d
                  << " k=" << k << " first difference at "
                  << qvn_test::first_diff(c.data(), want.data(), ldc * n);
              ++seed;
            }
  }
}

}  // namespace

}  // namespace test_dsyrk_diag
