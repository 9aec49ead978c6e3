// The classic DTRSM of the def target and the reproducible mode: the
// variants dtrsm_def / dtrsm_cbwr, their blocked drivers and their
// diagonal-block drivers.
//  - call sequences of each level, through recording stand-ins for every
//    callee (block series, sizes, operand offsets, GEMM letters);
//  - accuracy of the whole path in all sixteen cases (long-double residual);
//  - bitwise results: a problem inside one block equals the scalar reference
//    of the case kernels or the block solver; a subnormal diagonal gives
//    exactly the unblocked solver
//    of A and B;
//  - alpha = 0, unit diagonals and the subnormal scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/d/dtrsm.h"
#include "blas3/d/dtrsm_case_ref.h"
#include "blas3/d/dtrsm_sweep.h"
#include "support/arrays.h"
#include "support/targets.h"
#include "test_dtrsm_util.h"

namespace test_dtrsm_classic {

namespace {

using qvn_test::target;
using qvn_test::trsm_case;

// ---- the recording world ------------------------------------------------------------
std::vector<std::string> g_log;
const double* g_a = nullptr;
const double* g_b = nullptr;
int32_t g_subnormal = 0;

// "a<offset>" or "b<offset>" in elements; B's base lies far above A's.
std::string at(const double* p) {
  const auto v = reinterpret_cast<uintptr_t>(p), bb = reinterpret_cast<uintptr_t>(g_b);
  if (v >= bb) return "b" + std::to_string((v - bb) / 8);
  return "a" + std::to_string((v - reinterpret_cast<uintptr_t>(g_a)) / 8);
}
std::string num(const double* p) {
  char s[32];
  std::snprintf(s, sizeof s, "%g", *p);
  return s;
}

struct rec {
  static void gemm(const char* ta, const char* tb, const int64_t* m, const int64_t* n,
                   const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                   const double* b, const int64_t* ldb, const double* beta, double* c,
                   const int64_t* ldc) {
    (void)lda, (void)ldb, (void)ldc;
    g_log.push_back("gemm " + std::string(ta) + "," + tb + " " + std::to_string(*m) + " " +
                    std::to_string(*n) + " " + std::to_string(*k) + " " + num(alpha) + " " +
                    at(a) + " " + at(b) + " " + num(beta) + " " + at(c));
  }
  static void level(const char* name, const char* side, const int64_t* m, const int64_t* n,
                    const double* alpha, const double* a, double* b) {
    g_log.push_back(std::string(name) + " " + side[0] + " " + std::to_string(*m) + " " +
                    std::to_string(*n) + " " + num(alpha) + " " + at(a) + " " + at(b));
  }
  static void unblocked(QVN_DTRXM11_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)lda, (void)ldb;
    g_log.push_back(std::string("unblocked ") + side[0] + " " + std::to_string(*m) + " " +
                    std::to_string(*n) + " " + num(alpha) + " " + at(a) + " " + at(b));
  }
  static void blocked(QVN_DTRXM_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)lda, (void)ldb, (void)side_len, (void)uplo_len,
        (void)transa_len, (void)diag_len;
    level("blocked", side, m, n, alpha, a, b);
  }
  static void diag_driver(QVN_DTRXM_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)lda, (void)ldb, (void)side_len, (void)uplo_len,
        (void)transa_len, (void)diag_len;
    level("diag", side, m, n, alpha, a, b);
  }
  static void diag_solve(QVN_DTRXM_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)lda, (void)ldb, (void)side_len, (void)uplo_len,
        (void)transa_len, (void)diag_len;
    level("solve", side, m, n, alpha, a, b);
  }
  template <int U, int T, int O>
  static void kern(const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
                   const double* a, const int64_t* lda, double* b, const int64_t* ldb, int64_t) {
    (void)lda, (void)ldb;
    g_log.push_back(std::string("kernel ") + (U ? "upper" : "lower") + (T ? "_t" : "_n") +
                    (O ? "_odd " : "_even ") + diag[0] + " " + std::to_string(*m) + " " +
                    std::to_string(*n) + " " + num(alpha) + " " + at(a) + " " + at(b));
  }
  static qvn::dtrsm_case_sig* kernel(bool upper, bool trans, bool odd) {
    static qvn::dtrsm_case_sig* const k[2][2][2] = {
        {{&kern<0, 0, 0>, &kern<0, 0, 1>}, {&kern<0, 1, 0>, &kern<0, 1, 1>}},
        {{&kern<1, 0, 0>, &kern<1, 0, 1>}, {&kern<1, 1, 0>, &kern<1, 1, 1>}}};
    return k[upper][trans][odd];
  }
  static int32_t any_subnormal(const int64_t* n, const double* x, const int64_t* incx) {
    g_log.push_back("scan " + std::to_string(*n) + " " + at(x) + " " + std::to_string(*incx));
    return g_subnormal;
  }
  static void zero(int64_t m, int64_t n, double* b, int64_t) {
    g_log.push_back("zero " + std::to_string(m) + " " + std::to_string(n) + " " + at(b));
  }
  static void scale(int64_t m, int64_t n, double alpha, double* b, int64_t) {
    g_log.push_back("scale " + std::to_string(m) + " " + std::to_string(n) + " " +
                    std::to_string(alpha) + " " + at(b));
  }
};

