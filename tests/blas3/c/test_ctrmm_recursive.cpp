// The control code of the recursive CTRMM (one template text for the avx
// and mc3 targets), driven over stand-ins: a GEMM that computes in double
// and records its calls, leaves that multiply their block by the dense
// rule and record what they were handed, and recording kernels and
// recursions for the leaf switches and the variant. Every triangle, op,
// diagonal and update form gives alpha*B*op(A) / op(A)*B over multi-level
// plans; the documented cuts, directions, GEMM shapes and letters come out
// in order; the switches pick their kernel from the flags; the variant
// fills the plan, picks the start level, scales or zero-fills B and routes
// small right-side problems as documented.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifndef QVN_CPU_TARGET
#define QVN_CPU_TARGET rec_test
#endif
#include "blas3/c/ctrmm_plan.h"
#include "blas3/c/ctrmm_recursive_body.h"

namespace test_ctrmm_recursive {

namespace {

using qvn::ctrmm_plan_level;
using qvn::ctrmm_recursion_plan;

struct cd {
  double re, im;
};
cd cmul(cd x, cd y) { return {x.re * y.re - x.im * y.im, x.re * y.im + x.im * y.re}; }

// ---- recording -------------------------------------------------------------------------------
struct recorder {
  const float* a0 = nullptr;
  const float* b0 = nullptr;
  int64_t lda = 1, ldb = 1;
  std::vector<std::string> events;
  // Position of a pointer into A or B as "(row,col)".
  std::string at(const float* p, const float* base, int64_t ld) const {
    const int64_t e = (p - base) / 2;
    std::ostringstream s;
    s << "(" << e % ld << "," << e / ld << ")";
    return s.str();
  }
};
recorder rec;

// op(X)(i, j) of a column-major complex single matrix.
cd op_el(const float* x, int64_t ld, char t, int64_t i, int64_t j) {
  const float* e = t == 'N' ? x + 2 * (i + j * ld) : x + 2 * (j + i * ld);
  return {e[0], t == 'C' ? -double(e[1]) : double(e[1])};
}

void gemm_standin(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                  const int64_t* k, const float* al, const float* p, const int64_t* ldp,
                  const float* q, const int64_t* ldq, const float* be, float* c,
                  const int64_t* ldc) {
  EXPECT_TRUE(be[0] == 1.0f && be[1] == 0.0f);
  std::ostringstream s;
  s << "gemm " << ta << tb << " " << *m << "x" << *n << "x" << *k << " c" << rec.at(c, rec.b0, rec.ldb);
  rec.events.push_back(s.str());
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      cd sum{0, 0};
      for (int64_t l = 0; l < *k; ++l) {
        const cd t = cmul(op_el(p, *ldp, *ta, i, l), op_el(q, *ldq, *tb, l, j));
        sum.re += t.re;
        sum.im += t.im;
      }
      const cd r = cmul({al[0], al[1]}, sum);
      float* e = c + 2 * (i + j * *ldc);
      e[0] = float(e[0] + r.re);
      e[1] = float(e[1] + r.im);
    }
}

// Dense triangular element op(A)(i, j) of the stored triangle, with the
// unit diagonal as given.
cd tri_el(const float* a, int64_t lda, bool upper, char op, bool unit, int64_t i, int64_t j) {
  const int64_t r = op == 'N' ? i : j, c = op == 'N' ? j : i;
  if (r == c && unit) return {1, 0};
  if (upper ? r > c : r < c) return {0, 0};
  return op_el(a, lda, op, i, j);
}

char op_of(const char* op_n, const char* op_t) { return *op_n ? 'N' : *op_t ? 'T' : 'C'; }

// B := alpha*B*op(A) (right) or alpha*op(A)*B (left) in double, rounded once.
void dense(bool left, bool upper, char op, bool unit, int64_t m, int64_t n, cd al, const float* a,
           int64_t lda, float* b, int64_t ldb) {
  std::vector<cd> out(m * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      cd s{0, 0};
      const int64_t kk = left ? m : n;
      for (int64_t k = 0; k < kk; ++k) {
        const cd bv = left ? cd{b[2 * (k + j * ldb)], b[2 * (k + j * ldb) + 1]}
                           : cd{b[2 * (i + k * ldb)], b[2 * (i + k * ldb) + 1]};
        const cd t = left ? cmul(tri_el(a, lda, upper, op, unit, i, k), bv)
                          : cmul(bv, tri_el(a, lda, upper, op, unit, k, j));
        s.re += t.re;
        s.im += t.im;
      }
      out[i + j * m] = cmul(al, s);
    }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      b[2 * (i + j * ldb)] = float(out[i + j * m].re);
      b[2 * (i + j * ldb) + 1] = float(out[i + j * m].im);
    }
}

