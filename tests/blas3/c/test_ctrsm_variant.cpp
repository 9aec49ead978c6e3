// The CTRSM variants of the def target and the reproducible mode, with
// their 64-block and 32-block layers: each equals, bit for bit, the blocked
// solve written from its blocking tables (blocks of 256, 64 and 32 in the
// solve direction, pieces of 1024, a CGEMM update after every block) over
// the road's own CGEMM and the case-kernel references; the answers are
// accurate across block edges; a subnormal part on a non-unit diagonal
// sends the whole problem to the unblocked solver; alpha zero clears B
// without reading A.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blas3/c/cgemm.h"
#include "blas3/c/ctrsm.h"
#include "ctrsm_test_ref.h"
#include "support/targets.h"

namespace test_ctrsm_variant {

namespace {

using ctrsm_ref::cx;
using qvn_test::target;

struct road {
  const char* name;
  target tgt;
  bool def;
  qvn::ctrsm_sig* variant;
  qvn::ctrsm_sig* blocked;
  qvn::ctrsm_sig* diag_blocked;
  qvn::ctrsm_sig* unblocked;
  qvn::gemm_sig<float>* gemm;
};
const road k_roads[] = {
    {"def", target::def, true, &qvn::def::ctrsm_def, &qvn::def::ctrsm_blocked_def,
     &qvn::def::ctrsm_diag_blocked_def, &qvn::def::ctrsm_unblocked_def, &qvn::def::cgemm_def},
    {"cbwr", target::cbwr, false, &qvn::cbwr::ctrsm_cbwr, &qvn::cbwr::ctrsm_blocked_cbwr,
     &qvn::cbwr::ctrsm_diag_blocked_cbwr, &qvn::cbwr::ctrsm_unblocked_cbwr, &qvn::cbwr::cgemm_cbwr},
};

bool up(char c) { return c == 'U' || c == 'u'; }

// The case kernel's reference on one block.
void kernel_ref(const road& r, bool left, char uplo, char trans, char diag, int64_t m, int64_t n,
                const float* a, int64_t lda, float* b, int64_t ldb) {
  const bool nt = ctrsm_ref::is(trans, 'N'), cj = !nt && ctrsm_ref::is(trans, 'C');
  const bool nonunit = diag == 'N' || diag == 'n';
  // The kernels tell C by its letter and treat every other T/C letter as T.
  if (left) {
    if (r.def) ctrsm_ref::left_case<true>(up(uplo), !nt, cj, nonunit, m, n, a, lda, b, ldb);
    else ctrsm_ref::left_case<false>(up(uplo), !nt, cj, nonunit, m, n, a, lda, b, ldb);
  } else if (nt) {
    if (r.def) ctrsm_ref::right_case<true>(up(uplo), false, false, nonunit, m, n, a, lda, b, ldb);
    else ctrsm_ref::right_case<false>(up(uplo), false, false, nonunit, m, n, a, lda, b, ldb);
  } else {
    ctrsm_ref::right_case<false>(up(uplo), true, cj, nonunit, m, n, a, lda, b, ldb);
  }
}

// One level of the blocked solve, as the blocking tables give it: tri is
// 256 (the variant), 64 or 32.
void level_ref(const road& r, int64_t tri, bool left, char uplo, char trans, char diag, int64_t m,
               int64_t n, const float* a, int64_t lda, float* b, int64_t ldb) {
  const bool upper = up(uplo), nt = ctrsm_ref::is(trans, 'N');
  const int64_t T = left ? m : n, O = left ? n : m;
  // Forward: L lower N, L upper T/C, R upper N, R lower T/C.
  const bool forward = left ? (upper != nt) : (upper == nt);
  auto A = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  auto B = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  const float minus_one[2] = {-1.0f, -0.0f}, one[2] = {1.0f, 0.0f};
  const char* ln = tri == 256 ? "N" : "No tranpose";
  const char* pl = tri == 256 ? "N" : "No transpose";
  const char tr[2] = {trans, 0};
  std::vector<std::pair<int64_t, int64_t>> blocks;
  if (forward) {
    for (int64_t d0 = 0; d0 < T; d0 += tri) blocks.push_back({d0, std::min(T - d0, tri)});
  } else {
    for (int64_t end = T; end > 0; end -= tri) {
      const int64_t t = std::min(end, tri);
      blocks.push_back({end - t, t});
    }
  }
  for (auto [d0, t] : blocks)
    for (int64_t e0 = 0; e0 < O; e0 += 1024) {
      const int64_t e = std::min(O - e0, int64_t{1024}), rest = T - d0 - t;
      if (tri == 32) {
        if (left) kernel_ref(r, true, uplo, trans, diag, t, e, A(d0, d0), lda, B(d0, e0), ldb);
        else kernel_ref(r, false, uplo, trans, diag, e, t, A(d0, d0), lda, B(e0, d0), ldb);
      } else {
        const int64_t below = tri == 256 && !(left && upper && nt) && left ? 32 : tri == 256 ? 64 : 32;
        if (left) level_ref(r, below, true, uplo, trans, diag, t, e, A(d0, d0), lda, B(d0, e0), ldb);
        else level_ref(r, below, false, uplo, trans, diag, e, t, A(d0, d0), lda, B(e0, d0), ldb);
      }
      int64_t gm, gn, k = t;
      const float *x, *y;
      float* c;
      const char *ta, *tb;
      if (left) {
        y = B(d0, e0), gn = e, tb = pl;
        ta = nt ? ln : tr;
        if (upper && nt) x = A(0, d0), gm = d0, c = B(0, e0);
        else if (!upper && nt) x = A(d0 + t, d0), gm = rest, c = B(d0 + t, e0);
        else if (upper) x = A(d0, d0 + t), gm = rest, c = B(d0 + t, e0);
        else x = A(d0, 0), gm = d0, c = B(0, e0);
        r.gemm(ta, tb, &gm, &gn, &k, minus_one, x, &lda, y, &ldb, one, c, &ldb);
      } else {
        x = B(e0, d0), gm = e, ta = pl;
        tb = nt ? pl : tr;
        if (upper && nt) y = A(d0, d0 + t), gn = rest, c = B(e0, d0 + t);
        else if (!upper && nt) y = A(d0, 0), gn = d0, c = B(e0, 0);
        else if (upper) y = A(0, d0), gn = d0, c = B(e0, 0);
        else y = A(d0 + t, d0), gn = rest, c = B(e0, d0 + t);
        r.gemm(ta, tb, &gm, &gn, &k, minus_one, x, &ldb, y, &lda, one, c, &ldb);
      }
    }
}

void call(qvn::ctrsm_sig* f, char s, char u, char t, char d, int64_t m, int64_t n, const float* al,
          const float* a, int64_t lda, float* b, int64_t ldb) {
  f(&s, &u, &t, &d, &m, &n, al, a, &lda, b, &ldb, 1, 1, 1, 1);
}

const char k_sides[] = {'L', 'R'}, k_uplos[] = {'U', 'L'}, k_trans[] = {'N', 'T', 'C'},
           k_diags[] = {'N', 'U'};

// Every case through the variant: sizes across the 32, 64 and 256 edges,
// alpha not one (B scaled first); bitwise against the blocked reference,
// accurate in long double.
TEST(CtrsmVariant, MatchesBlockedReferenceInEveryCase) {
  const int64_t sizes[][2] = {{45, 3}, {3, 70}, {300, 2}, {2, 300}};
  const float al[2] = {0.5f, -1.5f};
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    for (char s : k_sides) for (char u : k_uplos) for (char t : k_trans) for (char d : k_diags)
      for (const auto& sz : sizes) {
        const int64_t M = sz[0], N = sz[1], T = s == 'L' ? M : N;
        if (T < 40) continue;
        const int64_t lda = T + 1, ldb = M + 2;
        std::vector<float> a(2 * lda * T);
        ctrsm_ref::fill_triangle(a.data(), T, lda, static_cast<uint32_t>(T));
        ctrsm_ref::placed b(2 * ldb * N, 2), want(2 * ldb * N, 2);
        ctrsm_ref::fill_wide(b.p, 2 * ldb * N, static_cast<uint32_t>(M * 3 + N));
        std::vector<float> b0(b.p, b.p + 2 * ldb * N);
        // The reference: scale as the variant does, then the levels.
        for (int64_t i = 0; i < ldb * N; ++i) {
          const cx v = {b0[2 * i], b0[2 * i + 1]};
          want.p[2 * i] = al[0] * v.re + (-v.im) * al[1];
          want.p[2 * i + 1] = al[0] * v.im + v.re * al[1];
        }
        call(r.variant, s, u, t, d, M, N, al, a.data(), lda, b.p, ldb);
        level_ref(r, 256, s == 'L', u, t, d, M, N, a.data(), lda, want.p, ldb);
        for (int64_t j = 0; j < N; ++j)
          ASSERT_TRUE(ctrsm_ref::same_bits(b.p + 2 * j * ldb, want.p + 2 * j * ldb, 2 * M))
              << r.name << " " << s << u << t << d << " m=" << M << " n=" << N << " column " << j;
        EXPECT_LT(ctrsm_ref::residual(s, u, t, d, M, N, cx{al[0], al[1]}, a.data(), lda, b0.data(),
                                      b.p, ldb),
                  1e-5L)
            << r.name << s << u << t << d;
      }
  }
}

// The layers on their own: pieces of 1024 across (side right, 2000 rows),
// a backward 40-column solve that the 32-block layer cuts 8 + 32.
TEST(CtrsmVariant, LayersMatchTheirReference) {
  struct lc {
    bool blocked;
    char s, u, t;
    int64_t m, n;
  };
  const lc cases[] = {{true, 'R', 'U', 'N', 2000, 64}, {false, 'R', 'U', 'T', 5, 40},
                      {false, 'L', 'L', 'C', 256, 3}, {true, 'L', 'U', 'N', 1, 4}};
  const float one[2] = {1.0f, 0.0f};
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    for (const lc& c : cases) {
      const int64_t T = c.s == 'L' ? c.m : c.n, lda = T, ldb = c.m;
      std::vector<float> a(2 * lda * T), b(2 * ldb * c.n);
      ctrsm_ref::fill_triangle(a.data(), T, lda, 21);
      ctrsm_ref::fill_wide(b.data(), 2 * ldb * c.n, 22);
      std::vector<float> want = b;
      call(c.blocked ? r.blocked : r.diag_blocked, c.s, c.u, c.t, 'N', c.m, c.n, one, a.data(), lda,
           b.data(), ldb);
      level_ref(r, c.blocked ? 64 : 32, c.s == 'L', c.u, c.t, 'N', c.m, c.n, a.data(), lda,
                want.data(), ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b.data(), want.data(), 2 * ldb * c.n))
          << r.name << c.s << c.u << c.t << c.m << "x" << c.n;
    }
  }
}

