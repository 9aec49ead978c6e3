// AXPY members (real, single complex, double complex) of every target against
// their reference programs, bit for bit, and their documented edge values.
#include <cstdio>

#include "blas1/l1b_util.h"
#include "support/fake_cpu.h"

namespace test_axpy {

namespace {

using namespace l1b_test;
namespace R = qvn::ref;

template <class T>
using axpy_fn = void (*)(const int64_t*, const T*, const T*, const int64_t*, T*, const int64_t*);

enum class y0k { walk, pairs, tree4 };

template <class T>
struct real_member {
  const char* name;
  target tgt;
  axpy_fn<T> fn;
  bool fused, alpha_test;
  y0k y0;
};

template <class T>
void ref_real(const real_member<T>& m, int64_t n, T a, const T* x, int64_t incx, T* y, int64_t incy) {
  if (n <= 0 || (m.alpha_test && a == T(0))) return;
  if (incy == 0 && m.y0 == y0k::pairs) return R::ref_axpy_y0_pairs(n, a, x, incx, y);
  if (incy == 0 && m.y0 == y0k::tree4) return R::ref_axpy_y0_tree4(n, a, x, incx, y);
  if (m.fused)
    R::ref_axpy_walk<R::axpy_form::fused>(n, a, x, incx, y, incy);
  else
    R::ref_axpy_walk<R::axpy_form::separate>(n, a, x, incx, y, incy);
}

const real_member<float> kSaxpy[] = {
    {"saxpy_def", target::def, qvn::def::saxpy_def, false, true, y0k::pairs},
    {"saxpy_cbwr", target::cbwr, qvn::cbwr::saxpy_cbwr, false, true, y0k::pairs},
    {"saxpy_mc", target::mc, qvn::mc::saxpy_mc, false, true, y0k::walk},
    {"saxpy_mc3", target::mc3, qvn::mc3::saxpy_mc3, false, true, y0k::walk},
    {"saxpy_avx", target::avx, qvn::avx::saxpy_avx, false, true, y0k::walk},
    {"saxpy_avx2", target::avx2, qvn::avx2::saxpy_avx2, true, true, y0k::walk},
    {"saxpy_avx512", target::avx512, qvn::avx512::saxpy_avx512, true, true, y0k::walk},
    {"saxpy_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::saxpy_avx512_tkr, true, true, y0k::walk},
};
const real_member<double> kDaxpy[] = {
    {"daxpy_def", target::def, qvn::def::daxpy_def, false, true, y0k::walk},
    {"daxpy_cbwr", target::cbwr, qvn::cbwr::daxpy_cbwr, false, true, y0k::walk},
    {"daxpy_mc", target::mc, qvn::mc::daxpy_mc, false, true, y0k::walk},
    {"daxpy_mc3", target::mc3, qvn::mc3::daxpy_mc3, false, true, y0k::walk},
    {"daxpy_avx", target::avx, qvn::avx::daxpy_avx, false, true, y0k::tree4},
    {"daxpy_avx2", target::avx2, qvn::avx2::daxpy_avx2, true, false, y0k::walk},
    {"daxpy_avx512", target::avx512, qvn::avx512::daxpy_avx512, true, false, y0k::walk},
    {"daxpy_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::daxpy_avx512_tkr, true, false, y0k::walk},
    {"daxpy_strided_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::daxpy_strided_avx512_tkr, true,
     false, y0k::walk},
};

template <class T>
void check_real(const real_member<T>& m) {
  const T alphas[] = {T(1.3759), T(-0.61803)};
  for (T a : alphas)
    for (bool odd : {false, true})
      sweep_xy<T, 1>(
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { m.fn(&n, &a, x, &ix, y, &iy); },
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { ref_real(m, n, a, x, ix, y, iy); },
          lengths(odd ? 40 : 70), odd);
}

class Saxpy : public ::testing::TestWithParam<real_member<float>> {};
class Daxpy : public ::testing::TestWithParam<real_member<double>> {};
TEST_P(Saxpy, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_real(GetParam());
}
TEST_P(Daxpy, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_real(GetParam());
}

// A zero alpha returns early only where the member tests it: NaN and
// infinite x then leave y alone, otherwise they reach it.
template <class T>
void check_zero_alpha(const real_member<T>& m) {
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  for (T a : {T(0), T(-0.0)}) {
    T x[3] = {nan, inf, T(2)}, y[3] = {T(1), T(-0.0), T(-0.0)};
    int64_t n = 3, inc = 1;
    m.fn(&n, &a, x, &inc, y, &inc);
    if (m.alpha_test) {
      EXPECT_EQ(y[0], T(1));
      EXPECT_TRUE(std::signbit(y[2]));
    } else {
      EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]));
      // -0 + (a * 2) with a = +0 gives +0
      EXPECT_EQ(std::signbit(y[2]), std::signbit(a));
    }
  }
  T a = nan, x[2] = {T(1), T(2)}, y[2] = {T(3), T(4)};
  int64_t n = 2, inc = 1;
  m.fn(&n, &a, x, &inc, y, &inc);
  EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]));
}
TEST_P(Saxpy, ZeroAndNaNAlpha) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_zero_alpha(GetParam());
}
TEST_P(Daxpy, ZeroAndNaNAlpha) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_zero_alpha(GetParam());
}