void leaf_standin(bool left, const char* upper, const char* op_n, const char* op_t,
                  const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
                  const float* a, const int64_t* lda, float* b, const int64_t* ldb,
                  uint64_t level) {
  std::ostringstream s;
  s << (left ? "leafL " : "leafR ") << *m << "x" << *n << " b" << rec.at(b, rec.b0, rec.ldb)
    << " a" << rec.at(a, rec.a0, rec.lda) << " L" << level;
  rec.events.push_back(s.str());
  const bool unit = left ? (*diag == 'U' || *diag == 'u') : !(*diag == 'N' || *diag == 'n');
  dense(left, *upper != 0, op_of(op_n, op_t), unit, *m, *n,
        left ? cd{1, 0} : cd{alpha[0], alpha[1]}, a, *lda, b, *ldb);
}

struct rec_policy {
  static constexpr auto& gemm = gemm_standin;
  static void leaf_left(QVN_CTRMM_REC_ARGS) {
    (void)last_level;
    (void)levels;
    leaf_standin(true, upper, op_n, op_t, diag, m, n, alpha, a, lda, b, ldb, level);
  }
  static void leaf_right(QVN_CTRMM_REC_ARGS) {
    (void)last_level;
    (void)levels;
    leaf_standin(false, upper, op_n, op_t, diag, m, n, alpha, a, lda, b, ldb, level);
  }
};

float spread(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  return u(g);
}

struct problem {
  std::vector<float> a, b;
  int64_t lda, ldb;
};
problem make(int64_t m, int64_t n, int64_t order, std::mt19937& g) {
  problem p;
  p.lda = order + 1;
  p.ldb = m + 1;
  p.a.resize(2 * p.lda * order);
  p.b.resize(2 * p.ldb * n);
  for (float& x : p.a) x = spread(g);
  for (float& x : p.b) x = spread(g);
  return p;
}

void run(bool left, bool upper, char op, char diag, int64_t m, int64_t n, uint64_t level,
         const ctrmm_plan_level* levels, const float* alpha, problem& p) {
  const char fu = upper, fn = op == 'N', ft = op == 'T';
  const int64_t last = 2;
  rec.a0 = p.a.data();
  rec.b0 = p.b.data();
  rec.lda = p.lda;
  rec.ldb = p.ldb;
  rec.events.clear();
  if (left)
    qvn::rec_test::ctrmm_rec::left<rec_policy>(&fu, &fn, &ft, &diag, &m, &n, alpha, p.a.data(),
                                               &p.lda, p.b.data(), &p.ldb, level, &last, levels);
  else
    qvn::rec_test::ctrmm_rec::right<rec_policy>(&fu, &fn, &ft, &diag, &m, &n, alpha, p.a.data(),
                                                &p.lda, p.b.data(), &p.ldb, level, &last, levels);
}

ctrmm_recursion_plan plan_for(bool left, char op) {
  ctrmm_recursion_plan plan;
  qvn::ctrmm_plan_fill(&plan, left, op == 'N');
  return plan;
}