enum class lvl { variant, blocked, diag };

std::vector<std::string> record(lvl l, const char* letters, int64_t m, int64_t n, int64_t lda,
                                int64_t ldb, double alpha = 1.0) {
  static double a_arr[1], b_arr[1];
  g_a = a_arr;
  (void)b_arr;
  // Stand-ins never touch the matrices: B is only an address far above A.
  g_b = reinterpret_cast<const double*>(reinterpret_cast<uintptr_t>(a_arr) + (uint64_t{1} << 36));
  g_log.clear();
  const char s = letters[0], u = letters[1], t = letters[2], d = letters[3];
  double* b = const_cast<double*>(g_b);
  switch (l) {
    case lvl::variant:
      qvn::trsm_sweep::variant<rec>(&s, &u, &t, &d, &m, &n, &alpha, g_a, &lda, b, &ldb, 1, 1, 1, 1);
      break;
    case lvl::blocked:
      qvn::trsm_sweep::blocked<rec>(&s, &u, &t, &d, &m, &n, &alpha, g_a, &lda, b, &ldb, 1, 1, 1, 1);
      break;
    case lvl::diag:
      qvn::trsm_sweep::diag_driver<rec>(&s, &u, &t, &d, &m, &n, &alpha, g_a, &lda, b, &ldb, 1, 1, 1,
                                        1);
      break;
  }
  return g_log;
}

using log_t = std::vector<std::string>;

