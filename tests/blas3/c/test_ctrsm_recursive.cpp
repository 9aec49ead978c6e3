// The recursive CTRSM solvers (the avx and mc3 roads share one template per
// side), driven here over stand-ins for the target pieces: a leaf driver
// that solves its block with the unblocked reference and records what it
// was handed, and GEMM stand-ins that compute C := C - opa(P)*opb(Q) and
// record their calls. Every case and orientation solves correctly over
// multi-level tables; the documented cuts, levels and updates come out in
// order; the kernel object's block sizes are reset before each blocked
// update and a null object sends updates to the plain GEMM.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#ifndef QVN_CPU_TARGET
#define QVN_CPU_TARGET rec_test
#endif
#include "blas3/c/ctrsm_recursive_body.h"
#include "ctrsm_test_ref.h"

namespace test_ctrsm_recursive {

namespace {

using ctrsm_ref::cx;

struct leaf_call {
  int64_t m, n, level, row, col;  // block origin in B (row, col)
  float alpha_re;
};
struct gemm_call {
  std::string ta, tb;
  int64_t m, n, k;
  bool blocked;
};

struct record {
  bool left = true;
  char uplo = 'L', trans = 'N', diag = 'N';
  const float* b0 = nullptr;
  int64_t ldb = 1;
  std::vector<leaf_call> leaves;
  std::vector<gemm_call> gemms;
  int64_t blocks_at_update = -1;  // mb of the kernel object seen by the last blocked update
};
record rec;

void gemm_body(const char* ta, const char* tb, const int64_t* m, const int64_t* n, const int64_t* k,
               const float* al, const float* p, const int64_t* ldp, const float* q,
               const int64_t* ldq, const float* be, float* c, const int64_t* ldc) {
  EXPECT_TRUE(al[0] == -1.0f && al[1] == 0.0f && be[0] == 1.0f && be[1] == 0.0f);
  auto op = [](const float* x, int64_t ld, char t, int64_t i, int64_t j) {
    const float* e = t == 'N' ? x + 2 * (i + j * ld) : x + 2 * (j + i * ld);
    return cx{e[0], t == 'C' ? -e[1] : e[1]};
  };
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double sr = 0, si = 0;
      for (int64_t l = 0; l < *k; ++l) {
        const cx x = op(p, *ldp, *ta, i, l), y = op(q, *ldq, *tb, l, j);
        sr += double(x.re) * y.re - double(x.im) * y.im;
        si += double(x.re) * y.im + double(x.im) * y.re;
      }
      float* e = c + 2 * (i + j * *ldc);
      e[0] = float(e[0] - sr), e[1] = float(e[1] - si);
    }
}

struct policy {
  static void leaf(const char* upper, const char* notrans, const char* trans_t, const char* diag,
                   const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                   const int64_t* lda, float* b, const int64_t* ldb, int64_t level,
                   const int64_t*, const qvn::l3_block_level*, qvn::l3_kobj<float>*) {
    const int64_t off = (b - rec.b0) / 2;
    rec.leaves.push_back({*m, *n, level, off % rec.ldb, off / rec.ldb, alpha[0]});
    const char u = *upper ? 'U' : 'L', t = *notrans ? 'N' : *trans_t ? 'T' : 'C';
    ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>(rec.left ? 'L' : 'R', u, t, *diag, *m, *n,
                                              cx{1.0f, 0.0f}, a, *lda, b, *ldb);
  }
  static void blocked(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                      const int64_t* k, const float* al, const float* p, const int64_t* ldp,
                      const float* q, const int64_t* ldq, const float* be, float* c,
                      const int64_t* ldc, int32_t strategy, qvn::l3_kobj<float>* ko) {
    EXPECT_EQ(strategy, ko->strategy);
    rec.blocks_at_update = ko->mb + ko->nb + ko->kb;
    rec.gemms.push_back({ta, tb, *m, *n, *k, true});
    gemm_body(ta, tb, m, n, k, al, p, ldp, q, ldq, be, c, ldc);
  }
  static void plain(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                    const int64_t* k, const float* al, const float* p, const int64_t* ldp,
                    const float* q, const int64_t* ldq, const float* be, float* c,
                    const int64_t* ldc) {
    rec.gemms.push_back({ta, tb, *m, *n, *k, false});
    gemm_body(ta, tb, m, n, k, al, p, ldp, q, ldq, be, c, ldc);
  }
};

// Solves with the recursive solver of the side, starting at level 0.
void solve(bool left, char u, char t, char d, int64_t M, int64_t N, const float* a, int64_t lda,
           float* b, int64_t ldb, std::vector<qvn::l3_block_level> levels, int64_t start,
           qvn::l3_kobj<float>* ko) {
  rec = record{};
  rec.left = left, rec.b0 = b, rec.ldb = ldb;
  const char upper = u == 'U', nt = t == 'N', tt = t == 'T';
  const int64_t last = static_cast<int64_t>(levels.size()) - 1;
  const float one[2] = {1.0f, 0.0f};
  auto f = left ? &qvn::rec_test::ctrsm_rec::left<policy> : &qvn::rec_test::ctrsm_rec::right<policy>;
  f(&upper, &nt, &tt, &d, &M, &N, one, a, &lda, b, &ldb, start, &last, levels.data(), ko);
}

// All cases, both orientations of the updates, three-level tables whose
// blocks do not divide the sizes: the solution is accurate.
TEST(CtrsmRecursive, SolvesEveryCase) {
  for (bool left : {true, false}) for (char u : {'U', 'L'}) for (char t : {'N', 'T', 'C'})
    for (int64_t rp : {0, 1}) {
      const int64_t M = left ? 70 : 9, N = left ? 9 : 70, T = 70, lda = T + 1, ldb = M + 2;
      std::vector<float> a(2 * lda * T), b(2 * ldb * N);
      ctrsm_ref::fill_triangle(a.data(), T, lda, 71);
      ctrsm_ref::fill_wide(b.data(), 2 * ldb * N, 72);
      const std::vector<float> b0 = b;
      std::vector<qvn::l3_block_level> lv = {{left ? 32 : 4, left ? 4 : 32, rp, nullptr, nullptr},
                                             {left ? 12 : 3, left ? 3 : 12, rp, nullptr, nullptr},
                                             {left ? 5 : -1, left ? 3 : 5, rp, nullptr, nullptr}};
      solve(left, u, t, 'N', M, N, a.data(), lda, b.data(), ldb, lv, 0, nullptr);
      EXPECT_LT(ctrsm_ref::residual(left ? 'L' : 'R', u, t, 'N', M, N, cx{1.0f, 0.0f}, a.data(),
                                    lda, b0.data(), b.data(), ldb),
                1e-5L)
          << left << u << t << rp;
      for (const leaf_call& c : rec.leaves) {
        EXPECT_EQ(c.level, 2);
        EXPECT_LE(left ? c.m : c.n, 5);
        EXPECT_EQ(c.alpha_re, 1.0f);
      }
    }
}

// The avx table, side left, M = 300, A lower, op N: level 0 cuts 0-127,
// 128-255 and 256-299, level 1 hands each whole to the leaf (index 1), and
// after each of the first two blocks one GEMM updates all rows below it.
// With a kernel object the updates are blocked, with its sizes reset.
TEST(CtrsmRecursive, DocumentedCutsSideLeft) {
  const int64_t M = 300, N = 3, lda = M, ldb = M;
  std::vector<float> a(2 * lda * M), b(2 * ldb * N);
  ctrsm_ref::fill_triangle(a.data(), M, lda, 81);
  ctrsm_ref::fill_wide(b.data(), 2 * ldb * N, 82);
  qvn::l3_kobj<float> ko{};
  ko.strategy = 0, ko.mb = ko.nb = ko.kb = 7;
  solve(true, 'L', 'N', 'U', M, N, a.data(), lda, b.data(), ldb,
        {{128, 512, 0, nullptr, nullptr}, {128, 512, 0, nullptr, nullptr}}, 0, &ko);
  ASSERT_EQ(rec.leaves.size(), 3u);
  const int64_t rows[] = {0, 128, 256}, sizes[] = {128, 128, 44};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.leaves[i].row, rows[i]);
    EXPECT_EQ(rec.leaves[i].m, sizes[i]);
    EXPECT_EQ(rec.leaves[i].level, 1);
  }
  ASSERT_EQ(rec.gemms.size(), 2u);
  EXPECT_EQ(rec.gemms[0].m, 172);
  EXPECT_EQ(rec.gemms[1].m, 44);
  EXPECT_TRUE(rec.gemms[0].blocked && rec.gemms[1].blocked);
  EXPECT_EQ(rec.blocks_at_update, 0);

  // The mc3 table, M = 20, A lower, op T, starting at level 2: blocks 12-19,
  // 4-11, 0-3 bottom first, the rows above updated with "T" after the first
  // two; no kernel object: the plain GEMM.
  std::vector<float> b2(2 * 20 * 2);
  ctrsm_ref::fill_wide(b2.data(), 2 * 20 * 2, 83);
  solve(true, 'L', 'T', 'N', 20, 2, a.data(), lda, b2.data(), 20,
        {{256, 1000, 1, nullptr, nullptr}, {32, 1000, 1, nullptr, nullptr},
         {8, 1000, 1, nullptr, nullptr}},
        2, nullptr);
  ASSERT_EQ(rec.leaves.size(), 3u);
  EXPECT_EQ(rec.leaves[0].row, 12);
  EXPECT_EQ(rec.leaves[1].row, 4);
  EXPECT_EQ(rec.leaves[2].row, 0);
  ASSERT_EQ(rec.gemms.size(), 2u);
  for (const gemm_call& g : rec.gemms) EXPECT_TRUE(g.ta == "T" && g.tb == "N" && !g.blocked);
  EXPECT_EQ(rec.gemms[0].m, 12);
  EXPECT_EQ(rec.gemms[1].m, 4);
}