// ---- the product -------------------------------------------------------------------------------
TEST(CtrmmRecursive, EveryCaseAndFormGivesTheProduct) {
  std::mt19937 g(11);
  struct size {
    int64_t m, n;
  };
  const size right_sizes[] = {{5, 9}, {3, 40}, {4, 260}, {2, 300}};
  const size left_sizes[] = {{9, 3}, {40, 2}, {257, 2}, {9, 1001}};
  const float alpha[2] = {0.75f, -0.5f};
  const float one[2] = {1.0f, 0.0f};
  for (bool left : {false, true})
    for (bool upper : {true, false})
      for (char op : {'N', 'T', 'C'})
        for (char diag : {'N', 'U'})
          for (uint64_t form : {0u, 1u})
            for (const size& sz : left ? left_sizes : right_sizes) {
              ctrmm_recursion_plan plan = plan_for(left, op);
              for (auto& lv : plan.levels) lv.update_form = form;
              // The chunks across the triangle, which the variants' plans
              // never cut (all rows; 1000 columns), cut small here.
              if (form == 1 && diag == 'U')
                for (auto& lv : plan.levels) (left ? lv.col_block : lv.row_block) = 2;
              const uint64_t level = qvn::ctrmm_plan_start_level(&plan, left, left ? sz.m : sz.n);
              problem p = make(sz.m, sz.n, left ? sz.m : sz.n, g);
              std::vector<float> want = p.b;
              dense(left, upper, op, diag == 'U', sz.m, sz.n, left ? cd{1, 0} : cd{alpha[0], alpha[1]},
                    p.a.data(), p.lda, want.data(), p.ldb);
              run(left, upper, op, diag, sz.m, sz.n, level, plan.levels, left ? one : alpha, p);
              double worst = 0;
              for (size_t i = 0; i < want.size(); ++i)
                worst = std::fmax(worst, std::fabs(double(want[i]) - p.b[i]));
              const double order = double(left ? sz.m : sz.n);
              ASSERT_LT(worst, 1e-6 * order) << (left ? "left " : "right ") << upper << op << diag
                                             << " form " << form << " m=" << sz.m
                                             << " n=" << sz.n;
            }
}

// ---- the cuts and calls ------------------------------------------------------------------------
using events = std::vector<std::string>;

events right_calls(bool upper, char op, int64_t m, int64_t n, uint64_t level) {
  std::mt19937 g(1);
  problem p = make(m, n, n, g);
  const ctrmm_recursion_plan plan = plan_for(false, op);
  const float alpha[2] = {2.0f, 0.0f};
  run(false, upper, op, 'N', m, n, level, plan.levels, alpha, p);
  return rec.events;
}
events left_calls(bool upper, char op, int64_t m, int64_t n, uint64_t level) {
  std::mt19937 g(1);
  problem p = make(m, n, m, g);
  const ctrmm_recursion_plan plan = plan_for(true, op);
  const float one[2] = {1.0f, 0.0f};
  run(true, upper, op, 'N', m, n, level, plan.levels, one, p);
  return rec.events;
}

TEST(CtrmmRecursive, RightSideCutsDirectionsAndUpdatesInOrder) {
  struct row {
    bool upper;
    char op;
    int64_t m, n;
    uint64_t level;
    events want;
  };
  const row rows[] = {
      // A upper, op N, entered at level 1: blocks right to left, the first
      // block (nothing finished yet) without an update, its sub-blocks at
      // level 2 each after the update of the finished columns.
      {true, 'N', 5, 40, 1,
       {"leafR 5x8 b(0,32) a(32,32) L3", "gemm NN 5x8x8 c(0,32)", "leafR 5x8 b(0,24) a(24,24) L3",
        "gemm NN 5x16x8 c(0,24)", "leafR 5x8 b(0,16) a(16,16) L3", "gemm NN 5x24x8 c(0,16)",
        "leafR 5x8 b(0,8) a(8,8) L3", "gemm NN 5x32x8 c(0,8)", "leafR 5x8 b(0,0) a(0,0) L3"}},
      // Level 2 with n = 9: op(A) upper gives blocks 1-8 then 0; lower 0-7 then 8.
      {true, 'N', 3, 9, 2, {"leafR 3x8 b(0,1) a(1,1) L3", "gemm NN 3x8x1 c(0,1)", "leafR 3x1 b(0,0) a(0,0) L3"}},
      {false, 'N', 3, 9, 2, {"leafR 3x8 b(0,0) a(0,0) L3", "gemm NN 3x8x1 c(0,0)", "leafR 3x1 b(0,8) a(8,8) L3"}},
      {true, 'C', 3, 9, 2, {"leafR 3x8 b(0,0) a(0,0) L3", "gemm NC 3x8x1 c(0,0)", "leafR 3x1 b(0,8) a(8,8) L3"}},
      {false, 'T', 3, 9, 2, {"leafR 3x8 b(0,1) a(1,1) L3", "gemm NT 3x8x1 c(0,1)", "leafR 3x1 b(0,0) a(0,0) L3"}},
      // A call whose own n is at most 8 goes straight to the leaf.
      {true, 'N', 2, 4, 1, {"leafR 2x4 b(0,0) a(0,0) L2"}},
  };
  for (const row& r : rows)
    EXPECT_EQ(r.want, right_calls(r.upper, r.op, r.m, r.n, r.level)) << r.upper << r.op << " n=" << r.n;

  // n = 260 at level 0, op(A) upper: blocks 4-259 then 0-3, the narrow one
  // handed to level 1, which gives it to the leaf at once.
  const events e = right_calls(true, 'N', 1, 260, 0);
  EXPECT_EQ("gemm NN 1x256x4 c(0,4)", e[e.size() - 2]);
  EXPECT_EQ("leafR 1x4 b(0,0) a(0,0) L2", e.back());
  // n = 256 exactly at level 1: eight blocks of 32, each through level 2.
  const events f = right_calls(false, 'N', 1, 256, 1);
  int leaves = 0, gemms = 0;
  for (const std::string& s : f) (s.rfind("leafR 1x8", 0) == 0 ? leaves : gemms) += 1;
  EXPECT_EQ(32, leaves);
  EXPECT_EQ(31, gemms);
}

