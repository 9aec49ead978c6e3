// Bidiagonal QR iteration: singular values against the reference LAPACK's
// xBDSQR, and the decomposition itself (U0*B*VT0 = U*S*VT, U0*C0 = U*C,
// orthogonality) for upper and lower input, every combination of absent,
// rectangular and square (transposed in place) VT, U and C, at sizes on
// both sides of the rotation-buffer block size and of the blocked
// rotations' vector-length crossover; the unblocked road without a buffer;
// the argument checks; the quick N = 1, diagonal and failure returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/svd/svd.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "../lapack_reference.h"
#include "support/xerbla_text.h"

namespace test_bdsqr {

namespace {

using ref_bdsqr_fn = void (*)(const char*, const int*, const int*, const int*, const int*, void*,
                              void*, void*, const int*, void*, const int*, void*, const int*,
                              void*, int*, size_t);
struct ref_fns {
  ref_bdsqr_fn d = nullptr, s = nullptr;
  std::string why;
};

const ref_fns& reference() {
  static const ref_fns r = [] {
    ref_fns f;
    qvn_test::ref_lookup look;
    f.d = look.fn<ref_bdsqr_fn>("dbdsqr_");
    f.s = look.fn<ref_bdsqr_fn>("sbdsqr_");
    f.why = look.why();
    return f;
  }();
  return r;
}

template <class T>
void ours(const char* uplo, int64_t n, int64_t ncvt, int64_t nru, int64_t ncc, T* d, T* e, T* vt,
          int64_t ldvt, T* u, int64_t ldu, T* c, int64_t ldc, T* work, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    qvn::DBDSQR(uplo, &n, &ncvt, &nru, &ncc, d, e, vt, &ldvt, u, &ldu, c, &ldc, work, info);
  else
    qvn::SBDSQR(uplo, &n, &ncvt, &nru, &ncc, d, e, vt, &ldvt, u, &ldu, c, &ldc, work, info);
}

template <class T>
void theirs(const char* uplo, int n, int ncvt, int nru, int ncc, T* d, T* e, T* vt, int ldvt, T* u,
            int ldu, T* c, int ldc, T* work, int* info) {
  const ref_fns& r = reference();
  (sizeof(T) == 8 ? r.d : r.s)(uplo, &n, &ncvt, &nru, &ncc, d, e, vt, &ldvt, u, &ldu, c, &ldc,
                               work, info, 1);
}

// Checks accumulate in double: their tolerances are many n*eps wide.
using ld = double;

struct problem {
  char uplo;
  int64_t n, ncvt, nru, ncc;
};

// B as a dense long-double matrix.
template <class T>
std::vector<ld> dense(char uplo, int64_t n, const std::vector<T>& d, const std::vector<T>& e) {
  std::vector<ld> b(static_cast<size_t>(n * n), 0.0L);
  for (int64_t i = 0; i < n; ++i) b[i + i * n] = d[i];
  for (int64_t i = 0; i + 1 < n; ++i) {
    if (uplo == 'U')
      b[i + (i + 1) * n] = e[i];
    else
      b[i + 1 + i * n] = e[i];
  }
  return b;
}

// max |X*Y - Z| for X (r by k), Y (k by c), Z (r by c), long double.
template <class T>
ld residual(const std::vector<ld>& x, const std::vector<ld>& y, const std::vector<ld>& z, int64_t r,
            int64_t k, int64_t c) {
  ld worst = 0;
  for (int64_t j = 0; j < c; ++j)
    for (int64_t i = 0; i < r; ++i) {
      ld acc = 0;
      for (int64_t t = 0; t < k; ++t) acc += x[i + t * r] * y[t + j * k];
      worst = std::max(worst, std::fabs(acc - z[i + j * r]));
    }
  return worst;
}

template <class T>
std::vector<ld> widen(const std::vector<T>& a, int64_t rows, int64_t cols, int64_t lda) {
  std::vector<ld> w(static_cast<size_t>(rows * cols));
  for (int64_t j = 0; j < cols; ++j)
    for (int64_t i = 0; i < rows; ++i) w[i + j * rows] = a[i + j * lda];
  return w;
}

template <class T>
struct run_data {
  std::vector<T> d, e, vt, u, c;
  int64_t ldvt, ldu, ldc, info;
};

// Random B and starting matrices: identity where the matrix is square (so
// the orthogonality of the factors shows), random entries otherwise.
template <class T>
run_data<T> make(const problem& p, std::mt19937& g) {
  std::uniform_real_distribution<double> val(-1, 1);
  run_data<T> r;
  const int64_t n = p.n;
  r.d.resize(n);
  r.e.resize(n > 1 ? n - 1 : 1);
  for (T& x : r.d) x = T(val(g));
  for (T& x : r.e) x = T(val(g));
  r.ldvt = std::max<int64_t>(n, 1) + 1;
  r.ldu = std::max<int64_t>(p.nru, 1) + 2;
  r.ldc = std::max<int64_t>(n, 1) + 3;
  r.vt.assign(static_cast<size_t>(r.ldvt * std::max<int64_t>(p.ncvt, 1)), T(0));
  r.u.assign(static_cast<size_t>(r.ldu * std::max<int64_t>(n, 1)), T(0));
  r.c.assign(static_cast<size_t>(r.ldc * std::max<int64_t>(p.ncc, 1)), T(0));
  for (int64_t j = 0; j < p.ncvt; ++j)
    for (int64_t i = 0; i < n; ++i) r.vt[i + j * r.ldvt] = p.ncvt == n ? T(i == j) : T(val(g));
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < p.nru; ++i) r.u[i + j * r.ldu] = p.nru == n ? T(i == j) : T(val(g));
  for (int64_t j = 0; j < p.ncc; ++j)
    for (int64_t i = 0; i < n; ++i) r.c[i + j * r.ldc] = T(val(g));
  r.info = -99;
  return r;
}

template <class T>
void call(const problem& p, run_data<T>& r) {
  std::vector<T> work(static_cast<size_t>(4 * std::max<int64_t>(p.n, 1)));
  const char up[2] = {p.uplo, 0};
  ours<T>(up, p.n, p.ncvt, p.nru, p.ncc, r.d.data(), r.e.data(), r.vt.data(), r.ldvt, r.u.data(),
          r.ldu, r.c.data(), r.ldc, work.data(), &r.info);
}

// The decomposition checks on one result; in0 the starting data.
template <class T>
void check_decomposition(const problem& p, const run_data<T>& in0, const run_data<T>& out,
                         const std::string& tag) {
  const int64_t n = p.n;
  const ld eps = std::numeric_limits<T>::epsilon();
  const std::vector<ld> b = dense(p.uplo, n, in0.d, in0.e);
  ld bnorm = 0;
  for (ld x : b) bnorm = std::max(bnorm, std::fabs(x));
  const ld tol = 30 * n * eps * std::max(bnorm, ld(1));
  for (int64_t i = 0; i + 1 < n; ++i) {
    EXPECT_GE(out.d[i], out.d[i + 1]) << tag;
    // The dqds road (no vectors) leaves E as its scratch.
    if (p.ncvt + p.nru + p.ncc > 0) {
      EXPECT_EQ(out.e[i], T(0)) << tag;
    }
  }
  if (n > 0) {
    EXPECT_GE(out.d[n - 1], T(0)) << tag;
  }
  std::vector<ld> s(static_cast<size_t>(n * n), 0.0L);
  for (int64_t i = 0; i < n; ++i) s[i + i * n] = out.d[i];
  const std::vector<ld> u0 = widen(in0.u, p.nru, n, in0.ldu), u1 = widen(out.u, p.nru, n, out.ldu);
  const std::vector<ld> v0 = widen(in0.vt, n, p.ncvt, in0.ldvt), v1 = widen(out.vt, n, p.ncvt, out.ldvt);
  const std::vector<ld> c0 = widen(in0.c, n, p.ncc, in0.ldc), c1 = widen(out.c, n, p.ncc, out.ldc);
  auto product = [](const std::vector<ld>& x, const std::vector<ld>& y, int64_t r, int64_t k,
                    int64_t c) {
    std::vector<ld> z(static_cast<size_t>(r * c), 0.0L);
    for (int64_t j = 0; j < c; ++j)
      for (int64_t t = 0; t < k; ++t)
        for (int64_t i = 0; i < r; ++i) z[i + j * r] += x[i + t * r] * y[t + j * k];
    return z;
  };
  auto transpose = [](const std::vector<ld>& x, int64_t r, int64_t c) {
    std::vector<ld> z(x.size());
    for (int64_t j = 0; j < c; ++j)
      for (int64_t i = 0; i < r; ++i) z[j + i * c] = x[i + j * r];
    return z;
  };
  if (p.nru > 0 && p.ncvt > 0) {  // U0*B*VT0 = U*S*VT
    const std::vector<ld> lhs = product(product(u0, b, p.nru, n, n), v0, p.nru, n, p.ncvt);
    EXPECT_LE(residual<T>(product(u1, s, p.nru, n, n), v1, lhs, p.nru, n, p.ncvt), tol * n) << tag;
  }
  if (p.nru > 0 && p.ncc > 0) {  // U0*C0 = U*C
    EXPECT_LE(residual<T>(u1, c1, product(u0, c0, p.nru, n, p.ncc), p.nru, n, p.ncc), tol) << tag;
  }
  if (p.ncvt > 0 && p.ncc > 0) {  // VT0^T*B^T*C0 = VT^T*S*C
    const std::vector<ld> lhs =
        product(product(transpose(v0, n, p.ncvt), transpose(b, n, n), p.ncvt, n, n), c0, p.ncvt, n, p.ncc);
    EXPECT_LE(residual<T>(product(transpose(v1, n, p.ncvt), s, p.ncvt, n, n), c1, lhs, p.ncvt, n, p.ncc),
              tol * n)
        << tag;
  }
  // Square factors started from the identity are orthogonal.
  const std::vector<ld> id = [&] {
    std::vector<ld> z(static_cast<size_t>(n * n), 0.0L);
    for (int64_t i = 0; i < n; ++i) z[i + i * n] = 1;
    return z;
  }();
  if (p.nru == n) {
    EXPECT_LE(residual<T>(transpose(u1, n, n), u1, id, n, n, n), 20 * n * eps) << tag;
  }
  if (p.ncvt == n) {
    EXPECT_LE(residual<T>(v1, transpose(v1, n, n), id, n, n, n), 20 * n * eps) << tag;
  }
  if (p.nru == n && p.ncvt == 0 && p.ncc == 0) {  // U^T*B*B^T*U = S^2
    EXPECT_LE(residual<T>(product(transpose(u1, n, n), product(b, transpose(b, n, n), n, n, n), n, n, n),
                          u1, product(s, s, n, n, n), n, n, n),
              tol * n)
        << tag;
  }
}

const problem k_problems[] = {
    {'U', 1, 1, 1, 1},     {'U', 2, 2, 2, 0},     {'L', 2, 0, 2, 2},     {'U', 5, 5, 5, 5},
    {'L', 5, 5, 5, 5},     {'U', 12, 3, 7, 0},    {'L', 12, 0, 7, 4},    {'U', 12, 12, 0, 0},
    {'L', 12, 0, 0, 12},   {'L', 12, 4, 0, 12},   {'U', 40, 40, 40, 0},  {'L', 40, 40, 0, 40},
    {'U', 40, 50, 45, 38}, {'L', 60, 0, 0, 0},    {'U', 240, 240, 240, 0}, {'L', 240, 5, 0, 240},
};

template <class T>
void against_reference() {
  const ref_fns& r = reference();
  if (!r.d) GTEST_SKIP() << r.why;
  std::mt19937 g(sizeof(T) * 3 + 1);
  const T eps = std::numeric_limits<T>::epsilon();
  for (const problem& p : k_problems) {
    if (sizeof(T) == 4 && p.n > 100) continue;  // the double run covers the large NB
    const run_data<T> in0 = make<T>(p, g);
    run_data<T> mine = in0, ref = in0;
    call(p, mine);
    std::vector<T> work(static_cast<size_t>(4 * p.n));
    int info = -99;
    const char up[2] = {p.uplo, 0};
    theirs<T>(up, int(p.n), int(p.ncvt), int(p.nru), int(p.ncc), ref.d.data(), ref.e.data(),
              ref.vt.data(), int(ref.ldvt), ref.u.data(), int(ref.ldu), ref.c.data(), int(ref.ldc),
              work.data(), &info);
    char tag[96];
    std::snprintf(tag, sizeof tag, "%c n=%lld ncvt=%lld nru=%lld ncc=%lld elem %zu", p.uplo,
                  (long long)p.n, (long long)p.ncvt, (long long)p.nru, (long long)p.ncc, sizeof(T));
    ASSERT_EQ(mine.info, 0) << tag;
    ASSERT_EQ(info, 0) << tag;
    for (int64_t i = 0; i < p.n; ++i)
      EXPECT_NEAR(mine.d[i], ref.d[i], 4 * p.n * eps * ref.d[0]) << tag << " i=" << i;
    check_decomposition(p, in0, mine, tag);
  }
}

TEST(Bdsqr, DoubleAgainstReferenceAndDecomposition) { against_reference<double>(); }
TEST(Bdsqr, SingleAgainstReferenceAndDecomposition) { against_reference<float>(); }

// A refused rotation buffer sends the whole call down the one-sweep-at-a-time
// road: the bidiagonal iterates are the same, so D matches bit for bit, and
// the vectors agree up to rounding.
TEST(Bdsqr, UnbufferedRoadAgrees) {
  std::mt19937 g(3);
  for (const problem& p : {problem{'L', 100, 100, 100, 30}, problem{'U', 70, 33, 70, 70}}) {
    const run_data<double> in0 = make<double>(p, g);
    run_data<double> blocked = in0, plain = in0;
    call(p, blocked);
    qvn::mem_test_fail_after(0);
    call(p, plain);
    qvn::mem_test_fail_after(-1);
    ASSERT_EQ(blocked.info, 0);
    ASSERT_EQ(plain.info, 0);
    EXPECT_EQ(blocked.d, plain.d);
    auto close = [](const std::vector<double>& a, const std::vector<double>& b) {
      double worst = 0;
      for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
      return worst;
    };
    EXPECT_LT(close(blocked.vt, plain.vt), 1e-12) << p.n;
    EXPECT_LT(close(blocked.u, plain.u), 1e-12) << p.n;
    EXPECT_LT(close(blocked.c, plain.c), 1e-12) << p.n;
    check_decomposition(p, in0, plain, "unbuffered");
  }
}

// A square VT or C is transposed in place for the call; one column more
// keeps it as it is. The caller sees the same factors either way.
TEST(Bdsqr, SquareAndRectangularFactorsAgree) {
  std::mt19937 g(8);
  const problem sq{'L', 40, 40, 0, 40}, wide{'L', 40, 41, 0, 41};
  run_data<double> a = make<double>(sq, g);
  run_data<double> b = make<double>(wide, g);
  b.d = a.d;
  b.e = a.e;
  for (int64_t j = 0; j < 40; ++j)
    for (int64_t i = 0; i < 40; ++i) {
      b.vt[i + j * b.ldvt] = a.vt[i + j * a.ldvt];
      b.c[i + j * b.ldc] = a.c[i + j * a.ldc];
    }
  call(sq, a);
  call(wide, b);
  ASSERT_EQ(a.info, 0);
  ASSERT_EQ(b.info, 0);
  EXPECT_EQ(a.d, b.d);
  double worst = 0;
  for (int64_t j = 0; j < 40; ++j)
    for (int64_t i = 0; i < 40; ++i)
      worst = std::max({worst, std::fabs(a.vt[i + j * a.ldvt] - b.vt[i + j * b.ldvt]),
                        std::fabs(a.c[i + j * a.ldc] - b.c[i + j * b.ldc])});
  EXPECT_LT(worst, 1e-12);
}

// D, E, WORK and the three factors of exactly their documented sizes
// flush against no-access pages at either end, on both roads, lower input
// (the conversion uses WORK too).
TEST(Bdsqr, OperandsAgainstGuardPages) {
  const int64_t n = 40, ncc = 3;
  for (const bool at_end : {true, false})
    for (const bool buffered : {true, false}) {
      qvn_test::guarded_array<double> d(n, at_end), e(n - 1, at_end), w(4 * n, at_end);
      qvn_test::guarded_array<double> vt(n * n, at_end), u(n * n, at_end), c(n * ncc, at_end);
      ASSERT_NE(c.g.map, nullptr);
      std::mt19937 g(2);
      std::uniform_real_distribution<double> val(-1, 1);
      for (int64_t i = 0; i < n; ++i) d.data[i] = val(g);
      for (int64_t i = 0; i < n - 1; ++i) e.data[i] = val(g);
      for (int64_t i = 0; i < n * n; ++i) vt.data[i] = u.data[i] = (i % (n + 1)) == 0 ? 1.0 : 0.0;
      for (int64_t i = 0; i < n * ncc; ++i) c.data[i] = val(g);
      int64_t info = -1;
      if (!buffered) qvn::mem_test_fail_after(0);
      ours<double>("L", n, n, n, ncc, d.data, e.data, vt.data, n, u.data, n, c.data, n, w.data,
                   &info);
      qvn::mem_test_fail_after(-1);
      EXPECT_EQ(info, 0);
    }
}

// The checks in their order, each reported once through the error handler
// with nothing changed; NCVT = 0 with LDVT = 1 and a lower-case letter pass.
TEST(Bdsqr, ArgumentErrors) {
  struct bad {
    const char* uplo;
    int64_t n, ncvt, nru, ncc, ldvt, ldu, ldc, pos;
  };
  for (const bad& b : {bad{"X", 3, 0, 0, 0, 1, 1, 1, 1}, bad{"U", -1, 0, 0, 0, 1, 1, 1, 2},
                       bad{"U", 3, -1, 0, 0, 1, 1, 1, 3}, bad{"L", 3, 0, -1, 0, 1, 1, 1, 4},
                       bad{"U", 3, 0, 0, -1, 1, 1, 1, 5}, bad{"U", 3, 0, 0, 0, 0, 1, 1, 9},
                       bad{"U", 3, 2, 0, 0, 2, 1, 1, 9}, bad{"U", 3, 0, 4, 0, 1, 3, 1, 11},
                       bad{"U", 3, 0, 0, 0, 1, 1, 0, 13}, bad{"U", 3, 0, 0, 2, 1, 1, 2, 13},
                       bad{"l", 3, 0, 1, 0, 1, 1, 1, 0}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      double d[3] = {1, 2, 3}, e[2] = {0.5, 0.5}, m[16], w[12];
      for (double& x : m) x = 0;
      int64_t info = 7;
      ours<double>(b.uplo, b.n, b.ncvt, b.nru, b.ncc, d, e, m, b.ldvt, m, b.ldu, m, b.ldc, w,
                   &info);
      std::printf("info=%lld same=%d", (long long)info, d[0] == 1 && e[0] == 0.5 ? 1 : 0);
    });
    std::string want;
    if (b.pos > 0) {
      want = qvn_test::xerbla_rejected("DBDSQR", b.pos);
    } else {
      want = "info=0 same=0";
    }
    EXPECT_EQ(run.out, want) << b.pos;
  }
}

