// The packed DTRMM kernels of the avx2, avx512 and avx512_tkr kernel sets:
// bit for bit against their reference program at every sliver remainder and
// diagonal offset, with NaN in every entry the kernels must not read and in
// C (never read); the product against long double; operands flush against
// guard pages; signed zeros of the diagonal's first term.
#include <cmath>
#include <cstring>
#include <limits>

#include "blas3/framework/kset/dtrmm_ukr_ref.h"
#include "kset_test_util.h"

namespace test_dtrmm_kernel {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct member {
  const char* name;
  bool left, upper;
  qvn::dtrmm_ukr_sig* fn[3];  // avx2, avx512, avx512_tkr
};
const member members[] = {
    {"left_upper",
     true,
     true,
     {qvn::avx2::dtrmm_kernel_left_upper_avx2, qvn::avx512::dtrmm_kernel_left_upper_avx512,
      qvn::avx512_tkr::dtrmm_kernel_left_upper_avx512_tkr}},
    {"left_lower",
     true,
     false,
     {qvn::avx2::dtrmm_kernel_left_lower_avx2, qvn::avx512::dtrmm_kernel_left_lower_avx512,
      qvn::avx512_tkr::dtrmm_kernel_left_lower_avx512_tkr}},
    {"right_upper",
     false,
     true,
     {qvn::avx2::dtrmm_kernel_right_upper_avx2, qvn::avx512::dtrmm_kernel_right_upper_avx512,
      qvn::avx512_tkr::dtrmm_kernel_right_upper_avx512_tkr}},
    {"right_lower",
     false,
     false,
     {qvn::avx2::dtrmm_kernel_right_lower_avx2, qvn::avx512::dtrmm_kernel_right_lower_avx512,
      qvn::avx512_tkr::dtrmm_kernel_right_lower_avx512_tkr}},
};

// Logical operands: X (m x k) and Y (k x n) with NaN wherever the kernel
// must not read; `read` tells whether step s enters element (i, j).
struct problem {
  std::vector<double> x, y;  // X(i, s) at x[i + s*m], Y(s, j) at y[s + j*k]
};

bool reads(const member& mb, int64_t offset, int64_t i, int64_t j, int64_t s) {
  const int64_t p = offset + (mb.left ? i : j);
  const bool after = mb.left == mb.upper;  // the entry's steps run from its diagonal on
  return after ? s >= p : s <= p;
}

void check(const kset& ks, int ti, const member& mb, int64_t m, int64_t n, int64_t k,
           int64_t offset, uint32_t seed, const std::vector<double>* fixed_x = nullptr) {
  std::vector<double> x = fixed_x ? *fixed_x : filled(m * k, seed);
  std::vector<double> y = filled(k * n, seed + 1);
  // NaN where no element of the block reads: the triangle's far side, and
  // the steps outside every row's (column's) range.
  for (int64_t s = 0; s < k; ++s) {
    if (mb.left) {
      for (int64_t i = 0; i < m; ++i)
        if (!reads(mb, offset, i, 0, s)) x[i + s * m] = kNaN;
      bool any = false;
      for (int64_t i = 0; i < m; ++i) any = any || reads(mb, offset, i, 0, s);
      if (!any)
        for (int64_t j = 0; j < n; ++j) y[s + j * k] = kNaN;
    } else {
      for (int64_t j = 0; j < n; ++j)
        if (!reads(mb, offset, 0, j, s)) y[s + j * k] = kNaN;
      bool any = false;
      for (int64_t j = 0; j < n; ++j) any = any || reads(mb, offset, 0, j, s);
      if (!any)
        for (int64_t i = 0; i < m; ++i) x[i + s * m] = kNaN;
    }
  }
  qvn_test::guarded_array<double> a(m * k, true), b(k * n, true), c(m * n, true);
  pack_lines(m, k, ks.form.mr, a.data, [&](int64_t i, int64_t s) { return x[i + s * m]; });
  pack_lines(n, k, ks.form.nr, b.data, [&](int64_t j, int64_t s) { return y[s + j * k]; });
  for (int64_t e = 0; e < m * n; ++e) c.data[e] = kNaN;
  std::vector<double> want(m * n, kNaN);
  const double nan_alpha = kNaN;
  mb.fn[ti](&m, &n, &k, &nan_alpha, a.data, b.data, c.data, m, offset);
  qvn::ref::dtrmm_ukr_ref(ks.form, mb.left, mb.upper, m, n, k, a.data, b.data, want.data(), m,
                          offset);
  const std::string what = std::string(ks.name) + " " + mb.name + " m=" + std::to_string(m) +
                           " n=" + std::to_string(n) + " k=" + std::to_string(k) +
                           " offset=" + std::to_string(offset);
  ASSERT_TRUE(same_bits(c.data, want.data(), m * n))
      << what << " first difference at " << qvn_test::first_diff(c.data, want.data(), m * n);
  const double eps = std::numeric_limits<double>::epsilon();
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t q = 0; q < k; ++q)
        if (reads(mb, offset, i, j, q)) {
          const long double t = static_cast<long double>(x[i + q * m]) * y[q + j * k];
          s += t;
          mag += std::fabs(t);
        }
      ASSERT_LE(std::fabs(c.data[i + j * m] - s), (k + 2) * eps * mag) << what;
    }
}

