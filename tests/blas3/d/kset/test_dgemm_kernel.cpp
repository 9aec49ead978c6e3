// The packed DGEMM micro-kernels of the avx2, avx512 and avx512_tkr kernel
// sets: bit for bit against their reference program on values whose sums
// round differently in other orders, at every register-block edge and depth
// remainder; accuracy against long double; guard pages right behind every
// operand; the storing form never reads C.
#include <cmath>
#include <cstring>
#include <limits>

#include "kset_test_util.h"

namespace test_dgemm_kernel {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

// Runs one member and the reference on the same panels and on a C block
// inside a larger array whose outside must keep its bits. The storing form
// gets a C full of NaN: none may survive inside the block.
void check(const kset& ks, bool beta0, int64_t m, int64_t n, int64_t k, int64_t ldc,
           uint32_t seed) {
  const std::vector<double> a = filled(m * k, seed), b = filled(n * k, seed + 1);
  const int64_t len = ldc * n + 5;
  std::vector<double> c1 = filled(len, seed + 2);
  if (beta0)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i)
        c1[2 + i + j * ldc] = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> c2 = c1;
  const double one = 1.0;
  (beta0 ? ks.kernel_beta0 : ks.kernel)(&m, &n, &k, &one, a.data(), b.data(), c1.data() + 2, ldc);
  qvn::ref::dgemm_ukr_ref(ks.form, beta0, m, n, k, a.data(), b.data(), c2.data() + 2, ldc);
  const int64_t d = qvn_test::first_diff(c1.data(), c2.data(), len);
  ASSERT_EQ(d, -1) << ks.name << (beta0 ? " beta0" : "") << " m=" << m << " n=" << n << " k=" << k
                   << " ldc=" << ldc << " first difference at " << d;
}

// Every row and column remainder below and above the register block, every
// depth remainder of the unrolled loop, with ldc above m.
TEST(DgemmKernelSets, MatchReferenceAtEveryEdge) {
  for (const kset& ks : ksets()) {
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    std::vector<int64_t> ms, ns;
    for (int64_t i = 0; i <= mr + 1; ++i) ms.push_back(i);
    ms.push_back(3 * mr - 1);
    for (int64_t j = 0; j <= nr + 1; ++j) ns.push_back(j);
    ns.push_back(2 * nr + nr - 1);
    const int64_t ks_[] = {0, 1, 2, 3, 5, 9, 13};
    uint32_t seed = 11;
    for (int beta0 = 0; beta0 < 2; ++beta0)
      for (int64_t m : ms)
        for (int64_t n : ns)
          for (int64_t k : ks_) {
            check(ks, beta0, m, n, k, m + 1 + seed % 3, seed);
            if (HasFatalFailure()) return;
            ++seed;
          }
  }
}

// Deeper blocks: the unrolled loop with and without single steps after it.
TEST(DgemmKernelSets, MatchReferenceOnDeepBlocks) {
  for (const kset& ks : ksets()) {
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    const int64_t ms[] = {mr, 2 * mr + mr - 1, 7}, ns[] = {nr, nr + nr - 1, 3};
    uint32_t seed = 101;
    for (int beta0 = 0; beta0 < 2; ++beta0)
      for (int64_t m : ms)
        for (int64_t n : ns)
          for (int64_t k : {16, 36, 129, 136, 140, 203}) {
            check(ks, beta0, m, n, k, m, seed);
            if (HasFatalFailure()) return;
            ++seed;
          }
  }
}

// The test values can tell the orders apart: on them, a kernel that did not
// fuse, or (avx2) kept one chain where its tile keeps two or four sums,
// would give other bits somewhere in the block.
TEST(DgemmKernelSets, ValuesTellOrdersApart) {
  const int64_t k = 13;
  for (const kset& ks : ksets()) {
    const int64_t m = 2 * ks.form.mr - 1, n = 2 * ks.form.nr - 1;
    const std::vector<double> a = filled(m * k, 5), b = filled(n * k, 6);
    std::vector<double> fused(m * n, 0.0), plain(m * n, 0.0), chain(m * n, 0.0);
    qvn::ref::dgemm_ukr_ref(ks.form, true, m, n, k, a.data(), b.data(), fused.data(), m);
    qvn::ref::dgemm_ukr_form one = ks.form;
    one.sums = qvn::ref::ukr_one_sum;
    qvn::ref::dgemm_ukr_ref(one, true, m, n, k, a.data(), b.data(), chain.data(), m);
    std::vector<double> ap, bp;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        int64_t r0, h, c0, w;
        qvn::ref::ukr_sliver(i, m, ks.form.mr, &r0, &h);
        qvn::ref::ukr_sliver(j, n, ks.form.nr, &c0, &w);
        double s = 0.0;
        for (int64_t p = 0; p < k; ++p)
          s = s + a[r0 * k + p * h + i - r0] * b[c0 * k + p * w + j - c0];
        plain[i + j * m] = s;
      }
    EXPECT_NE(qvn_test::first_diff(fused.data(), plain.data(), m * n), -1) << ks.name;
    if (ks.form.sums != qvn::ref::ukr_one_sum) {
      EXPECT_NE(qvn_test::first_diff(fused.data(), chain.data(), m * n), -1) << ks.name;
    }
  }
}

