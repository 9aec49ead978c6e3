// The avx single-complex micro-kernels, reached through the kernel entry of
// the kernel object: bit for bit against their reference program for every
// split of the rows (4-row kernels, tail) and every leftover column group,
// both beta forms, special values, and guard pages behind the packed
// operands and C.
#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_kernel_avx {

namespace {

using namespace ckobj_test;
using qvn::cref::kobj_family;
using qvn_test::target;

const float one[2] = {1.0f, 0.0f};

// Runs the kernel entry on packed operands built from random ahat, bhat and
// compares the whole C array (block and surroundings) with the reference.
void check_entry(int64_t m, int64_t n, int64_t D, const float* beta, int64_t ldc, uint32_t seed) {
  const std::vector<float> ahat = filled(2 * m * D, seed), bhat = filled(2 * D * n, seed + 1);
  const int64_t sa = 4 * D + 8, sb = 4 * D + 4;  // strides wider than a sliver, as a larger block leaves them
  floats pa(2 * sa * slivers(m, 4)), pb(2 * sb * slivers(n, 4));
  pack_a_rows(4, m, D, ahat.data(), pa.p, sa);
  pack_b_avx(n, D, bhat.data(), pb.p, sb);
  const int64_t len = 2 * ldc * n + 6;
  std::vector<float> c1 = filled(len, seed + 2), c2 = c1;
  const char t = 'N';
  qvn::avx::cl3_ko_kernel_avx(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, beta, c1.data() + 2,
                              &ldc, nullptr, 2);
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  qvn::cref::kobj_block_ref(kobj_family::avx, m, n, D, ahat.data(), bhat.data(), zero,
                            c2.data() + 2, ldc);
  ASSERT_EQ(first_diff(c1.data(), c2.data(), len), -1)
      << "m=" << m << " n=" << n << " D=" << D << " ldc=" << ldc << " beta=" << beta[0] << ","
      << beta[1];
}

TEST(CgemmKernelAvx, EntryMatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float betas[][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {-0.0f, -0.0f}, {0.0f, nan}};
  uint32_t seed = 1;
  for (const auto& beta : betas)
    for (int64_t m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13})
      for (int64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        for (int64_t D : {4, 8, 12, 16, 20, 36}) {
          check_entry(m, n, D, beta, m + 1 + seed % 2, seed);
          ++seed;
        }
}

// A zero beta overwrites C without reading it: NaNs in the old C vanish,
// main rows and tail rows alike; beta (0, NaN) adds.
TEST(CgemmKernelAvx, ZeroBetaOverwritesNan) {
  QVN_REQUIRE_TARGET(target::avx);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int64_t m = 7, n = 5, D = 8, ldc = 7;
  const std::vector<float> ahat = filled(2 * m * D, 3), bhat = filled(2 * D * n, 4);
  const int64_t sa = 4 * D, sb = 4 * D;
  floats pa(2 * sa * 2), pb(2 * sb * 2);
  pack_a_rows(4, m, D, ahat.data(), pa.p, sa);
  pack_b_avx(n, D, bhat.data(), pb.p, sb);
  const char t = 'N';
  const float zero[2] = {0.0f, 0.0f}, nanbeta[2] = {0.0f, nan};
  std::vector<float> c(2 * ldc * n, nan);
  qvn::avx::cl3_ko_kernel_avx(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, zero, c.data(), &ldc,
                              nullptr, 2);
  for (float x : c) ASSERT_FALSE(std::isnan(x));
  qvn::avx::cl3_ko_kernel_avx(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, nanbeta, c.data(),
                              &ldc, nullptr, 2);
  for (float x : c) ASSERT_FALSE(std::isnan(x));  // added to, not scaled by the NaN
}

// The tail kernel serves 1 to 3 rows in mode 2 only; anything else leaves C.
TEST(CgemmKernelAvx, TailRefusesOtherShapes) {
  QVN_REQUIRE_TARGET(target::avx);
  int64_t n = 3, D = 4, ldc = 4, sa = 16, sb = 16;
  floats pa(2 * sa), pb(2 * sb);
  const std::vector<float> init = filled(2 * ldc * n, 9);
  const char t = 'N';
  struct shape {
    int64_t m;
    int32_t mode;
  } shapes[] = {{2, 3}, {0, 2}, {4, 2}, {-1, 2}};
  for (const shape& s : shapes) {
    std::vector<float> c = init;
    qvn::avx::cgemm_kernel_tail_avx(&t, &t, &s.m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c.data(),
                                    &ldc, s.mode);
    EXPECT_TRUE(same_bits(c.data(), init.data(), 2 * ldc * n)) << s.m << " " << s.mode;
  }
}

// An infinity in a stored row or column reaches only its own elements: the
// zero rows of A and the zero columns of a narrow B sliver meet it only in
// lanes that are never stored.
TEST(CgemmKernelAvx, InfinityStaysInItsRowAndColumn) {
  QVN_REQUIRE_TARGET(target::avx);
  const float inf = std::numeric_limits<float>::infinity();
  for (int64_t n : {1, 3, 5}) {
    int64_t m = 6, D = 4, ldc = 6;
    std::vector<float> ahat(2 * m * D, 0.5f), bhat(2 * D * n, 0.25f);
    ahat[2 * (5 + 0 * m)] = inf;                   // row 5 (a tail row)
    bhat[2 * (0 + (n - 1) * D)] = inf;             // the last column
    const int64_t sa = 4 * D, sb = 4 * D;
    floats pa(2 * sa * 2), pb(2 * sb * 2);
    pack_a_rows(4, m, D, ahat.data(), pa.p, sa);
    pack_b_avx(n, D, bhat.data(), pb.p, sb);
    std::vector<float> c(2 * ldc * n, 0.0f);
    const char t = 'N';
    const float zero[2] = {0.0f, 0.0f};
    qvn::avx::cl3_ko_kernel_avx(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, zero, c.data(),
                                &ldc, nullptr, 2);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) {
        const bool hit = i == 5 || j == n - 1;
        const float re = c[2 * (i + j * ldc)];
        EXPECT_EQ(std::isfinite(re), !hit) << "n=" << n << " i=" << i << " j=" << j;
      }
  }
}