TEST(DtrmmKernelSets, MatchReferenceAtEveryEdge) {
  const auto& sets = ksets();
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    const kset& ks = sets[ti];
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    uint32_t seed = 2000;
    for (const member& mb : members) {
      const int64_t full = mb.left ? mr : nr, other = mb.left ? nr : mr;
      const int64_t ts[] = {1, 2, 3, full - 1, full, full + 3, 2 * full + full - 1};
      const int64_t os[] = {1, other - 1, other + 1, 2 * other + 3};
      for (int64_t t : ts)
        for (int64_t o : os)
          for (int64_t offset : {0, 5})
            for (int64_t extra : {0, 3, 18}) {
              const int64_t m = mb.left ? t : o, n = mb.left ? o : t;
              check(ks, static_cast<int>(ti), mb, m, n, offset + t + extra, offset, seed);
              if (HasFatalFailure()) return;
              ++seed;
            }
    }
  }
}

// The diagonal term first: on avx2 a sum that starts with the plain product
// keeps a negative zero (-0 * 1 = -0 and no +0.0 added), while the other
// sets fuse it onto +0.0. A 1 x 1 block with k = 1 holds exactly that term.
TEST(DtrmmKernelSets, SignOfTheFirstTerm) {
  const auto& sets = ksets();
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    const kset& ks = sets[ti];
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    for (const member& mb : members) {
      int64_t one = 1;
      const double a = -0.0, b = 1.0;
      double c = kNaN;
      mb.fn[ti](&one, &one, &one, nullptr, &a, &b, &c, 1, 0);
      const bool plain = ks.form.trmm_first_product && mb.left == mb.upper;
      EXPECT_TRUE(same_bits(c, plain ? -0.0 : 0.0)) << ks.name << " " << mb.name;
    }
  }
}

// m = 0 or n = 0 touches nothing.
TEST(DtrmmKernelSets, EmptyBlocks) {
  const auto& sets = ksets();
  double* none = static_cast<double*>(const_cast<void*>(qvn_test::no_access_page()));
  for (size_t ti = 0; ti < sets.size(); ++ti) {
    if (!qvn_test::can_run_case(sets[ti].t, "kernel set", sets[ti].name)) continue;
    for (const member& mb : members) {
      int64_t z = 0, five = 5;
      mb.fn[ti](&z, &five, &five, none, none, none, none, 1, 0);
      mb.fn[ti](&five, &z, &five, none, none, none, none, 5, 0);
    }
  }
}

}  // namespace

}  // namespace test_dtrmm_kernel
