// The side-L and side-R recursions of the mc3 DTRMM over the variant's
// level table: every case against long double and exactly against the
// plain loops on small integers, with the real leaves; the blocks the
// leaves receive and the letters of the general products, recorded.
// The stand-in general product is the mc3 unpacked one, which computes
// the same C := alpha*op(A)*op(B) + C as the variant; the named
// recursions run over the variant itself.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "blas3/d/dgemm.h"
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "blas3/d/mc3/dtrmm_rec_body.h"
#include "dtrxm_mc3_util.h"
#include "support/targets.h"

namespace test_dtrmm_recursive_mc3 {

namespace {

using namespace dtrxm_test;
using qvn_test::aligned_doubles;
using qvn_test::target;

std::ostringstream g_log;
bool g_record = false;
const double* g_b0 = nullptr;
int64_t g_ldb = 1;

struct policy {
  static void gemm(QVN_DGEMM_ARGS) {
    if (g_record) g_log << "gemm" << *transa << *transb << " ";
    qvn::mc3::dgemm_nopack_mc3(QVN_DGEMM_FWD);
  }
  // Leaf calls as rows x columns @ (first row, first column) of B.
  static void where(const char* side, const int64_t* m, const int64_t* n, const double* b) {
    if (!g_record) return;
    const int64_t off = b - g_b0;
    g_log << side << *m << "x" << *n << "@" << off % g_ldb << "," << off / g_ldb << " ";
  }
  static void leaf_left(const char* up, const char* nt, const char* tt, const char* d,
                        const int64_t* m, const int64_t* n, const double* al, const double* a,
                        const int64_t* lda, double* b, const int64_t* ldb, int64_t lv,
                        const int64_t* last, const qvn::dtrmm_level* t) {
    where("L", m, n, b);
    qvn::mc3::dtrmm_leaf_left_mc3(up, nt, tt, d, m, n, al, a, lda, b, ldb, lv, last, t);
  }
  static void leaf_right(const char* up, const char* nt, const char* tt, const char* d,
                         const int64_t* m, const int64_t* n, const double* al, const double* a,
                         const int64_t* lda, double* b, const int64_t* ldb, int64_t lv,
                         const int64_t* last, const qvn::dtrmm_level* t) {
    where("R", m, n, b);
    qvn::mc3::dtrmm_right_small_select_mc3(up, nt, tt, d, m, n, al, a, lda, b, ldb, lv, last, t);
  }
};

// The level table and start level the variant builds.
struct table {
  aligned_doubles tri{2112 + 16}, bcast{512 + 16};
  qvn::dtrmm_level lv[3];
  int64_t start;
  table(bool left, bool trans, int64_t m, int64_t n) {
    const int64_t lm[3] = {256, 128, 64}, rn[3] = {256, 64, 16};
    for (int i = 0; i < 3; ++i)
      lv[i] = left ? qvn::dtrmm_level{lm[i], 1000, trans ? 1 : 0, tri.p, bcast.p}
                   : qvn::dtrmm_level{-1, rn[i], trans ? 0 : 1, nullptr, nullptr};
    start = 0;
    if (left) {
      while (start < 2 && lm[start] > m) ++start;
      if (m < 64) start = 0;
    } else {
      while (start < 2 && !(rn[start] < n)) ++start;
      if (n <= 16) start = 0;
    }
  }
};

void run(const tri_case& c, int64_t m, int64_t n, double alpha, const tri& t, double* b,
         int64_t ldb, const char* transa = nullptr) {
  table tb(c.left, c.trans, m, n);
  const char tr = transa ? *transa : (c.trans ? 'T' : 'N');
  const char up = c.upper, nt = tr == 'N', tt = tr == 'T';
  const int64_t last = 2;
  g_b0 = b;
  g_ldb = ldb;
  (c.left ? qvn::dtrmm_rec::left<policy> : qvn::dtrmm_rec::right<policy>)(
      &up, &nt, &tt, c.unit ? "U" : "N", &m, &n, &alpha, t.a.data(), &t.lda, b, &ldb, tb.start,
      &last, tb.lv);
}

TEST(DtrmmRecursiveMc3, EveryCaseAgreesWithLongDouble) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 1;
  for (const tri_case& c : all_cases()) {
    const std::vector<std::pair<int64_t, int64_t>> shapes =
        c.left ? std::vector<std::pair<int64_t, int64_t>>{{9, 7}, {64, 5}, {65, 9}, {300, 6}, {20, 1003}}
               : std::vector<std::pair<int64_t, int64_t>>{{7, 9}, {5, 17}, {9, 65}, {3, 300}};
    for (auto s : shapes) {
      const int64_t m = s.first, n = s.second, k = c.left ? m : n;
      const tri t = wild_tri(k, k + 1, c.upper, c.unit, seed++);
      mat b(m, n, m + 2, seed++);
      const double alpha = c.left ? 1.0 : -1.25;  // the left recursion runs with alpha 1
      const product want = trmm_ld(c, m, n, alpha, t, b.p(), b.ld);
      run(c, m, n, alpha, t, b.p(), b.ld);
      expect_close(want, m, n, k, b.p(), b.ld, name(c) + " " + std::to_string(m) + "x" + std::to_string(n));
      EXPECT_TRUE(b.outside_intact()) << name(c);
    }
  }
}

TEST(DtrmmRecursiveMc3, ExactOnSmallIntegers) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const tri_case& c : all_cases()) {
    const int64_t m = c.left ? 150 : 6, n = c.left ? 7 : 90, k = c.left ? m : n;
    tri t(k, k, c.upper, c.unit, [](int64_t i, int64_t j) { return double((i + 2 * j) % 3 - 1); });
    mat b(m, n, m, 1);
    for (int64_t i = 0; i < m * n; ++i) b.v[i] = double(i % 5 - 2);
    mat b2 = b;
    const double alpha = c.left ? 1.0 : 2.0;
    run(c, m, n, alpha, t, b.p(), b.ld);
    qvn::mc3::dtrmm_unblocked_mc3(c.left ? "L" : "R", c.upper ? "U" : "L", c.trans ? "T" : "N",
                                  c.unit ? "U" : "N", &m, &n, &alpha, t.a.data(), &t.lda, b2.p(),
                                  &b2.ld);
    EXPECT_EQ(b.v, b2.v) << name(c);
  }
}

