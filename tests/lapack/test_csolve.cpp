// The single-complex linear-system exports cgesv_ and cposv_: residuals of
// the solution in long double for a table of orders and right-hand sides
// on every CPU target and in the reproducible mode, singular and not
// positive definite matrices (INFO = k, B untouched), empty problems; for
// the real exports sgesv_/sposv_ as well: a stopped factorisation and
// argument errors with the exact report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "lapack/lu/lu.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/sanitized.h"
#include "support/targets.h"
#include "support/progress_route.h"

namespace test_csolve {

namespace {

using cld = std::complex<long double>;

std::vector<float> random_matrix(int rows, int cols, int ld, unsigned seed) {
  uint32_t s = seed * 2654435761u + 1;
  std::vector<float> m(2 * static_cast<size_t>(ld) * cols, 0.0f);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < 2 * rows; ++i) {
      s = s * 1103515245u + 12345u;
      m[2 * static_cast<size_t>(j) * ld + i] = static_cast<float>((s >> 8) * 0x1p-23 - 1.0);
    }
  return m;
}

cld at(const std::vector<float>& m, int ld, int i, int j) {
  return {m[2 * (static_cast<size_t>(j) * ld + i)], m[2 * (static_cast<size_t>(j) * ld + i) + 1]};
}

long double mag(cld z) { return std::sqrt(z.real() * z.real() + z.imag() * z.imag()); }

// ||A*X - B|| / (||A|| ||X|| n eps), infinity norms, in long double (parts
// multiplied out: the library's complex multiply would dominate the run).
// The sanitizer build samples the rows of the larger products.
double scaled_residual(int n, int nrhs, const std::vector<float>& a, int lda,
                       const std::vector<float>& x, const std::vector<float>& b, int ldb) {
  long double anorm = 0, xnorm = 0, rnorm = 0;
  for (int i = 0; i < n; ++i) {
    long double row = 0;
    for (int j = 0; j < n; ++j) row += mag(at(a, lda, i, j));
    anorm = std::max(anorm, row);
  }
  const int64_t work = static_cast<int64_t>(n) * n * nrhs;
  for (int k = 0; k < nrhs; ++k)
    for (int i = 0; i < n; ++i) {
      xnorm = std::max(xnorm, mag(at(x, ldb, i, k)));
      if (!qvn_test::check_entry(i, k, n, nrhs, work)) continue;
      long double rr = -b[2 * (k * ldb + i)], ri = -b[2 * (k * ldb + i) + 1];
      for (int j = 0; j < n; ++j) {
        const long double ar = a[2 * (j * lda + i)], ai = a[2 * (j * lda + i) + 1];
        const long double xr = x[2 * (k * ldb + j)], xi = x[2 * (k * ldb + j) + 1];
        rr += ar * xr - ai * xi;
        ri += ar * xi + ai * xr;
      }
      rnorm = std::max(rnorm, mag(cld(rr, ri)));
    }
  return static_cast<double>(rnorm / (anorm * xnorm * n * 0x1p-24L));
}

// Hermitian positive definite: M*M**H + n*I.
std::vector<float> hpd(int n, int lda, unsigned seed) {
  const std::vector<float> m = random_matrix(n, n, n, seed);
  std::vector<float> a(2 * static_cast<size_t>(lda) * n, 0.0f);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      std::complex<double> s = i == j ? n : 0.0;
      for (int k = 0; k < n; ++k) {
        const std::complex<double> x(m[2 * (k * n + i)], m[2 * (k * n + i) + 1]);
        const std::complex<double> y(m[2 * (k * n + j)], -m[2 * (k * n + j) + 1]);
        s += x * y;
      }
      a[2 * (static_cast<size_t>(j) * lda + i)] = static_cast<float>(s.real());
      a[2 * (static_cast<size_t>(j) * lda + i) + 1] = i == j ? 0.0f : static_cast<float>(s.imag());
    }
  return a;
}

const int k_orders[] = {1, 2, 8, 9, 17, 100};
const int k_rhs[] = {1, 3, 8};

// Every case of the table through cgesv_; prints the failures, returns
// their number.
int general_table() {
  int bad = 0;
  for (int n : k_orders)
    for (int nrhs : k_rhs) {
      const int lda = n + 3, ldb = n + 2;
      const std::vector<float> a0 = random_matrix(n, n, lda, 11u + n);
      const std::vector<float> b0 = random_matrix(n, nrhs, ldb, 97u + nrhs);
      std::vector<float> a = a0, x = b0;
      std::vector<int> ipiv(n, -7);
      int info = 5;
      cgesv_(&n, &nrhs, a.data(), &lda, ipiv.data(), x.data(), &ldb, &info);
      bool ok = info == 0 && scaled_residual(n, nrhs, a0, lda, x, b0, ldb) < 30.0;
      for (int i = 0; i < n; ++i) ok = ok && ipiv[i] >= i + 1 && ipiv[i] <= n;
      // Padding rows of B below N are not written.
      for (int k = 0; k < nrhs; ++k) ok = ok && x[2 * (k * ldb + n)] == b0[2 * (k * ldb + n)];
      if (!ok) {
        std::printf("cgesv n=%d nrhs=%d info=%d; ", n, nrhs, info);
        ++bad;
      }
    }
  return bad;
}

