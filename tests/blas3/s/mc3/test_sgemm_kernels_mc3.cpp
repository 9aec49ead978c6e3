// The mc3 kernel-slot kernels: the four-row members (B in place and B
// packed) and the leftover-row kernel, bit for bit against their sums on
// packed operands laid out here from the packed formats' definition (zero
// fill steps, NaN in every slot a kernel must not read), for every N mod 8,
// depths around the unroll widths, both option letters and every beta
// form; operands flush against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "blas3/s/mc3/s_problem.h"
#include "blas3/s/mc3/sgemm_mc3_kernels.h"
#include "blas3/s/mc3/sgemm_ref_mc3.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_kernels_mc3 {

namespace {

using namespace qvn_test;
using namespace qvn::mc3;

int64_t pad4(int64_t k) { return (k + 3) / 4 * 4; }

struct fbuf {
  std::vector<float> raw;
  float* p;
  fbuf(int64_t n, float fill, int64_t phase = 0) : raw(static_cast<size_t>(n + 32), fill) {
    p = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(raw.data()) + 15) & ~uintptr_t{15}) + phase;
  }
};

// Packed A of the mc3 object: 4-row slivers L apart, full slivers in row
// order 0, 2, 1, 3, a partial last one in natural order then zeros; steps
// from k to the padded depth zero.
void pack_a_mc3(const sproblem& p, float alpha, float* d, int64_t L) {
  const int64_t kp = pad4(p.K);
  for (int64_t s = 0; s * 4 < p.M; ++s) {
    const bool full = 4 * s + 4 <= p.M;
    const int order[4] = {0, 2, 1, 3};
    for (int64_t t = 0; t < kp; ++t)
      for (int lane = 0; lane < 4; ++lane) {
        const int64_t i = 4 * s + (full ? order[lane] : lane);
        d[s * L + 4 * t + lane] = (t < p.K && i < p.M) ? alpha * p.oa(i, t) : 0.0f;
      }
  }
}

// Packed B: 8-column slivers S apart, a 4-column sliver, the narrow sliver
// (4 floats a step for 3 columns, 2 for 1 or 2) right after it; its fill
// floats NaN (never read), the padded steps zero.
int64_t pack_b_mc3(const sproblem& p, float* d, int64_t S) {
  const int64_t kp = pad4(p.K), n = p.N, full = n / 8;
  auto val = [&](int64_t t, int64_t j) { return t < p.K ? p.ob(t, j) : 0.0f; };
  for (int64_t q = 0; q < full; ++q)
    for (int64_t t = 0; t < kp; ++t)
      for (int c = 0; c < 8; ++c) d[q * S + 8 * t + c] = val(t, 8 * q + c);
  float* x = d + full * S;
  int64_t j = 8 * full;
  if (n - j >= 4) {
    for (int64_t t = 0; t < kp; ++t)
      for (int c = 0; c < 4; ++c) x[4 * t + c] = val(t, j + c);
    x += 4 * kp, j += 4;
  }
  const int64_t left = n - j, w = left == 3 ? 4 : 2;
  if (left > 0)
    for (int64_t t = 0; t < kp; ++t)
      for (int64_t c = 0; c < w; ++c) x[w * t + c] = c < left ? val(t, j + c) : s_nan;
  return (x - d) + (left > 0 ? w * kp : 0);
}

using m4_fn = sgemm_m4_kernel_mc3;
struct m4_member {
  const char* name;
  m4_fn* fn;
  bool packed, beta0, aligned;
};
const m4_member m4s[] = {
    {"m4", sgemm_kernel_m4_mc3, false, false, true},
    {"m4_unaligned", sgemm_kernel_m4_unaligned_mc3, false, false, false},
    {"m4_beta0", sgemm_kernel_m4_beta0_mc3, false, true, true},
    {"m4_beta0_unaligned", sgemm_kernel_m4_beta0_unaligned_mc3, false, true, false},
    {"packed_b", sgemm_kernel_m4_packed_b_mc3, true, false, true},
    {"packed_b_unaligned", sgemm_kernel_m4_packed_b_unaligned_mc3, true, false, false},
    {"packed_b_beta0", sgemm_kernel_m4_packed_b_beta0_mc3, true, true, true},
    {"packed_b_beta0_unaligned", sgemm_kernel_m4_packed_b_beta0_unaligned_mc3, true, true, false},
};