// A subnormal part on a non-unit diagonal (last position) sends the whole
// problem, alpha unapplied, to the unblocked solver; on a unit diagonal, or
// off the diagonal, it does not. The reproducible road ignores placement.
TEST(CtrsmVariant, SubnormalDiagonalAndPlacement) {
  const float al[2] = {1.25f, 0.5f};
  const float sub = std::ldexp(1.0f, -130);
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    for (char s : k_sides) for (char t : k_trans) {
      const int64_t M = s == 'L' ? 70 : 5, N = s == 'L' ? 5 : 70, T = 70, lda = T, ldb = M;
      std::vector<float> a(2 * lda * T);
      ctrsm_ref::fill_triangle(a.data(), T, lda, 31);
      a[2 * ((T - 1) + (T - 1) * lda) + 1] = sub;
      std::vector<float> b(2 * ldb * N);
      ctrsm_ref::fill_wide(b.data(), 2 * ldb * N, 32);
      std::vector<float> want = b;
      call(r.variant, s, 'U', t, 'N', M, N, al, a.data(), lda, b.data(), ldb);
      call(r.unblocked, s, 'U', t, 'N', M, N, al, a.data(), lda, want.data(), ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b.data(), want.data(), 2 * ldb * N)) << r.name << s << t;
      // The same matrix on the blocked road differs from the unblocked one.
      a[2 * ((T - 1) + (T - 1) * lda) + 1] = 0.5f;
      std::vector<float> b2(2 * ldb * N), w2;
      ctrsm_ref::fill_wide(b2.data(), 2 * ldb * N, 32);
      w2 = b2;
      call(r.variant, s, 'U', t, 'N', M, N, al, a.data(), lda, b2.data(), ldb);
      call(r.unblocked, s, 'U', t, 'N', M, N, al, a.data(), lda, w2.data(), ldb);
      EXPECT_FALSE(ctrsm_ref::same_bits(b2.data(), w2.data(), 2 * ldb * N)) << r.name << s << t;
    }
    if (!r.def) {
      const int64_t M = 300, N = 9, lda = M, ldb = M;
      std::vector<float> a(2 * lda * M);
      ctrsm_ref::fill_triangle(a.data(), M, lda, 41);
      ctrsm_ref::placed b0(2 * ldb * N, 0), b2(2 * ldb * N, 2);
      ctrsm_ref::fill_wide(b0.p, 2 * ldb * N, 42);
      std::copy(b0.p, b0.p + 2 * ldb * N, b2.p);
      call(r.variant, 'L', 'L', 'C', 'N', M, N, al, a.data(), lda, b0.p, ldb);
      call(r.variant, 'L', 'L', 'C', 'N', M, N, al, a.data(), lda, b2.p, ldb);
      EXPECT_TRUE(ctrsm_ref::same_bits(b0.p, b2.p, 2 * ldb * N));
    }
  }
}

