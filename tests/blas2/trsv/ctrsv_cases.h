// Shared helpers of the CTRSV tests: the members of every target with their
// arithmetic form, complex block problems whose sums round differently in
// different orders, and a long-double residual check.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "blas2/trsv/trsv.h"
#include "strsv_cases.h"
#include "support/targets.h"

namespace ctrsv_test {

using qvn::ref::ctrsv_form;
using qvn_test::target;
using strsv_test::floats;

// k[op][upper][unit], op 0 N, 1 T, 2 C.
struct member {
  target t;
  ctrsv_form form;
  qvn::trsv_diag_fn k[3][2][2];
  qvn::ctrsv_fn driver;
};

#define CTRSV_MEMBER_ROW(t, f)                                                               \
  member {                                                                                   \
    target::t, ctrsv_form::f,                                                                \
        {{{&qvn::t::ctrsv_diag_n_lower_nonunit_##t, &qvn::t::ctrsv_diag_n_lower_unit_##t},   \
          {&qvn::t::ctrsv_diag_n_upper_nonunit_##t, &qvn::t::ctrsv_diag_n_upper_unit_##t}},  \
         {{&qvn::t::ctrsv_diag_t_lower_nonunit_##t, &qvn::t::ctrsv_diag_t_lower_unit_##t},   \
          {&qvn::t::ctrsv_diag_t_upper_nonunit_##t, &qvn::t::ctrsv_diag_t_upper_unit_##t}},  \
         {{&qvn::t::ctrsv_diag_c_lower_nonunit_##t, &qvn::t::ctrsv_diag_c_lower_unit_##t},   \
          {&qvn::t::ctrsv_diag_c_upper_nonunit_##t, &qvn::t::ctrsv_diag_c_upper_unit_##t}}}, \
        &qvn::t::ctrsv_##t                                                                   \
  }

inline const std::vector<member>& members() {
  static const std::vector<member> m = {
      CTRSV_MEMBER_ROW(def, def_mc),    CTRSV_MEMBER_ROW(mc, def_mc),
      CTRSV_MEMBER_ROW(cbwr, cbwr),     CTRSV_MEMBER_ROW(mc3, cbwr),
      CTRSV_MEMBER_ROW(avx, avx),       CTRSV_MEMBER_ROW(avx2, avx2),
      CTRSV_MEMBER_ROW(avx512, avx512), CTRSV_MEMBER_ROW(avx512_tkr, avx512_tkr),
  };
  return m;
}

const float kGap = 1234.5f;

// Order n, complex A (leading dimension lda in elements) with NaN in the
// other triangle (and on a unit diagonal), x with stride incx (gaps kGap).
struct problem {
  int64_t n, lda, incx;
  bool upper, unit;
  floats a, x;
  problem(int64_t n_, int64_t lda_, int64_t incx_, bool upper_, bool unit_, uint32_t seed,
          int a_shift = 0, int x_shift = 0)
      : n(n_), lda(lda_), incx(incx_), upper(upper_), unit(unit_),
        a(static_cast<size_t>(2 * lda_ * (n_ > 0 ? n_ : 1)), a_shift, NAN),
        x(static_cast<size_t>(2 * ((n_ > 0 ? n_ - 1 : 0) * (incx_ < 0 ? -incx_ : incx_) + 1)),
          x_shift, kGap) {
    std::mt19937 g(seed);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        float* v = a.p + 2 * (i + j * lda);
        if (i == j) {
          if (!unit) v[0] = strsv_test::diag_value(g), v[1] = strsv_test::off_value(g) * 4;
        } else if ((i < j) == upper) {
          v[0] = strsv_test::off_value(g), v[1] = strsv_test::off_value(g);
        }
      }
    for (int64_t i = 0; i < n; ++i) xe(i)[0] = strsv_test::rhs_value(g), xe(i)[1] = strsv_test::rhs_value(g);
  }
  int64_t span() const { return 2 * ((n - 1) * (incx < 0 ? -incx : incx) + 1); }
  float* xe(int64_t i) { return x.p + 2 * ((incx > 0 ? 0 : (1 - n) * incx) + i * incx); }
  std::complex<long double> at(int64_t i, int64_t j) const {
    const float* v = a.p + 2 * (i + j * lda);
    return {v[0], v[1]};
  }
  // The address the kernel of this case takes.
  float* kx(int op) { return (op != 0 && upper) ? x.p : xe(0); }
};

// Largest |op(T)*x - b| / (|op(T)|*|x| + |b|) per entry, in long double.
inline long double residual(problem& p, int op, const std::vector<std::complex<float>>& b) {
  long double worst = 0;
  for (int64_t i = 0; i < p.n; ++i) {
    std::complex<long double> s = 0;
    long double scale = std::abs(std::complex<long double>(b[i]));
    for (int64_t k = 0; k < p.n; ++k) {
      const int64_t r = op ? k : i, c = op ? i : k;
      if (r != c && ((r < c) != p.upper)) continue;
      std::complex<long double> t = (r == c && p.unit) ? 1.0L : p.at(r, c);
      if (op == 2) t = std::conj(t);
      const std::complex<long double> xk(p.xe(k)[0], p.xe(k)[1]);
      s += t * xk;
      scale += std::abs(t) * std::abs(xk);
    }
    const long double d = std::abs(s - std::complex<long double>(b[i])) / (scale > 0 ? scale : 1);
    if (std::isnan(static_cast<double>(d))) return d;
    if (d > worst) worst = d;
  }
  return worst;
}

inline std::string case_name(int op, bool upper, bool unit) {
  return std::string("ntc").substr(op, 1) + (upper ? "_upper" : "_lower") + (unit ? "_unit" : "_nonunit");
}

}  // namespace ctrsv_test
