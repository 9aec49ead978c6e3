// SSYR2K members: the blocked roads (SSE form and avx form) against
// reference programs of their orders (bitwise), the avx unblocked loops
// against theirs, long-double accuracy, the untouched other triangle, the
// edge values of alpha, beta and k, and the avx fallback without a buffer.
#include "blas3/s/sgemm.h"
#include "runtime/mem.h"
#include "sym_test_util.h"

namespace test_ssyr2k {

namespace {

using namespace sym_test;
using qvn::gemm_sig;

struct member {
  target t;
  const char* name;
  qvn::ssyr2k_fn* fn;
  gemm_sig<float>* gemm;
  bool sse;  // beta in a pass of its own, lower panels below the block
};
const member kMembers[] = {
    {target::def, "ssyr2k_def", &qvn::def::ssyr2k_def, &qvn::def::sgemm_def, true},
    {target::cbwr, "ssyr2k_cbwr", &qvn::cbwr::ssyr2k_cbwr, &qvn::cbwr::sgemm_cbwr, true},
    {target::mc, "ssyr2k_mc", &qvn::mc::ssyr2k_mc, &qvn::mc::sgemm_mc, true},
    {target::mc3, "ssyr2k_mc3", &qvn::mc3::ssyr2k_mc3, &qvn::mc3::sgemm_mc3, true},
    {target::avx, "ssyr2k_avx", &qvn::avx::ssyr2k_avx, &qvn::avx::sgemm_avx, false},
};

// The blocked road as its order reads (blocks of 128; per block the square
// alpha*X*Y' from one GEMM with beta 0, folded as (c + W(r, j)) + W(j, r),
// then the two panel products).
void blocked_reference(const member& m, bool upper, bool notrans, int64_t n, int64_t k,
                       float alpha, const float* a, int64_t lda, const float* b, int64_t ldb,
                       float beta, float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  auto scale = [&] {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i)
        if (in_tri(upper, i, j)) c[i + j * ldc] = beta == 0 ? 0.0f : c[i + j * ldc] * beta;
  };
  if (m.sse || alpha == 0) scale();
  if (alpha == 0) return;
  const int64_t ldw = 128;
  const float zero = 0, one = 1;
  const float* b1 = m.sse ? &one : &beta;
  std::vector<float> w(128 * 128);
  auto row = [&](const float* x, int64_t ld, int64_t p) { return notrans ? x + p : x + p * ld; };
  const char* ta = notrans ? "N" : "T";
  const char* tb = notrans ? "T" : "N";
  for (int64_t i0 = 0; i0 < n; i0 += 128) {
    const int64_t nb = std::min<int64_t>(128, n - i0), r = n - i0 - nb;
    m.gemm(ta, tb, &nb, &nb, &k, &alpha, row(a, lda, i0), &lda, row(b, ldb, i0), &ldb, &zero, w.data(), &ldw);
    for (int64_t j = 0; j < nb; ++j)
      for (int64_t i = 0; i < nb; ++i) {
        if (!in_tri(upper, i, j)) continue;
        float& e = c[i0 + i + (i0 + j) * ldc];
        const float x = w[i + j * ldw], y = w[j + i * ldw];
        if (m.sse || beta == 1) e = (e + x) + y;
        else if (beta == 0) e = x + y;
        else e = (beta * e + x) + y;
      }
    if (upper) {
      float* cp = c + i0 + (i0 + nb) * ldc;
      m.gemm(ta, tb, &nb, &r, &k, &alpha, row(a, lda, i0), &lda, row(b, ldb, i0 + nb), &ldb, b1, cp, &ldc);
      m.gemm(ta, tb, &nb, &r, &k, &alpha, row(b, ldb, i0), &ldb, row(a, lda, i0 + nb), &lda, &one, cp, &ldc);
    } else if (notrans && !m.sse) {
      m.gemm("N", "T", &nb, &i0, &k, &alpha, a + i0, &lda, b, &ldb, b1, c + i0, &ldc);
      m.gemm("N", "T", &nb, &i0, &k, &alpha, b + i0, &ldb, a, &lda, &one, c + i0, &ldc);
    } else {
      float* cp = c + i0 + nb + i0 * ldc;
      m.gemm(ta, tb, &r, &nb, &k, &alpha, row(a, lda, i0 + nb), &lda, row(b, ldb, i0), &ldb, b1, cp, &ldc);
      m.gemm(ta, tb, &r, &nb, &k, &alpha, row(b, ldb, i0 + nb), &ldb, row(a, lda, i0), &lda, &one, cp, &ldc);
    }
  }
}

// The avx unblocked loops. Trans N: per column the beta step, then per l
// (skipped when A(j, l) and B(j, l) are both zero) c := (c + t1*A(i, l)) +
// t2*B(i, l). Transposed: s1 in two 8-lane vectors (first and last eight of
// each group of 16, added lane by lane at the end), s2 in one vector taking
// both halves per group, each reduced as ((x0+x4)+(x2+x6))+((x1+x5)+(x3+x7)),
// the tail added in order; c := alpha*(s1 + s2) [+ beta*c].
void unblocked_reference(bool upper, bool notrans, int64_t n, int64_t k, float alpha,
                         const float* a, int64_t lda, const float* b, int64_t ldb, float beta,
                         float* c, int64_t ldc) {
  if ((alpha == 0 || k == 0) && beta == 1) return;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_tri(upper, i, j)) continue;
      float& e = c[i + j * ldc];
      if (alpha == 0) {
        e = beta == 0 ? 0.0f : e * beta;
        continue;
      }
      if (notrans) {
        if (beta == 0) e = 0.0f;
        else if (beta != 1) e = e * beta;
        for (int64_t l = 0; l < k; ++l) {
          if (a[j + l * lda] == 0 && b[j + l * ldb] == 0) continue;
          const float t1 = alpha * b[j + l * ldb], t2 = alpha * a[j + l * lda];
          e = (e + t1 * a[i + l * lda]) + t2 * b[i + l * ldb];
        }
        continue;
      }
      const float *ai = a + i * lda, *bi = b + i * ldb, *aj = a + j * lda, *bj = b + j * ldb;
      float lo[8] = {}, hi[8] = {}, u[8] = {}, s1 = 0, s2 = 0;
      const int64_t g16 = k / 16 * 16;
      for (int64_t g = 0; g < g16; g += 16)
        for (int q = 0; q < 8; ++q) {
          lo[q] += ai[g + q] * bj[g + q];
          hi[q] += ai[g + 8 + q] * bj[g + 8 + q];
          u[q] = (u[q] + bi[g + q] * aj[g + q]) + bi[g + 8 + q] * aj[g + 8 + q];
        }
      if (g16 > 0) {
        for (int q = 0; q < 8; ++q) lo[q] += hi[q];
        s1 = ((lo[0] + lo[4]) + (lo[2] + lo[6])) + ((lo[1] + lo[5]) + (lo[3] + lo[7]));
        s2 = ((u[0] + u[4]) + (u[2] + u[6])) + ((u[1] + u[5]) + (u[3] + u[7]));
      }
      for (int64_t l = g16; l < k; ++l) s1 += ai[l] * bj[l], s2 += bi[l] * aj[l];
      const float t = alpha * (s1 + s2);
      e = beta == 0 ? t : t + beta * e;
    }
}