TEST(DtrsmClassicCalls, VariantSweepsLargeBlocks) {
  // Left, upper, not transposed, m = 2500, n = 1100 (lda = ldb = 3000):
  // rows 1476.., 452.., 0..451; columns 0, 512, 1024.
  const log_t got = record(lvl::variant, "LUNN", 2500, 1100, 3000, 3000, 2.0);
  ASSERT_EQ(got.size(), 2u + 3u * 3u * 2u);
  EXPECT_EQ(got[0], "scan 2500 a0 3001");
  EXPECT_EQ(got[1], "scale 2500 1100 2.000000 b0");
  EXPECT_EQ(got[2], "blocked L 1024 512 1 a" + std::to_string(1476 * 3001) + " b1476");
  EXPECT_EQ(got[3], "gemm No tranpose,No transpose 1476 512 1024 -1 a" + std::to_string(1476 * 3000) +
                        " b1476 1 b0");
  EXPECT_EQ(got[6], "blocked L 1024 76 1 a" + std::to_string(1476 * 3001) + " b" +
                        std::to_string(1476 + 1024 * 3000));
  EXPECT_EQ(got[8], "blocked L 1024 512 1 a" + std::to_string(452 * 3001) + " b452");
  EXPECT_EQ(got[19], "gemm No tranpose,No transpose 0 76 452 -1 a0 b" +
                         std::to_string(1024 * 3000) + " 1 b" + std::to_string(1024 * 3000));

  // Every case's first solve, first update and count (m = 600, n = 1300).
  struct row { const char* letters; size_t calls; const char* first; const char* update; };
  const row rows[] = {
      {"LUNN", 1 + 6, "blocked L 600 512 1 a0 b0",
       "gemm No tranpose,No transpose 0 512 600 -1 a0 b0 1 b0"},
      {"LLNU", 6, "blocked L 600 512 1 a0 b0",
       "gemm No tranpose,No transpose 0 512 600 -1 a600 b0 1 b600"},
      {"LUTU", 12, "blocked L 256 1024 1 a0 b0",
       "gemm Transpose,No transpose 344 1024 256 -1 a256000 b0 1 b256"},
      {"LLTU", 8, "blocked L 512 1024 1 a88088 b88",
       "gemm Transpose,No transpose 88 1024 512 -1 a88 b88 1 b0"},
      {"RUNU", 12, "blocked R 600 256 1 a0 b0",
       "gemm No transpose,No transpose 600 1044 256 -1 b0 a256256 1 b256000"},
      {"RLNU", 12, "blocked R 600 256 1 a1046088 b1044000",
       "gemm No transpose,No transpose 600 1044 256 -1 b1044000 a1044 1 b0"},
      {"RUTU", 12, "blocked R 600 256 1 a1046088 b1044000",
       "gemm No transpose,Transpose 600 1044 256 -1 b1044000 a1045044 1 b0"},
      {"RLTU", 12, "blocked R 600 256 1 a0 b0",
       "gemm No transpose,Transpose 600 1044 256 -1 b0 a256 1 b256000"},
  };
  for (const row& r : rows) {
    // Left: A of order m = 600, lda 1000; right: order n = 1300, lda 1001.
    const bool left = r.letters[0] == 'L';
    const log_t g = record(lvl::variant, r.letters, 600, 1300, left ? 1000 : 1001, 1000);
    ASSERT_GE(g.size(), 2u) << r.letters;
    const size_t skip = r.letters[3] == 'N' ? 1 : 0;  // the scan
    EXPECT_EQ(g.size(), r.calls) << r.letters;
    EXPECT_EQ(g[skip], r.first) << r.letters;
    EXPECT_EQ(g[skip + 1], r.update) << r.letters;
  }
}

TEST(DtrsmClassicCalls, VariantRoutesBeforeTheSweep) {
  // A subnormal on a non-unit diagonal: the whole call to the unblocked
  // solver, alpha unapplied; alpha = 0 clears B; n = 0 does nothing; a unit
  // diagonal is not scanned; alpha = 1 makes no scaling pass.
  g_subnormal = 1;
  EXPECT_EQ(record(lvl::variant, "RUNN", 0, 9, 10, 1, 0.0),
            (log_t{"scan 9 a0 11", "unblocked R 0 9 0 a0 b0"}));
  EXPECT_EQ(record(lvl::variant, "LLTn", 4, 9, 10, 5, 3.0),
            (log_t{"scan 4 a0 11", "unblocked L 4 9 3 a0 b0"}));
  g_subnormal = 0;
  EXPECT_EQ(record(lvl::variant, "LLTU", 4, 9, 10, 5, -0.0), (log_t{"zero 4 9 b0"}));
  EXPECT_EQ(record(lvl::variant, "LLTN", 4, 9, 10, 5, 0.0), (log_t{"scan 4 a0 11", "zero 4 9 b0"}));
  EXPECT_EQ(record(lvl::variant, "LLTN", 4, 0, 10, 5, 0.0), log_t{});
  EXPECT_EQ(record(lvl::variant, "xxCx", 3, 5, 10, 5, 1.0),
            (log_t{"blocked x 3 5 1 a0 b0", "gemm No transpose,Transpose 3 0 5 -1 b0 a5 1 b25"}));
}

