// The single-shift QR (CLAHQR) on its own: an isolated block inside a larger
// matrix with and without the full Schur form, against the reference
// clahqr_, and its edges (empty, one row, already triangular, a NaN that
// never converges).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "lapack/eigen/eigqr_check.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace test_eigqr_lahqr {

using eigqr_test::random_upper;
using eigqr_test::schur_residual;
using eigqr_test::unitarity;

namespace {
constexpr float k_ulp = std::numeric_limits<float>::epsilon();
}

// CLAHQR on its own against the reference clahqr_, with an isolated block
// inside a larger matrix and only eigenvalues wanted (rows outside the
// shrinking window are left alone then).
TEST(EigqrLahqr, ClahqrAgainstReference) {
  const eigqr_test::ref_hqr& ref = eigqr_test::ref_hqr_get();
  for (int64_t wantt : {0, 1}) {
    const int64_t n = 30, ld = 31, ilo = 4, ihi = 27;
    auto h0 = random_upper(n, ld, 1, 5);
    for (int64_t j = 0; j + 1 < n; ++j)
      if (j + 1 < ilo || j + 1 >= ihi) h0[2 * (j + 1 + j * ld)] = h0[2 * (j + 1 + j * ld) + 1] = 0;
    std::vector<float> h = h0, w(2 * n, 0.0f), z(2 * ld * n, 0.0f);
    for (int64_t i = 0; i < n; ++i) z[2 * (i + i * ld)] = 1.0f;
    const int64_t wantz = 1, iloz = 1, ihiz = n;
    int64_t info = -1;
    qvn::CLAHQR(&wantt, &wantz, &n, &ilo, &ihi, h.data(), &ld, w.data(), &iloz, &ihiz, z.data(),
                &ld, &info);
    ASSERT_EQ(info, 0);
    EXPECT_LE(unitarity(z, ld, n), 30.0L * n * k_ulp);
    // Columns outside ILO..IHI of Z are untouched.
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[2 * (n - 1 + (n - 1) * ld)], 1.0f);
    if (wantt) {
      // The full matrix is now triangular: T = Z^H H Z.
      int64_t below = 0;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = j + 1; i < n; ++i) below += h[2 * (i + j * ld)] != 0 || h[2 * (i + j * ld) + 1] != 0;
      EXPECT_EQ(below, 0);
      EXPECT_LE(schur_residual(h0, ld, h, ld, z, ld, n), 30.0L * n * k_ulp);
    } else {
      // Rows above the block keep their entries.
      EXPECT_EQ(std::memcmp(&h[2 * (0 + (n - 1) * ld)], &h0[2 * (0 + (n - 1) * ld)], 8), 0);
    }
    if (ref.ok) {
      std::vector<float> hr = h0, wr(2 * n, 0.0f), zr(2 * ld * n, 0.0f);
      const int ni = n, ldi = ld, il = ilo, ih = ihi, t = 1, f = 0;
      int rinfo = -1;
      ref.clahqr(&t, &f, &ni, &il, &ih, hr.data(), &ldi, wr.data(), &il, &ih, zr.data(), &ldi, &rinfo);
      ASSERT_EQ(rinfo, 0);
      std::vector<float> got(w.begin() + 2 * (ilo - 1), w.begin() + 2 * ihi),
          want(wr.begin() + 2 * (ilo - 1), wr.begin() + 2 * ihi);
      EXPECT_LE(eigqr_test::eig_distance(got, want, ihi - ilo + 1), 1e-4L) << "wantt=" << wantt;
    }
  }
}

// Edges of the single-shift code: an empty matrix, one row, a block that is
// already triangular (every eigenvalue converges on its first look, nothing
// changes), and a NaN that never lets the iteration converge.
TEST(EigqrLahqr, ClahqrEdges) {
  const int64_t t = 1, n = 6, ld = 6, one = 1;
  {
    std::vector<float> h(2, 3.0f), w(2, 0.0f), z(2, 0.0f);
    int64_t info = -1, zero = 0;
    qvn::CLAHQR(&t, &t, &zero, &one, &zero, h.data(), &one, w.data(), &one, &zero, z.data(), &one, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 0.0f);
    qvn::CLAHQR(&t, &t, &one, &one, &one, h.data(), &one, w.data(), &one, &one, z.data(), &one, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], 3.0f);
    EXPECT_EQ(z[0], 0.0f);
  }
  {
    const auto h0 = random_upper(n, ld, 0, 3);
    std::vector<float> h = h0, w(2 * n), z(2 * ld * n, 0.0f);
    int64_t info = -1;
    qvn::CLAHQR(&t, &t, &n, &one, &n, h.data(), &ld, w.data(), &one, &n, z.data(), &ld, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(h.data(), h0.data(), h.size() * 4), 0);
    for (int64_t i = 0; i < n; ++i) EXPECT_EQ(std::memcmp(&w[2 * i], &h0[2 * (i + i * ld)], 8), 0);
  }
  {
    auto h0 = random_upper(n, ld, 1, 4);
    h0[2 * (3 + 2 * ld)] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> h = h0, w(2 * n), z(2 * ld * n, 0.0f);
    int64_t info = -1;
    qvn::CLAHQR(&t, &t, &n, &one, &n, h.data(), &ld, w.data(), &one, &n, z.data(), &ld, &info);
    EXPECT_EQ(info, n);
  }
}

}  // namespace test_eigqr_lahqr
