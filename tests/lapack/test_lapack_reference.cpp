// The LAPACK exports against an independent LAPACK (Debian's reference
// build, see lapack_reference.h) on the same inputs: random, ill-conditioned
// (row-graded, Hilbert) and structured matrices (diagonally dominant,
// triangular, a zero column, the identity, order 1, LDA > N), on every CPU
// type this processor can run and in the reproducible mode, each in a child
// process of its own.
//
// What must agree:
// - xGETRF: INFO; the pivots of every column whose choice is clear (the
//   reference's multipliers keep a margin below 1 that rounding cannot
//   close); where all are clear, the factors within n*eps*growth when the
//   condition number is small enough for that to mean something; else the
//   export's own backward error |PA - LU| stays at n*eps*growth.
// - xGETRI, on the reference's factors: INFO, and the inverse within
//   n*eps*cond of the reference's.
// - xGESVD (every path family): the singular values within max(M, N)*eps*s(1)
//   of the reference's, and the export's own vectors orthonormal with
//   A = U*S*V^T (see svd/gesvd_check.h).
// - CGEEV (both sets of vectors, LDA > N): the eigenvalues within
//   n*eps*max|A| of the reference's, and the export's own residuals
//   |AV - VW| and |V^H A - W V^H| (see eigen/eigvec_ref.h).
// - xGESV, xPOSV: INFO, the pivots as above, the export's own residual
//   |B - AX| at n*eps*|A||X|, and the solutions within n*eps*cond of the
//   reference's; B untouched when INFO > 0.
// Rows beyond M (LDA > M) and the unused triangle of the Cholesky solvers
// must come back bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "lapack/lapack_reference.h"
#include "lapack/eigen/eigvec_ref.h"
#include "lapack/svd/gesvd_check.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_lapack_reference {

namespace {

using cld = std::complex<long double>;
using qvn_test::ref_lapack;
using qvn_test::ref_lapack_get;

enum class prec { s, d, c };
const char* prec_name(prec p) { return p == prec::s ? "S" : p == prec::d ? "D" : "C"; }

enum class kind { random, graded, hilbert, dominant, upper, lower, zero_col, identity, not_spd };
const char* kind_name(kind k) {
  static const char* const names[] = {"random", "graded",   "hilbert",  "dominant", "upper",
                                      "lower",  "zero_col", "identity", "not_spd"};
  return names[static_cast<int>(k)];
}

// |v| without hypotl's care for overflow, which these values never need.
long double mag(cld v) { return std::sqrt(v.real() * v.real() + v.imag() * v.imag()); }

// Marks storage outside the matrix proper (rows beyond M, the other
// triangle): it must come back unchanged.
constexpr double k_sentinel = 4096.5;

// A column-major matrix of one precision as raw storage (complex: pairs).
struct matrix {
  prec p = prec::d;
  int m = 0, n = 0, ld = 1;
  std::vector<double> d;
  std::vector<float> f;
  matrix() = default;
  matrix(prec p_, int m_, int n_, int ld_) : p(p_), m(m_), n(n_), ld(ld_) {
    const size_t count = static_cast<size_t>(ld) * static_cast<size_t>(std::max(n, 1));
    if (p == prec::d)
      d.assign(count, k_sentinel);
    else
      f.assign(count * (p == prec::c ? 2 : 1), static_cast<float>(k_sentinel));
  }
  cld get(int i, int j) const {
    const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(ld);
    if (p == prec::d) return cld(d[k], 0);
    if (p == prec::s) return cld(f[k], 0);
    return cld(f[2 * k], f[2 * k + 1]);
  }
  void set(int i, int j, cld v) {
    const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(ld);
    if (p == prec::d) {
      d[k] = static_cast<double>(v.real());
    } else if (p == prec::s) {
      f[k] = static_cast<float>(v.real());
    } else {
      f[2 * k] = static_cast<float>(v.real());
      f[2 * k + 1] = static_cast<float>(v.imag());
    }
  }
  void* data() { return p == prec::d ? static_cast<void*>(d.data()) : f.data(); }
  bool same_bits(const matrix& o) const {
    return d.size() == o.d.size() && f.size() == o.f.size() &&
           std::memcmp(d.data(), o.d.data(), d.size() * sizeof(double)) == 0 &&
           std::memcmp(f.data(), o.f.data(), f.size() * sizeof(float)) == 0;
  }
  long double eps() const {
    return p == prec::d ? std::numeric_limits<double>::epsilon()
                        : std::numeric_limits<float>::epsilon();
  }
  long double max_abs() const {
    long double r = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < m; ++i) r = std::max(r, mag(get(i, j)));
    return r;
  }
};