TEST(DtrsmClassicCalls, BlockedDriverCutsIntoSubBlocks) {
  // Left, lower, transposed, m = 512, n = 1024.
  EXPECT_EQ(record(lvl::blocked, "LLTN", 512, 1024, 512, 512, 7.0),
            (log_t{"diag L 256 512 1 a131328 b256",
                   "gemm Transpose,No transpose 256 512 256 -1 a256 b256 1 b0",
                   "diag L 256 512 1 a131328 b262400",
                   "gemm Transpose,No transpose 256 512 256 -1 a256 b262400 1 b262144",
                   "diag L 256 512 1 a0 b0", "gemm Transpose,No transpose 0 512 256 -1 a0 b0 1 b0",
                   "diag L 256 512 1 a0 b262144",
                   "gemm Transpose,No transpose 0 512 256 -1 a0 b262144 1 b262144"}));
  // Right: two triangular blocks of 128, the rows in one block; m = 0
  // makes no calls; n = 0 returns.
  EXPECT_EQ(record(lvl::blocked, "RUNN", 1024, 256, 256, 1024),
            (log_t{"diag R 1024 128 1 a0 b0",
                   "gemm No transpose,No transpose 1024 128 128 -1 b0 a32768 1 b131072",
                   "diag R 1024 128 1 a32896 b131072",
                   "gemm No transpose,No transpose 1024 0 128 -1 b131072 a65664 1 b262144"}));
  EXPECT_EQ(record(lvl::blocked, "LUNN", 0, 5, 1, 1), log_t{});
  EXPECT_EQ(record(lvl::blocked, "RUNN", 5, 0, 1, 5), log_t{});
  // Upper transposed left is cut by 128, lower by 256.
  EXPECT_EQ(record(lvl::blocked, "LUTN", 256, 10, 256, 256)[0], "diag L 128 10 1 a0 b0");
  EXPECT_EQ(record(lvl::blocked, "LLTN", 256, 10, 256, 256)[0], "diag L 256 10 1 a0 b0");
  // An exact multiple, backward: the last block starts at 0.
  const log_t g = record(lvl::blocked, "LUNN", 512, 10, 512, 512);
  EXPECT_EQ(g[0], "diag L 256 10 1 a131328 b256");
  EXPECT_EQ(g[2], "diag L 256 10 1 a0 b0");
}

TEST(DtrsmClassicCalls, DiagonalBlockDriverPicksKernels) {
  // m = 100, upper, N: rows [36, 100) then [0, 36); even / odd by sizes.
  EXPECT_EQ(record(lvl::diag, "LUNn", 100, 64, 100, 100, 5.0),
            (log_t{"kernel upper_n_even n 64 64 1 a3636 b36",
                   "gemm No tranpose,No transpose 36 64 64 -1 a3600 b36 1 b0",
                   "kernel upper_n_even n 36 64 1 a0 b0",
                   "gemm No tranpose,No transpose 0 64 36 -1 a0 b0 1 b0"}));
  EXPECT_EQ(record(lvl::diag, "LLNN", 100, 37, 100, 100),
            (log_t{"kernel lower_n_odd N 100 37 1 a0 b0",
                   "gemm No tranpose,No transpose 0 37 100 -1 a100 b0 1 b100"}));
  EXPECT_EQ(record(lvl::diag, "LUTU", 64, 130, 64, 64),
            (log_t{"kernel upper_t_even U 64 128 1 a0 b0",
                   "gemm Transpose,No transpose 0 128 64 -1 a4096 b0 1 b64",
                   "kernel upper_t_even U 64 2 1 a0 b8192",
                   "gemm Transpose,No transpose 0 2 64 -1 a4096 b8192 1 b8256"}));
  EXPECT_EQ(record(lvl::diag, "LLTN", 65, 3, 65, 65)[0], "kernel lower_t_odd N 64 3 1 a66 b1");
  // Side right, op(A) lower: columns [6, 70) then [0, 6), rows by 256.
  EXPECT_EQ(record(lvl::diag, "RLNN", 300, 70, 70, 300),
            (log_t{"solve R 256 64 1 a426 b1800",
                   "gemm No transpose,No transpose 256 6 64 -1 b1800 a6 1 b0",
                   "solve R 44 64 1 a426 b2056",
                   "gemm No transpose,No transpose 44 6 64 -1 b2056 a6 1 b256",
                   "solve R 256 6 1 a0 b0", "gemm No transpose,No transpose 256 0 6 -1 b0 a0 1 b0",
                   "solve R 44 6 1 a0 b256",
                   "gemm No transpose,No transpose 44 0 6 -1 b256 a0 1 b256"}));
  EXPECT_EQ(record(lvl::diag, "RUTN", 3, 70, 70, 3)[0], "solve R 3 64 1 a426 b18");
  EXPECT_EQ(record(lvl::diag, "RLTN", 3, 70, 70, 3)[1],
            "gemm No transpose,Transpose 3 6 64 -1 b0 a64 1 b192");
  EXPECT_EQ(record(lvl::diag, "LUNN", 0, 5, 1, 1), log_t{});
  EXPECT_EQ(record(lvl::diag, "LUNN", 5, 0, 5, 5), log_t{});
}