struct shape {
  int64_t n, k;
  float alpha, beta;
};
// n 1, 128 (one block), 129 and 300 (blocks 128, 128, 44); k across the
// unblocked loops' groups of 16 (15, 16, 17, 33).
const shape kShapes[] = {{1, 3, 0.75f, 0.5f},  {128, 16, -1.0f, 1.0f}, {129, 17, 1.0f, 0.0f},
                         {300, 33, 0.5f, -2.0f}, {20, 15, 1.0f, 1.0f},  {9, 0, 1.0f, 0.5f}};

void run_case(const member* m, bool unblocked, const shape& s, bool up, bool nt) {
  const int64_t n = s.n, k = s.k, rows = nt ? n : k, cols = nt ? k : n;
  const int64_t lda = std::max<int64_t>(rows, 1) + 1, ldb = std::max<int64_t>(rows, 1) + 3, ldc = n + 2;
  const std::vector<float> a = wide(lda * std::max<int64_t>(cols, 1), 31 + static_cast<uint32_t>(n));
  const std::vector<float> b = wide(ldb * std::max<int64_t>(cols, 1), 41 + static_cast<uint32_t>(k));
  const std::vector<float> c0 = c_with_nan(up, n, ldc, 1, 7);
  std::vector<float> c = c0, cref = c0;
  if (s.beta == 0)
    for (int64_t j = 0; j < n; ++j) c[j + j * ldc] = cref[j + j * ldc] = std::numeric_limits<float>::infinity();
  const std::vector<float> cin = c;
  if (unblocked) {
    qvn::avx::ssyr2k_unblocked_avx(up ? "u" : "L", nt ? "N" : "c", &n, &k, &s.alpha, a.data(), &lda,
                                   b.data(), &ldb, &s.beta, c.data(), &ldc, 1, 1);
    unblocked_reference(up, nt, n, k, s.alpha, a.data(), lda, b.data(), ldb, s.beta, cref.data(), ldc);
  } else {
    m->fn(up ? "U" : "l", nt ? "n" : "T", &n, &k, &s.alpha, a.data(), &lda, b.data(), &ldb, &s.beta,
          c.data(), &ldc, 1, 1);
    blocked_reference(*m, up, nt, n, k, s.alpha, a.data(), lda, b.data(), ldb, s.beta, cref.data(), ldc);
  }
  EXPECT_TRUE(outside_kept(up, n, ldc, 1, cin, c));
  EXPECT_TRUE(same_bits(c, cref));
  EXPECT_TRUE(real_accurate(up, nt, n, k, s.alpha, a, lda, &b, ldb, s.beta, c0, c, ldc));
}

