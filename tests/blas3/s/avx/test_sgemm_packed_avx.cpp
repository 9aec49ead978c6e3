// The avx panel packers and packed SGEMM kernels: the packed layouts slot
// by slot (written, zero or left alone) from the layout's definition, the
// micro-kernels and the edge-row kernel bit for bit against their sums on
// blocks the packers built (every N mod 8, depths around 4, 8 and 16,
// strides longer than the depth), beta zero never reading C, and packed
// blocks and C flush against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blas3/s/avx/sgemm_avx_kernels.h"
#include "blas3/s/avx/sgemm_ref_avx.h"
#include "blas3/s/mc3/s_problem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_packed_avx {

namespace {

using namespace qvn_test;
using namespace qvn::avx;

int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

// 32-byte aligned floats, filled with a marker.
struct fbuf {
  std::vector<float> raw;
  float* p;
  fbuf(int64_t n, float fill) : raw(static_cast<size_t>(n + 16), fill) {
    p = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(raw.data()) + 31) & ~uintptr_t{31});
  }
};

const float mark = -123.5f;

// Where op(A) row i, step t lands in the packed A block, and where op(B)
// step t, column j lands in the packed B block (the layouts' definition).
int64_t a_slot(int64_t i, int64_t t, int64_t sa) { return (i / 8) * sa + 8 * t + i % 8; }
int64_t b_slot(int64_t t, int64_t j, int64_t n, int64_t sb, int64_t* width) {
  const int64_t full = n / 8;
  if (j < 8 * full) return *width = 8, (j / 8) * sb + 8 * t + j % 8;
  const int64_t left = n - 8 * full, rel = j - 8 * full;
  if (left >= 4 && rel < 4) return *width = 4, full * sb + 4 * t + rel;
  const int64_t base = full * sb + (left >= 4 ? sb / 2 : 0);
  return *width = 4, base + 4 * t + (left >= 4 ? rel - 4 : rel);
}

TEST(SgemmPackAvx, LayoutsSlotBySlot) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int trans = 0; trans < 2; ++trans)
    for (int64_t rows : {1, 3, 7, 8, 9, 13, 16, 21})
      for (int64_t k : {1, 3, 4, 7, 8, 10, 17}) {
        const int64_t kp = pad4(k), s = 8 * kp + 8 * (k % 3);
        // A: the rows x k block of op(A), times alpha.
        sproblem p(rows, rows, k, trans, trans, 5);
        const float alpha = 1.75f;
        fbuf d(s * ((rows + 7) / 8) + 64, mark);
        (trans ? sl3_ko_pack_a_t_avx : sl3_ko_pack_a_n_avx)(&p.M, &p.K, p.a.data(), &p.lda, d.p,
                                                            &s, &alpha);
        std::vector<char> seen(static_cast<size_t>(s * ((rows + 7) / 8) + 64), 0);
        for (int64_t t = 0; t < kp; ++t)
          for (int64_t i = 0; i < (rows + 7) / 8 * 8; ++i) {
            const int64_t at = a_slot(i, t, s);
            seen[at] = 1;
            const float want = t >= k ? 0.0f : i < rows ? alpha * p.oa(i, t) : mark;
            ASSERT_TRUE(same_bits_f(d.p[at], want)) << "A " << trans << " " << rows << " " << k;
          }
        for (size_t x = 0; x < seen.size(); ++x)
          if (!seen[x]) {
            ASSERT_EQ(d.p[x], mark) << "A wrote outside its slots at " << x;
          }
        // B: the k x rows block of op(B), unscaled, empty slots zero.
        const int64_t n = rows;
        fbuf e(s * (n / 8 + 1) + 64, mark);
        (trans ? sl3_ko_pack_b_t_avx : sl3_ko_pack_b_n_avx)(&p.K, &p.N, p.b.data(), &p.ldb, e.p,
                                                            &s, nullptr);
        std::vector<char> seenb(static_cast<size_t>(s * (n / 8 + 1) + 64), 0);
        for (int64_t t = 0; t < kp; ++t)
          for (int64_t j = 0; j < (n + 3) / 4 * 4; ++j) {
            int64_t w;
            const int64_t at = b_slot(t, j, n, s, &w);
            seenb[at] = 1;
            const float want = (t >= k || j >= n) ? 0.0f : p.ob(t, j);
            ASSERT_TRUE(same_bits_f(e.p[at], want)) << "B " << trans << " " << n << " " << k << " j " << j;
          }
        for (size_t x = 0; x < seenb.size(); ++x)
          if (!seenb[x]) {
            ASSERT_EQ(e.p[x], mark) << "B wrote outside its slots at " << x;
          }
      }
}