// k = 0: the adding form adds +0.0 (a negative zero becomes positive), the
// storing form writes +0.0; neither reads the panels.
TEST(DgemmKernelSets, ZeroDepth) {
  for (const kset& ks : ksets()) {
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    int64_t m = ks.form.mr + 3, n = ks.form.nr + 1, k = 0;
    const double* none = static_cast<const double*>(qvn_test::no_access_page());
    for (int beta0 = 0; beta0 < 2; ++beta0) {
      std::vector<double> c(m * n, -0.0);
      (beta0 ? ks.kernel_beta0 : ks.kernel)(&m, &n, &k, nullptr, none, none, c.data(), m);
      for (double x : c) ASSERT_TRUE(same_bits(x, 0.0)) << ks.name;
    }
  }
}

// Panels and C flush against pages with no access, at both ends: a kernel
// that reads a panel ahead of its data, or touches C outside the block,
// faults. Tail slivers in both directions, depths with and without single
// steps.
TEST(DgemmKernelSets, StayInsideGuardPages) {
  for (const kset& ks : ksets()) {
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t mr = ks.form.mr, nr = ks.form.nr;
    const int64_t shapes[][3] = {{mr, nr, 8},    {mr - 1, nr - 1, 16},
                                 {1, 1, 3},      {mr + 3, 2 * nr + 1, 24},
                                 {3, nr + 2, 7}, {2 * mr, 3, 40}};
    uint32_t seed = 300;
    for (const auto& s : shapes)
      for (int at_end = 0; at_end < 2; ++at_end)
        for (int beta0 = 0; beta0 < 2; ++beta0) {
          int64_t m = s[0], n = s[1], k = s[2];
          qvn_test::guarded_array<double> a(m * k, at_end), b(n * k, at_end), c(m * n, at_end);
          qvn_test::fill_wide(a.data, m * k, seed++);
          qvn_test::fill_wide(b.data, n * k, seed++);
          qvn_test::fill_wide(c.data, m * n, seed++);
          std::vector<double> want(c.data, c.data + m * n);
          (beta0 ? ks.kernel_beta0 : ks.kernel)(&m, &n, &k, nullptr, a.data, b.data, c.data, m);
          qvn::ref::dgemm_ukr_ref(ks.form, beta0, m, n, k, a.data, b.data, want.data(), m);
          ASSERT_TRUE(same_bits(c.data, want.data(), m * n)) << ks.name << " m=" << m << " n=" << n;
        }
  }
}

// The product of op(A) and op(B) packed by the layout, against long double.
TEST(DgemmKernelSets, AccurateAgainstLongDouble) {
  for (const kset& ks : ksets()) {
    if (!qvn_test::can_run_case(ks.t, "kernel set", ks.name)) continue;
    const int64_t m = 3 * ks.form.mr + 5, n = 3 * ks.form.nr + 3, k = 301;
    const std::vector<double> A = filled(m * k, 41), B = filled(k * n, 42), C0 = filled(m * n, 43);
    std::vector<double> ap(m * k), bp(k * n);
    pack_lines(m, k, ks.form.mr, ap.data(), [&](int64_t i, int64_t p) { return A[i + p * m]; });
    pack_lines(n, k, ks.form.nr, bp.data(), [&](int64_t j, int64_t p) { return B[p + j * k]; });
    std::vector<double> c = C0;
    int64_t mm = m, nn = n, kk = k;
    ks.kernel(&mm, &nn, &kk, nullptr, ap.data(), bp.data(), c.data(), m);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        long double s = C0[i + j * m], mag = std::fabs(C0[i + j * m]);
        for (int64_t p = 0; p < k; ++p) {
          const long double t = static_cast<long double>(A[i + p * m]) * B[p + j * k];
          s += t;
          mag += std::fabs(t);
        }
        const long double err = std::fabs(static_cast<long double>(c[i + j * m]) - s);
        ASSERT_LE(err, (k + 2) * std::numeric_limits<double>::epsilon() * mag)
            << ks.name << " i=" << i << " j=" << j;
      }
  }
}

}  // namespace

}  // namespace test_dgemm_kernel