// ---- the real members -----------------------------------------------------------------

struct family {
  const char* name;
  target tgt;
  bool def_copy;
  qvn::dtrxm_sig* variant;
  qvn::dtrxm_sig* blocked;
  qvn::dtrxm_sig* diag_driver;
  qvn::dtrxm11_sig* unblocked;
};
const family k_families[] = {
    {"def", target::def, true, &qvn::def::dtrsm_def, &qvn::def::dtrsm_blocked_def,
     &qvn::def::dtrsm_diag_driver_def, &qvn::def::dtrsm_unblocked_def},
    {"cbwr", target::cbwr, false, &qvn::cbwr::dtrsm_cbwr, &qvn::cbwr::dtrsm_blocked_cbwr,
     &qvn::cbwr::dtrsm_diag_driver_cbwr, &qvn::cbwr::dtrsm_unblocked_cbwr},
};

void call15(qvn::dtrxm_sig* fn, const trsm_case& c, int64_t m, int64_t n, double alpha,
            const double* a, int64_t lda, double* b, int64_t ldb) {
  fn(&c.side, &c.uplo, &c.trans, &c.diag, &m, &n, &alpha, a, &lda, b, &ldb, 1, 1, 1, 1);
}

// All sixteen cases through each level of each family, against the
// long-double residual; orders cross the 64/128/256/512/1024 block edges,
// m != n, the largest orders in a few cases only.
TEST(DtrsmClassic, SolvesEveryCaseAccurately) {
  struct order { int64_t k, other; bool all_cases; };
  const order orders[] = {{1, 3, true},    {3, 2, true},   {7, 9, true},    {31, 4, true},
                          {32, 33, true},  {33, 2, true},  {64, 70, true},  {127, 3, false},
                          {128, 2, false}, {129, 5, false}, {255, 2, false}, {256, 3, false},
                          {257, 2, false}, {513, 2, false}, {1025, 2, false}};
  const auto cases = qvn_test::all_trsm_cases();
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "DTRSM", f.name)) continue;
    for (qvn::dtrxm_sig* fn : {f.variant, f.blocked, f.diag_driver})
      for (const order& o : orders)
        for (size_t ci = 0; ci < cases.size(); ++ci) {
          if (!o.all_cases && ci % 5 != static_cast<size_t>(o.k) % 5) continue;
          if (o.k > 300 && fn != f.variant) continue;
          const trsm_case& c = cases[ci];
          const int64_t m = c.left() ? o.k : o.other, n = c.left() ? o.other : o.k;
          const int64_t lda = o.k + 3, ldb = m + 1;
          // Below the variant alpha is taken as 1 and not read.
          const double alpha = fn == f.variant ? -0.5 : 1.0;
          std::vector<double> a = qvn_test::make_tri(c, o.k, lda, 101 + static_cast<uint32_t>(ci));
          std::vector<double> b0 = qvn_test::make_b(m, n, ldb, 102), x = b0;
          double ignored = 9.0;
          int64_t mm = m, nn = n, la = lda, lb = ldb;
          fn(&c.side, &c.uplo, &c.trans, &c.diag, &mm, &nn, fn == f.variant ? &alpha : &ignored,
             a.data(), &la, x.data(), &lb, 1, 1, 1, 1);
          qvn_test::expect_trsm_residual(c, m, n, alpha, a.data(), lda, b0.data(), x.data(), ldb,
                                         std::string(f.name) + " " + c.name() + " k=" +
                                             std::to_string(o.k));
        }
  }
}

