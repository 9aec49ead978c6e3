// Unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the avx2, avx512 and
// avx512_tkr kernel sets: every member bit for bit against its reference
// program on shapes across the vector and block edges (operands flush
// against guard pages, NaN wherever a value must not be read), accuracy
// against long double, the documented special values, and the kernel set's
// unpacked slot reaching each member.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "blas3/framework/kset/dl3_unpacked_sym.h"
#include "blas3/framework/kset/dl3_unpacked_sym_ref.h"
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3_matrix.h"
#include "kset_test_util.h"

namespace test_dunpacked_sym {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using set_setup_fn = void(const qvn::dl3_problem*, const qvn::l3_matrix*, const qvn::l3_matrix*,
                          const qvn::l3_matrix*, const qvn::l3_params*, qvn::dl3_kernel_set*);
using params_init_fn = void(qvn::l3_params*);

struct member {
  const char* name;
  target t;
  int form;
  qvn::dsyrk_nopack_sig* syrk;
  qvn::dsyr2k_nopack_sig* syr2k;
  qvn::dgemmt_nopack_sig* gemmt;
  qvn::dsymm_nopack_sig* symm;
  params_init_fn* params_init;
  set_setup_fn* setup;
};
#define MEMBER(t, form)                                                                          \
  member {                                                                                       \
#t, target::t, form, qvn::t::dsyrk_nopack_##t, qvn::t::dsyr2k_nopack_##t,                    \
        qvn::t::dgemmt_nopack_##t, qvn::t::dsymm_nopack_##t, qvn::t::dl3_params_init_##t,        \
        qvn::t::dl3_setup_##t                                                                    \
  }
const member members[] = {MEMBER(avx2, 0), MEMBER(avx512, 1), MEMBER(avx512_tkr, 2)};

enum { op_syrk = 0, op_syr2k = 1, op_gemmt = 2 };
const char* const op_names[] = {"dsyrk", "dsyr2k", "dgemmt"};

// A column-major rows x cols operand whose last element lies against a
// guard page; `lock` makes it inaccessible (an operand that must not be read).
struct operand {
  int64_t rows, cols, ld, len;
  qvn_test::guarded_array<double> g;
  operand(int64_t r, int64_t c, int64_t pad, uint32_t seed)
      : rows(r), cols(c), ld(r + pad), len(r > 0 && c > 0 ? ld * (c - 1) + r : 1), g(len, true) {
    qvn_test::fill_wide(g.data, len, seed);
  }
  double& at(int64_t i, int64_t j) { return g.data[i + j * ld]; }
};

void call_tri(const member& mb, int op, const char* uplo, const char* ta, const char* tb, int64_t n,
              int64_t k, double alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
              double beta, double* c, int64_t ldc) {
  if (op == op_syrk)
    mb.syrk(uplo, ta, &n, &k, &alpha, a, &lda, &beta, c, &ldc);
  else if (op == op_syr2k)
    mb.syr2k(uplo, ta, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
  else
    mb.gemmt(uplo, ta, tb, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
}

bool untouched_tri(int64_t n, int64_t k, double alpha, double beta) {
  return n == 0 || ((alpha == 0.0 || k == 0) && beta == 1.0);
}

// One DSYRK / DSYR2K / DGEMMT call against the reference program, bit for
// bit over the whole C array (the other triangle holds NaN and must keep it).
void check_tri(const member& mb, int op, char uplo, char ta, char tb, int64_t n, int64_t k,
               double alpha, double beta, uint32_t seed) {
  const bool a_plain = (ta & ~0x20) == 'N', b_plain = (tb & ~0x20) == 'N';
  // Stored shapes: A is n x k when used as given, else k x n; B the same
  // for DSYRK and DSYR2K, and after transb for DGEMMT.
  const bool b_as_a = op != op_gemmt;
  operand A(a_plain ? n : k, a_plain ? k : n, 2, seed);
  const bool bn = b_as_a ? a_plain : !b_plain;
  operand B(bn ? n : k, bn ? k : n, 1, seed + 1);
  operand C(n, n, 1, seed + 2);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      const bool in = uplo == 'U' || uplo == 'u' ? i <= j : i >= j;
      if (!in || beta == 0.0) C.at(i, j) = kNaN;
    }
  std::vector<double> want(C.g.data, C.g.data + C.len);
  const char u[2] = {uplo, 0}, a_l[2] = {ta, 0}, b_l[2] = {tb, 0};
  qvn::ref::usym_tri_ref(mb.form, op, u, a_l, b_l, n, k, alpha, A.g.data, A.ld, B.g.data, B.ld,
                         beta, want.data(), C.ld);
  // Operands that must not be read are locked.
  if (alpha == 0.0 || n == 0) A.g.lock(), B.g.lock();
  if (untouched_tri(n, k, alpha, beta)) C.g.lock();
  call_tri(mb, op, u, a_l, b_l, n, k, alpha, A.g.data, A.ld, B.g.data, B.ld, beta, C.g.data, C.ld);
  if (untouched_tri(n, k, alpha, beta)) return;
  const int64_t d = qvn_test::first_diff(C.g.data, want.data(), C.len);
  ASSERT_EQ(d, -1) << mb.name << ' ' << op_names[op] << ' ' << uplo << ta << tb << " n=" << n
                   << " k=" << k << " alpha=" << alpha << " beta=" << beta << " at " << d;
}

TEST(DunpackedSym, TriangleMembersMatchReference) {
  const std::pair<int64_t, int64_t> shapes[] = {{1, 1},  {2, 3},   {5, 8},   {7, 9},   {3, 15},
                                                {17, 16}, {18, 17}, {33, 31}, {9, 33}, {4, 70},
                                                {40, 6},  {3, 0},   {0, 4}};
  const char* const letter_sets[] = {"NN", "Tn", "nT", "tC"};  // (transa, transb)
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DSYRK/DSYR2K/DGEMMT", mb.name)) continue;
    uint32_t seed = 100;
    for (int op = 0; op < 3; ++op)
      for (const auto& nk : shapes)
        for (char uplo : {'U', 'l'})
          for (const char* ls : letter_sets) {
            if (op != op_gemmt && ls[1] != 'N' && ls[1] != 'n') continue;
            for (double beta : {0.0, 1.0, -0.75}) {
              check_tri(mb, op, uplo, ls[0], ls[1], nk.first, nk.second, -1.25, beta, ++seed);
              if (HasFatalFailure()) return;
            }
          }
    // alpha == 0: scaling or clearing only, A and B unread.
    for (int op = 0; op < 3; ++op)
      for (char uplo : {'U', 'L'})
        for (double beta : {0.0, 1.0, 2.0}) {
          check_tri(mb, op, uplo, 'T', 'N', 9, 5, 0.0, beta, ++seed);
          if (HasFatalFailure()) return;
        }
  }
}

void check_symm(const member& mb, char side, char uplo, int64_t m, int64_t n, double alpha,
                double beta, uint32_t seed) {
  const bool left = (side & ~0x20) == 'L';
  const int64_t na = left ? m : n;
  operand A(na, na, 1, seed), B(m, n, 2, seed + 1), C(m, n, 1, seed + 2);
  // The triangle that uplo does not name is never read.
  for (int64_t j = 0; j < na; ++j)
    for (int64_t i = 0; i < na; ++i)
      if ((uplo & ~0x20) == 'U' ? i > j : i < j) A.at(i, j) = kNaN;
  if (beta == 0.0)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) C.at(i, j) = kNaN;
  std::vector<double> want(C.g.data, C.g.data + C.len);
  const char s[2] = {side, 0}, u[2] = {uplo, 0};
  qvn::ref::usym_symm_ref(mb.form, s, u, m, n, alpha, A.g.data, A.ld, B.g.data, B.ld, beta,
                          want.data(), C.ld);
  const bool untouched = m == 0 || n == 0 || (alpha == 0.0 && beta == 1.0);
  if (alpha == 0.0 || untouched) A.g.lock(), B.g.lock();
  if (untouched) C.g.lock();
  mb.symm(s, u, &m, &n, &alpha, A.g.data, &A.ld, B.g.data, &B.ld, &beta, C.g.data, &C.ld);
  if (untouched) return;
  const int64_t d = qvn_test::first_diff(C.g.data, want.data(), C.len);
  ASSERT_EQ(d, -1) << mb.name << " dsymm " << side << uplo << " m=" << m << " n=" << n
                   << " alpha=" << alpha << " beta=" << beta << " at " << d;
}