// N = 1 only makes D(1) non-negative, negating row 1 of VT (not U or C);
// a diagonal matrix is sorted with the matching sign changes and exchanges,
// exactly as the reference does it.
TEST(Bdsqr, OrderOneAndDiagonal) {
  {
    double d = -2, e = 0, vt[3] = {1, -2, 3}, u[2] = {4, 5}, c[2] = {6, 7}, w[4];
    int64_t info = 9;
    ours<double>("U", 1, 3, 2, 2, &d, &e, vt, 1, u, 2, c, 1, w, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(vt[0], -1.0);
    EXPECT_EQ(vt[1], 2.0);
    EXPECT_EQ(vt[2], -3.0);
    EXPECT_EQ(u[0], 4.0);
    EXPECT_EQ(c[1], 7.0);
  }
  const ref_fns& r = reference();
  if (!r.d) GTEST_SKIP() << r.why;
  std::mt19937 g(9);
  for (const problem& p : {problem{'U', 5, 5, 3, 5}, problem{'L', 5, 2, 5, 0}}) {
    run_data<double> in0 = make<double>(p, g);
    in0.d = {3, -5, 0, 2, -0.5};
    for (double& x : in0.e) x = 0;
    run_data<double> mine = in0, ref = in0;
    call(p, mine);
    std::vector<double> work(20);
    int info = 0;
    const char up[2] = {p.uplo, 0};
    theirs<double>(up, 5, int(p.ncvt), int(p.nru), int(p.ncc), ref.d.data(), ref.e.data(),
                   ref.vt.data(), int(ref.ldvt), ref.u.data(), int(ref.ldu), ref.c.data(),
                   int(ref.ldc), work.data(), &info);
    EXPECT_EQ(mine.d, (std::vector<double>{5, 3, 2, 0.5, 0}));
    EXPECT_EQ(mine.d, ref.d);
    EXPECT_EQ(mine.vt, ref.vt);
    EXPECT_EQ(mine.u, ref.u);
    EXPECT_EQ(mine.c, ref.c);
  }
}

// An unconvergeable block (a NaN) runs out the budget: INFO counts the
// nonzero off-diagonal entries, and the rows of a square VT (transposed in
// place during the call) and the columns of U outside the block come back
// untouched. (The reference routine does not return on this input.)
TEST(Bdsqr, FailureLeavesTheRestInPlace) {
  const problem p{'U', 6, 6, 6, 0};
  std::mt19937 g(4);
  run_data<double> in0 = make<double>(p, g);
  in0.e = {0.5, 0.25, 0.0, std::nan(""), 0.75};
  for (int64_t j = 0; j < 6; ++j)
    for (int64_t i = 0; i < 6; ++i) in0.vt[i + j * in0.ldvt] = 10.0 * i + j;
  run_data<double> mine = in0;
  call(p, mine);
  EXPECT_EQ(mine.info, 4);
  for (int64_t j = 0; j < 6; ++j)
    for (int64_t i = 0; i < 3; ++i) {
      EXPECT_EQ(mine.vt[i + j * mine.ldvt], 10.0 * i + j) << i << "," << j;
      EXPECT_EQ(mine.u[j + i * mine.ldu], in0.u[j + i * in0.ldu]);
    }
}

}  // namespace

}  // namespace test_bdsqr