TEST(CtrmmRecursive, LeftSideCutsDirectionsAndPanelsInOrder) {
  // m = 9 at level 2: blocks of 8 and 1, one update per panel.
  EXPECT_EQ((events{"leafL 8x3 b(0,0) a(0,0) L3", "gemm NN 8x3x1 c(0,0)", "leafL 1x3 b(8,0) a(8,8) L3"}),
            left_calls(true, 'N', 9, 3, 2));
  EXPECT_EQ((events{"leafL 8x3 b(1,0) a(1,1) L3", "gemm NN 8x3x1 c(1,0)", "leafL 1x3 b(0,0) a(0,0) L3"}),
            left_calls(false, 'N', 9, 3, 2));
  EXPECT_EQ((events{"leafL 8x3 b(1,0) a(1,1) L3", "gemm TN 8x3x1 c(1,0)", "leafL 1x3 b(0,0) a(0,0) L3"}),
            left_calls(true, 'T', 9, 3, 2));
  EXPECT_EQ((events{"leafL 8x3 b(0,0) a(0,0) L3", "gemm CN 8x3x1 c(0,0)", "leafL 1x3 b(8,0) a(8,8) L3"}),
            left_calls(false, 'C', 9, 3, 2));
  // m <= 7 at level 0: the leaf at once with the whole triangle.
  EXPECT_EQ((events{"leafL 7x2 b(0,0) a(0,0) L1"}), left_calls(true, 'N', 7, 2, 0));
  // m = 257, op(A) upper: 256 rows then 1, the single row handed to level
  // 1, which passes it straight to the leaf.
  const events e = left_calls(true, 'N', 257, 1, 0);
  EXPECT_EQ("gemm NN 256x1x1 c(0,0)", e[e.size() - 2]);
  EXPECT_EQ("leafL 1x1 b(256,0) a(256,256) L2", e.back());
  // n = 1001: two panels (1000 and 1 columns), each with its whole pass.
  EXPECT_EQ((events{"leafL 2x1000 b(0,0) a(0,0) L3", "leafL 2x1 b(0,1000) a(0,0) L3"}),
            left_calls(true, 'N', 2, 1001, 2));
}

TEST(CtrmmRecursive, EmptySizesCallNothing) {
  for (bool left : {false, true})
    for (int64_t m : {int64_t{0}, int64_t{5}})
      for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{40}}) {
        if (m > 0 && n > 0) continue;
        std::mt19937 g(2);
        problem p = make(5, 40, 40, g);
        const std::vector<float> b0 = p.b;
        const ctrmm_recursion_plan plan = plan_for(left, 'N');
        const float one[2] = {1.0f, 0.0f};
        run(left, true, 'N', 'N', m, n, 0, plan.levels, one, p);
        EXPECT_TRUE(rec.events.empty()) << left << " m=" << m << " n=" << n;
        EXPECT_EQ(b0, p.b);
      }
}