TEST(DunpackedSym, SymmMembersMatchReference) {
  const std::pair<int64_t, int64_t> shapes[] = {{1, 1}, {2, 3},  {3, 4},  {4, 2},   {5, 5},
                                                {6, 3}, {17, 5}, {33, 4}, {4, 33},  {40, 17},
                                                {70, 3}, {0, 3}, {3, 0}};
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DSYMM", mb.name)) continue;
    uint32_t seed = 900;
    for (const auto& mn : shapes)
      for (char side : {'L', 'r'})
        for (char uplo : {'u', 'L'})
          for (double beta : {0.0, 1.0, -0.75}) {
            check_symm(mb, side, uplo, mn.first, mn.second, 1.5, beta, ++seed);
            if (HasFatalFailure()) return;
          }
    for (double beta : {0.0, 1.0, 2.0}) {
      check_symm(mb, 'L', 'U', 7, 5, 0.0, beta, ++seed);
      if (HasFatalFailure()) return;
    }
  }
}

// Accuracy: each operation against a long-double evaluation of its
// definition (both triangles and both forms, or both sides, on one
// moderate shape).
const double kEps = std::numeric_limits<double>::epsilon();

TEST(DunpackedSym, TrianglesAccurateAgainstLongDouble) {
  const int64_t n = 29, k = 37;
  const double alpha = -1.25, beta = 0.5;
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DSYRK/DSYR2K/DGEMMT", mb.name)) continue;
    for (int op = 0; op < 3; ++op)
      for (char uplo : {'U', 'L'})
        for (char tr : {'N', 'T'}) {
          // A (and B of DSYRK, DSYR2K) stored n x k or k x n; the B of
          // DGEMMT stored k x n (transb N).
          const bool plain = tr == 'N';
          const int64_t lda = plain ? n : k, ldb = op == op_gemmt ? k : lda, ldc = n;
          std::vector<double> a = filled(n * k, 11 + op), b = filled(n * k, 12 + op),
                              c = filled(n * n, 13 + op);
          const std::vector<double> c0 = c;
          auto opa = [&](int64_t i, int64_t l) { return plain ? a[i + l * n] : a[l + i * k]; };
          auto opb = [&](int64_t i, int64_t l) { return plain ? b[i + l * n] : b[l + i * k]; };
          const char u[2] = {uplo, 0}, t[2] = {tr, 0};
          call_tri(mb, op, u, t, "N", n, k, alpha, a.data(), lda, b.data(), ldb, beta, c.data(), ldc);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < n; ++i) {
              if (uplo == 'U' ? i > j : i < j) {
                ASSERT_TRUE(same_bits(c[i + j * ldc], c0[i + j * ldc]));
                continue;
              }
              long double sum = 0, mag = 0;
              auto add = [&](long double x) { sum += x, mag += std::fabs(x); };
              for (int64_t l = 0; l < k; ++l) {
                if (op == op_syrk) add(static_cast<long double>(opa(i, l)) * opa(j, l));
                if (op == op_syr2k) {
                  add(static_cast<long double>(opa(i, l)) * opb(j, l));
                  add(static_cast<long double>(opb(i, l)) * opa(j, l));
                }
                if (op == op_gemmt) add(static_cast<long double>(opa(i, l)) * b[l + j * k]);
              }
              const long double cb = static_cast<long double>(beta) * c0[i + j * ldc];
              ASSERT_LE(std::fabs(c[i + j * ldc] - (alpha * sum + cb)),
                        4 * (k + 2) * kEps * (std::fabs(alpha) * mag + std::fabs(cb)))
                  << mb.name << ' ' << op_names[op] << ' ' << uplo << tr << " i=" << i
                  << " j=" << j;
            }
        }
  }
}