struct trace_case {
  tri_case c;
  int64_t m, n;
  const char* transa;
  const char* log;
};

const trace_case k_traces[] = {
    // 300 rows, op(A) upper: 256 + 44 top down; 256 -> 128 + 128 -> 64s.
    {{true, true, false, false}, 300, 5, "N",
     "L64x5@0,0 gemmNN L64x5@64,0 gemmNN L64x5@128,0 gemmNN L64x5@192,0 gemmNN L44x5@256,0 "},
    // op(A) lower (upper, transposed as "C"): bottom up, products carry "C".
    {{true, true, true, false}, 300, 5, "C",
     "L64x5@236,0 gemmCN L64x5@172,0 gemmCN L64x5@108,0 gemmCN L64x5@44,0 gemmCN L44x5@0,0 "},
    // More than 1000 columns: strips of 1000, one leaf each.
    {{true, false, false, true}, 9, 2500, "N", "L9x1000@0,0 L9x1000@0,1000 L9x500@0,2000 "},
    // Side R, 40 columns from level 2: blocks of 16, right to left for
    // op(A) upper, left to right for lower.
    {{false, true, false, false}, 3, 40, "N", "R3x16@0,24 gemmNN R3x16@0,8 gemmNN R3x8@0,0 "},
    {{false, true, true, false}, 3, 40, "T", "R3x16@0,0 gemmNT R3x16@0,16 gemmNT R3x8@0,32 "},
    // 9 to 16 columns: one leaf call with all of them.
    {{false, false, false, true}, 4, 13, "N", "R4x13@0,0 "},
};

TEST(DtrmmRecursiveMc3, BlocksReachingTheLeavesAndProductLetters) {
  QVN_REQUIRE_TARGET(target::mc3);
  for (const trace_case& tc : k_traces) {
    const int64_t k = tc.c.left ? tc.m : tc.n;
    const tri t = wild_tri(k, k, tc.c.upper, tc.c.unit, 5);
    mat b(tc.m, tc.n, tc.m, 6);
    const product want = trmm_ld(tc.c, tc.m, tc.n, 1.0, t, b.p(), b.ld);
    g_log.str("");
    g_record = true;
    run(tc.c, tc.m, tc.n, 1.0, t, b.p(), b.ld, tc.transa);
    g_record = false;
    EXPECT_EQ(g_log.str(), tc.log) << name(tc.c);
    expect_close(want, tc.m, tc.n, k, b.p(), b.ld, name(tc.c));
  }
  // n or m below 1: nothing is called.
  const tri t = wild_tri(4, 4, true, false, 1);
  double b = 1.0;
  g_log.str("");
  g_record = true;
  run({true, true, false, false}, 4, 0, 1.0, t, &b, 4);
  run({false, true, false, false}, 0, 4, 1.0, t, &b, 1);
  g_record = false;
  EXPECT_EQ(g_log.str(), "");
}

// The named recursions run the same block loops over the variant's
// general product.
TEST(DtrmmRecursiveMc3, NamedRecursionsOverTheVariantProduct) {
  QVN_REQUIRE_TARGET(target::mc3);
  uint32_t seed = 900;
  for (const tri_case& c : all_cases()) {
    const int64_t m = c.left ? 140 : 9, n = c.left ? 11 : 70, k = c.left ? m : n;
    const tri t = wild_tri(k, k + 1, c.upper, c.unit, seed++);
    mat b(m, n, m + 1, seed++);
    const double alpha = c.left ? 1.0 : 0.5;
    const product want = trmm_ld(c, m, n, alpha, t, b.p(), b.ld);
    table tb(c.left, c.trans, m, n);
    const char up = c.upper, nt = !c.trans, tt = c.trans;
    const int64_t last = 2;
    (c.left ? qvn::mc3::dtrmm_recursive_left_mc3 : qvn::mc3::dtrmm_recursive_right_mc3)(
        &up, &nt, &tt, c.unit ? "U" : "N", &m, &n, &alpha, t.a.data(), &t.lda, b.p(), &b.ld,
        tb.start, &last, tb.lv);
    expect_close(want, m, n, k, b.p(), b.ld, name(c));
  }
}

}  // namespace

}  // namespace test_dtrmm_recursive_mc3
