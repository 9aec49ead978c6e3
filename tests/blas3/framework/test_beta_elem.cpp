// The beta scaling template over the other element types: single precision
// (aligned and unaligned forms, columns off their 16-byte boundary) and the
// two complex types, each against the element-wise rule bit for bit, and
// nothing outside the m by n block touched.
#define QVN_CPU_TARGET betaelem
#include "blas3/framework/beta_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace test_beta_elem {

namespace {

using namespace qvn::betaelem;

template <class R>
bool same_bits(R x, R y) {
  return std::memcmp(&x, &y, sizeof(R)) == 0;
}

// The rule for one element (comps reals at p).
template <class E>
void rule(typename E::real* p, const typename E::real* beta) {
  using R = typename E::real;
  if (qvn::l3::is_zero<E>(beta)) {
    for (int q = 0; q < E::comps; ++q) p[q] = R(0);
  } else if (E::complex) {
    const R xr = p[0], xi = p[1];
    p[0] = beta[0] * xr - beta[1] * xi;
    p[1] = beta[0] * xi + beta[1] * xr;
  } else {
    p[0] = p[0] * beta[0];
  }
}

template <class E, class V, bool Aligned>
void check(const char* name) {
  using R = typename E::real;
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  // Scalars: zero of either sign, 1 (+0i), a NaN part, a general value.
  const R betas[][2] = {{0, 0}, {R(-0.0), 0}, {1, 0}, {0, nan}, {R(0.75), R(-1.5)}, {nan, 0}};
  const int64_t shapes[][3] = {{1, 7, 1}, {3, 4, 5}, {9, 5, 11}, {17, 6, 17}, {33, 9, 40}, {0, 3, 1}};
  std::mt19937 rng(3);
  std::uniform_real_distribution<R> d(-4, 4);
  for (const auto& b : betas)
    for (const auto& sh : shapes)
      for (int64_t off = 0; off < 4; ++off) {
        const int64_t m = sh[0], n = sh[1], ld = sh[2];
        std::vector<R> c(static_cast<size_t>((ld * n + 8) * E::comps));
        for (R& v : c) v = d(rng);
        c[static_cast<size_t>(off) * E::comps] = nan;  // vanishes under a zero beta
        if (c.size() > 12) c[12] = inf;                 // inf meets a zero part of beta
        std::vector<R> r = c;
        R* cc = c.data() + off * E::comps;
        R* rr = r.data() + off * E::comps;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) rule<E>(rr + (i + j * ld) * E::comps, b);
        gemm_beta_body<E, V, Aligned>(&m, &n, b, cc, &ld);
        for (size_t i = 0; i < c.size(); ++i)
          ASSERT_TRUE(same_bits(c[i], r[i]))
              << name << " beta " << b[0] << "," << b[1] << " m " << m << " n " << n << " ld "
              << ld << " off " << off << " at " << i << ": " << c[i] << " vs " << r[i];
      }
}

TEST(BetaElem, EveryElementTypeFollowsTheRule) {
  check<qvn::s_elem, simd::f32x4, false>("s unaligned");
  check<qvn::s_elem, simd::f32x4, true>("s aligned");
  check<qvn::c_elem, simd::f32x4, false>("c");
  check<qvn::z_elem, simd::f64x2, false>("z");
}

// The complex product has no shortcut for 1+0i: inf+0i becomes inf+NaN i.
TEST(BetaElem, ComplexOneMeetsInfinity) {
  const int64_t one = 1;
  const double beta[2] = {1.0, 0.0};
  double c[2] = {std::numeric_limits<double>::infinity(), 0.0};
  gemm_beta_body<qvn::z_elem, simd::f64x2, false>(&one, &one, beta, c, &one);
  EXPECT_TRUE(std::isinf(c[0]));
  EXPECT_TRUE(std::isnan(c[1]));
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_beta_elem
