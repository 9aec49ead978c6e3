// Triangular inversion, blocked (xTRTRI) and unblocked (xTRTI2), in single,
// double and single-complex precision: results against a long-double
// inverse for both triangles and both diagonals around the block edge, the
// untouched parts, the zero-diagonal test, the complex reciprocal and the
// argument errors with their exact report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/inverse/inverse.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"
#include "lapack/inverse_support.h"

namespace test_inverse_tri {

namespace {

using inv_test::cld;
using inv_test::matrix;

template <class T>
using tri_fn = void(const char*, const char*, const int64_t*, T*, const int64_t*, int64_t*,
                    int64_t, int64_t);

bool in_triangle(bool upper, int64_t i, int64_t j) { return upper ? i <= j : i >= j; }

// The inverse of the UPLO triangle of a (unit diagonal when unit), by
// substitution in long double (plain complex products: the library's
// complex helpers are far slower); zero outside the triangle.
template <class T, int W>
std::vector<cld> reference_inverse(const matrix<T, W>& a, bool upper, bool unit) {
  const int64_t n = a.n;
  // The triangle as real and imaginary parts, unit diagonal filled in.
  std::vector<long double> tr(static_cast<size_t>(n * n), 0), ti(tr.size(), 0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_triangle(upper, i, j)) continue;
      const cld v = i == j && unit ? cld(1) : a.get(i, j);
      tr[i + j * n] = v.real();
      ti[i + j * n] = v.imag();
    }
  std::vector<long double> xr(tr.size(), 0), xi(tr.size(), 0);
  for (int64_t c = 0; c < n; ++c) {
    // Solve T * x(:, c) = e_c, row by row away from the diagonal.
    const int64_t first = upper ? c : c, step = upper ? -1 : 1;
    for (int64_t i = first; upper ? i >= 0 : i < n; i += step) {
      long double sr = i == c ? 1 : 0, si = 0;
      const int64_t k0 = upper ? i + 1 : c, k1 = upper ? c : i - 1;
      for (int64_t k = k0; k <= k1; ++k) {
        const long double ar = tr[i + k * n], ai = ti[i + k * n];
        const long double br = xr[k + c * n], bi = xi[k + c * n];
        sr -= ar * br - ai * bi;
        si -= ar * bi + ai * br;
      }
      const long double dr = tr[i + i * n], di = ti[i + i * n];
      const long double den = dr * dr + di * di;
      xr[i + c * n] = (sr * dr + si * di) / den;
      xi[i + c * n] = (si * dr - sr * di) / den;
    }
  }
  std::vector<cld> x(tr.size());
  for (size_t k = 0; k < x.size(); ++k) x[k] = cld(xr[k], xi[k]);
  return x;
}

// A well-conditioned triangle: diagonal of magnitude 1 to 2, off-diagonal
// elements of size about 1/n; everything outside the triangle (and the
// diagonal when unit) holds a marker that must survive, as do the rows
// below n.
template <class T, int W>
matrix<T, W> make_triangle(int64_t n, bool upper, bool unit, unsigned seed) {
  matrix<T, W> a(n, n + 3, static_cast<T>(7.25));
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> off(-1.0, 1.0), dia(1.0, 2.0);
  const double s = 1.0 / static_cast<double>(n > 0 ? n : 1);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_triangle(upper, i, j)) continue;
      if (i == j) {
        if (unit) {
          a.set(i, j, cld(0));  // a unit diagonal is never read: zeros must not matter
        } else {
          const double re = (gen() & 1 ? 1 : -1) * dia(gen);
          a.set(i, j, cld(re, W == 2 ? off(gen) : 0.0));
        }
      } else {
        a.set(i, j, cld(off(gen) * s, W == 2 ? off(gen) * s : 0.0));
      }
    }
  return a;
}

// A triangle and its long-double inverse.
template <class T, int W>
struct tri_case {
  const char *uplo, *diag;
  bool upper, unit;
  matrix<T, W> a0;
  std::vector<cld> ref;
};

template <class T, int W>
tri_case<T, W> prepare(const char* uplo, const char* diag, int64_t n, unsigned seed) {
  tri_case<T, W> c;
  c.uplo = uplo;
  c.diag = diag;
  c.upper = uplo[0] == 'U' || uplo[0] == 'u';
  c.unit = diag[0] == 'U' || diag[0] == 'u';
  c.a0 = make_triangle<T, W>(n, c.upper, c.unit, seed);
  c.ref = reference_inverse(c.a0, c.upper, c.unit);
  return c;
}

