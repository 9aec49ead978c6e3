// SSYRK members of the def target and the reproducible mode: the blocked
// road against a reference program of its order (bitwise), long-double
// accuracy, the untouched other triangle, and the beta/alpha/k edge values.
#include "blas3/s/sgemm.h"
#include "sym_test_util.h"

namespace test_ssyrk {

namespace {

using namespace sym_test;
using qvn::gemm_sig;

struct member {
  target t;
  const char* name;
  qvn::ssyrk_fn* fn;
  gemm_sig<float>* gemm;
};
const member kMembers[] = {
    {target::def, "ssyrk_def", &qvn::def::ssyrk_def, &qvn::def::sgemm_def},
    {target::cbwr, "ssyrk_cbwr", &qvn::cbwr::ssyrk_cbwr, &qvn::cbwr::sgemm_cbwr},
};

// The blocked road as its order reads: beta over the triangle first, then per
// diagonal block (128 for trans N, 64 otherwise) the full square from one
// GEMM with beta 0 whose lower triangle is added, then the rectangle beside
// it by one GEMM with beta 1.
void reference(gemm_sig<float>* gemm, bool upper, bool notrans, int64_t n, int64_t k, float alpha,
               const float* a, int64_t lda, float beta, float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i)
      if (in_tri(upper, i, j) && beta != 1) c[i + j * ldc] = beta == 0 ? 0.0f : c[i + j * ldc] * beta;
  if (alpha == 0) return;
  const int64_t bk = notrans ? 128 : 64, ldw = 128;
  const float zero = 0, one = 1;
  std::vector<float> w(128 * 128);
  for (int64_t d = 0; d < n; d += bk) {
    const int64_t nb = std::min(bk, n - d), r = n - d - nb;
    const float* ad = notrans ? a + d : a + d * lda;
    const float* ar = notrans ? a + d + nb : a + (d + nb) * lda;
    const char* ta = notrans ? "N" : "T";
    const char* tb = notrans ? "T" : "N";
    gemm(ta, tb, &nb, &nb, &k, &alpha, ad, &lda, ad, &lda, &zero, w.data(), &ldw);
    for (int64_t j = 0; j < nb; ++j)
      for (int64_t i = 0; i < nb; ++i)
        if (in_tri(upper, i, j))
          c[d + i + (d + j) * ldc] += upper ? w[j + i * ldw] : w[i + j * ldw];
    if (upper)
      gemm(ta, tb, &nb, &r, &k, &alpha, ad, &lda, ar, &lda, &one, c + d + (d + nb) * ldc, &ldc);
    else
      gemm(ta, tb, &r, &nb, &k, &alpha, ar, &lda, ad, &lda, &one, c + d + nb + d * ldc, &ldc);
  }
}

struct shape {
  int64_t n, k;
  float alpha, beta;
};

// Sizes across the block boundaries of both trans forms (64, 65, 128, 129)
// and a K past the SGEMM's own K block of 112.
const shape kShapes[] = {
    {1, 3, 0.75f, 0.5f},   {5, 7, -1.0f, 1.0f},  {65, 20, -1.0f, 1.0f}, {129, 9, 1.5f, 0.0f},
    {200, 130, -1.0f, 1.0f}, {130, 1, 0.5f, -2.0f},
};

TEST(Ssyrk, MembersMatchTheirOrderAndAreAccurate) {
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyrk", m.name)) continue;
    for (const shape& s : kShapes)
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt) {
          SCOPED_TRACE(::testing::Message() << m.name << " n " << s.n << " k " << s.k << " upper "
                                            << up << " notrans " << nt);
          const int64_t n = s.n, k = s.k, lda = (nt ? n : k) + 3, ldc = n + 2;
          const std::vector<float> a = wide(lda * (nt ? k : n), 11 + static_cast<uint32_t>(n));
          const std::vector<float> c0 = c_with_nan(up, n, ldc, 1, 5 + static_cast<uint32_t>(k));
          std::vector<float> c = c0, cref = c0;
          if (s.beta == 0) std::fill(c.begin(), c.end(), std::numeric_limits<float>::quiet_NaN());
          std::vector<float> cin = c;
          m.fn(up ? "U" : "l", nt ? "n" : "T", &n, &k, &s.alpha, a.data(), &lda, &s.beta, c.data(),
               &ldc, 1, 1);
          reference(m.gemm, up, nt, n, k, s.alpha, a.data(), lda, s.beta, cref.data(), ldc);
          EXPECT_TRUE(outside_kept(up, n, ldc, 1, cin, c));
          if (s.beta != 0) {
            EXPECT_TRUE(same_bits(c, cref));
          } else {
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < n; ++i)
                if (in_tri(up, i, j)) { ASSERT_TRUE(same_bits(c[i + j * ldc], cref[i + j * ldc])); }
          }
          EXPECT_TRUE(real_accurate(up, nt, n, k, s.alpha, a, lda, nullptr, 0, s.beta, c0, c, ldc));
        }
  }
}

// alpha 0 and k 0 touch only the stored triangle and never read A; beta 1
// then touches nothing at all.
TEST(Ssyrk, AlphaZeroAndEmptyKOnlyScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct edge {
    int64_t k;
    float alpha, beta;
  };
  const edge kEdges[] = {{4, 0.0f, 2.0f}, {0, 1.0f, 0.5f}, {4, 0.0f, 0.0f}, {0, -1.0f, 1.0f},
                         {4, 0.0f, 1.0f}};
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyrk", m.name)) continue;
    for (const edge& e : kEdges)
      for (int up = 0; up < 2; ++up) {
        const int64_t n = 70, lda = n, ldc = n + 1;
        const std::vector<float> a(static_cast<size_t>(lda * n), nan);
        std::vector<float> c = c_with_nan(up, n, ldc, 1, 3);
        if (e.beta == 0) c[0] = nan;
        const std::vector<float> c0 = c;
        // A is read only when alpha is not 0.
        const std::vector<float> live = wide(lda * n, 4);
        const float* ap = e.alpha == 0 ? a.data() : live.data();
        m.fn(up ? "U" : "L", "T", &n, &e.k, &e.alpha, ap, &lda, &e.beta, c.data(), &ldc, 1, 1);
        EXPECT_TRUE(outside_kept(up, n, ldc, 1, c0, c)) << m.name;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < n; ++i) {
            if (!in_tri(up, i, j)) continue;
            const float want = e.beta == 0 ? 0.0f : c0[i + j * ldc] * e.beta;
            ASSERT_TRUE(same_bits(c[i + j * ldc], e.beta == 1 ? c0[i + j * ldc] : want))
                << m.name << " k " << e.k << " alpha " << e.alpha << " beta " << e.beta << " at ("
                << i << ", " << j << ")";
          }
      }
  }
}

}  // namespace

}  // namespace test_ssyrk