TEST(SgemmKernelM4Mc3, EveryMemberBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1;
  for (const m4_member& km : m4s)
    for (int64_t m : {3, 4, 7, 8, 12})
      for (int64_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16})
        for (int64_t k : {1, 2, 3, 4, 5, 8, 12, 13, 17}) {
          const bool tb = seed & 1;
          sproblem p(m, n, k, seed & 2, tb, seed, 1);
          ++seed;
          const int64_t kp = pad4(k), L = 4 * kp + 4 * (seed % 2), S = 8 * kp + 8 * (seed % 3);
          const float alpha = 1.3125f;
          fbuf ab(L * (m / 4 + 1), s_nan), bb(S * (n / 8 + 2), s_nan);
          pack_a_mc3(p, alpha, ab.p, L);
          if (km.packed) pack_b_mc3(p, bb.p, S);
          // C aligned for the aligned members (ldc a multiple of 4).
          const int64_t ldc = km.aligned ? 4 * (m / 4 + 1) : m + 1;
          fbuf cb(ldc * (n + 1), sproblem::sentinel, km.aligned ? 0 : 1);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) cb.p[i + j * ldc] = km.beta0 ? s_nan : p.cc(i, j);
          std::vector<float> e(cb.p, cb.p + ldc * (n + 1));
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m / 4 * 4; ++i) {
              const float s = qvn::sref::chain(kp, [&](int64_t t) {
                return t < k ? (alpha * p.oa(i, t)) * p.ob(t, j) : 0.0f * 0.0f;
              });
              float& x = e[i + j * ldc];
              x = km.beta0 ? s : s + x;
            }
          const float beta = km.beta0 ? 0.0f : 1.0f;
          const int64_t kk = km.packed ? kp : k;
          fbuf scratch(64 * kp + 64, 0.0f);
          km.fn("N", tb ? "t" : "n", &p.M, &p.N, &kk, nullptr, ab.p, &L,
                km.packed ? bb.p : p.b.data(), km.packed ? &S : &p.ldb, &beta, cb.p, &ldc,
                scratch.p);
          std::vector<float> got(cb.p, cb.p + ldc * (n + 1));
          ASSERT_EQ(first_diff_f(got, e), -1) << km.name << " m=" << m << " n=" << n << " k=" << k;
        }
}

TEST(SgemmKernelTailMc3, BothRoadsBitwise) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 500;
  for (int road = 0; road < 3; ++road)  // 0: packed, 1: in place N, 2: in place T
    for (int64_t m = 1; m <= 3; ++m)
      for (int64_t n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15})
        for (int64_t k : {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 33})
          for (float beta : {1.0f, 0.0f, -0.0f, s_nan, 2.5f}) {
            if (road == 0 && k == 0) continue;
            sproblem p(m, n, k, seed & 1, road == 2, seed, 2);
            ++seed;
            const int64_t kp = pad4(k), S = 8 * kp + 8 * (seed % 2);
            const float alpha = -0.75f;
            fbuf ab(4 * kp + 8, s_nan), bb(S * (n / 8 + 2), s_nan);
            pack_a_mc3(p, alpha, ab.p, 4 * kp);
            if (road == 0) pack_b_mc3(p, bb.p, S);
            const int64_t kk = road == 0 ? kp : k;
            std::vector<float> e = p.c;
            for (int64_t j = 0; j < n; ++j)
              for (int64_t r = 0; r < m; ++r) {
                const bool single = j >= n / 4 * 4, two = m == 1 || (m == 2 && r == 0);
                const float s = qvn::sref::mc3_tail_sum(kk, single, two, [&](int64_t t) {
                  return t < k ? (alpha * p.oa(r, t)) * p.ob(t, j) : 0.0f * 0.0f;
                });
                float& x = e[r + j * p.ldc];
                x = beta == 0.0f ? s : s + x;
              }
            sgemm_kernel_mc3("N", road == 2 ? "C" : "n", &p.M, &p.N, &kk, nullptr, ab.p, nullptr,
                             road == 0 ? bb.p : p.b.data(), road == 0 ? &S : &p.ldb, &beta,
                             p.c.data(), &p.ldc, road == 0 ? 2 : 3);
            ASSERT_EQ(first_diff_f(p.c, e), -1)
                << "road " << road << " m=" << m << " n=" << n << " k=" << k << " beta=" << beta;
          }
}