// Inside one diagonal block the whole path is the case kernel (side left)
// or the block solver (side right) after the variant's scaling: bitwise
// equal to their scalar reference.
TEST(DtrsmClassic, OneBlockEqualsTheReferenceBitwise) {
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "DTRSM", f.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases())
      for (int64_t phase : {0, 1}) {
        const int64_t m = c.left() ? 37 : 29, n = c.left() ? 21 : 40, k = c.left() ? m : n;
        const int64_t lda = k + 1, ldb = m + 1;
        std::vector<double> a = qvn_test::make_tri(c, k, lda, 111);
        for (double& v : a)
          if (!std::isnan(v) && std::fabs(v) < 1.0) v *= 3.7;
        std::vector<double> b = qvn_test::make_b(m, n, ldb, 112);
        qvn_test::aligned_doubles got(static_cast<int64_t>(b.size()), phase), want(got.len, phase);
        std::memcpy(got.p, b.data(), b.size() * 8);
        std::memcpy(want.p, b.data(), b.size() * 8);
        const double alpha = 0.3;
        call15(f.variant, c, m, n, alpha, a.data(), lda, got.p, ldb);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) want.p[i + j * ldb] = alpha * want.p[i + j * ldb];
        if (c.left())
          qvn::ref::dtrsm_case_kernel_ref(f.def_copy, c.upper(), c.transposed(), c.diag, m, n, 1.0,
                                          a.data(), lda, want.p, ldb);
        else
          qvn::ref::dtrsm_diag_solve_ref(f.def_copy, c.side, c.uplo, c.trans, c.diag, m, n, 1.0,
                                         a.data(), lda, want.p, ldb);
        const int64_t d = qvn_test::first_diff(got.p, want.p, got.len);
        EXPECT_EQ(d, -1) << f.name << " " << c.name() << " phase " << phase << " element " << d;
      }
  }
}

// A subnormal anywhere on a non-unit diagonal (negative, last) gives exactly
// the unblocked solver's result, alpha = 0 included; zeros on the diagonal
// are no subnormals (the sweep divides to infinities).
TEST(DtrsmClassic, SubnormalDiagonalGoesToTheUnblockedSolver) {
  const double sub = std::numeric_limits<double>::denorm_min() * 12345;
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "DTRSM", f.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases()) {
      if (c.unit()) continue;
      for (double alpha : {1.0, 0.0, -2.0}) {
        const int64_t m = 70, n = 9, k = c.left() ? m : n, lda = k, ldb = m;
        std::vector<double> a = qvn_test::make_tri(c, k, lda, 121);
        a[(k - 1) * (lda + 1)] = -sub;
        std::vector<double> b1 = qvn_test::make_b(m, n, ldb, 122), b2 = b1;
        call15(f.variant, c, m, n, alpha, a.data(), lda, b1.data(), ldb);
        int64_t mm = m, nn = n, la = lda, lb = ldb;
        f.unblocked(&c.side, &c.uplo, &c.trans, &c.diag, &mm, &nn, &alpha, a.data(), &la,
                    b2.data(), &lb);
        EXPECT_TRUE(qvn_test::same_bits(b1.data(), b2.data(), static_cast<int64_t>(b1.size())))
            << f.name << " " << c.name() << " alpha " << alpha;
      }
    }
  }
}

