// Shared helpers of the STRSV tests: the members of every target with the
// arithmetic form each follows, block problems with values whose sums round
// differently in different orders, and a long-double residual check.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/trsv/trsv.h"
#include "support/targets.h"

namespace strsv_test {

using qvn::ref::strsv_form;
using qvn_test::target;

// k[trans][upper][unit]
struct member {
  target t;
  strsv_form form;
  qvn::trsv_diag_fn k[2][2][2];
  qvn::strsv_fn driver;
};

#define STRSV_MEMBER_ROW(t, f)                                                                \
  member {                                                                                    \
    target::t, strsv_form::f,                                                                 \
        {{{&qvn::t::strsv_diag_n_lower_nonunit_##t, &qvn::t::strsv_diag_n_lower_unit_##t},    \
          {&qvn::t::strsv_diag_n_upper_nonunit_##t, &qvn::t::strsv_diag_n_upper_unit_##t}},   \
         {{&qvn::t::strsv_diag_t_lower_nonunit_##t, &qvn::t::strsv_diag_t_lower_unit_##t},    \
          {&qvn::t::strsv_diag_t_upper_nonunit_##t, &qvn::t::strsv_diag_t_upper_unit_##t}}},  \
        &qvn::t::strsv_##t                                                                    \
  }

inline const std::vector<member>& members() {
  static const std::vector<member> m = {
      STRSV_MEMBER_ROW(def, def_mc),   STRSV_MEMBER_ROW(mc, def_mc),
      STRSV_MEMBER_ROW(cbwr, cbwr),    STRSV_MEMBER_ROW(mc3, mc3),
      STRSV_MEMBER_ROW(avx, avx),      STRSV_MEMBER_ROW(avx2, avx2),
      STRSV_MEMBER_ROW(avx512, avx512), STRSV_MEMBER_ROW(avx512_tkr, avx512_tkr),
  };
  return m;
}

// Off-diagonal entries of mixed binades and both signs, diagonal entries of
// magnitude 1 to 2, so that the solve stays bounded while every sum changes
// its last bits with its order.
inline float off_value(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-7, -1);
  return std::ldexp(u(g), e(g));
}
inline float diag_value(std::mt19937& g) {
  std::uniform_real_distribution<float> u(1.0f, 2.0f);
  return (g() & 1) ? u(g) : -u(g);
}
inline float rhs_value(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-4, 4);
  return std::ldexp(u(g), e(g));
}

// Storage of len floats whose first element lies `shift` floats past a
// 64-byte boundary.
struct floats {
  std::vector<float> buf;
  float* p;
  floats(size_t len, int shift, float fill) : buf(len + 32, fill) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(buf.data());
    const size_t lead = ((64 - b % 64) % 64) / sizeof(float);
    p = buf.data() + lead + shift;
  }
};

const float kGap = 1234.5f;  // between the strided entries of x

// One triangular problem of order n: A column-major with leading dimension
// lda, the other triangle NaN (and the diagonal too for unit), x with
// stride incx (gaps hold kGap), and `base` the BLAS base address (lowest).
struct problem {
  int64_t n, lda, incx;
  bool upper, unit;
  floats a, x;
  problem(int64_t n_, int64_t lda_, int64_t incx_, bool upper_, bool unit_, uint32_t seed,
          int a_shift = 0, int x_shift = 0)
      : n(n_), lda(lda_), incx(incx_), upper(upper_), unit(unit_),
        a(static_cast<size_t>(lda_ * (n_ > 0 ? n_ : 1)), a_shift, NAN),
        x(static_cast<size_t>((n_ > 0 ? n_ - 1 : 0) * (incx_ < 0 ? -incx_ : incx_) + 1), x_shift,
          kGap) {
    std::mt19937 g(seed);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        float& v = a.p[i + j * lda];
        if (i == j)
          v = unit ? NAN : diag_value(g);
        else if ((i < j) == upper)
          v = off_value(g);
      }
    for (int64_t i = 0; i < n; ++i) xe(i) = rhs_value(g);
  }
  int64_t xlen() const { return static_cast<int64_t>(x.buf.size()); }
  // Entry i (from 0) in BLAS order.
  float& xe(int64_t i) { return x.p[(incx > 0 ? 0 : (1 - n) * incx) + i * incx]; }
  float& at(int64_t i, int64_t j) { return a.p[i + j * lda]; }
};

// Largest |op(T)*x - b| over the scale |op(T)|*|x| + |b|, in long double; b
// the right-hand side before the solve (BLAS order), x the solution.
inline long double residual(problem& p, bool trans, const std::vector<float>& b) {
  long double worst = 0;
  for (int64_t i = 0; i < p.n; ++i) {
    long double s = 0, scale = std::fabs(static_cast<long double>(b[i]));
    for (int64_t k = 0; k < p.n; ++k) {
      const int64_t r = trans ? k : i, c = trans ? i : k;
      if (r != c && ((r < c) != p.upper)) continue;
      const long double t = (r == c && p.unit) ? 1.0L : static_cast<long double>(p.at(r, c));
      s += t * p.xe(k);
      scale += std::fabs(t * p.xe(k));
    }
    const long double d = std::fabs(s - b[i]) / (scale > 0 ? scale : 1);
    if (!(d <= worst)) worst = d;  // NaN counts as worst
    if (std::isnan(static_cast<double>(d))) return d;
  }
  return worst;
}

inline const char* op_name(bool trans, bool upper, bool unit) {
  static const char* names[2][2][2] = {{{"n_lower_nonunit", "n_lower_unit"},
                                        {"n_upper_nonunit", "n_upper_unit"}},
                                       {{"t_lower_nonunit", "t_lower_unit"},
                                        {"t_upper_nonunit", "t_upper_unit"}}};
  return names[trans][upper][unit];
}

}  // namespace strsv_test