// ---- inputs ------------------------------------------------------------------------------
matrix general(prec p, kind k, int m, int n, int ld, uint32_t seed) {
  matrix a(p, m, n, ld);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const bool cplx = p == prec::c;
  // Rows scaled from 1 down to 1e-3 (single) or 1e-8 (double).
  const double decades = p == prec::d ? 8 : 3;
  std::vector<long double> grade(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) grade[static_cast<size_t>(i)] = std::pow(10.0L, -decades * i / std::max(m - 1, 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      cld v(u(gen), cplx ? u(gen) : 0.0);
      switch (k) {
        case kind::graded: v *= grade[static_cast<size_t>(i)]; break;
        case kind::hilbert: v = cld(1.0L / (i + j + 1), 0); break;
        case kind::dominant:
          if (i == j) v += n + 1;
          break;
        case kind::upper:
          if (i > j) v = 0;
          if (i == j) v += v.real() < 0 ? -0.5L : 0.5L;
          break;
        case kind::lower:
          if (i < j) v = 0;
          if (i == j) v += v.real() < 0 ? -0.5L : 0.5L;
          break;
        case kind::zero_col:
          if (j == n / 2) v = 0;
          break;
        case kind::identity: v = i == j ? 1 : 0; break;
        default: break;
      }
      a.set(i, j, v);
    }
  return a;
}

// Hermitian positive definite inputs of order n, the UPLO triangle filled
// (the other holds the sentinel): R^H R / n + I, Hilbert, the first graded
// by rows and columns, the identity, and the first with a negative diagonal
// entry in the middle (its leading minor of that order is not positive).
matrix hermitian(prec p, kind k, int n, int ld, bool upper, uint32_t seed) {
  std::vector<cld> full(static_cast<size_t>(n) * n);
  auto at = [&](int i, int j) -> cld& { return full[static_cast<size_t>(i) + static_cast<size_t>(j) * n]; };
  if (k == kind::hilbert) {
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) at(i, j) = 1.0L / (i + j + 1);
  } else if (k == kind::identity) {
    for (int i = 0; i < n; ++i) at(i, i) = 1;
  } else {
    const matrix r = general(p, kind::random, n, n, n, seed);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        cld s = 0;
        for (int q = 0; q < n; ++q) s += std::conj(r.get(q, i)) * r.get(q, j);
        at(i, j) = s / static_cast<long double>(n) + (i == j ? 1.0L : 0.0L);
      }
    if (k == kind::graded) {
      const long double decades = p == prec::d ? 4 : 2;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
          at(i, j) *= std::pow(10.0L, -decades * (i + j) / std::max(n - 1, 1));
    }
    if (k == kind::not_spd) at(n / 2, n / 2) = -1;
  }
  matrix a(p, n, n, ld);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (upper ? i <= j : i >= j) a.set(i, j, at(i, j));
  return a;
}

