// The mc3 DTRSM leaf drivers: every side, triangle, transposition and
// diagonal solved (long double residual) with the real callees, the calls
// they make on the documented shapes (recording stand-ins that forward to
// the real routines), the subnormal screening, and the copy stride.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrsm.h"
#include "blas3/d/mc3/dtrsm_leaf_body.h"
#include "blas3/d/mc3/dtrsm_leaf_mc3.h"
#include "dtrxm_mc3_util.h"
#include "support/arrays.h"
#include "support/targets.h"

namespace test_dtrsm_leaf_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::aligned_doubles;
using qvn_test::target;

// The work areas of a level table of two.
struct areas {
  aligned_doubles tri{1056 + 64}, copy{130176 + 64};
  qvn::dtrsm_level lv[2];
  areas() {
    for (auto& l : lv) l = {32, 32, 0, tri.p, copy.p, 1024};
  }
};

void solve(bool left, const tri_case& c, int64_t m, int64_t n, const tri& t, double* b,
           int64_t ldb, areas& w) {
  const char up = c.upper, nt = !c.trans, tt = c.trans;
  const int64_t last = 1;
  const double alpha = 123.0;  // never read
  (left ? qvn::mc3::dtrsm_leaf_left_mc3 : qvn::mc3::dtrsm_leaf_right_mc3)(
      &up, &nt, &tt, c.unit ? "u" : "N", &m, &n, &alpha, t.a.data(), &t.lda, b, &ldb, 1, &last,
      w.lv);
}

// op(A) X = B0 (left) or X op(A) = B0 (right), within a residual bound.
void expect_solved(const tri_case& c, int64_t m, int64_t n, const tri& t, const double* x,
                   int64_t ldb, const std::vector<double>& b0) {
  const product p = trmm_ld(c, m, n, 1.0, t, x, ldb);
  const int64_t k = c.left ? m : n;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const long double r = p.v[i + j * m] - b0[i + j * ldb];
      ASSERT_LE(std::fabs(r), (p.mag[i + j * m] + std::fabs(b0[i + j * ldb])) * 0x1p-52L * (8 * k + 8))
          << name(c) << " m=" << m << " n=" << n << " at " << i << "," << j;
    }
}

TEST(DtrsmLeafMc3, EveryCaseSolves) {
  QVN_REQUIRE_TARGET(target::mc3);
  areas w;
  uint32_t seed = 1;
  for (const tri_case& c : all_cases()) {
    const std::vector<std::pair<int64_t, int64_t>> shapes =
        c.left ? std::vector<std::pair<int64_t, int64_t>>{{3, 9}, {6, 2}, {7, 8}, {13, 11}, {32, 40}, {1, 1}}
               : std::vector<std::pair<int64_t, int64_t>>{{3, 5}, {8, 1}, {13, 7}, {21, 32}, {40, 3}};
    for (auto s : shapes) {
      const int64_t m = s.first, n = s.second, k = c.left ? m : n;
      const tri t = wild_tri(k, k + 2, c.upper, c.unit, seed++);
      mat b(m, n, m + 3, seed++);
      const std::vector<double> b0 = b.v;
      solve(c.left, c, m, n, t, b.p(), b.ld, w);
      expect_solved(c, m, n, t, b.p(), b.ld, b0);
      EXPECT_TRUE(b.outside_intact()) << name(c);
    }
  }
}

// ---- the calls, with stand-ins that forward to the real routines -------------

std::ostringstream g_log;

struct recording {
  static void pack(const char* s, const char* u, const char* t, const char* d, const int64_t* n,
                   const double* a, const int64_t* lda, double* p) {
    g_log << "pack(" << *s << *u << *t << "," << *n << ") ";
    qvn::mc3::dtrsm_pack_diag_inv_mc3(s, u, t, d, n, a, lda, p);
  }
  template <qvn::dtrsm_kernel_sig* K>
  static void kern(const char* nm, const int64_t* r, const int64_t* c, const double* p,
                   double* cp, const int64_t* st, double* b, const int64_t* ldb,
                   const int64_t* f) {
    g_log << nm << "(" << *r << "," << *c << ",st" << *st << ",f" << *f << ") ";
    K(r, c, p, cp, st, b, ldb, f);
  }
#define QVN_REC_KERNEL(nm)                                                                     \
  static void nm(const int64_t* r, const int64_t* c, const double* p, double* cp,              \
                 const int64_t* st, double* b, const int64_t* ldb, const int64_t* f) {         \
    kern<qvn::mc3::dtrsm_kernel_##nm##_mc3>(#nm, r, c, p, cp, st, b, ldb, f);                   \
  }
  QVN_REC_KERNEL(right_upper)
  QVN_REC_KERNEL(right_lower)
  QVN_REC_KERNEL(left_upper)
  QVN_REC_KERNEL(left_lower)
#undef QVN_REC_KERNEL
  static void unblocked(QVN_DTRXM11_ARGS) {
    g_log << "unblocked(" << *side << *uplo << *transa << "," << *m << "x" << *n << ",alpha"
          << *alpha << ") ";
    qvn::mc3::dtrsm_unblocked_mc3(QVN_DTRXM11_FWD);
  }
  static void gemm(QVN_DGEMM_ARGS) {
    g_log << "gemm(" << *transa << *transb << "," << *m << "," << *n << "," << *k << ","
          << *alpha << "," << *beta << ") ";
    qvn::mc3::dgemm_nopack_mc3(QVN_DGEMM_FWD);
  }
};