TEST(Ssyr2k, MembersMatchTheirOrderAndAreAccurate) {
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyr2k", m.name)) continue;
    for (const shape& s : kShapes)
      for (int up = 0; up < 2; ++up)
        for (int nt = 0; nt < 2; ++nt) {
          SCOPED_TRACE(::testing::Message() << m.name << " n " << s.n << " k " << s.k << " upper "
                                            << up << " notrans " << nt);
          run_case(&m, false, s, up, nt);
        }
  }
}

TEST(Ssyr2k, AvxUnblockedLoopsMatchTheirOrder) {
  QVN_REQUIRE_TARGET(target::avx);
  for (const shape& s : kShapes)
    for (int up = 0; up < 2; ++up)
      for (int nt = 0; nt < 2; ++nt) {
        SCOPED_TRACE(::testing::Message() << "n " << s.n << " k " << s.k << " upper " << up
                                          << " notrans " << nt);
        run_case(nullptr, true, s, up, nt);
      }
}

// alpha 0 scales only the stored triangle (beta 0 clears NaN there), never
// reading A or B; beta 1 with alpha 0 or k 0 changes nothing; the avx
// member without a work buffer gives its unblocked loops' bits.
TEST(Ssyr2k, EdgesAndNoBufferFallback) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t n = 140, k = 6, ldc = n;
  const std::vector<float> poison(static_cast<size_t>(n * n), nan);
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssyr2k edges", m.name)) continue;
    for (int up = 0; up < 2; ++up) {
      const std::vector<float> c0 = c_with_nan(up, n, ldc, 1, 2);
      for (float beta : {2.0f, 0.0f, 1.0f}) {
        std::vector<float> c = c0;
        c[up ? 0 : n - 1] = nan;  // inside the triangle: cleared by beta 0
        const std::vector<float> cin = c;
        const float alpha = 0;
        m.fn(up ? "U" : "L", "N", &n, &k, &alpha, poison.data(), &n, poison.data(), &n, &beta,
             c.data(), &ldc, 1, 1);
        EXPECT_TRUE(outside_kept(up, n, ldc, 1, cin, c)) << m.name;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < n; ++i)
            if (in_tri(up, i, j)) {
              const float x = cin[i + j * ldc];
              ASSERT_TRUE(same_bits(c[i + j * ldc], beta == 1 ? x : beta == 0 ? 0.0f : x * beta))
                  << m.name << " beta " << beta << " at (" << i << ", " << j << ")";
            }
      }
    }
  }
  if (!qvn_test::can_run_case(target::avx, "ssyr2k fallback", "ssyr2k_avx")) return;
  const std::vector<float> a = wide(n * k, 5), b = wide(n * k, 6);
  for (int up = 0; up < 2; ++up)
    for (int nt = 0; nt < 2; ++nt) {
      const int64_t ld = nt ? n : k;
      std::vector<float> c = c_with_nan(up, n, ldc, 1, 3), cu = c;
      const float alpha = -1.0f, beta = 0.5f;
      qvn::mem_test_fail_after(0);
      qvn::avx::ssyr2k_avx(up ? "U" : "L", nt ? "N" : "T", &n, &k, &alpha, a.data(), &ld, b.data(), &ld,
                           &beta, c.data(), &ldc, 1, 1);
      qvn::mem_test_fail_after(-1);
      qvn::avx::ssyr2k_unblocked_avx(up ? "U" : "L", nt ? "N" : "T", &n, &k, &alpha, a.data(), &ld,
                                     b.data(), &ld, &beta, cu.data(), &ldc, 1, 1);
      EXPECT_TRUE(same_bits(c, cu)) << "upper " << up << " notrans " << nt;
    }
}

}  // namespace

}  // namespace test_ssyr2k