// ---- the reference's side ---------------------------------------------------------------
// kappa_inf(A) of a square matrix from the reference's inverse in double
// (complex double); infinity when singular there.
long double condition(const matrix& a, bool hermitian_upper = false, bool hermitian = false) {
  const ref_lapack& ref = ref_lapack_get();
  const int n = a.n;
  auto entry = [&](int i, int j) {
    if (!hermitian) return a.get(i, j);
    const bool stored = hermitian_upper ? i <= j : i >= j;
    return stored ? a.get(i, j) : std::conj(a.get(j, i));
  };
  long double norm_a = 0, norm_inv = 0;
  for (int i = 0; i < n; ++i) {
    long double s = 0;
    for (int j = 0; j < n; ++j) s += mag(entry(i, j));
    norm_a = std::max(norm_a, s);
  }
  const bool cplx = a.p == prec::c;
  std::vector<double> w(static_cast<size_t>(n) * n * (cplx ? 2 : 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const cld v = entry(i, j);
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * n;
      if (cplx) {
        w[2 * k] = static_cast<double>(v.real());
        w[2 * k + 1] = static_cast<double>(v.imag());
      } else {
        w[k] = static_cast<double>(v.real());
      }
    }
  std::vector<int> piv(static_cast<size_t>(n));
  int info = 0;
  (cplx ? ref.zgetrf : ref.dgetrf)(&n, &n, w.data(), &n, piv.data(), &info);
  if (info != 0) return std::numeric_limits<long double>::infinity();
  const int lwork = 64 * n;
  std::vector<double> work(static_cast<size_t>(lwork) * (cplx ? 2 : 1));
  (cplx ? ref.zgetri : ref.dgetri)(&n, w.data(), &n, piv.data(), work.data(), &lwork, &info);
  for (int i = 0; i < n; ++i) {
    long double s = 0;
    for (int j = 0; j < n; ++j) {
      const size_t k = static_cast<size_t>(i) + static_cast<size_t>(j) * n;
      s += cplx ? std::hypot(static_cast<long double>(w[2 * k]), static_cast<long double>(w[2 * k + 1]))
                : std::abs(static_cast<long double>(w[k]));
    }
    norm_inv = std::max(norm_inv, s);
  }
  return norm_a * norm_inv;
}

// Where the reference's factors make the pivot choice clear. Partial
// pivoting picks the largest candidate by |re| + |im|; candidate i of column
// k is L(i,k)*U(k,k). The choice is clear when every other candidate stays
// below the pivot by more than rounding (a few n*eps*S) could move it, or
// all are exactly zero.
// Returns the first column that is not clear, or min(M, N).
long double abs1(cld v) { return std::abs(v.real()) + std::abs(v.imag()); }
int clear_pivot_columns(const matrix& f, long double scale) {
  const int mn = std::min(f.m, f.n);
  const long double slack = 16 * std::max(f.m, f.n) * f.eps() * scale;
  for (int k = 0; k < mn; ++k) {
    const cld ukk = f.get(k, k);
    long double other = 0;
    for (int i = k + 1; i < f.m; ++i) other = std::max(other, abs1(f.get(i, k) * ukk));
    // A column of exact zeros (the multipliers stay 0): the first row is it.
    if (ukk == cld(0) ? other != 0 : other > abs1(ukk) - slack) return k;
  }
  return mn;
}

// max |P*A - L*U| over the entries checked, P from the 1-based pivots.
long double lu_backward_error(const matrix& a0, const matrix& lu, const std::vector<int>& piv) {
  const int m = a0.m, n = a0.n, mn = std::min(m, n);
  std::vector<int> row(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) row[static_cast<size_t>(i)] = i;
  for (int k = 0; k < mn; ++k) std::swap(row[static_cast<size_t>(k)], row[static_cast<size_t>(piv[static_cast<size_t>(k)] - 1)]);
  long double err = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, int64_t{m} * n * mn)) continue;
      cld s = 0;
      for (int k = 0; k <= std::min(i, j) && k < mn; ++k) s += (k == i ? cld(1) : lu.get(i, k)) * lu.get(k, j);
      err = std::max(err, mag(a0.get(row[static_cast<size_t>(i)], j) - s));
    }
  return err;
}

// ---- the tables -------------------------------------------------------------------------
struct lu_case {
  prec p;
  kind k;
  int m, n, ld;
  matrix a0, ref_f;  // input; the reference's factors
  std::vector<int> ref_piv;
  int ref_info;
  long double kappa;  // of a square input, else infinity
  matrix ref_inv;     // square: the reference's xGETRI from its own factors
  int ref_inv_info;
};

struct solve_case {
  prec p;
  kind k;
  bool cholesky;
  const char* uplo;  // Cholesky only
  int n, nrhs, ld, ldb;
  matrix a0, b0, ref_a, ref_x;
  std::vector<int> ref_piv;
  int ref_info;
  long double kappa;
};

std::string describe(prec p, kind k, int m, int n, int ld) {
  char s[96];
  std::snprintf(s, sizeof s, "%s %s %dx%d lda %d", prec_name(p), kind_name(k), m, n, ld);
  return s;
}