// A packed problem: op(A) block times alpha, op(B) block, both through the
// packers with strides sa, sb.
struct packed {
  sproblem p;
  int64_t kp, sa, sb;
  fbuf ap, bp;
  float alpha;
  packed(int64_t m, int64_t n, int64_t k, int64_t extra, uint32_t seed, bool ta, bool tb)
      : p(m, n, k, ta, tb, seed), kp(pad4(k)), sa(8 * kp + 8 * extra), sb(8 * kp + 8 * extra),
        ap(sa * ((m + 7) / 8) + 64, s_nan), bp(sb * (n / 8 + 1) + 64, s_nan), alpha(-0.625f) {
    (ta ? sl3_ko_pack_a_t_avx : sl3_ko_pack_a_n_avx)(&p.M, &p.K, p.a.data(), &p.lda, ap.p, &sa,
                                                     &alpha);
    (tb ? sl3_ko_pack_b_t_avx : sl3_ko_pack_b_n_avx)(&p.K, &p.N, p.b.data(), &p.ldb, bp.p, &sb,
                                                     nullptr);
  }
  // The rounded product at padded depth t (the fill steps give 0*0).
  float prod(int64_t i, int64_t j, int64_t t) const {
    return t < p.K ? (alpha * p.oa(i, t)) * p.ob(t, j) : 0.0f * 0.0f;
  }
};

TEST(SgemmKernelAvx, MicroKernelsBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 1;
  for (int64_t m : {8, 16, 40})
    for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 21})
      for (int64_t k : {1, 4, 5, 8, 12, 13, 16, 37})
        for (int beta0 = 0; beta0 < 2; ++beta0) {
          packed q(m, n, k, seed % 3, seed, seed & 1, seed & 2);
          ++seed;
          if (beta0)
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < m; ++i) q.p.cc(i, j) = s_nan;
          std::vector<float> e = q.p.c;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              const float s = qvn::sref::chain(q.kp, [&](int64_t t) { return q.prod(i, j, t); });
              float& x = e[i + j * q.p.ldc];
              x = beta0 ? s : s + x;
            }
          const float one = 1.0f, zero = 0.0f;
          (beta0 ? sgemm_kernel_beta0_avx : sgemm_kernel_avx)(
              "N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb,
              beta0 ? &zero : &one, q.p.c.data(), &q.p.ldc, 0);
          const int64_t d = first_diff_f(q.p.c, e);
          ASSERT_EQ(d, -1) << "m=" << m << " n=" << n << " k=" << k << " beta0=" << beta0;
        }
}

// Depths past the kernel's stack copy of a B panel (the panel read in place)
// and around its end, one and several row panels: the same per-element sums.
TEST(SgemmKernelAvx, MicroKernelsDeepBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 500;
  for (int64_t m : {8, 24})
    for (int64_t k : {253, 256, 257, 300})
      for (int beta0 = 0; beta0 < 2; ++beta0) {
        const int64_t n = 13;
        packed q(m, n, k, 1, seed, seed & 1, seed & 2);
        ++seed;
        std::vector<float> e = q.p.c;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            const float s = qvn::sref::chain(q.kp, [&](int64_t t) { return q.prod(i, j, t); });
            float& x = e[i + j * q.p.ldc];
            x = beta0 ? s : s + x;
          }
        const float one = 1.0f, zero = 0.0f;
        (beta0 ? sgemm_kernel_beta0_avx : sgemm_kernel_avx)(
            "N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb,
            beta0 ? &zero : &one, q.p.c.data(), &q.p.ldc, 0);
        ASSERT_EQ(first_diff_f(q.p.c, e), -1) << "m=" << m << " k=" << k << " beta0=" << beta0;
      }
}

TEST(SgemmKernelAvx, EdgeRowsBitwise) {
  QVN_REQUIRE_TARGET(target::avx);
  uint32_t seed = 900;
  for (int64_t rows = 1; rows <= 7; ++rows)
    for (int64_t n : {1, 3, 4, 5, 8, 11, 13})
      for (int64_t k : {1, 4, 7, 8, 12, 15, 16, 17, 24, 32, 48, 53})
        for (float beta : {0.0f, 1.0f, -0.0f, s_nan}) {
          packed q(rows, n, k, seed % 2, seed, seed & 1, seed & 4);
          ++seed;
          // The panel slots beyond the rows hold NaN: never read.
          std::vector<float> e = q.p.c;
          const bool b0 = beta == 0.0f;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t r = 0; r < rows; ++r) {
              const bool last = j >= n / 4 * 4;
              const int64_t block = last && rows <= 3 ? 16 : 8;
              const bool split = last && (rows == 1 || (rows == 2 && r == 0));
              const float s = qvn::sref::edge_sum(q.kp, block, split,
                                                  [&](int64_t t) { return q.prod(r, j, t); });
              float& x = e[r + j * q.p.ldc];
              x = b0 ? s : s + x;
            }
          sgemm_kernel_tail_avx("N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p,
                                &q.sb, &beta, q.p.c.data(), &q.p.ldc, 2);
          ASSERT_EQ(first_diff_f(q.p.c, e), -1) << rows << " " << n << " " << k << " " << beta;
        }
  // Outside its contract the kernel leaves C alone: 0 or 8 rows, no
  // columns, a mode other than 2.
  packed q(7, 5, 9, 0, 3, false, false);
  const std::vector<float> c0 = q.p.c;
  const float one = 1.0f;
  for (int64_t rows : {0, 8}) {
    sgemm_kernel_tail_avx("N", "N", &rows, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb,
                          &one, q.p.c.data(), &q.p.ldc, 2);
  }
  const int64_t zero_n = 0;
  sgemm_kernel_tail_avx("N", "N", &q.p.M, &zero_n, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb,
                        &one, q.p.c.data(), &q.p.ldc, 2);
  sgemm_kernel_tail_avx("N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb,
                        &one, q.p.c.data(), &q.p.ldc, 3);
  EXPECT_EQ(first_diff_f(q.p.c, c0), -1);
}