// The documented sums, spelled out: M = 1, N = 5, K = 16 on the in-place
// road (column 4 in two chains, columns 0 to 3 in one), and M = 2, N = 5,
// K = 5.
TEST(SgemmKernelTailMc3, DocumentedOrders) {
  QVN_REQUIRE_TARGET(target::mc3);
  sproblem p(2, 5, 16, false, false, 31, 1);
  float a[64];
  for (int64_t t = 0; t < 16; ++t)
    for (int r = 0; r < 4; ++r) a[4 * t + r] = r < 2 ? p.oa(r, t) : 0.0f;
  const int64_t one = 1, K = 16;
  const float beta = 0.0f;
  qvn::mc3::sgemm_kernel_mc3("N", "N", &one, &p.N, &K, nullptr, a, nullptr, p.b.data(), &p.ldb,
                             &beta, p.c.data(), &p.ldc, 3);
  auto q = [&](int64_t j, int64_t t) { return p.oa(0, t) * p.ob(t, j); };
  const float col4 =
      (((q(4, 0) + q(4, 8)) + (q(4, 4) + q(4, 12))) + ((q(4, 2) + q(4, 10)) + (q(4, 6) + q(4, 14)))) +
      (((q(4, 1) + q(4, 9)) + (q(4, 5) + q(4, 13))) + ((q(4, 3) + q(4, 11)) + (q(4, 7) + q(4, 15))));
  EXPECT_TRUE(same_bits_f(p.cc(0, 4), col4));
  const float col0 =
      ((((q(0, 0) + q(0, 4)) + q(0, 8)) + q(0, 12)) + (((q(0, 2) + q(0, 6)) + q(0, 10)) + q(0, 14))) +
      ((((q(0, 1) + q(0, 5)) + q(0, 9)) + q(0, 13)) + (((q(0, 3) + q(0, 7)) + q(0, 11)) + q(0, 15)));
  EXPECT_TRUE(same_bits_f(p.cc(0, 0), col0));
  // Outside the contract nothing is touched: 0 or 4 rows, no columns.
  const std::vector<float> c0 = p.c;
  for (int64_t mm : {0, 4, -1})
    qvn::mc3::sgemm_kernel_mc3("N", "N", &mm, &p.N, &K, nullptr, a, nullptr, p.b.data(), &p.ldb,
                               &beta, p.c.data(), &p.ldc, 3);
  const int64_t zero = 0;
  qvn::mc3::sgemm_kernel_mc3("N", "N", &one, &zero, &K, nullptr, a, nullptr, p.b.data(), &p.ldb,
                             &beta, p.c.data(), &p.ldc, 3);
  EXPECT_EQ(first_diff_f(p.c, c0), -1);
}

// B in place (transposed, tight ldb) and packed B ending at guard pages,
// C ending at one: results equal the unguarded ones.
TEST(SgemmKernelsMc3, NothingReadPastOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (int64_t m : {3, 6})
    for (int64_t n : {5, 7, 13}) {
      const int64_t k = 7, kp = 8, L = 4 * kp, S = 8 * kp;
      sproblem p(m, n, k, false, true, 40, 0);
      fbuf ab(L * 2 + 8, 0.0f);
      pack_a_mc3(p, 1.0f, ab.p, L);
      fbuf bb(S * 3, s_nan);
      const int64_t b_len = pack_b_mc3(p, bb.p, S);
      const int64_t ldb = n, ldc = m;
      guarded_array<float> gb(static_cast<size_t>(ldb * k), true),
          gp(static_cast<size_t>(b_len), true), gc(static_cast<size_t>(ldc * n), true);
      for (int64_t l = 0; l < k; ++l)
        for (int64_t j = 0; j < n; ++j) gb.data[j + l * ldb] = p.b[j + l * p.ldb];
      std::memcpy(gp.data, bb.p, sizeof(float) * b_len);
      for (int64_t road = 0; road < 2; ++road) {
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) gc.data[i + j * ldc] = 0.5f;
        std::vector<float> ref(static_cast<size_t>(ldc * n), 0.5f);
        const float one = 1.0f;
        const int64_t m4 = m / 4 * 4, rest = m - m4, kk = road ? kp : k;
        const float* bsrc = road ? gp.data : gb.data;
        const float* bref = road ? bb.p : p.b.data();
        const int64_t* lb = road ? &S : &ldb;
        const int64_t* lbr = road ? &S : &p.ldb;
        fbuf scratch(64 * kp, 0.0f);
        m4_fn* f = road ? sgemm_kernel_m4_packed_b_unaligned_mc3 : sgemm_kernel_m4_unaligned_mc3;
        f("N", "T", &m4, &p.N, &kk, nullptr, ab.p, &L, bsrc, lb, &one, gc.data, &ldc, scratch.p);
        f("N", "T", &m4, &p.N, &kk, nullptr, ab.p, &L, bref, lbr, &one, ref.data(), &ldc, scratch.p);
        sgemm_kernel_mc3("N", "T", &rest, &p.N, &kk, nullptr, ab.p + (m / 4) * L, &L, bsrc, lb,
                         &one, gc.data + m4, &ldc, road ? 2 : 3);
        sgemm_kernel_mc3("N", "T", &rest, &p.N, &kk, nullptr, ab.p + (m / 4) * L, &L, bref, lbr,
                         &one, ref.data() + m4, &ldc, road ? 2 : 3);
        for (int64_t x = 0; x < ldc * n; ++x) ASSERT_TRUE(same_bits_f(gc.data[x], ref[x])) << road;
      }
    }
}

}  // namespace

}  // namespace test_sgemm_kernels_mc3