// Side right: diagonal blocks outer, row blocks inner, alpha one handed to
// the next steps; the mc3-like all-rows block (-1).
TEST(CtrsmRecursive, DocumentedCutsSideRight) {
  const int64_t M = 5, N = 40, lda = N, ldb = M;
  std::vector<float> a(2 * lda * N), b(2 * ldb * N);
  ctrsm_ref::fill_triangle(a.data(), N, lda, 91);
  ctrsm_ref::fill_wide(b.data(), 2 * ldb * N, 92);
  // Upper, op N, forward: columns 0-15, 16-31, 32-39; rows in blocks of 2.
  solve(false, 'U', 'N', 'N', M, N, a.data(), lda, b.data(), ldb,
        {{2, 16, 1, nullptr, nullptr}, {-1, 16, 1, nullptr, nullptr}}, 0, nullptr);
  ASSERT_EQ(rec.leaves.size(), 9u);
  EXPECT_EQ(rec.leaves[0].col, 0);
  EXPECT_EQ(rec.leaves[2].row, 4);
  EXPECT_EQ(rec.leaves[2].m, 1);
  EXPECT_EQ(rec.leaves[3].col, 16);
  EXPECT_EQ(rec.leaves[8].col, 32);
  EXPECT_EQ(rec.leaves[8].n, 8);
  // Updates after each solve of the first two columns blocks, one per row block.
  EXPECT_EQ(rec.gemms.size(), 6u);
  // All rows at once when the level says -1.
  ctrsm_ref::fill_wide(b.data(), 2 * ldb * N, 92);
  solve(false, 'L', 'C', 'N', M, N, a.data(), lda, b.data(), ldb,
        {{-1, 16, 0, nullptr, nullptr}, {-1, 16, 0, nullptr, nullptr}}, 0, nullptr);
  ASSERT_EQ(rec.leaves.size(), 3u);
  for (const leaf_call& c : rec.leaves) EXPECT_EQ(c.m, M);
  for (const gemm_call& g : rec.gemms) EXPECT_TRUE(g.ta == "N" && g.tb == "C");
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_ctrsm_recursive