int hermitian_table() {
  int bad = 0;
  for (int n : k_orders) {
    const int lda = n + 1, ldb = n + 4;
    const std::vector<float> a0 = hpd(n, lda, 5u + n);
    for (int nrhs : k_rhs)
      for (const char* uplo : {"U", "l"}) {
        const std::vector<float> b0 = random_matrix(n, nrhs, ldb, 31u + nrhs);
        // The triangle that does not hold A is never read: NaN there would
        // show in the solution.
        std::vector<float> a = a0, x = b0;
        const bool upper = uplo[0] == 'U';
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            if (upper ? i > j : i < j) a[2 * (j * lda + i)] = std::nanf("");
          }
        int info = 5;
        cposv_(uplo, &n, &nrhs, a.data(), &lda, x.data(), &ldb, &info);
        if (info != 0 || !(scaled_residual(n, nrhs, a0, lda, x, b0, ldb) < 30.0)) {
          std::printf("cposv %s n=%d nrhs=%d info=%d; ", uplo, n, nrhs, info);
          ++bad;
        }
      }
  }
  return bad;
}

struct mode {
  const char* name;
  qvn_test::target t;  // what the processor must run
  qvn_test::env_list env;
};

const mode k_modes[] = {
    {"def", qvn_test::target::def, {{"QVN_DEBUG_CPU_TYPE", "0"}}},
    {"mc", qvn_test::target::mc, {{"QVN_DEBUG_CPU_TYPE", "2"}}},
    {"mc3", qvn_test::target::mc3, {{"QVN_DEBUG_CPU_TYPE", "3"}}},
    {"avx", qvn_test::target::avx, {{"QVN_DEBUG_CPU_TYPE", "4"}}},
    {"avx2", qvn_test::target::avx2, {{"QVN_DEBUG_CPU_TYPE", "5"}}},
    {"avx512_tkr", qvn_test::target::avx512_tkr, {{"QVN_DEBUG_CPU_TYPE", "8"}}},
    {"avx512", qvn_test::target::avx512, {{"QVN_DEBUG_CPU_TYPE", "7"}}},
    {"reproducible", qvn_test::target::def, {{"QVN_CBWR", "COMPATIBLE"}}},
};

TEST(CSolve, ResidualsOnEveryTarget) {
  for (const mode& m : k_modes) {
    if (!qvn_test::can_run_case(m.t, "mode", m.name)) continue;
    const auto run = qvn_test::run_in_child(
        [] { std::printf("bad=%d", general_table() + hermitian_table()); }, m.env);
    EXPECT_EQ(run.exit_code, 0) << m.name;
    EXPECT_EQ(run.out, "bad=0") << m.name;
  }
}

TEST(CSolve, SingularOrIndefiniteLeavesBUnchanged) {
  // A zero column k stays zero under elimination: U(k,k) is exactly zero.
  const struct {
    int n, k;
  } cases[] = {{1, 1}, {5, 3}, {8, 8}, {9, 9}, {40, 23}};
  for (const auto& c : cases) {
    const int n = c.n, nrhs = 2;
    std::vector<float> a = random_matrix(n, n, n, 3u + n);
    for (int i = 0; i < 2 * n; ++i) a[2 * (c.k - 1) * n + i] = 0.0f;
    const std::vector<float> b0 = random_matrix(n, nrhs, n, 8u);
    std::vector<float> b = b0;
    std::vector<int> ipiv(n, 0);
    int info = 0;
    cgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
    EXPECT_EQ(info, c.k) << "n=" << n;
    EXPECT_EQ(b, b0) << "n=" << n;

    // Hermitian positive definite but for a diagonal entry -1 at (k,k):
    // the leading minor of order k is the first that is not positive
    // definite.
    std::vector<float> h = hpd(n, n, 7u + n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < 2 * n; ++i) {
        if (i / 2 != j && (i / 2 == c.k - 1 || j == c.k - 1)) h[2 * j * n + i] = 0.0f;
      }
    h[2 * ((c.k - 1) * n + c.k - 1)] = -1.0f;
    for (const char* uplo : {"L", "u"}) {
      std::vector<float> ha = h, hb = b0;
      info = 0;
      cposv_(uplo, &n, &nrhs, ha.data(), &n, hb.data(), &n, &info);
      EXPECT_EQ(info, c.k) << "n=" << n << " uplo=" << uplo;
      EXPECT_EQ(hb, b0) << "n=" << n;
    }
  }
}

