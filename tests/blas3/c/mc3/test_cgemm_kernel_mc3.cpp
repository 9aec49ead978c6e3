// The mc3 single-complex micro-kernels through the kernel entry: bit for
// bit against their reference program for every row split, every narrow
// last sliver and both beta forms, with C aligned and not; the two main
// members agree; zero beta over NaN; guard pages.
#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_kernel_mc3 {

namespace {

using namespace ckobj_test;
using qvn::cref::kobj_family;
using qvn_test::target;

const float one[2] = {1.0f, 0.0f};
const char t = 'N';

// C starts `shift` floats past a 64-byte boundary: 0 aligned, 2 half-aligned.
void check_entry(int64_t m, int64_t n, int64_t D, const float* beta, int64_t ldc, int64_t shift,
                 uint32_t seed) {
  const std::vector<float> ahat = filled(2 * m * D, seed), bhat = filled(2 * D * n, seed + 1);
  const int64_t sa = 2 * D + 4, sb = 4 * D + 8;
  floats pa(2 * sa * slivers(m, 2)), pb(2 * sb * slivers(n, 4)), x(16 * D + 16);
  pack_a_rows(2, m, D, ahat.data(), pa.p, sa);
  pack_b_interleaved(4, false, n, D, bhat.data(), pb.p, sb);
  const int64_t len = 2 * ldc * n + 4;
  const std::vector<float> init = filled(len, seed + 2);
  floats c1(len, shift);
  std::memcpy(c1.p, init.data(), len * sizeof(float));
  std::vector<float> c2 = init;
  qvn::mc3::cl3_ko_kernel_mc3(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, beta, c1.p + 4, &ldc,
                              x.p, 2);
  const bool zero = beta[0] == 0.0f && beta[1] == 0.0f;
  qvn::cref::kobj_block_ref(kobj_family::mc3, m, n, D, ahat.data(), bhat.data(), zero,
                            c2.data() + 4, ldc);
  ASSERT_EQ(first_diff(c1.p, c2.data(), len), -1)
      << "m=" << m << " n=" << n << " D=" << D << " ldc=" << ldc << " shift=" << shift;
}

TEST(CgemmKernelMc3, EntryMatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float betas[][2] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {-0.0f, 0.0f}, {0.0f, nan}};
  uint32_t seed = 1;
  for (const auto& beta : betas)
    for (int64_t m : {1, 2, 3, 4, 5, 8, 11})
      for (int64_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9})
        for (int64_t D : {4, 8, 12, 16, 20, 36})
          for (int64_t shift : {0, 2}) {
            check_entry(m, n, D, beta, m + seed % 2, shift, seed);
            ++seed;
          }
}

// Aligned and unaligned members give the same bits on the same aligned C.
TEST(CgemmKernelMc3, MainMembersAgree) {
  QVN_REQUIRE_TARGET(target::mc3);
  int64_t m = 6, n = 7, D = 12, ldc = 8;
  const std::vector<float> ahat = filled(2 * m * D, 3), bhat = filled(2 * D * n, 4);
  const int64_t sa = 2 * D, sb = 4 * D;
  floats pa(2 * sa * 3), pb(2 * sb * 2), x(16 * D);
  pack_a_rows(2, m, D, ahat.data(), pa.p, sa);
  pack_b_interleaved(4, false, n, D, bhat.data(), pb.p, sb);
  const std::vector<float> init = filled(2 * ldc * n, 5);
  floats c1(2 * ldc * n), c2(2 * ldc * n);
  std::memcpy(c1.p, init.data(), init.size() * 4), std::memcpy(c2.p, init.data(), init.size() * 4);
  qvn::mc3::cgemm_kernel_mc3(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c1.p, &ldc, x.p);
  qvn::mc3::cgemm_kernel_unaligned_mc3(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c2.p,
                                       &ldc, x.p);
  EXPECT_TRUE(same_bits(c1.p, c2.p, 2 * ldc * n));
}