const std::vector<lu_case>& lu_cases() {
  static const std::vector<lu_case> cases = [] {
    struct shape {
      kind k;
      int m, n;
    };
    // Random at every order around the small-kernel and block edges; a few
    // per other kind; a tall and a wide one.
    const shape shapes[] = {
        {kind::random, 1, 1},     {kind::random, 2, 2},     {kind::random, 7, 7},
        {kind::random, 16, 16},   {kind::random, 17, 17},   {kind::random, 33, 33},
        {kind::random, 100, 100}, {kind::random, 33, 17},   {kind::random, 17, 100},
        {kind::graded, 7, 7},     {kind::graded, 33, 33},   {kind::graded, 100, 100},
        {kind::hilbert, 2, 2},    {kind::hilbert, 7, 7},    {kind::hilbert, 16, 16},
        {kind::dominant, 16, 16}, {kind::dominant, 100, 100}, {kind::upper, 17, 17},
        {kind::lower, 33, 33},    {kind::zero_col, 7, 7},   {kind::zero_col, 17, 17},
        {kind::zero_col, 100, 100}, {kind::identity, 1, 1}, {kind::identity, 33, 33},
    };
    const ref_lapack& ref = ref_lapack_get();
    std::vector<lu_case> out;
    uint32_t seed = 1;
    for (prec p : {prec::s, prec::d, prec::c})
      for (const shape& s : shapes) {
        lu_case c;
        c.p = p;
        c.k = s.k;
        c.m = s.m;
        c.n = s.n;
        c.ld = seed % 3 == 0 ? s.m + 3 : std::max(s.m, 1);
        c.a0 = general(p, s.k, s.m, s.n, c.ld, seed++);
        c.ref_f = c.a0;
        c.ref_piv.assign(static_cast<size_t>(std::max(1, std::min(s.m, s.n))), 0);
        (p == prec::s ? ref.sgetrf : p == prec::d ? ref.dgetrf : ref.cgetrf)(
            &c.m, &c.n, c.ref_f.data(), &c.ld, c.ref_piv.data(), &c.ref_info);
        c.kappa = s.m == s.n ? condition(c.a0) : std::numeric_limits<long double>::infinity();
        if (s.m == s.n) {
          c.ref_inv = c.ref_f;
          const int lwork = 64 * s.n;
          std::vector<double> work(static_cast<size_t>(lwork) * 2);
          (p == prec::s ? ref.sgetri : p == prec::d ? ref.dgetri : ref.cgetri)(
              &c.n, c.ref_inv.data(), &c.ld, c.ref_piv.data(), work.data(), &lwork,
              &c.ref_inv_info);
        }
        out.push_back(std::move(c));
      }
    return out;
  }();
  return cases;
}

const std::vector<solve_case>& solve_cases() {
  static const std::vector<solve_case> cases = [] {
    struct shape {
      bool cholesky;
      kind k;
      int n, nrhs;
      const char* uplo;
    };
    const shape shapes[] = {
        // xGESV: nrhs 1 takes the vector solves, up to 8 the small kernels.
        {false, kind::random, 1, 1, ""},     {false, kind::random, 7, 3, ""},
        {false, kind::random, 16, 1, ""},    {false, kind::random, 17, 9, ""},
        {false, kind::random, 100, 3, ""},   {false, kind::graded, 33, 2, ""},
        {false, kind::hilbert, 7, 1, ""},    {false, kind::dominant, 100, 1, ""},
        {false, kind::upper, 17, 2, ""},     {false, kind::zero_col, 17, 2, ""},
        {false, kind::zero_col, 7, 1, ""},   {false, kind::identity, 2, 2, ""},
        // xPOSV, both triangles, either case.
        {true, kind::random, 1, 1, "U"},     {true, kind::random, 7, 2, "L"},
        {true, kind::random, 16, 1, "u"},    {true, kind::random, 17, 3, "l"},
        {true, kind::random, 100, 1, "U"},   {true, kind::random, 100, 9, "L"},
        {true, kind::graded, 33, 1, "L"},    {true, kind::hilbert, 7, 2, "U"},
        {true, kind::identity, 16, 1, "L"},  {true, kind::not_spd, 7, 1, "U"},
        {true, kind::not_spd, 33, 2, "L"},
    };
    const ref_lapack& ref = ref_lapack_get();
    std::vector<solve_case> out;
    uint32_t seed = 101;
    for (prec p : {prec::s, prec::c})
      for (const shape& s : shapes) {
        solve_case c;
        c.p = p;
        c.k = s.k;
        c.cholesky = s.cholesky;
        c.uplo = s.uplo;
        c.n = s.n;
        c.nrhs = s.nrhs;
        c.ld = seed % 3 == 0 ? s.n + 2 : s.n;
        c.ldb = seed % 2 == 0 ? s.n + 1 : s.n;
        const bool upper = s.uplo[0] == 'U' || s.uplo[0] == 'u';
        c.a0 = s.cholesky ? hermitian(c.p, s.k, s.n, c.ld, upper, seed)
                          : general(c.p, s.k, s.n, s.n, c.ld, seed);
        c.b0 = general(c.p, kind::random, s.n, s.nrhs, c.ldb, seed + 1000);
        ++seed;
        c.ref_a = c.a0;
        c.ref_x = c.b0;
        c.ref_piv.assign(static_cast<size_t>(s.n), 0);
        if (s.cholesky)
          (p == prec::s ? ref.sposv : ref.cposv)(c.uplo, &c.n, &c.nrhs, c.ref_a.data(), &c.ld, c.ref_x.data(), &c.ldb,
                    &c.ref_info, 1);
        else
          (p == prec::s ? ref.sgesv : ref.cgesv)(&c.n, &c.nrhs, c.ref_a.data(), &c.ld, c.ref_piv.data(), c.ref_x.data(), &c.ldb,
                    &c.ref_info);
        c.kappa = condition(c.a0, upper, s.cholesky);
        out.push_back(std::move(c));
      }
    return out;
  }();
  return cases;
}