TEST(CSolve, EmptyProblems) {
  // N = 0 passes with unit leading dimensions; NRHS = 0 still factors A.
  int zero = 0, one = 1, two = 2, info = 9;
  float a[8] = {1, 0, 2, 0, 3, 0, 4, 0}, b[4] = {7, 7, 7, 7};
  int ipiv[2] = {0, 0};
  cgesv_(&zero, &one, a, &one, ipiv, b, &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a[0], 1.0f);
  cgesv_(&two, &zero, a, &two, ipiv, b, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(ipiv[0], 2);  // |2| > |1|: the rows were swapped
  EXPECT_EQ(a[0], 2.0f);
  EXPECT_EQ(b[0], 7.0f);
  float h[8] = {4, 0, 1, 1, 1, -1, 3, 0};
  cposv_("U", &zero, &one, h, &one, b, &one, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(h[0], 4.0f);
  cposv_("l", &two, &zero, h, &two, b, &two, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(h[0], 2.0f);  // the Cholesky factor's first entry, sqrt(4)
  EXPECT_EQ(b[0], 7.0f);
}

TEST(Solvers, StoppedFactorisationSkipsTheSolve) {
  // The progress hook asks the blocked LU to stop: the stop code comes back
  // and B is not solved against half-made factors (real and complex).
  for (const bool cplx : {false, true}) {
    const auto run = qvn_test::run_in_child([cplx] {
      qvn_test::progress_route([](const int32_t*, const int32_t*, const char*, int64_t) {
        return int32_t{1};
      });
      const int n = 40, nrhs = 3;
      std::vector<float> a = random_matrix(n, n, n, 4u);
      const std::vector<float> b0 = random_matrix(n, nrhs, n, 6u);
      std::vector<float> b = b0;
      std::vector<int> ipiv(n, 0);
      int info = 0;
      if (cplx) {
        cgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
      } else {
        sgesv_(&n, &nrhs, a.data(), &n, ipiv.data(), b.data(), &n, &info);
      }
      std::printf("info=%d same=%d", info, b == b0 ? 1 : 0);
    });
    EXPECT_EQ(run.out, "info=-1002 same=1") << (cplx ? "cgesv_" : "sgesv_");
  }
}

TEST(Solvers, ArgumentErrorsAreReportedUnderThePaddedName) {
  struct bad {
    const char* uplo;  // null: xGESV
    int n, nrhs, lda, ldb, pos;
  };
  const bad cases[] = {
      {nullptr, -1, 1, 1, 1, 1}, {nullptr, 2, -1, 2, 2, 2}, {nullptr, 3, 1, 2, 3, 4},
      {nullptr, 3, 1, 3, 2, 7},  {nullptr, 0, 1, 0, 1, 4},  {nullptr, 20, 1, 20, 19, 7},
      {"x", 2, 1, 2, 2, 1},      {"U", -1, 1, 1, 1, 2},     {"l", 2, -1, 2, 2, 3},
      {"U", 3, 1, 2, 3, 5},      {"L", 3, 1, 3, 2, 7},      {"u", 0, 1, 0, 1, 5},
  };
  for (const bool cplx : {false, true}) {
    for (const bad& c : cases) {
      const auto run = qvn_test::run_in_child([&] {
        float a[18] = {4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0};
        float b[6] = {8, 1, 8, 1, 8, 1};
        int ipiv[3] = {-5, -5, -5};
        int info = 0;
        if (c.uplo && cplx) {
          cposv_(c.uplo, &c.n, &c.nrhs, a, &c.lda, b, &c.ldb, &info);
        } else if (c.uplo) {
          sposv_(c.uplo, &c.n, &c.nrhs, a, &c.lda, b, &c.ldb, &info);
        } else if (cplx) {
          cgesv_(&c.n, &c.nrhs, a, &c.lda, ipiv, b, &c.ldb, &info);
        } else {
          sgesv_(&c.n, &c.nrhs, a, &c.lda, ipiv, b, &c.ldb, &info);
        }
        std::printf("info=%d a=%g b=%g ipiv=%d", info, a[0], b[0], ipiv[0]);
      });
      const char* name = c.uplo ? (cplx ? "CPOSV " : "SPOSV ") : (cplx ? "CGESV " : "SGESV ");
      char want[200];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %d was incorrect on entry to %s.\n"
                    "info=%d a=4 b=8 ipiv=-5",
                    c.pos, name, -c.pos);
      EXPECT_EQ(run.out, want) << c.n << " " << c.nrhs;
    }
  }
}

}  // namespace

}  // namespace test_csolve