// A zero beta leaves no trace of the old C, in the pairs and the odd row.
TEST(CgemmKernelMc3, ZeroBetaOverwritesNan) {
  QVN_REQUIRE_TARGET(target::mc3);
  const float nan = std::numeric_limits<float>::quiet_NaN(), zero[2] = {0.0f, 0.0f};
  int64_t m = 5, n = 6, D = 8, ldc = 5;
  const std::vector<float> ahat = filled(2 * m * D, 3), bhat = filled(2 * D * n, 4);
  const int64_t sa = 2 * D, sb = 4 * D;
  floats pa(2 * sa * 3), pb(2 * sb * 2), x(16 * D);
  pack_a_rows(2, m, D, ahat.data(), pa.p, sa);
  pack_b_interleaved(4, false, n, D, bhat.data(), pb.p, sb);
  std::vector<float> c(2 * ldc * n, nan);
  qvn::mc3::cl3_ko_kernel_mc3(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, zero, c.data(), &ldc,
                              x.p, 2);
  for (float v : c) ASSERT_FALSE(std::isnan(v));
}

// The tail serves one row in mode 2 only.
TEST(CgemmKernelMc3, TailRefusesOtherShapes) {
  QVN_REQUIRE_TARGET(target::mc3);
  int64_t n = 3, D = 4, ldc = 4, sa = 8, sb = 16;
  floats pa(2 * sa), pb(2 * sb);
  const std::vector<float> init = filled(2 * ldc * n, 9);
  const struct {
    int64_t m;
    int32_t mode;
  } shapes[] = {{1, 3}, {0, 2}, {2, 2}, {-1, 2}};
  for (const auto& s : shapes) {
    std::vector<float> c = init;
    qvn::mc3::cgemm_kernel_tail_mc3(&t, &t, &s.m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c.data(),
                                    &ldc, s.mode);
    EXPECT_TRUE(same_bits(c.data(), init.data(), 2 * ldc * n)) << s.m << " " << s.mode;
  }
}

// Packed A, packed B (narrow last sliver of its own width) and C flush against
// no-access pages: nothing is read past the panel or written past the block.
TEST(CgemmKernelMc3, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t n : {1, 2, 3, 5, 7, 8})
    for (int64_t m : {1, 2, 5}) {
      int64_t D = 8, ldc = m;
      const int64_t sa = 2 * D, sb = 4 * D;
      const int64_t wb = 2 * (sb * (n / 4) + (n % 4) * D);
      const std::vector<float> ahat = filled(2 * m * D, 5), bhat = filled(2 * D * n, 6);
      floats pa(2 * sa * slivers(m, 2)), fb(2 * sb * slivers(n, 4));
      qvn_test::guarded_array<float> x(16 * D, true);  // the expansion of one full sliver
      pack_a_rows(2, m, D, ahat.data(), pa.p, sa);
      pack_b_interleaved(4, false, n, D, bhat.data(), fb.p, sb);
      const int64_t wa = 2 * sa * slivers(m, 2);
      qvn_test::guarded_array<float> ga(wa, true), gb(wb, true), gc(2 * m * n, true);
      std::memcpy(ga.data, pa.p, wa * sizeof(float));
      std::memcpy(gb.data, fb.p, wb * sizeof(float));
      const std::vector<float> c0 = filled(2 * m * n, 7);
      std::memcpy(gc.data, c0.data(), 2 * m * n * sizeof(float));
      std::vector<float> ref = c0;
      qvn::mc3::cl3_ko_kernel_mc3(&t, &t, &m, &n, &D, one, ga.data, &sa, gb.data, &sb, one, gc.data,
                                  &ldc, x.data, 2);
      qvn::cref::kobj_block_ref(kobj_family::mc3, m, n, D, ahat.data(), bhat.data(), false,
                                ref.data(), ldc);
      EXPECT_TRUE(same_bits(gc.data, ref.data(), 2 * m * n)) << "m=" << m << " n=" << n;
    }
}

}  // namespace

}  // namespace test_cgemm_kernel_mc3