// Inverts a copy of the case's triangle; "" or what went wrong.
template <class T, int W>
std::string verify(tri_fn<T>* fn, const tri_case<T, W>& c) {
  const bool upper = c.upper, unit = c.unit;
  const matrix<T, W>& a0 = c.a0;
  const std::vector<cld>& ref = c.ref;
  matrix<T, W> a = a0;
  int64_t n = a.n;
  int64_t info = -99;
  fn(c.uplo, c.diag, &n, a.data(), &a.ld, &info, 1, 1);
  if (info != 0) return "INFO " + std::to_string(info);
  long double xmax = 0, err = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      if (!in_triangle(upper, i, j) || (i == j && unit)) continue;
      // Largest part rather than modulus: the same test, without hypot.
      const cld r = ref[i + j * n];
      xmax = std::max({xmax, std::fabs(r.real()), std::fabs(r.imag())});
      if (qvn_test::check_entry(i, j, n, n, n * n * n)) {
        const cld e = a.get(i, j) - r;
        err = std::max({err, std::fabs(e.real()), std::fabs(e.imag())});
      }
    }
  const long double scaled = xmax == 0 ? err : err / (xmax * n * inv_test::eps_of<T>());
  if (!(scaled <= 4)) return "error " + std::to_string(static_cast<double>(scaled)) + " n eps";
  // Outside the triangle (and a unit diagonal), and the rows below n:
  // untouched, bit for bit.
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < a.ld; ++i) {
      const bool written = i < n && in_triangle(upper, i, j) && !(i == j && unit);
      if (!written && std::memcmp(a.at(i, j), a0.at(i, j), sizeof(T) * W) != 0)
        return "element (" + std::to_string(i) + "," + std::to_string(j) + ") changed";
    }
  return "";
}

template <class T, int W>
std::string check_inverse(tri_fn<T>* fn, const char* uplo, const char* diag, int64_t n,
                          unsigned seed) {
  return verify(fn, prepare<T, W>(uplo, diag, n, seed));
}

// Both triangles and diagonals at a blocked order on every CPU target (the
// products, solves and matrix-vector products are the target's members), and
// in the reproducible mode. Each runs in a fresh child; this test comes first
// so that this process has fixed no CPU type yet for a child to inherit.
TEST(TriangularInverse, BlockedOrderOnEveryTarget) {
  struct target_case {
    qvn_test::target t;
    qvn_test::env_list env;
  };
  const target_case targets[] = {
      {qvn_test::target::def, {{"QVN_DEBUG_CPU_TYPE", "0"}}},
      {qvn_test::target::mc, {{"QVN_DEBUG_CPU_TYPE", "2"}}},
      {qvn_test::target::mc3, {{"QVN_DEBUG_CPU_TYPE", "3"}}},
      {qvn_test::target::avx, {{"QVN_DEBUG_CPU_TYPE", "4"}}},
      {qvn_test::target::avx2, {{"QVN_DEBUG_CPU_TYPE", "5"}}},
      {qvn_test::target::avx512_tkr, {{"QVN_DEBUG_CPU_TYPE", "8"}}},
      {qvn_test::target::avx512, {{"QVN_DEBUG_CPU_TYPE", "7"}}},
      {qvn_test::target::cbwr, {{"QVN_DEBUG_CPU_TYPE", "2"}, {"QVN_CBWR", "COMPATIBLE"}}},
  };
  // The cases and their references are made here once; the children only
  // invert and compare.
  std::vector<tri_case<double, 1>> d;
  std::vector<tri_case<float, 1>> s;
  std::vector<tri_case<float, 2>> c;
  unsigned seed = 500;
  const char* const options[][2] = {{"U", "N"}, {"L", "U"}, {"L", "N"}};
  for (const auto& o : options) {
    d.push_back(prepare<double, 1>(o[0], o[1], 100, ++seed));
    s.push_back(prepare<float, 1>(o[0], o[1], 100, ++seed));
    c.push_back(prepare<float, 2>(o[0], o[1], 100, ++seed));
  }
  for (const target_case& tc : targets) {
    const std::string what = std::string(qvn_test::target_name(tc.t)) + " " + tc.env[0].second;
    if (!qvn_test::can_run_case(tc.t, "TRTRI on", what.c_str())) continue;
    const auto r = qvn_test::run_in_child(
        [&] {
          for (size_t k = 0; k < d.size(); ++k) {
            const std::string e[] = {verify(qvn::DTRTRI, d[k]), verify(qvn::STRTRI, s[k]),
                                     verify(qvn::CTRTRI, c[k])};
            for (int p = 0; p < 3; ++p)
              if (!e[p].empty())
                std::printf("%c %s%s: %s\n", "DSC"[p], d[k].uplo, d[k].diag, e[p].c_str());
          }
        },
        tc.env);
    EXPECT_EQ(r.exit_code, 0) << what;
    EXPECT_EQ(r.out, "") << what;
  }
}

