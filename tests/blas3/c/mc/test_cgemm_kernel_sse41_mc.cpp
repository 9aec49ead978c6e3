// The micro-kernels of the SSE4.1 single-complex row of the mc object:
// bit for bit against their reference program through a row split of the
// test's own (4-row kernels, then the 1 to 3 rows left to the tail), with
// C aligned and not and odd column counts; the two main members agree;
// guard pages.
#include <cmath>
#include <limits>

#include "blas3/c/avx/cgemm_ref_kobj.h"
#include "blas3/c/avx/ckobj_test_util.h"
#include "blas3/c/mc/cgemm_kernel_sse41_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_kernel_sse41_mc {

namespace {

using namespace ckobj_test;
using qvn::cref::kobj_family;
using qvn_test::target;

const float one[2] = {1.0f, 0.0f};
const char t = 'N';

// The rows split as the row's kernel entry splits them.
void run(int64_t m, int64_t n, int64_t D, const float* pa, int64_t sa, const float* pb, int64_t sb,
         const float* beta, float* c, int64_t ldc, float* x) {
  const int64_t m4 = m / 4 * 4, rest = m - m4;
  const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (ldc & 1) == 0;
  if (m4 > 0)
    (aligned ? qvn::mc::cgemm_kernel_sse41_mc : qvn::mc::cgemm_kernel_sse41_unaligned_mc)(
        &t, &t, &m4, &n, &D, one, pa, &sa, pb, &sb, beta, c, &ldc, x);
  if (rest > 0)
    qvn::mc::cgemm_kernel_sse41_tail_mc(&t, &t, &rest, &n, &D, one, pa + 2 * (m4 / 4) * sa, &sa, pb,
                                        &sb, beta, c + 2 * m4, &ldc, 2);
}

TEST(CgemmKernelSse41Mc, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(target::mc);
  uint32_t seed = 1;
  for (int64_t m : {1, 2, 3, 4, 5, 6, 7, 8, 13})
    for (int64_t n : {1, 2, 3, 4, 5, 7})
      for (int64_t D : {4, 8, 12, 16, 36})
        for (int64_t shift : {0, 2}) {
          const std::vector<float> ahat = filled(2 * m * D, seed), bhat = filled(2 * D * n, seed + 1);
          const int64_t sa = 4 * D + 4, sb = 2 * D + 2, ldc = m + seed % 2;
          floats pa(2 * sa * slivers(m, 4)), pb(2 * sb * slivers(n, 2)), x(8 * D + 8);
          pack_a_rows(4, m, D, ahat.data(), pa.p, sa);
          pack_b_interleaved(2, true, n, D, bhat.data(), pb.p, sb);
          const int64_t len = 2 * ldc * n + 4;
          const std::vector<float> init = filled(len, seed + 2);
          floats c1(len, shift);
          std::memcpy(c1.p, init.data(), len * sizeof(float));
          std::vector<float> c2 = init;
          run(m, n, D, pa.p, sa, pb.p, sb, one, c1.p + 4, ldc, x.p);
          qvn::cref::kobj_block_ref(kobj_family::sse41_mc, m, n, D, ahat.data(), bhat.data(), false,
                                    c2.data() + 4, ldc);
          ASSERT_EQ(first_diff(c1.p, c2.data(), len), -1)
              << "m=" << m << " n=" << n << " D=" << D << " ldc=" << ldc << " shift=" << shift;
          ++seed;
        }
}

TEST(CgemmKernelSse41Mc, MainMembersAgree) {
  QVN_REQUIRE_TARGET(target::mc);
  int64_t m = 8, n = 5, D = 12, ldc = 10;
  const std::vector<float> ahat = filled(2 * m * D, 3), bhat = filled(2 * D * n, 4);
  const int64_t sa = 4 * D, sb = 2 * D;
  floats pa(2 * sa * 2), pb(2 * sb * 3), x(8 * D);
  pack_a_rows(4, m, D, ahat.data(), pa.p, sa);
  pack_b_interleaved(2, true, n, D, bhat.data(), pb.p, sb);
  const std::vector<float> init = filled(2 * ldc * n, 5);
  floats c1(2 * ldc * n), c2(2 * ldc * n);
  std::memcpy(c1.p, init.data(), init.size() * 4), std::memcpy(c2.p, init.data(), init.size() * 4);
  qvn::mc::cgemm_kernel_sse41_mc(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c1.p, &ldc, x.p);
  qvn::mc::cgemm_kernel_sse41_unaligned_mc(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, one, c2.p,
                                           &ldc, x.p);
  EXPECT_TRUE(same_bits(c1.p, c2.p, 2 * ldc * n));
}

// The tail: 1 to 3 rows in mode 2 only; a zero beta overwrites (NaN gone).
TEST(CgemmKernelSse41Mc, TailShapesAndZeroBeta) {
  QVN_REQUIRE_TARGET(target::mc);
  int64_t n = 3, D = 4, ldc = 4, sa = 16, sb = 8;
  floats pa(2 * sa), pb(2 * sb * 2);
  const std::vector<float> init = filled(2 * ldc * n, 9);
  const struct {
    int64_t m;
    int32_t mode;
  } shapes[] = {{2, 3}, {0, 2}, {4, 2}, {-1, 2}};
  for (const auto& s : shapes) {
    std::vector<float> c = init;
    qvn::mc::cgemm_kernel_sse41_tail_mc(&t, &t, &s.m, &n, &D, one, pa.p, &sa, pb.p, &sb, one,
                                        c.data(), &ldc, s.mode);
    EXPECT_TRUE(same_bits(c.data(), init.data(), 2 * ldc * n)) << s.m << " " << s.mode;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN(), zero[2] = {-0.0f, 0.0f};
  std::vector<float> c(2 * ldc * n, nan);
  int64_t m = 3;
  qvn::mc::cgemm_kernel_sse41_tail_mc(&t, &t, &m, &n, &D, one, pa.p, &sa, pb.p, &sb, zero, c.data(),
                                      &ldc, 2);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 2 * m; ++i) EXPECT_EQ(c[i + 2 * j * ldc], 0.0f);
}

// C flush against a no-access page with an odd column count: the padded
// column is computed but never stored.
TEST(CgemmKernelSse41Mc, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t n : {1, 3, 4})
    for (int64_t m : {3, 4, 7}) {
      int64_t D = 8, ldc = m;
      const int64_t sa = 4 * D, sb = 2 * D, wa = 2 * sa * slivers(m, 4), wb = 2 * sb * slivers(n, 2);
      const std::vector<float> ahat = filled(2 * m * D, 5), bhat = filled(2 * D * n, 6);
      floats fa(wa), fb(wb);
      qvn_test::guarded_array<float> x(8 * D, true);  // the expansion of one sliver
      pack_a_rows(4, m, D, ahat.data(), fa.p, sa);
      pack_b_interleaved(2, true, n, D, bhat.data(), fb.p, sb);
      qvn_test::guarded_array<float> ga(wa, true), gb(wb, true), gc(2 * m * n, true);
      std::memcpy(ga.data, fa.p, wa * 4), std::memcpy(gb.data, fb.p, wb * 4);
      const std::vector<float> c0 = filled(2 * m * n, 7);
      std::memcpy(gc.data, c0.data(), 2 * m * n * sizeof(float));
      std::vector<float> ref = c0;
      run(m, n, D, ga.data, sa, gb.data, sb, one, gc.data, ldc, x.data);
      qvn::cref::kobj_block_ref(kobj_family::sse41_mc, m, n, D, ahat.data(), bhat.data(), false,
                                ref.data(), ldc);
      EXPECT_TRUE(same_bits(gc.data, ref.data(), 2 * m * n)) << "m=" << m << " n=" << n;
    }
}

}  // namespace

}  // namespace test_cgemm_kernel_sse41_mc