// Packed blocks ending at a guard page (no read past the packed depth) and
// C ending at one; the results equal those of the unguarded call.
TEST(SgemmKernelAvx, NothingReadPastPackedBlocks) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t m : {8, 13})
    for (int64_t n : {3, 8, 13}) {
      const int64_t k = 12, kp = 12, s = 8 * kp;
      packed q(m, n, k, 0, 77, false, true);
      const int64_t a_len = s * ((m + 7) / 8), b_len = (n / 8) * s + (n % 8 >= 4 ? s / 2 : 0) +
                                                       (n % 4 ? 4 * kp : 0);
      // The guarded A block starts 32-byte aligned and ends at the guard.
      guarded_array<float> ga(static_cast<size_t>(a_len), true), gb(static_cast<size_t>(b_len), true),
          gc(static_cast<size_t>(m + (n - 1) * m), true);
      std::memcpy(ga.data, q.ap.p, sizeof(float) * a_len);
      std::memcpy(gb.data, q.bp.p, sizeof(float) * b_len);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) gc.data[i + j * m] = q.p.cc(i, j);
      const float one = 1.0f;
      const int64_t m8 = m / 8 * 8, rest = m - m8, ldc = m;
      sgemm_kernel_avx("N", "N", &m8, &q.p.N, &q.kp, nullptr, ga.data, &q.sa, gb.data, &q.sb, &one,
                       gc.data, &ldc, 0);
      sgemm_kernel_avx("N", "N", &m8, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb, &one,
                       q.p.c.data(), &q.p.ldc, 0);
      if (rest) {
        sgemm_kernel_tail_avx("N", "N", &rest, &q.p.N, &q.kp, nullptr, ga.data + (m / 8) * s,
                              &q.sa, gb.data, &q.sb, &one, gc.data + m8, &ldc, 2);
        sgemm_kernel_tail_avx("N", "N", &rest, &q.p.N, &q.kp, nullptr, q.ap.p + (m / 8) * s,
                              &q.sa, q.bp.p, &q.sb, &one, q.p.c.data() + m8, &q.p.ldc, 2);
      }
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          ASSERT_TRUE(same_bits_f(gc.data[i + j * m], q.p.cc(i, j))) << m << " " << n;
    }
}

// The same against guard pages with several row panels, where the kernel
// reads the B panels through its own stack copy (groups of 4 columns from
// the 8-column panels, the 4-column panel and the last 1 to 3 columns).
TEST(SgemmKernelAvx, CopiedPanelsReadNothingPast) {
  QVN_REQUIRE_TARGET(target::avx);
  for (int64_t m : {16, 24})
    for (int64_t n : {3, 4, 12, 13, 20, 23}) {
      const int64_t k = 12, kp = 12, s = 8 * kp;
      packed q(m, n, k, 0, 91 + static_cast<uint32_t>(n), true, false);
      const int64_t a_len = s * (m / 8), b_len = (n / 8) * s + (n % 8 >= 4 ? s / 2 : 0) +
                                             (n % 4 ? 4 * kp : 0);
      guarded_array<float> ga(static_cast<size_t>(a_len), true), gb(static_cast<size_t>(b_len), true),
          gc(static_cast<size_t>(m + (n - 1) * m), true);
      std::memcpy(ga.data, q.ap.p, sizeof(float) * a_len);
      std::memcpy(gb.data, q.bp.p, sizeof(float) * b_len);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) gc.data[i + j * m] = q.p.cc(i, j);
      const float one = 1.0f;
      const int64_t ldc = m;
      sgemm_kernel_avx("N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, ga.data, &q.sa, gb.data, &q.sb,
                       &one, gc.data, &ldc, 0);
      sgemm_kernel_avx("N", "N", &q.p.M, &q.p.N, &q.kp, nullptr, q.ap.p, &q.sa, q.bp.p, &q.sb, &one,
                       q.p.c.data(), &q.p.ldc, 0);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i)
          ASSERT_TRUE(same_bits_f(gc.data[i + j * m], q.p.cc(i, j))) << m << " " << n;
    }
}

}  // namespace

}  // namespace test_sgemm_packed_avx