TEST(DunpackedSym, SymmAccurateAgainstLongDouble) {
  const int64_t m = 29, n = 37;
  const double alpha = 0.75, beta = -1.5;
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DSYMM", mb.name)) continue;
    for (char side : {'L', 'R'})
      for (char uplo : {'U', 'L'}) {
        const int64_t na = side == 'L' ? m : n;
        std::vector<double> a = filled(na * na, 31), b = filled(m * n, 32), c = filled(m * n, 33);
        const std::vector<double> c0 = c;
        auto as = [&](int64_t p, int64_t q) {
          const bool st = uplo == 'U' ? p <= q : p >= q;
          return static_cast<long double>(st ? a[p + q * na] : a[q + p * na]);
        };
        const char s[2] = {side, 0}, u[2] = {uplo, 0};
        mb.symm(s, u, &m, &n, &alpha, a.data(), &na, b.data(), &m, &beta, c.data(), &m);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            long double sum = 0, mag = 0;
            for (int64_t q = 0; q < na; ++q) {
              const long double x = side == 'L' ? as(i, q) * b[q + j * m] : b[i + q * m] * as(q, j);
              sum += x, mag += std::fabs(x);
            }
            const long double cb = static_cast<long double>(beta) * c0[i + j * m];
            ASSERT_LE(std::fabs(c[i + j * m] - (alpha * sum + cb)),
                      4 * (na + 2) * kEps * (std::fabs(alpha) * mag + std::fabs(cb)))
                << mb.name << ' ' << side << uplo << " i=" << i << " j=" << j;
          }
      }
  }
}