auto member_name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Members, Saxpy, ::testing::ValuesIn(kSaxpy), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Daxpy, ::testing::ValuesIn(kDaxpy), member_name);

// The two documented incy = 0 orders, written out.
TEST(AxpyOrders, SinglePairSumsAndDoubleTree) {
  QVN_REQUIRE_TARGET(target::def);
  float x[5] = {1e8f, 1.0f, -1e8f, 1.0f, 0.5f}, y = 0.0f, a = 1.0f;
  int64_t n = 5, incx = 1, incy = 0;
  qvn::def::saxpy_def(&n, &a, x, &incx, &y, &incy);
  EXPECT_EQ(y, ((x[0] + x[2]) + (x[1] + x[3])) + x[4]);  // 2.5, where a walk gives 1.5
  QVN_REQUIRE_TARGET(target::avx);
  double xd[20], yd = 1.0, ad = 1.0;
  for (int i = 0; i < 20; ++i) xd[i] = (i % 4 == 0) ? 1e16 : 1.0;
  n = 20;
  qvn::avx::daxpy_avx(&n, &ad, xd, &incx, &yd, &incy);
  double expect = 1.0;
  R::ref_axpy_y0_tree4<double>(20, 1.0, xd, 1, &expect);
  EXPECT_EQ(yd, expect);
  double walk = 1.0;
  R::ref_axpy_walk<R::axpy_form::separate>(20, 1.0, xd, 1, &walk, 0);
  EXPECT_NE(yd, walk);
}

// ---- complex members -----------------------------------------------------------------
// Expected forms of a complex member: either one form everywhere, or the
// member's own path rules (written out independently of the kernels).
enum class cplan { uniform, def_peel, cbwr, mc3_pairs, zmc, zmc3 };

template <class T>
struct cplx_member {
  const char* name;
  target tgt;
  axpy_fn<T> fn;
  cplan plan;
  R::cpart form;
  bool flip;  // -ai by its sign (else 0 - ai)
};

// Which step of the shifted double stream (8, 4, 2, 1) covers pair k of n - 1,
// by replaying the loop.
int shifted_step(int64_t n, int64_t k) {
  int64_t left = n - 1, pos = 0;
  while (left >= 8) {
    if (k < pos + 8) return 8;
    pos += 8, left -= 8;
  }
  for (int s : {4, 2, 1})
    if (left >= s) {
      if (k < pos + s) return s;
      pos += s, left -= s;
    }
  return 0;
}