// alpha zero: B all +0.0 (NaN included), A not read (null); N = 0 reads
// nothing; alpha (1, -0) leaves B unscaled; alpha NaN spreads NaN; lower-
// case words decode by their first letter.
TEST(CtrsmVariant, AlphaAndLetters) {
  const float qnan = std::numeric_limits<float>::quiet_NaN();
  for (const road& r : k_roads) {
    if (!qvn_test::can_run_case(r.tgt, "road", r.name)) continue;
    const float z[2] = {0.0f, -0.0f};
    float b[8] = {qnan, 1, 2, 3, 4, qnan, 6, 7};
    call(r.variant, 'L', 'U', 'N', 'U', 2, 2, z, nullptr, 2, b, 2);
    for (float v : b) EXPECT_TRUE(v == 0.0f && !std::signbit(v)) << r.name;
    float c[2] = {qnan, 5};
    call(r.variant, 'R', 'U', 'N', 'N', 4, 0, z, nullptr, 1, c, 1);
    EXPECT_TRUE(std::isnan(c[0]) && c[1] == 5.0f);

    const int64_t M = 40, N = 3, lda = M, ldb = M;
    std::vector<float> a(2 * lda * M), b1(2 * ldb * N);
    ctrsm_ref::fill_triangle(a.data(), M, lda, 51);
    ctrsm_ref::fill_wide(b1.data(), 2 * ldb * N, 52);
    std::vector<float> b2 = b1, b3 = b1;
    const float one_m0[2] = {1.0f, -0.0f}, one[2] = {1.0f, 0.0f}, nan_al[2] = {qnan, 0.0f};
    const char s[] = "left", u[] = "upper", t[] = "c", d[] = "non-unit";
    r.variant(s, u, t, d, &M, &N, one_m0, a.data(), &lda, b1.data(), &ldb, 4, 5, 1, 8);
    call(r.variant, 'L', 'U', 'C', 'N', M, N, one, a.data(), lda, b2.data(), ldb);
    EXPECT_TRUE(ctrsm_ref::same_bits(b1.data(), b2.data(), 2 * ldb * N)) << r.name;
    call(r.variant, 'L', 'U', 'C', 'N', M, N, nan_al, a.data(), lda, b3.data(), ldb);
    for (float v : b3) ASSERT_TRUE(std::isnan(v)) << r.name;
  }
}

}  // namespace

}  // namespace test_ctrsm_variant