// The documented special cases, checked from their definition rather than
// against the reference program.
TEST(DunpackedSym, SkipsLettersAndSignedZeros) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked DSYRK/DSYR2K/DGEMMT", mb.name)) continue;
    SCOPED_TRACE(mb.name);
    const int64_t n = 3, k = 2, ld = 3;
    const double alpha = 1.0, beta = 1.0;
    // Column form: A(j, 1) = 0 and A(i, 1) infinite, on a 3 x 3 C and on
    // columns of a 40 x 40 one that go in groups. The lower DSYRK skips step
    // 1 of column j (C(i, j) stays finite); the upper DSYRK runs it and
    // C(j', i) gets 0 * inf = NaN.
    for (const int64_t nn : {int64_t{3}, int64_t{40}}) {
      const int64_t j = nn == 3 ? 0 : 5, i = nn == 3 ? 2 : 30, ju = nn == 3 ? 2 : 36;
      std::vector<double> a = filled(nn * k, 3), lo(nn * nn, 0.0), up(nn * nn, 0.0);
      a[j + nn] = 0.0;
      a[i + nn] = kInf;
      mb.syrk("L", "N", &nn, &k, &alpha, a.data(), &nn, &beta, lo.data(), &nn);
      EXPECT_TRUE(std::isfinite(lo[i + j * nn])) << nn;
      a[i + nn] = 1.0;
      a[ju + nn] = 0.0;
      a[(nn == 3 ? 0 : 10) + nn] = kInf;
      mb.syrk("U", "N", &nn, &k, &alpha, a.data(), &nn, &beta, up.data(), &nn);
      EXPECT_TRUE(std::isnan(up[(nn == 3 ? 0 : 10) + ju * nn])) << nn;
    }
    // DSYR2K skips a step only when A(j, l) and B(j, l) are both zero.
    {
      double a[6] = {1, 2, 3, 0, 1, 1}, b[6] = {1, 1, 1, 0, 1, kInf};
      double c[9] = {};
      mb.syr2k("L", "N", &n, &k, &alpha, a, &ld, b, &ld, &beta, c, &ld);
      EXPECT_TRUE(std::isfinite(c[2]));  // column 0, step 1 skipped
      b[3] = 0.5;                      // now only A(0, 1) is zero: the step runs
      std::memset(c, 0, sizeof c);
      mb.syr2k("L", "N", &n, &k, &alpha, a, &ld, b, &ld, &beta, c, &ld);
      EXPECT_TRUE(std::isnan(c[2]));
    }
    // DGEMMT: "C" is "T"; any other letter leaves C as it is.
    {
      std::vector<double> a = filled(9, 5), b = filled(9, 6), c1 = filled(9, 7), c2 = c1, c3 = c1;
      const double al = 0.75, be = -0.5;
      mb.gemmt("U", "c", "C", &n, &n, &al, a.data(), &ld, b.data(), &ld, &be, c1.data(), &ld);
      mb.gemmt("U", "T", "t", &n, &n, &al, a.data(), &ld, b.data(), &ld, &be, c2.data(), &ld);
      EXPECT_TRUE(same_bits(c1.data(), c2.data(), 9));
      const std::vector<double> before = c3;
      mb.gemmt("U", "X", "N", &n, &n, &al, a.data(), &ld, b.data(), &ld, &be, c3.data(), &ld);
      mb.gemmt("U", "N", "Q", &n, &n, &al, a.data(), &ld, b.data(), &ld, &be, c3.data(), &ld);
      EXPECT_TRUE(same_bits(c3.data(), before.data(), 9));
    }
    // beta == -0.0 is beta == 0 (C not read); alpha == 0, beta == 0 writes +0.0.
    {
      std::vector<double> a = filled(6, 8), c(9, kNaN);
      const double mz = -0.0, zero = 0.0;
      mb.syrk("U", "T", &n, &k, &alpha, a.data(), &k, &mz, c.data(), &ld);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i <= j; ++i) EXPECT_FALSE(std::isnan(c[i + j * 3]));
      EXPECT_TRUE(std::isnan(c[1]));  // the other triangle
      std::vector<double> d(9, kNaN);
      mb.symm("R", "L", &n, &n, &zero, a.data(), &ld, a.data(), &ld, &mz, d.data(), &ld);
      for (double v : d) EXPECT_TRUE(same_bits(v, 0.0));
      // A NaN beta is no special value: it multiplies, and the triangle
      // (all of C for DSYMM) turns NaN.
      std::vector<double> e = filled(9, 9), f = filled(9, 10), g = filled(9, 11);
      mb.gemmt("L", "N", "T", &n, &k, &alpha, a.data(), &ld, a.data(), &ld, &kNaN, e.data(), &ld);
      mb.symm("L", "U", &n, &n, &alpha, g.data(), &ld, filled(9, 12).data(), &ld, &kNaN, f.data(), &ld);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i) {
          EXPECT_EQ(std::isnan(e[i + j * 3]), i >= j);
          EXPECT_TRUE(std::isnan(f[i + j * 3]));
        }
    }
  }
}