template <class T>
void ref_cplx(const cplx_member<T>& m, int64_t n, const T* alpha, const T* x, int64_t incx, T* y,
              int64_t incy) {
  using R::cpart;
  if (n <= 0 || (alpha[0] == T(0) && alpha[1] == T(0))) return;
  const R::calpha<T> a = m.flip ? R::calpha_flip(alpha) : R::calpha_zero_minus(alpha);
  const bool pm1 = incx == incy && (incx == 1 || incx == -1);
  auto uniform = [&](cpart f) { return [f](int64_t) { return R::cforms{f, f}; }; };
  switch (m.plan) {
    case cplan::uniform: return R::ref_caxpy_walk(m.form, a, n, x, incx, y, incy);
    case cplan::def_peel:
    case cplan::cbwr: {
      if (!pm1) return R::ref_caxpy_walk(cpart::S, a, n, x, incx, y, incy);
      int64_t p = 0;
      if (m.plan == cplan::def_peel)
        while (p < n && reinterpret_cast<uintptr_t>(y + 2 * p) % 16 != 0) ++p;
      const int64_t r = n - p, vend = r > 16 ? n - (r % 2 ? 1 : 2) : p;
      return R::ref_caxpy_forms(a, 0, n, x, y, [&](int64_t i) {
        cpart f = (i >= p && i < vend) ? cpart::V : cpart::S;
        return R::cforms{f, f};
      });
    }
    case cplan::mc3_pairs:
      if (incx != 1 || incy != 1) return R::ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
      return R::ref_caxpy_forms(a, 0, n, x, y, [&](int64_t i) {
        cpart f = i < (n & ~int64_t(1)) ? cpart::V : cpart::P;
        return R::cforms{f, f};
      });
    case cplan::zmc3:
      if (incx == 1 && incy == 1) return R::ref_caxpy_forms(a, 0, n, x, y, uniform(cpart::V));
      if (incy == 0) return R::ref_caxpy_y0_pairs(a, n, x, incx, y);
      return R::ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
    case cplan::zmc: {
      uintptr_t xa = reinterpret_cast<uintptr_t>(x), ya = reinterpret_cast<uintptr_t>(y);
      if (!pm1 || xa % 8 || ya % 8) return R::ref_caxpy_walk(cpart::P, a, n, x, incx, y, incy);
      if (ya % 16 == 0) return R::ref_caxpy_forms(a, 0, n, x, y, uniform(cpart::V));
      const bool xal = xa % 16 == 0;
      return R::ref_caxpy_forms(a, 0, n, x, y, [&](int64_t i) {
        R::cforms f;
        int before = i > 0 ? shifted_step(n, i - 1) : 0, after = i < n - 1 ? shifted_step(n, i) : 0;
        if (!xal) {  // both 8 bytes past a boundary
          f.re = before == 0 || before == 4 ? cpart::P : cpart::C;
          f.im = after == 0 ? cpart::C : after == 4 ? cpart::P : cpart::C;
        } else {  // y 8 bytes past, x on a boundary
          f.re = before == 0 ? cpart::P : before == 1 ? cpart::V : cpart::C;
          f.im = after == 0 ? cpart::P : after == 1 ? cpart::C : cpart::V;
        }
        return f;
      });
    }
  }
}

using R::cpart;
const cplx_member<float> kCaxpy[] = {
    {"caxpy_def", target::def, qvn::def::caxpy_def, cplan::def_peel, cpart::S, false},
    {"caxpy_cbwr", target::cbwr, qvn::cbwr::caxpy_cbwr, cplan::cbwr, cpart::S, false},
    {"caxpy_kernel_mc", target::mc, qvn::mc::caxpy_kernel_mc, cplan::uniform, cpart::K, false},
    {"caxpy_mc", target::mc, qvn::mc::caxpy_mc, cplan::uniform, cpart::K, false},
    {"caxpy_mc3", target::mc3, qvn::mc3::caxpy_mc3, cplan::mc3_pairs, cpart::P, true},
    {"caxpy_avx", target::avx, qvn::avx::caxpy_avx, cplan::uniform, cpart::P, true},
    {"caxpy_avx2", target::avx2, qvn::avx2::caxpy_avx2, cplan::uniform, cpart::F, true},
    {"caxpy_avx512", target::avx512, qvn::avx512::caxpy_avx512, cplan::uniform, cpart::F, true},
    {"caxpy_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::caxpy_avx512_tkr, cplan::uniform, cpart::F,
     true},
};
const cplx_member<double> kZaxpy[] = {
    {"zaxpy_kernel_mc", target::mc, qvn::mc::zaxpy_kernel_mc, cplan::zmc, cpart::P, false},
    {"zaxpy_kernel_mc_sse41", target::mc, qvn::mc::zaxpy_kernel_mc_sse41, cplan::zmc3, cpart::P, true},
    {"zaxpy_mc3", target::mc3, qvn::mc3::zaxpy_mc3, cplan::zmc3, cpart::P, true},
    {"zaxpy_avx", target::avx, qvn::avx::zaxpy_avx, cplan::uniform, cpart::P, true},
    {"zaxpy_avx2", target::avx2, qvn::avx2::zaxpy_avx2, cplan::uniform, cpart::F, true},
    {"zaxpy_avx512", target::avx512, qvn::avx512::zaxpy_avx512, cplan::uniform, cpart::F, true},
    {"zaxpy_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::zaxpy_avx512_tkr, cplan::uniform, cpart::F,
     true},
};

