// The CGEMV members under test, their reference programs, and small tools
// shared by the CGEMV test programs.
#pragma once


#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas2/cgemv.h"
#include "blas2/gemv/cgemv_ref.h"
#include "support/targets.h"
#include "support/guard_pages.h"

namespace cgemv_test {

using qvn_test::target;

struct member {
  const char* name;
  target t;
  qvn::cgemv_sig* fn;
  qvn::cgemv_sig* ref;
};

inline const member members[] = {
    {"def", target::def, &qvn::def::cgemv_def, &qvn::ref::cgemv_base},
    {"cbwr", target::cbwr, &qvn::cbwr::cgemv_cbwr, &qvn::ref::cgemv_base},
    {"mc", target::mc, &qvn::mc::cgemv_mc, &qvn::ref::cgemv_mc},
    {"mc3", target::mc3, &qvn::mc3::cgemv_mc3, &qvn::ref::cgemv_sse3},
    {"avx", target::avx, &qvn::avx::cgemv_avx, &qvn::ref::cgemv_sse3},
    {"avx2", target::avx2, &qvn::avx2::cgemv_avx2, &qvn::ref::cgemv_avx2},
    {"avx512", target::avx512, &qvn::avx512::cgemv_avx512, &qvn::ref::cgemv_avx512<false>},
    {"avx512_tkr", target::avx512_tkr, &qvn::avx512_tkr::cgemv_avx512_tkr,
     &qvn::ref::cgemv_avx512<true>},
};

inline std::string member_name(const testing::TestParamInfo<member>& i) { return i.param.name; }

// One call's arguments over owned storage. Offsets (in floats) shift A, x
// and y inside their allocations to choose their alignment.
struct problem {
  char trans = 'N';
  int64_t m = 0, n = 0, lda = 1, incx = 1, incy = 1;
  float alpha[2] = {1.0f, 0.0f}, beta[2] = {0.0f, 0.0f};
  std::vector<float> a, x, y;
  int64_t aoff = 0, xoff = 0, yoff = 0;

  int64_t lenx() const { return trans == 'N' || trans == 'n' ? n : m; }
  int64_t leny() const { return trans == 'N' || trans == 'n' ? m : n; }
  float* ap() { return a.data() + aoff; }
  float* xp() { return x.data() + xoff; }
  float* yp() { return y.data() + yoff; }

  void call(qvn::cgemv_sig* f) {
    const char tr[2] = {trans, 0};
    f(tr, &m, &n, alpha, ap(), &lda, xp(), &incx, beta, yp(), &incy);
  }
};

// Values spread over many binades, so that a different order of the sums or
// a different rounding of a product shows in the last bits.
inline float spread(std::mt19937_64& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-12, 12);
  return std::ldexp(u(g), e(g));
}

// A random problem; storage sized for lda, the increments and the offsets
// (16-byte aligned base, so the offsets fix the alignment).
inline problem make_problem(std::mt19937_64& g, char trans, int64_t m, int64_t n, int64_t lda,
                            int64_t incx, int64_t incy, int64_t aoff = 0, int64_t xoff = 0,
                            int64_t yoff = 0) {
  problem p;
  p.trans = trans;
  p.m = m;
  p.n = n;
  p.lda = lda;
  p.incx = incx;
  p.incy = incy;
  p.aoff = aoff;
  p.xoff = xoff;
  p.yoff = yoff;
  p.alpha[0] = spread(g);
  p.alpha[1] = spread(g);
  p.beta[0] = spread(g);
  p.beta[1] = spread(g);
  const auto fill = [&](std::vector<float>& v, int64_t count, int64_t off) {
    v.assign(static_cast<size_t>(2 * count + off + 8), 0.0f);
    for (float& f : v) f = spread(g);
  };
  fill(p.a, lda * (n - 1) + m, aoff);
  fill(p.x, 1 + (p.lenx() - 1) * std::abs(incx), xoff);
  fill(p.y, 1 + (p.leny() - 1) * std::abs(incy), yoff);
  return p;
}

inline bool same_bits(const std::vector<float>& u, const std::vector<float>& v) {
  return u.size() == v.size() && std::memcmp(u.data(), v.data(), u.size() * sizeof(float)) == 0;
}

// Index and values of the first differing float, for failure messages.
inline std::string first_diff(const std::vector<float>& u, const std::vector<float>& v) {
  for (size_t i = 0; i < u.size() && i < v.size(); ++i)
    if (std::memcmp(&u[i], &v[i], sizeof(float)) != 0)
      return "float " + std::to_string(i) + ": " + std::to_string(u[i]) + " vs " + std::to_string(v[i]);
  return "sizes differ";
}

// Pages with no access before and after a read-write region of `bytes`;
// at_end(count) floats end exactly at the upper guard page, at_start()
// starts at the lower one.
struct guarded : qvn_test::guard_pages {
  using guard_pages::guard_pages;
  float* at_end(size_t count) const { return ending<float>(count); }
  float* at_start() const { return starting<float>(); }
};

}  // namespace cgemv_test