// The kernel set's unpacked slot sends each operation code to its member
// with the records' letters, sizes and scalars.
TEST(DunpackedSym, KernelSetSlotCallsMembers) {
  const int64_t n = 13, k = 10;
  const double alpha = 0.625, beta = -1.5;
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "unpacked slot", mb.name)) continue;
    struct opcase { qvn::l3_op op; const char *side, *uplo, *ta, *tb; };
    for (const opcase& oc : {opcase{qvn::l3_op_syrk, nullptr, "L", "T", nullptr},
                             opcase{qvn::l3_op_syr2k, nullptr, "U", "N", nullptr},
                             opcase{qvn::l3_op_gemmt, nullptr, "L", "T", "T"},
                             opcase{qvn::l3_op_symm, "R", "U", nullptr, nullptr}}) {
      SCOPED_TRACE(std::string(mb.name) + " op " + std::to_string(oc.op));
      std::vector<double> a = filled(k * k + n * n, 21), b = filled(n * k, 22),
                          c = filled(n * n, 23), want = c;
      const bool symm = oc.op == qvn::l3_op_symm;
      // op(A), op(B) are n x k (DGEMMT: op(B) k x n); DSYMM: A k x k, B, C n x k.
      const bool at = oc.ta && *oc.ta == 'T';
      const int64_t lda = symm ? k : at ? k : n, ldb = symm ? n : at ? k : n;
      qvn::dl3_problem p;
      qvn::l3_problem_fill<qvn::d_elem>(&p, oc.op, oc.side, oc.uplo, nullptr, oc.ta, oc.tb, &alpha,
                                        &beta);
      qvn::l3_matrix A = symm ? qvn::l3_operand(a.data(), k, k, lda, 8, nullptr)
                              : qvn::l3_operand(a.data(), n, k, lda, 8, oc.ta);
      qvn::l3_matrix B = symm ? qvn::l3_operand(b.data(), n, k, ldb, 8, nullptr)
                         : oc.op == qvn::l3_op_gemmt ? qvn::l3_operand(b.data(), k, n, n, 8, oc.tb)
                                                     : qvn::l3_operand(b.data(), n, k, ldb, 8, oc.ta);
      qvn::l3_matrix C = qvn::l3_operand(c.data(), n, symm ? k : n, n, 8, nullptr);
      qvn::dl3_kernel_set set{};
      mb.params_init(&set.params);
      mb.setup(&p, &A, &B, &C, &set.params, &set);
      ASSERT_NE(set.nopack, nullptr);
      set.nopack(&p, &A, &B, &C);
      const int64_t nn = n, kk = k, ldc = n, gldb = n;
      if (oc.op == qvn::l3_op_syrk)
        mb.syrk(oc.uplo, oc.ta, &nn, &kk, &alpha, a.data(), &lda, &beta, want.data(), &ldc);
      else if (oc.op == qvn::l3_op_syr2k)
        mb.syr2k(oc.uplo, oc.ta, &nn, &kk, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                 want.data(), &ldc);
      else if (oc.op == qvn::l3_op_gemmt)
        mb.gemmt(oc.uplo, oc.ta, oc.tb, &nn, &kk, &alpha, a.data(), &lda, b.data(), &gldb, &beta,
                 want.data(), &ldc);
      else
        mb.symm(oc.side, oc.uplo, &nn, &kk, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                want.data(), &ldc);
      EXPECT_TRUE(same_bits(c.data(), want.data(), n * n));
      EXPECT_FALSE(same_bits(c.data(), filled(n * n, 23).data(), n * n));
    }
  }
}

}  // namespace

#undef MEMBER

}  // namespace test_dunpacked_sym