// ---- the leaf switches -------------------------------------------------------------------------
int picked = -1;
float picked_alpha[2];
template <int I>
void kernel_standin(const char*, const int64_t*, const int64_t*, const float* alpha, const float*,
                    const int64_t*, float*, const int64_t*) {
  picked = I;
  picked_alpha[0] = alpha[0];
  picked_alpha[1] = alpha[1];
}
struct switch_policy {
  static constexpr qvn::ctrmm_small_sig* right_small[6] = {
      kernel_standin<0>, kernel_standin<1>, kernel_standin<2>,
      kernel_standin<3>, kernel_standin<4>, kernel_standin<5>};
  static constexpr qvn::ctrmm_small_sig* left_case[6] = {
      kernel_standin<10>, kernel_standin<11>, kernel_standin<12>,
      kernel_standin<13>, kernel_standin<14>, kernel_standin<15>};
};

TEST(CtrmmRecursive, LeafSwitchesPickTheKernelFromTheFlags) {
  struct row {
    char upper, op_n, op_t;
    int kernel;  // upper N, T, C, lower N, T, C
  };
  const row rows[] = {
      {1, 1, 0, 0}, {1, 1, 1, 0}, {2, 7, 3, 0}, {1, 0, 1, 1}, {1, 0, 2, 1}, {1, 0, 0, 2},
      {0, 1, 0, 3}, {0, 1, 1, 3}, {0, 0, 1, 4}, {0, 0, 0, 5},
  };
  const float alpha[2] = {3.0f, -2.0f};
  const int64_t m = 4, n = 3, ld = 8, last = 2;
  float buf[2 * 64] = {};
  const char diag = 'N';
  for (const row& r : rows) {
    qvn::rec_test::ctrmm_rec::select_right<switch_policy>(&r.upper, &r.op_n, &r.op_t, &diag, &m,
                                                          &n, alpha, buf, &ld, buf, &ld, 1, &last,
                                                          nullptr);
    EXPECT_EQ(r.kernel, picked);
    EXPECT_TRUE(picked_alpha[0] == 3.0f && picked_alpha[1] == -2.0f);
    qvn::rec_test::ctrmm_rec::select_left<switch_policy>(&r.upper, &r.op_n, &r.op_t, &diag, &m,
                                                         &n, alpha, buf, &ld, buf, &ld, 1, &last,
                                                         nullptr);
    EXPECT_EQ(10 + r.kernel, picked);
    // The left leaves multiply with one, whatever alpha they were given.
    EXPECT_TRUE(picked_alpha[0] == 1.0f && picked_alpha[1] == 0.0f);
  }
}

// ---- the plan and the variant ------------------------------------------------------------------
TEST(CtrmmRecursive, PlanValuesPerSideAndOp) {
  for (bool left : {true, false})
    for (char op : {'N', 'T', 'C'}) {
      const ctrmm_recursion_plan plan = plan_for(left, op);
      EXPECT_EQ(2, plan.last_level);
      const int64_t blocks[3] = {256, 32, 8};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(left ? blocks[i] : -1, plan.levels[i].row_block);
        EXPECT_EQ(left ? 1000 : blocks[i], plan.levels[i].col_block);
        EXPECT_EQ((left == (op == 'N')) ? 0u : 1u, plan.levels[i].update_form) << left << op;
      }
    }
}

struct vcall {
  std::string what;
  int64_t level;
  float alpha_re, alpha_im;
  char flags[3];
};
std::vector<vcall> vcalls;
struct variant_policy {
  static void beta(const int64_t*, const int64_t*, const float* be, float*, const int64_t*) {
    vcalls.push_back({"beta", -1, be[0], be[1], {0, 0, 0}});
  }
  static void rec(const char* what, QVN_CTRMM_REC_ARGS) {
    (void)diag, (void)m, (void)n, (void)a, (void)lda, (void)b, (void)ldb;
    EXPECT_EQ(2, *last_level);
    const bool left = what[4] == 'L';
    EXPECT_EQ(left ? 256 : -1, levels[0].row_block);
    EXPECT_EQ(left ? 1000 : 8, levels[2].col_block);
    EXPECT_EQ((left == (*op_n != 0)) ? 0u : 1u, levels[1].update_form);
    vcalls.push_back({what, int64_t(level), alpha[0], alpha[1], {*upper, *op_n, *op_t}});
  }
  static void rec_left(QVN_CTRMM_REC_ARGS) { rec("rec L", QVN_CTRMM_REC_FWD); }
  static void rec_right(QVN_CTRMM_REC_ARGS) { rec("rec R", QVN_CTRMM_REC_FWD); }
  template <int I>
  static void small(const char*, const int64_t*, const int64_t*, const float* alpha, const float*,
                    const int64_t*, float*, const int64_t*) {
    vcalls.push_back({"small", I, alpha[0], alpha[1], {0, 0, 0}});
  }
  static constexpr qvn::ctrmm_small_sig* right_small[6] = {small<0>, small<1>, small<2>,
                                                           small<3>, small<4>, small<5>};
};