// ---- the export's side (in the child) ----------------------------------------------------
// Each check prints one line per disagreement; the parent expects none.
void check_lu(const lu_case& c) {
  matrix a = c.a0;
  std::vector<int> piv(c.ref_piv.size(), -7);
  int info = -7;
  if (c.p == prec::s) sgetrf_(&c.m, &c.n, a.f.data(), &c.ld, piv.data(), &info);
  if (c.p == prec::d) dgetrf_(&c.m, &c.n, a.d.data(), &c.ld, piv.data(), &info);
  if (c.p == prec::c) cgetrf_(&c.m, &c.n, a.f.data(), &c.ld, piv.data(), &info);
  const std::string what = describe(c.p, c.k, c.m, c.n, c.ld);
  auto fail = [&](const char* msg, double v = 0) {
    std::printf("%s: %s %g\n", what.c_str(), msg, v);
  };
  if (info != c.ref_info) return fail("INFO differs; the reference has", c.ref_info);
  for (int j = 0; j < c.n; ++j)
    for (int i = c.m; i < c.ld; ++i)
      if (a.get(i, j) != c.a0.get(i, j)) return fail("a row beyond M was written in column", j);
  const int mn = std::min(c.m, c.n);
  for (int k = 0; k < mn; ++k)
    if (piv[static_cast<size_t>(k)] < k + 1 || piv[static_cast<size_t>(k)] > c.m)
      return fail("a pivot lies outside k..M at column", k + 1);
  const long double amax = c.a0.max_abs(), eps = a.eps();
  const long double scale = std::max({amax, c.ref_f.max_abs(), std::numeric_limits<long double>::min()});
  const int clear = clear_pivot_columns(c.ref_f, scale);
  for (int k = 0; k < clear; ++k)
    if (piv[static_cast<size_t>(k)] != c.ref_piv[static_cast<size_t>(k)])
      return fail("a clear pivot differs at column", k + 1);
  const long double nn = std::max(c.m, c.n);
  const bool compare_factors = clear == mn && nn * eps * c.kappa < 0.01L;
  if (compare_factors) {
    // Same pivots: the factors differ by what rounding can do to them.
    long double diff = 0;
    for (int j = 0; j < c.n; ++j)
      for (int i = 0; i < c.m; ++i) {
        long double d = mag(a.get(i, j) - c.ref_f.get(i, j));
        if (i > j) d *= mag(c.ref_f.get(j, j));  // multipliers, back at the Schur scale
        diff = std::max(diff, d);
      }
    const long double bound = 8 * nn * eps * scale;
    if (!(diff <= bound)) fail("factors differ from the reference's by (bounds)", static_cast<double>(diff / bound));
  }
  // Where the factors could not be held against the reference's, they are
  // held against A.
  if (!compare_factors && mn > 0) {
    const long double err = lu_backward_error(c.a0, a, piv) / (nn * eps * scale);
    if (!(err <= 8)) fail("backward error |PA - LU| / (n eps growth) is", static_cast<double>(err));
  }
}