template <class T>
void check_cplx(const cplx_member<T>& m) {
  // A zero imaginary part of either sign tells the two negations of ai apart.
  const T alphas[][2] = {{T(1.3759), T(-0.61803)}, {T(-0.75), T(0)}, {T(0.3), T(-0.0)}};
  for (const auto& a : alphas)
    for (bool odd : {false, true})
      sweep_xy<T, 2>(
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { m.fn(&n, a, x, &ix, y, &iy); },
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { ref_cplx(m, n, a, x, ix, y, iy); },
          lengths(odd ? 20 : 45), odd);
}

template <class T>
void check_cplx_edges(const cplx_member<T>& m) {
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  int64_t n = 2, inc = 1;
  const T zeros[][2] = {{T(0), T(0)}, {T(-0.0), T(0)}, {T(0), T(-0.0)}};
  for (const auto& a : zeros) {
    T x[4] = {nan, inf, T(1), T(2)}, y[4] = {T(1), T(2), T(3), T(4)};
    m.fn(&n, a, x, &inc, y, &inc);
    EXPECT_EQ(y[0], T(1));
    EXPECT_EQ(y[3], T(4));
  }
  const T nans[][2] = {{T(0), nan}, {nan, T(0)}};
  for (const auto& a : nans) {
    T x[4] = {T(1), T(2), T(3), T(4)}, y[4] = {T(1), T(2), T(3), T(4)};
    m.fn(&n, a, x, &inc, y, &inc);
    for (T v : y) EXPECT_TRUE(std::isnan(v));
  }
  // a real alpha still runs the full complex product: 0 * NaN reaches both parts
  const T two[2] = {T(2), T(0)};
  T x[2] = {T(1), nan}, y[2] = {T(5), T(6)};
  n = 1;
  m.fn(&n, two, x, &inc, y, &inc);
  EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]));
}

class Caxpy : public ::testing::TestWithParam<cplx_member<float>> {};
class Zaxpy : public ::testing::TestWithParam<cplx_member<double>> {};
TEST_P(Caxpy, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_cplx(GetParam());
}
TEST_P(Zaxpy, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_cplx(GetParam());
}
TEST_P(Caxpy, ZeroAndNaNAlpha) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_cplx_edges(GetParam());
}
TEST_P(Zaxpy, ZeroAndNaNAlpha) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_cplx_edges(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Members, Caxpy, ::testing::ValuesIn(kCaxpy), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Zaxpy, ::testing::ValuesIn(kZaxpy), member_name);

// The forms themselves, on one element where they all round differently.
TEST(ComplexForms, DocumentedCases) {
  QVN_REQUIRE_TARGET(target::cbwr);
  // reproducible CAXPY: the same bits wherever the vectors lie
  gen<float> g;
  std::vector<float> xs(2 * 40), ys(2 * 40);
  for (auto& v : xs) v = g();
  for (auto& v : ys) v = g();
  const float a[2] = {1.3759f, -0.61803f};
  std::vector<float> first;
  for (int off : {0, 2, 1}) {  // 16-byte boundary, 8 past, 4 past
    arena<float> bx(8 * 48), by(8 * 48);
    float* x = bx.at(4 * off);
    float* y = by.at(4 * off + 8);
    std::memcpy(x, xs.data(), 4 * xs.size());
    std::memcpy(y, ys.data(), 4 * ys.size());
    int64_t n = 37, inc = 1;
    qvn::cbwr::caxpy_cbwr(&n, a, x, &inc, y, &inc);
    std::vector<float> got(y, y + 2 * 37);
    if (first.empty())
      first = got;
    else
      EXPECT_EQ(std::memcmp(first.data(), got.data(), 4 * got.size()), 0) << "offset " << off;
  }
}