struct call_case {
  bool left;
  bool upper, trans, unit;
  int64_t m, n;
  double diag_value;  // put on A(1, 1) (0 keeps the random diagonal)
  const char* log;
};

const call_case k_calls[] = {
    {false, true, false, false, 3, 5, 0, "unblocked(RUN,3x5,alpha1) "},
    {false, true, false, false, 8, 5, 0, "pack(RUN,5) right_upper(8,5,st1024,f1) "},
    {false, false, true, false, 13, 5, 0, "pack(RLT,5) right_upper(12,5,st20,f1) unblocked(RLT,1x5,alpha1) "},
    {false, true, true, true, 13, 6, 0, "unblocked(RUT,1x6,alpha1) pack(RUT,6) right_lower(12,6,st24,f0) "},
    {false, false, false, false, 4, 2, 0, "pack(RLN,2) right_lower(4,2,st8,f1) "},
    {true, true, false, false, 3, 9, 0, "unblocked(LUN,3x8,alpha1) unblocked(LUN,3x1,alpha1) "},
    {true, false, false, false, 6, 2, 0, "unblocked(LLN,6x2,alpha1) "},
    {true, true, false, false, 7, 8, 0,
     "pack(LUN,4) left_upper(4,8,st0,f1) gemm(NN,3,8,4,-1,1) unblocked(LUN,3x8,alpha1) "},
    {true, false, true, false, 7, 8, 0,
     "pack(LLT,4) left_upper(4,8,st0,f1) gemm(TN,3,8,4,-1,1) unblocked(LLT,3x8,alpha1) "},
    {true, true, true, true, 5, 4, 0,
     "pack(LUT,4) left_lower(4,4,st0,f0) gemm(TN,1,4,4,-1,1) unblocked(LUT,1x4,alpha1) "},
    {true, false, false, false, 5, 6, 0,
     "pack(LLN,4) left_lower(4,4,st16,f1) gemm(NN,1,4,4,-1,1) unblocked(LLN,1x4,alpha1) "
     "unblocked(LLN,5x2,alpha1) "},
    // A subnormal on a non-unit diagonal: the whole block, one plain call.
    {true, true, false, false, 7, 8, 1e-310, "unblocked(LUN,7x8,alpha1) "},
    {false, false, true, false, 9, 6, -1e-310, "unblocked(RLT,9x6,alpha1) "},
    // Not screened: a unit diagonal, and the smallest normal number.
    {true, true, false, true, 4, 4, 1e-310, "pack(LUN,4) left_upper(4,4,st0,f0) "},
    {false, true, false, false, 4, 4, 0x1p-1022, "pack(RUN,4) right_upper(4,4,st1024,f1) "},
};

TEST(DtrsmLeafMc3, CallsOfTheDocumentedShapes) {
  QVN_REQUIRE_TARGET(target::mc3);
  areas w;
  uint32_t seed = 7;
  for (const call_case& cc : k_calls) {
    const tri_case c{cc.left, cc.upper, cc.trans, cc.unit};
    const int64_t k = cc.left ? cc.m : cc.n;
    tri t = wild_tri(k, k, cc.upper, cc.unit, seed++);
    if (cc.diag_value != 0) t.a[1 + k] = cc.diag_value;
    mat b(cc.m, cc.n, cc.m, seed++);
    const std::vector<double> b0 = b.v;
    const char up = cc.upper, nt = !cc.trans, tt = 0;
    const int64_t last = 1;
    const double alpha = 5.0;
    g_log.str("");
    (cc.left ? qvn::dtrsm_leaf::left<recording> : qvn::dtrsm_leaf::right<recording>)(
        &up, &nt, &tt, cc.unit ? "U" : "n", &cc.m, &cc.n, &alpha, t.a.data(), &t.lda, b.p(),
        &b.ld, 1, &last, w.lv);
    EXPECT_EQ(g_log.str(), cc.log) << name(c) << " " << cc.m << "x" << cc.n;
    if (cc.diag_value == 0) expect_solved(c, cc.m, cc.n, t, b.p(), b.ld, b0);
  }
}

// Side R, A upper, op N: block k's copy begins at k times the record's
// stride; the other cases pack the copies 4N apart.
TEST(DtrsmLeafMc3, CopyStrideOfTheRightLeaf) {
  QVN_REQUIRE_TARGET(target::mc3);
  areas w;
  const tri_case c{false, true, false, false};
  const tri t = wild_tri(5, 5, true, false, 3);
  mat b(8, 5, 8, 4);
  for (int64_t i = 0; i < 2048; ++i) w.copy.p[i] = nan_;
  solve(false, c, 8, 5, t, b.p(), 8, w);
  // Row 4 (first row of block 1), position 3 = column 3.
  EXPECT_TRUE(qvn_test::same_bits(w.copy.p[1024 + 4 * 3], b.v[4 + 3 * 8]));
  EXPECT_TRUE(std::isnan(w.copy.p[20 + 4 * 3]));
  const tri_case c2{false, false, true, false};
  const tri t2 = wild_tri(5, 5, false, false, 5);
  mat b2(8, 5, 8, 6);
  solve(false, c2, 8, 5, t2, b2.p(), 8, w);
  EXPECT_TRUE(qvn_test::same_bits(w.copy.p[20 + 4 * 3], b2.v[4 + 3 * 8]));
}

}  // namespace

}  // namespace test_dtrsm_leaf_mc3