// xGETRI on the reference's factors: the same INFO (the first zero on U's
// diagonal), nothing written beyond row N, and where A is well enough
// conditioned, the inverse within n*eps*cond of the reference's.
void check_inverse(const lu_case& c) {
  if (c.m != c.n) return;
  matrix a = c.ref_f;
  const int lwork = 64 * std::max(c.n, 1);
  std::vector<double> work(static_cast<size_t>(lwork) * 2);
  int info = -7;
  if (c.p == prec::s)
    sgetri_(&c.n, a.f.data(), &c.ld, c.ref_piv.data(), reinterpret_cast<float*>(work.data()), &lwork, &info);
  if (c.p == prec::d) dgetri_(&c.n, a.d.data(), &c.ld, c.ref_piv.data(), work.data(), &lwork, &info);
  if (c.p == prec::c) cgetri_(&c.n, a.f.data(), &c.ld, c.ref_piv.data(), work.data(), &lwork, &info);
  const std::string what = std::string("xGETRI ") + describe(c.p, c.k, c.m, c.n, c.ld);
  auto fail = [&](const char* msg, double v = 0) {
    std::printf("%s: %s %g\n", what.c_str(), msg, v);
  };
  if (info != c.ref_inv_info) return fail("INFO differs; the reference has", c.ref_inv_info);
  for (int j = 0; j < c.n; ++j)
    for (int i = c.n; i < c.ld; ++i)
      if (a.get(i, j) != c.ref_f.get(i, j)) return fail("a row beyond N was written in column", j);
  const long double eps = a.eps();
  if (info != 0 || c.n * eps * c.kappa >= 0.01L) return;
  long double diff = 0, xmax = 0;
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < c.n; ++i) {
      diff = std::max(diff, mag(a.get(i, j) - c.ref_inv.get(i, j)));
      xmax = std::max(xmax, mag(c.ref_inv.get(i, j)));
    }
  const long double bound = 4 * c.n * eps * c.kappa * xmax;
  if (!(diff <= bound)) fail("the inverse differs from the reference's by (bounds)", static_cast<double>(diff / bound));
}

void check_solve(const solve_case& c) {
  matrix a = c.a0, b = c.b0;
  std::vector<int> piv(c.ref_piv.size(), -7);
  int info = -7;
  if (c.cholesky && c.p == prec::s)
    sposv_(c.uplo, &c.n, &c.nrhs, a.f.data(), &c.ld, b.f.data(), &c.ldb, &info);
  else if (c.cholesky)
    cposv_(c.uplo, &c.n, &c.nrhs, a.f.data(), &c.ld, b.f.data(), &c.ldb, &info);
  else if (c.p == prec::s)
    sgesv_(&c.n, &c.nrhs, a.f.data(), &c.ld, piv.data(), b.f.data(), &c.ldb, &info);
  else
    cgesv_(&c.n, &c.nrhs, a.f.data(), &c.ld, piv.data(), b.f.data(), &c.ldb, &info);
  std::string what = std::string(c.cholesky ? "xPOSV " : "xGESV ") + c.uplo + " " +
                     describe(c.p, c.k, c.n, c.nrhs, c.ld) + " ldb " + std::to_string(c.ldb);
  auto fail = [&](const char* msg, double v = 0) {
    std::printf("%s: %s %g\n", what.c_str(), msg, v);
  };
  if (info != c.ref_info) return fail("INFO differs; the reference has", c.ref_info);
  // Storage outside the operands: rows beyond N, and the triangle that the
  // Cholesky solver neither reads nor writes.
  const bool upper = c.uplo[0] == 'U' || c.uplo[0] == 'u';
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < c.ld; ++i) {
      const bool outside = i >= c.n || (c.cholesky && (upper ? i > j : i < j));
      if (outside && a.get(i, j) != c.a0.get(i, j)) return fail("A was written outside, column", j);
    }
  for (int j = 0; j < c.nrhs; ++j)
    for (int i = c.n; i < c.ldb; ++i)
      if (b.get(i, j) != c.b0.get(i, j)) return fail("B was written below row N, column", j);
  if (info > 0) {
    if (!b.same_bits(c.b0)) fail("B changed although INFO > 0");
    return;
  }
  if (!c.cholesky) {
    const long double scale = std::max(c.a0.max_abs(), c.ref_a.max_abs());
    const int clear = clear_pivot_columns(c.ref_a, scale);
    for (int k = 0; k < clear; ++k)
      if (piv[static_cast<size_t>(k)] != c.ref_piv[static_cast<size_t>(k)])
        return fail("a clear pivot differs at column", k + 1);
  }
  // The export's own residual |B - A*X| / (n*eps*|A|*|X|), at any condition.
  const long double eps = a.eps();
  long double res = 0, amax = 0, xmax_own = 0;
  auto a_at = [&](int i, int j) {
    if (!c.cholesky || (upper ? i <= j : i >= j)) return c.a0.get(i, j);
    return std::conj(c.a0.get(j, i));
  };
  for (int j = 0; j < c.n; ++j)
    for (int i = 0; i < c.n; ++i) amax = std::max(amax, mag(a_at(i, j)));
  for (int j = 0; j < c.nrhs; ++j)
    for (int i = 0; i < c.n; ++i) {
      cld s = c.b0.get(i, j);
      for (int k = 0; k < c.n; ++k) s -= a_at(i, k) * b.get(k, j);
      res = std::max(res, mag(s));
      xmax_own = std::max(xmax_own, mag(b.get(i, j)));
    }
  const long double rel = res / (c.n * eps * std::max(amax * xmax_own, std::numeric_limits<long double>::min()));
  if (!(rel <= 8)) return fail("residual |B - AX| / (n eps |A| |X|) is", static_cast<double>(rel));
  if (c.n * eps * c.kappa >= 0.1L) return;  // too ill-conditioned for the solutions to agree
  long double diff = 0, xmax = 0;
  for (int j = 0; j < c.nrhs; ++j)
    for (int i = 0; i < c.n; ++i) {
      diff = std::max(diff, mag(b.get(i, j) - c.ref_x.get(i, j)));
      xmax = std::max(xmax, mag(c.ref_x.get(i, j)));
    }
  const long double bound = 4 * c.n * eps * c.kappa * xmax;
  if (!(diff <= bound)) fail("X differs from the reference's by (bounds)", static_cast<double>(diff / bound));
}