// alpha = 0 (either sign) stores +0.0 over B's window, NaN and infinities
// included; with a unit diagonal A is not read at all (NaN everywhere), with
// a non-unit one only its diagonal. A NaN on a unit diagonal never reaches
// the result.
TEST(DtrsmClassic, ZeroAlphaAndUnitDiagonal) {
  const double nan = qvn_test::kTrsmNaN;
  for (const family& f : k_families) {
    if (!qvn_test::can_run_case(f.tgt, "DTRSM", f.name)) continue;
    for (const trsm_case& c : qvn_test::all_trsm_cases()) {
      const int64_t m = 20, n = 300, k = c.left() ? m : n, ldb = m + 2;
      std::vector<double> a(static_cast<size_t>(k * k), nan);
      if (!c.unit())
        for (int64_t i = 0; i < k; ++i) a[i * (k + 1)] = 2.0;
      for (double alpha : {0.0, -0.0}) {
        std::vector<double> b = qvn_test::make_b(m, n, ldb, 131);
        b[3] = nan;
        b[ldb + 4] = -std::numeric_limits<double>::infinity();
        call15(f.variant, c, m, n, alpha, a.data(), k, b.data(), ldb);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < ldb; ++i) {
            const double v = b[i + j * ldb];
            if (i < m) ASSERT_TRUE(v == 0.0 && !std::signbit(v)) << f.name << " " << c.name();
            else ASSERT_EQ(v, -777.0) << f.name << " " << c.name();
          }
      }
      if (c.unit()) {
        const int64_t mu = c.left() ? 300 : 20, nu = c.left() ? 20 : 300, ku = 300;
        std::vector<double> au = qvn_test::make_tri(c, ku, ku, 132);
        std::vector<double> b0 = qvn_test::make_b(mu, nu, mu, 133), x = b0;
        call15(f.variant, c, mu, nu, 1.0, au.data(), ku, x.data(), mu);
        qvn_test::expect_trsm_residual(c, mu, nu, 1.0, au.data(), ku, b0.data(), x.data(), mu,
                                       std::string(f.name) + " unit " + c.name());
      }
    }
  }
}

TEST(DtrsmClassic, SubnormalScan) {
  const double sub = std::numeric_limits<double>::denorm_min();
  const double tiny = std::numeric_limits<double>::min();  // smallest normal
  struct row { std::vector<double> x; int64_t inc; int32_t want; };
  const row rows[] = {
      {{1.0, 0.0, -0.0, tiny, -tiny}, 1, 0},
      {{1.0, sub, 2.0}, 1, 1},
      {{1.0, 2.0, -tiny / 2}, 1, 1},
      {{1.0, sub, 2.0, 3.0}, 2, 0},
      {{1.0, 9.0, sub, 9.0}, 2, 1},
      {{std::numeric_limits<double>::infinity(), qvn_test::kTrsmNaN}, 1, 0},
  };
  for (const row& r : rows) {
    const int64_t n = static_cast<int64_t>((r.x.size() + r.inc - 1) / r.inc);
    EXPECT_EQ(qvn::dvec_any_subnormal(&n, r.x.data(), &r.inc), r.want);
  }
  // A negative stride walks down from x.
  const double v[3] = {sub, 1.0, 2.0};
  const int64_t n3 = 3, back = -1, zero = 0;
  EXPECT_EQ(qvn::dvec_any_subnormal(&n3, v + 2, &back), 1);
  EXPECT_EQ(qvn::dvec_any_subnormal(&zero, nullptr, &back), 0);
}

}  // namespace

}  // namespace test_dtrsm_classic