TEST(TriangularInverse, MatchesLongDoubleReferenceAroundTheBlockEdge) {
  // Orders 64 and below go to the unblocked routine as a whole; 65 and 130
  // run the blocked loops (a last block of 1 column upper, a first one of 1
  // or 2 columns lower). Options in either case and as whole words.
  const char* uplos[] = {"U", "l"};
  const char* diags[] = {"Non-unit", "u"};
  const int64_t orders[] = {0, 1, 3, 64, 65, 130};
  unsigned seed = 1;
  for (const char* uplo : uplos)
    for (const char* diag : diags)
      for (int64_t n : orders) {
        const std::string where =
            std::string(uplo) + "/" + diag + " n=" + std::to_string(n);
        EXPECT_EQ((check_inverse<double, 1>(qvn::DTRTRI, uplo, diag, n, ++seed)), "")
            << "DTRTRI " << where;
        EXPECT_EQ((check_inverse<float, 1>(qvn::STRTRI, uplo, diag, n, ++seed)), "")
            << "STRTRI " << where;
        EXPECT_EQ((check_inverse<float, 2>(qvn::CTRTRI, uplo, diag, n, ++seed)), "")
            << "CTRTRI " << where;
        if (n > 65) continue;  // the unblocked routines are checked up to the edge
        EXPECT_EQ((check_inverse<double, 1>(qvn::DTRTI2, uplo, diag, n, ++seed)), "")
            << "DTRTI2 " << where;
        EXPECT_EQ((check_inverse<float, 1>(qvn::STRTI2, uplo, diag, n, ++seed)), "")
            << "STRTI2 " << where;
        EXPECT_EQ((check_inverse<float, 2>(qvn::CTRTI2, uplo, diag, n, ++seed)), "")
            << "CTRTI2 " << where;
      }
}