TEST(ComplexForms, DoubleMcPairSums) {
  QVN_REQUIRE_TARGET(target::mc3);
  // incy = 0, n = 4: ((y0 + p0) + p2) + (p1 + p3)
  const double a[2] = {1.0, 0.0};
  double x[8] = {1e17, 0, 1, 0, -1e17, 0, 1, 0}, y[2] = {0, 0};
  int64_t n = 4, incx = 1, incy = 0;
  qvn::mc3::zaxpy_mc3(&n, a, x, &incx, y, &incy);
  EXPECT_EQ(y[0], 2.0);  // a walk loses the first 1 against 1e17 and gives 1
  double walk[2] = {0, 0};
  R::ref_caxpy_walk(R::cpart::P, R::calpha_flip(a), 4, x, 1, walk, 0);
  EXPECT_NE(walk[0], y[0]);
}

}  // namespace

namespace {

int sse41_calls = 0;
int32_t sse41_yes() { return ++sse41_calls, 1; }
int32_t sse41_no() { return ++sse41_calls, 0; }

TEST(ZaxpyMcSelector, PicksTheSse41BodyOnlyForAllowedMcProcessors) {
  sse41_calls = 0;
  EXPECT_EQ(qvn::zaxpy_mc_pick(2, sse41_yes), qvn::mc::zaxpy_kernel_mc_sse41);
  EXPECT_EQ(qvn::zaxpy_mc_pick(2, sse41_no), qvn::mc::zaxpy_kernel_mc);
  EXPECT_EQ(sse41_calls, 2);
  for (int32_t type : {0, 1, 3, 4, 5, 6, 7}) EXPECT_EQ(qvn::zaxpy_mc_pick(type, sse41_yes), qvn::mc::zaxpy_kernel_mc);
  EXPECT_EQ(sse41_calls, 2);  // asked only for type 2
}

// The member itself, in a fresh process per processor and branch. y[0]
// accumulates the products 1e17, 1, -1e17, 1 (incy = 0): the SSE4.1-level
// body pairs the sums and keeps both ones (2), the SSE3 body walks and loses
// the first (1).
struct zaxpy_mc_case {
  const char* name;
  qvn_test::cpu_maker make;
  const char* cbwr;
  const char* out;
};

using qvn_test::orvex_level;
const zaxpy_mc_case k_zaxpy_mc[] = {
    {"mc_without_sse41", qvn_test::orvex<orvex_level::ssse3>, "", "1 0"},
    {"mc_with_sse41", qvn_test::orvex<orvex_level::ssse3_sse41>, "", "2 0"},
    {"ssse3_branch_hides_sse41", qvn_test::orvex<orvex_level::ssse3_sse41>, "SSSE3", "1 0"},
    {"sse4_1_branch_on_avx2", qvn_test::orvex<orvex_level::avx2>, "SSE4_1", "2 0"},
    {"mc3_type", qvn_test::orvex<orvex_level::sse42>, "", "1 0"},
    {"def_type", qvn_test::orvex<orvex_level::sse2>, "", "1 0"},
};

class ZaxpyMc : public ::testing::TestWithParam<zaxpy_mc_case> {};

TEST_P(ZaxpyMc, RunsTheBodyTheProcessorAllows) {
  QVN_REQUIRE_TARGET(target::mc);
  const zaxpy_mc_case& c = GetParam();
  qvn_test::env_list env;
  if (*c.cbwr) env.push_back({"QVN_CBWR", c.cbwr});
  auto r = qvn_test::run_on_cpu(c.make, [] {
    const double a[2] = {1.0, 0.0};
    const double x[8] = {1e17, 0, 1, 0, -1e17, 0, 1, 0};
    double y[2] = {0, 0};
    const int64_t n = 4, incx = 1, incy = 0;
    qvn::mc::zaxpy_mc(&n, a, x, &incx, y, &incy);
    std::printf("%g %g", y[0], y[1]);
  }, env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Processors, ZaxpyMc, ::testing::ValuesIn(k_zaxpy_mc), qvn_test::case_name());

}  // namespace

}  // namespace test_axpy