TEST(CtrmmRecursive, VariantRoutesScalesAndPicksTheStartLevel) {
  const float nan = std::nanf("");
  struct row {
    char side, uplo, trans;
    int64_t m, n;
    float ar, ai;
    std::vector<std::string> want;  // "what level alpha_re alpha_im [flags]"
  };
  const row rows[] = {
      {'L', 'U', 'N', 0, 5, 0, 0, {}},
      {'R', 'U', 'N', 5, -1, 0, 0, {}},
      {'L', 'U', 'N', 5, 5, 0, -0.0f, {"beta -1 0 -0"}},
      {'R', 'L', 'T', 5, 50, -0.0f, 0, {"beta -1 -0 0"}},
      {'L', 'U', 'N', 7, 3, 1, 0, {"rec L 0 1 0 110"}},
      {'l', 'u', 'n', 8, 3, 1, -0.0f, {"rec L 2 1 0 110"}},
      {'L', 'L', 'T', 31, 3, 2, 0, {"beta -1 2 0", "rec L 2 1 0 001"}},
      {'L', 'L', 't', 32, 3, 1, 1e-30f, {"beta -1 1 1e-30", "rec L 1 1 0 001"}},
      {'L', 'U', 'C', 255, 3, 0, nan, {"beta -1 0 nan", "rec L 1 1 0 100"}},
      {'L', 'U', 'X', 256, 3, 1, 0, {"rec L 0 1 0 100"}},
      {'R', 'U', 'N', 4, 8, 2, 0, {"small 0 2 0"}},
      {'R', 'u', 't', 4, 1, 2, 0, {"small 1 2 0"}},
      {'R', 'U', 'C', 4, 2, 2, 0, {"small 2 2 0"}},
      {'R', 'L', 'n', 4, 3, 1, 0, {"small 3 1 0"}},
      {'R', 'L', 'T', 4, 7, 1, 0, {"small 4 1 0"}},
      {'R', 'l', 'c', 4, 6, 1, 0, {"small 5 1 0"}},
      {'R', 'L', 'Z', 4, 5, 1, 0, {"small 5 1 0"}},
      {'r', 'U', 'N', 4, 9, 2, 0, {"rec R 2 2 0 110"}},
      {'X', 'U', 'N', 4, 32, 2, 0, {"rec R 2 2 0 110"}},
      {'R', 'L', 'T', 4, 33, 2, 0, {"rec R 1 2 0 001"}},
      {'R', 'L', 'C', 4, 256, nan, 0, {"rec R 1 nan 0 000"}},
      {'R', 'U', 'N', 4, 257, 2, 0, {"rec R 0 2 0 110"}},
  };
  for (const row& r : rows) {
    vcalls.clear();
    const float alpha[2] = {r.ar, r.ai};
    float b[2] = {};
    const int64_t ld = 300;
    const char diag = 'N';
    qvn::rec_test::ctrmm_rec::variant<variant_policy>(&r.side, &r.uplo, &r.trans, &diag, &r.m,
                                                      &r.n, alpha, b, &ld, b, &ld, 99, -1, 0, 7);
    std::vector<std::string> got;
    for (const vcall& c : vcalls) {
      std::ostringstream s;
      s << c.what << " " << c.level << " " << c.alpha_re << " " << c.alpha_im;
      if (c.what[0] == 'r') s << " " << int(c.flags[0]) << int(c.flags[1]) << int(c.flags[2]);
      got.push_back(s.str());
    }
    EXPECT_EQ(r.want, got) << r.side << r.uplo << r.trans << " m=" << r.m << " n=" << r.n;
  }
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_ctrmm_recursive