// ---- every CPU type and the reproducible mode ----------------------------------------------
using variant = qvn_test::process_variant;
constexpr const auto& k_variants = qvn_test::k_process_variants;


class LapackReference : public ::testing::TestWithParam<variant> {};

// Empty when the variant can run here, else why not.
std::string unavailable(const variant& v) {
  const ref_lapack& ref = ref_lapack_get();
  if (!ref.ok) return ref.why;
  if (!qvn_test::can_run_case(v.needs, "LAPACK exports on", v.name))
    return std::string("this processor cannot run the ") + qvn_test::target_name(v.needs) + " target";
  return "";
}

// The reference has run in this process, before the fork; the child runs
// the exports with its processor type and mode fixed afresh.
void run_variant(const variant& v, void (*body)()) {
  qvn_test::env_list env;
  if (v.code) env.push_back({"QVN_DEBUG_CPU_TYPE", v.code});
  if (v.cbwr) env.push_back({"QVN_CBWR", v.cbwr});
  const auto r = qvn_test::run_in_child(body, env);
  EXPECT_EQ(r.exit_code, 0) << v.name << " (signal " << r.signal << ")";
  EXPECT_EQ(r.out, "") << v.name;
}

TEST_P(LapackReference, GetrfGetri) {
  const std::string why = unavailable(GetParam());
  if (!why.empty()) GTEST_SKIP() << why;
  lu_cases();
  run_variant(GetParam(), [] {
    for (const lu_case& c : lu_cases()) {
      check_lu(c);
      check_inverse(c);
    }
  });
}

TEST_P(LapackReference, GesvPosv) {
  const std::string why = unavailable(GetParam());
  if (!why.empty()) GTEST_SKIP() << why;
  solve_cases();
  run_variant(GetParam(), [] {
    for (const solve_case& c : solve_cases()) check_solve(c);
  });
}

// The SVD cases: the reference's values are taken here, before the fork.
struct svd_case {
  int m, n;
  gesvd_test::job j;
  std::vector<double> a;
  std::vector<float> af;
  std::vector<double> ref;
  std::vector<float> reff;
};

