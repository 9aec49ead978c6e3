// The mc DTRSM leaf drivers: the calls each shape and case makes (recording
// stand-ins, expected calls as a table), and the real leaves over the mc
// pack, kernels, unblocked solver and unpacked GEMM: accurate for every
// side/uplo/trans/diag against a long-double residual, the kernel's part
// bitwise that of the packed solve, rows outside the leaf untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "blas3/d/dtrsm.h"
#include "blas3/d/mc/dtrsm_leaf_mc.h"
#include "blas3/d/mc/dtrsm_mc.h"
#include "blas3/d/mc/dtrsm_ref_mc.h"
#include "support/arrays.h"
#include "support/targets.h"
#include "blas3/d/test_dtrsm_util.h"

namespace test_dtrsm_leaf_mc {

using qvn_test::target;

namespace {

// ---- recorded calls --------------------------------------------------------------------

std::vector<std::string> g_log;
const double* g_a = nullptr;
const double* g_b = nullptr;
const double* g_tri = nullptr;
const double* g_panel = nullptr;

std::string where(const double* p) {
  if (p == g_tri) return "tri";
  if (p == g_panel) return "panel";
  char s[32];
  const ptrdiff_t da = p - g_a, db = p - g_b;
  // A is 12 x 12; everything else lies in B.
  if (da >= 0 && da < 144)
    std::snprintf(s, sizeof s, "a%td", da);
  else
    std::snprintf(s, sizeof s, "b%td", db);
  return s;
}

void log(const std::string& s) { g_log.push_back(s); }
std::string num(int64_t v) { return std::to_string(v); }

struct recorder {
  static void pack(const char* side, const char* uplo, const char* trans, const char* diag,
                   const int64_t* n, const double* a, const int64_t*, double* buf) {
    log(std::string("pack ") + *side + *uplo + *trans + *diag + " " + num(*n) + " " + where(a) +
        " " + where(buf));
  }
  static void kernel(const char* name, const int64_t* rows, const int64_t* cols,
                     const double* pack, double* work, const int64_t* stride, double* b,
                     const int64_t* flag) {
    log(std::string(name) + " " + num(*rows) + "x" + num(*cols) + " " + where(pack) + " " +
        where(work) + " s" + num(*stride) + " " + where(b) + " f" + num(*flag));
  }
#define QVN_REC_KERNEL(NAME)                                                                   \
  static void NAME(const int64_t* r, const int64_t* c, const double* p, double* w,            \
                   const int64_t* s, double* b, const int64_t*, const int64_t* f) {           \
    kernel(#NAME, r, c, p, w, s, b, f);                                                        \
  }
  QVN_REC_KERNEL(right_upper)
  QVN_REC_KERNEL(right_lower)
  QVN_REC_KERNEL(left_upper)
  QVN_REC_KERNEL(left_lower)
#undef QVN_REC_KERNEL
  static void unblocked(const char* side, const char* uplo, const char* trans, const char* diag,
                        const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                        const int64_t*, double* b, const int64_t*) {
    log(std::string("unblocked ") + *side + *uplo + *trans + *diag + " " + num(*m) + "x" +
        num(*n) + " " + where(a) + " " + where(b) + (*alpha == 1.0 ? "" : " alpha?"));
  }
  static void nopack(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                     const int64_t* k, const double* alpha, const double* a, const int64_t*,
                     const double* b, const int64_t*, const double* beta, double* c,
                     const int64_t*) {
    log(std::string("nopack ") + *ta + *tb + " " + num(*m) + "x" + num(*n) + "x" + num(*k) + " " +
        where(a) + " " + where(b) + " " + where(c) +
        (*alpha == -1.0 && *beta == 1.0 ? "" : " scalars?"));
  }
};

struct call_case {
  const char* name;
  bool left, upper, notrans;
  char diag;
  int64_t m, n;
  int special;  // 0 none; 1 subnormal a(3,3); 2 subnormal off the diagonal; 3 0/inf/NaN diagonal
  std::vector<std::string> want;
};

// lda 12 and ldb 11: a(i, j) is a<i + 12j>, B(i, j) is b<i + 11j>.
const call_case k_calls[] = {
    {"R_M3", false, true, true, 'N', 3, 5, 0, {"unblocked RUNN 3x5 a0 b0"}},
    {"R_M4_N5", false, true, true, 'N', 4, 5, 0,
     {"pack RUNN 5 a0 tri", "right_upper 4x5 tri panel s20 b0 f1"}},
    {"R_M10_N7_lowerN", false, false, true, 'N', 10, 7, 0,
     {"unblocked RLNN 2x7 a0 b8", "pack RLNN 7 a0 tri", "right_lower 8x7 tri panel s28 b72 f1"}},
    {"R_M9_lowerT_unit", false, false, false, 'u', 9, 6, 0,
     {"pack RLTu 6 a0 tri", "right_upper 8x6 tri panel s24 b0 f0", "unblocked RLTu 1x6 a0 b8"}},
    {"R_M8_upperT", false, true, false, 'N', 8, 3, 0,
     {"pack RUTN 3 a0 tri", "right_lower 8x3 tri panel s12 b28 f1"}},
    {"L_N3", true, true, true, 'N', 9, 3, 0, {"unblocked LUNN 9x3 a0 b0"}},
    {"L_M3_N7", true, false, true, 'N', 3, 7, 0,
     {"unblocked LLNN 3x4 a0 b0", "unblocked LLNN 3x3 a0 b44"}},
    {"L_M10_N7_upperN", true, true, true, 'N', 10, 7, 0,
     {"pack LUNN 8 a26 tri", "left_upper 8x4 tri panel s0 b9 f1", "nopack NN 2x4x8 a24 b2 b0",
      "unblocked LUNN 2x4 a0 b0", "unblocked LUNN 10x3 a0 b44"}},
    {"L_M8_N8", true, false, true, 'N', 8, 8, 0,
     {"pack LLNN 8 a0 tri", "left_lower 8x8 tri panel s0 b0 f1"}},
    {"L_M6_lowerN", true, false, true, 'N', 6, 4, 0,
     {"pack LLNN 4 a0 tri", "left_lower 4x4 tri panel s0 b0 f1", "nopack NN 2x4x4 a4 b0 b4",
      "unblocked LLNN 2x4 a52 b4"}},
    {"L_M7_upperT", true, true, false, 'N', 7, 5, 0,
     {"pack LUTN 4 a0 tri", "left_lower 4x4 tri panel s0 b0 f1", "nopack TN 3x4x4 a48 b0 b4",
      "unblocked LUTN 3x4 a52 b4", "unblocked LUTN 7x1 a0 b44"}},
    {"L_M5_lowerT", true, false, false, 'N', 5, 4, 0,
     {"pack LLTN 4 a13 tri", "left_upper 4x4 tri panel s0 b4 f1", "nopack TN 1x4x4 a1 b1 b0",
      "unblocked LLTN 1x4 a0 b0"}},
    {"R_subnormal", false, true, true, 'N', 10, 7, 1, {"unblocked RUNN 10x7 a0 b0"}},
    {"L_subnormal", true, false, false, 'n', 10, 7, 1, {"unblocked LLTn 10x7 a0 b0"}},
    {"R_subnormal_unit", false, true, true, 'u', 4, 7, 1,
     {"pack RUNu 7 a0 tri", "right_upper 4x7 tri panel s28 b0 f0"}},
    {"L_subnormal_unit", true, true, true, 'U', 4, 4, 1,
     {"pack LUNU 4 a0 tri", "left_upper 4x4 tri panel s0 b3 f0"}},
    {"R_subnormal_off_diagonal", false, true, true, 'N', 4, 7, 2,
     {"pack RUNN 7 a0 tri", "right_upper 4x7 tri panel s28 b0 f1"}},
    {"L_zero_inf_nan_diagonal", true, false, true, 'N', 4, 4, 3,
     {"pack LLNN 4 a0 tri", "left_lower 4x4 tri panel s0 b0 f1"}},
};

TEST(DtrsmLeafMc, CallsOfEachShape) {
  for (const call_case& tc : k_calls) {
    SCOPED_TRACE(tc.name);
    const int64_t lda = 12, ldb = 11;
    std::vector<double> a(12 * 12, 1.0), b(11 * 12, 0.0), tri(16), panel(16);
    if (tc.special == 1) a[3 + 3 * lda] = -5e-310;
    if (tc.special == 2) a[1 + 2 * lda] = 5e-310;
    if (tc.special == 3) a[0] = -0.0, a[1 + lda] = INFINITY, a[2 + 2 * lda] = NAN;
    g_a = a.data(), g_b = b.data(), g_tri = tri.data(), g_panel = panel.data();
    // Level 1 is the one named; level 0's areas must not be used.
    qvn::dtrsm_level table[2] = {};
    table[1].tri_area = tri.data();
    table[1].panel_area = panel.data();
    table[1].panel_stride = 1024;
    const char up = tc.upper, nt = tc.notrans, tl = !tc.notrans;
    const double one = 1.0;
    g_log.clear();
    if (tc.left)
      qvn::dtrsm_leaf_left<recorder>(&up, &nt, &tl, &tc.diag, &tc.m, &tc.n, &one, a.data(), &lda,
                                     b.data(), &ldb, 1, table);
    else
      qvn::dtrsm_leaf_right<recorder>(&up, &nt, &tl, &tc.diag, &tc.m, &tc.n, &one, a.data(), &lda,
                                      b.data(), &ldb, 1, table);
    EXPECT_EQ(g_log, tc.want);
  }
}

// ---- real leaves -----------------------------------------------------------------------

struct leaf_run {
  qvn_test::aligned_doubles tri{8448 / 8}, panel{40000};
  qvn::dtrsm_level table[2] = {};
  leaf_run() {
    table[1].tri_area = tri.p;
    table[1].panel_area = panel.p;
    table[1].panel_stride = 1024;
  }
  void operator()(const qvn_test::trsm_case& c, int64_t m, int64_t n, const double* a,
                  int64_t lda, double* b, int64_t ldb) {
    const char up = c.upper(), nt = !c.transposed(), tl = c.transposed();
    const char diag = c.diag;
    const int64_t last = 1;
    const double one = 1.0;
    (c.left() ? qvn::mc::dtrsm_leaf_left_mc : qvn::mc::dtrsm_leaf_right_mc)(
        &up, &nt, &tl, &diag, &m, &n, &one, a, &lda, b, &ldb, 1, &last, table, nullptr);
  }
};

TEST(DtrsmLeafMc, SolvesEveryCase) {
  QVN_REQUIRE_TARGET(target::mc);
  leaf_run run;
  // (M, N): remainders of 0 to 3 rows and columns, the largest leaves.
  const std::vector<std::vector<int64_t>> right_shapes = {{3, 5},   {4, 5}, {10, 7},
                                                          {13, 32}, {9, 1}, {1000, 32}};
  const std::vector<std::vector<int64_t>> left_shapes = {{10, 7}, {3, 7},   {8, 8},    {32, 13},
                                                         {5, 3},  {31, 12}, {32, 1000}};
  for (const qvn_test::trsm_case& c : qvn_test::all_trsm_cases()) {
    for (const auto& s : c.left() ? left_shapes : right_shapes) {
      const int64_t m = s[0], n = s[1], k = c.left() ? m : n, lda = k + 2, ldb = m + 3;
      const std::string what = c.name() + " " + std::to_string(m) + "x" + std::to_string(n);
      const std::vector<double> a = qvn_test::make_tri(c, k, lda, uint32_t(m * 31 + n));
      const std::vector<double> b0 = qvn_test::make_b(m, n, ldb, uint32_t(m + 7 * n));
      std::vector<double> x = b0;
      run(c, m, n, a.data(), lda, x.data(), ldb);
      qvn_test::expect_trsm_residual(c, m, n, 1.0, a.data(), lda, b0.data(), x.data(), ldb, what);
      // The kernel's part is bitwise the packed solve: on the right the
      // first 4*floor(M/4) rows; on the left, when M is a multiple of four,
      // the first 4*floor(N/4) columns.
      std::vector<double> want = b0;
      const int64_t m4 = m / 4 * 4, n4 = n / 4 * 4;
      if (!c.left() && m4 > 0) {
        qvn::ref::dtrsm_right_mc(c.upper(), !c.transposed(), c.unit(), m4, n, a.data(), lda,
                                 want.data(), ldb);
        for (int64_t j = 0; j < n; ++j)
          EXPECT_TRUE(qvn_test::same_bits(x.data() + j * ldb, want.data() + j * ldb, m4))
              << what << " column " << j;
      }
      if (c.left() && m4 == m && n4 > 0) {
        qvn::ref::dtrsm_left_mc(c.upper(), !c.transposed(), c.unit(), m, n4, a.data(), lda,
                                want.data(), ldb);
        EXPECT_TRUE(qvn_test::same_bits(x.data(), want.data(), n4 * ldb)) << what;
      }
    }
  }
}

// A subnormal diagonal entry of a non-unit triangle: the whole leaf is the
// unblocked solver's, bit for bit.
TEST(DtrsmLeafMc, SubnormalDiagonalIsSolvedUnblocked) {
  QVN_REQUIRE_TARGET(target::mc);
  leaf_run run;
  for (const qvn_test::trsm_case& c : qvn_test::all_trsm_cases()) {
    if (c.unit()) continue;
    const int64_t m = 10, n = 7, k = c.left() ? m : n, lda = k, ldb = m + 1;
    std::vector<double> a = qvn_test::make_tri(c, k, lda, 5);
    a[5 + 5 * lda] = -5e-310;
    const std::vector<double> b0 = qvn_test::make_b(m, n, ldb, 6);
    std::vector<double> x = b0, want = b0;
    run(c, m, n, a.data(), lda, x.data(), ldb);
    const double one = 1.0;
    const char side[2] = {c.side, 0}, uplo[2] = {c.uplo, 0}, trans[2] = {c.trans, 0},
               diag[2] = {c.diag, 0};
    qvn::mc::dtrsm_unblocked_mc(side, uplo, trans, diag, &m, &n, &one, a.data(), &lda,
                                want.data(), &ldb);
    EXPECT_TRUE(qvn_test::same_bits(x.data(), want.data(), int64_t(x.size()))) << c.name();
  }
}

}  // namespace

}  // namespace test_dtrsm_leaf_mc