// Operands flush against no-access pages: the kernels read no byte past the
// packed panels and touch nothing past the block of C.
TEST(CgemmKernelAvx, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t n : {1, 2, 3, 4, 6, 7})
    for (int64_t m : {3, 4, 7}) {
      int64_t D = 8;
      const int64_t sa = 4 * D, sb = 4 * D;
      const int64_t wa = 2 * sa * slivers(m, 4);
      const int64_t full = n / 4, w = n % 4;
      const int64_t wb = 2 * (sb * full + (w == 0 ? 0 : (w >= 3 ? 4 : 2) * D));
      const std::vector<float> ahat = filled(2 * m * D, 5), bhat = filled(2 * D * n, 6);
      qvn_test::guarded_array<float> ga(wa, true), gb(wb, true), gc(2 * (m + (n - 1) * m), true);
      floats fa(wa), fb(2 * sb * slivers(n, 4));
      pack_a_rows(4, m, D, ahat.data(), fa.p, sa);
      pack_b_avx(n, D, bhat.data(), fb.p, sb);
      std::memcpy(ga.data, fa.p, wa * sizeof(float));
      std::memcpy(gb.data, fb.p, wb * sizeof(float));
      const std::vector<float> c0 = filled(2 * m * n, 7);
      std::memcpy(gc.data, c0.data(), 2 * m * n * sizeof(float));
      std::vector<float> ref = c0;
      const char t = 'N';
      int64_t ldc = m;
      qvn::avx::cl3_ko_kernel_avx(&t, &t, &m, &n, &D, one, ga.data, &sa, gb.data, &sb, one, gc.data,
                                  &ldc, nullptr, 2);
      qvn::cref::kobj_block_ref(kobj_family::avx, m, n, D, ahat.data(), bhat.data(), false,
                                ref.data(), ldc);
      EXPECT_TRUE(same_bits(gc.data, ref.data(), 2 * m * n)) << "m=" << m << " n=" << n;
    }
}

}  // namespace

}  // namespace test_cgemm_kernel_avx