const std::vector<svd_case>& svd_cases() {
  static const std::vector<svd_case> cases = [] {
    const struct {
      int m, n;
      gesvd_test::job j;
    } shapes[] = {{40, 40, {'A', 'A'}}, {70, 20, {'S', 'O'}}, {70, 20, {'O', 'S'}},
                  {20, 70, {'A', 'O'}}, {20, 70, {'N', 'S'}}, {33, 25, {'N', 'N'}}};
    std::vector<svd_case> out;
    uint32_t seed = 17;
    for (const auto& sh : shapes) {
      svd_case c{sh.m, sh.n, sh.j, gesvd_test::random_matrix<double>(sh.m, sh.n, seed),
                 gesvd_test::random_matrix<float>(sh.m, sh.n, seed), {}, {}};
      ++seed;
      c.ref = gesvd_test::reference_values<double>(c.m, c.n, c.a);
      c.reff = gesvd_test::reference_values<float>(c.m, c.n, c.af);
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

TEST_P(LapackReference, Gesvd) {
  const std::string why = unavailable(GetParam());
  if (!why.empty()) GTEST_SKIP() << why;
  svd_cases();
  run_variant(GetParam(), [] {
    for (const svd_case& c : svd_cases()) {
      const auto d = gesvd_test::run_and_check<double>(c.m, c.n, c.j, c.a,
                                                       gesvd_test::lw::optimal, 0, c.ref);
      const auto f = gesvd_test::run_and_check<float>(c.m, c.n, c.j, c.af,
                                                      gesvd_test::lw::minimum, 0, c.reff);
      if (!d.fail.empty() || !f.fail.empty() || c.ref.empty() || c.reff.empty())
        std::printf("gesvd %dx%d %c%c: %s / %s\n", c.m, c.n, c.j.u, c.j.v, d.fail.c_str(),
                    f.fail.c_str());
    }
  });
}

// The eigenvalue cases: the reference's eigenvalues are taken here, before
// the fork.
struct geev_case {
  int n, ld;
  std::vector<std::complex<float>> a, w;
};

const std::vector<geev_case>& geev_cases() {
  static const std::vector<geev_case> cases = [] {
    std::vector<geev_case> out;
    for (const int n : {30, 80}) {
      geev_case c{n, n + 3, eigvec_test::random_matrix(n, n, n + 3, 41u + n), {}};
      std::vector<std::complex<float>> a = c.a, w(n), dummy(1), work(64 * n);
      std::vector<float> rw(2 * n);
      const int one = 1, lw = 64 * n;
      int info = 0;
      eigvec_test::ref_eigvec_get().cgeev("N", "N", &c.n, a.data(), &c.ld, w.data(),
                                          dummy.data(), &one, dummy.data(), &one, work.data(),
                                          &lw, rw.data(), &info, 1, 1);
      if (info == 0) c.w = w;
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

TEST_P(LapackReference, Geev) {
  const std::string why = unavailable(GetParam());
  if (!why.empty()) GTEST_SKIP() << why;
  if (!eigvec_test::ref_eigvec_get().ok) GTEST_SKIP() << eigvec_test::ref_eigvec_get().why;
  geev_cases();
  run_variant(GetParam(), [] {
    using cf = std::complex<float>;
    for (const geev_case& c : geev_cases()) {
      const int n = c.n, ld = c.ld;
      std::vector<cf> a = c.a, w(n), vl(ld * n), vr(ld * n), work(1);
      std::vector<float> rw(2 * n);
      int lwork = -1, info = 0;
      cgeev_("V", "V", &n, a.data(), &ld, w.data(), vl.data(), &ld, vr.data(), &ld, work.data(),
             &lwork, rw.data(), &info);
      lwork = static_cast<int>(work[0].real());
      work.resize(lwork);
      cgeev_("V", "V", &n, a.data(), &ld, w.data(), vl.data(), &ld, vr.data(), &ld, work.data(),
             &lwork, rw.data(), &info);
      if (info != 0 || c.w.empty()) {
        std::printf("geev n %d: INFO %d\n", n, info);
        continue;
      }
      float amax = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) amax = std::max(amax, std::abs(c.a[i + j * ld]));
      std::vector<cf> ref = c.w;
      for (const cf& z : w) {
        size_t best = 0;
        for (size_t k = 1; k < ref.size(); ++k)
          if (std::abs(ref[k] - z) < std::abs(ref[best] - z)) best = k;
        if (!(std::abs(ref[best] - z) <= 4e-7f * n * amax * 8))
          std::printf("geev n %d: eigenvalue (%g, %g) off\n", n, z.real(), z.imag());
        ref.erase(ref.begin() + static_cast<long>(best));
      }
      const long double rr = eigvec_test::eig_residual(c.a, ld, vr.data(), ld, w.data(), n, false);
      const long double rl = eigvec_test::eig_residual(c.a, ld, vl.data(), ld, w.data(), n, true);
      if (!(rr < 1e-6L) || !(rl < 1e-6L))
        std::printf("geev n %d: residuals %Lg %Lg\n", n, rr, rl);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(, LapackReference, ::testing::ValuesIn(k_variants),
                         [](const ::testing::TestParamInfo<variant>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_lapack_reference