TEST(TriangularInverse, ExactlyZeroDiagonalStopsTheBlockedRoutineUntouched) {
  struct zero_case {
    const char* what;
    int64_t n;
    const char* uplo;
    std::vector<int64_t> at;  // 0-based diagonal positions set
    float re, im;             // to this value
    int64_t info;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const zero_case cases[] = {
      {"first of two zeros", 8, "U", {4, 0}, 0.0f, 0.0f, 1},
      {"negative zero, blocked order", 100, "L", {69}, -0.0f, -0.0f, 70},
      {"NaN is not zero", 8, "U", {2}, nan, 0.0f, 0},
      {"tiny imaginary part is not zero", 8, "L", {2}, 0.0f, 1e-30f, 0},
  };
  for (const zero_case& c : cases) {
    const bool upper = c.uplo[0] == 'U';
    matrix<double, 1> d = make_triangle<double, 1>(c.n, upper, false, 5);
    matrix<float, 1> s = make_triangle<float, 1>(c.n, upper, false, 6);
    matrix<float, 2> z = make_triangle<float, 2>(c.n, upper, false, 7);
    for (int64_t k : c.at) {
      d.set(k, k, cld(c.re));
      s.set(k, k, cld(c.re));
      z.set(k, k, cld(c.re, c.im));
    }
    const std::vector<double> d0 = d.v;
    const std::vector<float> s0 = s.v, z0 = z.v;
    int64_t id = -9, is = -9, iz = -9;
    qvn::DTRTRI(c.uplo, "N", &c.n, d.data(), &d.ld, &id, 1, 1);
    qvn::STRTRI(c.uplo, "N", &c.n, s.data(), &s.ld, &is, 1, 1);
    qvn::CTRTRI(c.uplo, "N", &c.n, z.data(), &z.ld, &iz, 1, 1);
    // The real routines see only the real part: a tiny imaginary part is
    // a zero for them.
    const int64_t real_info = c.im != 0.0f ? 3 : c.info;
    EXPECT_EQ(id, real_info) << c.what;
    EXPECT_EQ(is, real_info) << c.what;
    EXPECT_EQ(iz, c.info) << c.what;
    if (real_info > 0) {
      EXPECT_TRUE(std::memcmp(d.v.data(), d0.data(), d0.size() * sizeof(double)) == 0) << c.what;
      EXPECT_TRUE(std::memcmp(s.v.data(), s0.data(), s0.size() * sizeof(float)) == 0) << c.what;
    }
    if (c.info > 0) {
      EXPECT_TRUE(std::memcmp(z.v.data(), z0.data(), z0.size() * sizeof(float)) == 0) << c.what;
    }
  }
}

TEST(TriangularInverse, UnblockedArithmetic) {
  // Unit upper 3x3: the inverse above the diagonal is -a, a*c - b, -c.
  {
    double a[9] = {9, 9, 9, 2, 9, 9, 3, 5, 9};
    const int64_t n = 3;
    int64_t info = -1;
    qvn::DTRTI2("U", "U", &n, a, &n, &info, 1, 1);
    EXPECT_EQ(info, 0);
    const double want[9] = {9, 9, 9, -2, 9, 9, 7, -5, 9};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(a[k], want[k]) << k;
  }
  // A zero diagonal element is not tested here: its reciprocal is infinite.
  {
    float a = 0.0f;
    const int64_t n = 1;
    int64_t info = -1;
    qvn::STRTI2("L", "N", &n, &a, &n, &info, 1, 1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(a, std::numeric_limits<float>::infinity());
  }
  // The complex reciprocal is the double-precision quotient rounded once to
  // single, with no overflow for large finite parts; the column above is
  // scaled by exactly minus that value.
  struct cplx_case {
    float re, im;
  };
  for (cplx_case d : {cplx_case{3.0f, 4.0f}, cplx_case{1e30f, 1e30f}, cplx_case{-0.1f, 7.0f}}) {
    float a[8] = {1.0f, 0.0f, 9.0f, 9.0f, 1.0f, 0.0f, d.re, d.im};
    const int64_t n = 2;
    int64_t info = -1;
    qvn::CTRTI2("u", "n", &n, a, &n, &info, 1, 1);
    const double ar = d.re, ai = d.im;
    const float rr = static_cast<float>(ar / (ar * ar + ai * ai));
    const float ri = static_cast<float>(-ai / (ar * ar + ai * ai));
    EXPECT_EQ(info, 0);
    EXPECT_EQ(a[6], rr) << d.re;
    EXPECT_EQ(a[7], ri) << d.re;
    EXPECT_EQ(a[4], -rr) << d.re;
    EXPECT_EQ(a[5], -ri) << d.re;
    EXPECT_EQ(a[2], 9.0f);  // below the diagonal: untouched
  }
  EXPECT_EQ(static_cast<float>(3.0 / 25.0), 0.12f);
}

TEST(TriangularInverse, ArgumentErrorsAreReportedOnce) {
  struct bad {
    const char *uplo, *diag;
    int64_t n, lda, pos;
  };
  const bad cases[] = {
      {"X", "N", 0, 1, 1},  {"U", "Z", 2, 2, 2},  {"L", "U", -1, 1, 3},
      {"u", "n", 3, 2, 5},  {"l", "u", 0, 0, 5},
  };
  struct routine {
    const char* name;
    tri_fn<double>* d;
    tri_fn<float>* f;
  };
  const routine routines[] = {
      {"DTRTRI", qvn::DTRTRI, nullptr}, {"STRTRI", nullptr, qvn::STRTRI},
      {"CTRTRI", nullptr, qvn::CTRTRI}, {"DTRTI2", qvn::DTRTI2, nullptr},
      {"STRTI2", nullptr, qvn::STRTI2}, {"CTRTI2", nullptr, qvn::CTRTI2},
  };
  // Every check on the double routines; the others show their own name.
  for (const routine& r : routines)
    for (const bad& c : cases) {
      if (!r.d && &c != &cases[3]) continue;
      const auto run = qvn_test::run_in_child([&] {
        qvn::xerbla_install_default(qvn::xerbla_default_call);
        double d[18];
        float f[18];
        for (int k = 0; k < 18; ++k) d[k] = f[k] = 2.0f;
        int64_t info = 0;
        if (r.d) r.d(c.uplo, c.diag, &c.n, d, &c.lda, &info, 1, 1);
        if (r.f) r.f(c.uplo, c.diag, &c.n, f, &c.lda, &info, 1, 1);
        bool same = true;
        for (int k = 0; k < 18; ++k) same = same && d[k] == 2.0 && f[k] == 2.0f;
        std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
      });
      char want[160];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\n"
                    "info=%lld same=1",
                    static_cast<long long>(c.pos), r.name, static_cast<long long>(-c.pos));
      EXPECT_EQ(run.out, want) << r.name;
    }
}

}  // namespace

}  // namespace test_inverse_tri
