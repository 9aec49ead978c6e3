// Plane rotations, modified rotations and the complex rotation of every
// target against their reference programs, bit for bit, plus the special
// cases of the record's flag and of c and s.
#include "blas1/l1b_util.h"

namespace test_rot {

namespace {

using namespace l1b_test;
namespace R = qvn::ref;

template <class T>
using rot_fn = void (*)(const int64_t*, T*, const int64_t*, T*, const int64_t*, const T*, const T*);
template <class T>
using rotm_fn = void (*)(const int64_t*, T*, const int64_t*, T*, const int64_t*, const T*);

template <class T>
struct rot_member {
  const char* name;
  target tgt;
  rot_fn<T> fn;
  bool via_rotm;  // the fused-multiply-add targets' full-form record
};

template <class T>
void ref_rot(const rot_member<T>& m, int64_t n, T* x, int64_t incx, T* y, int64_t incy, T c, T s) {
  if (!m.via_rotm) return R::ref_rot_walk(n, x, incx, y, incy, c, s);
  R::rotm_param<T> h{T(-1), c, -s, s, c};
  R::ref_rotm(n, x, incx, y, incy, h);
}

#define ROT_ROW(T, ns, name, fma) {#name, target::ns, qvn::ns::name, fma}
const rot_member<float> kSrot[] = {
    ROT_ROW(float, def, srot_def, false),       ROT_ROW(float, cbwr, srot_cbwr, false),
    ROT_ROW(float, mc, srot_mc, false),         ROT_ROW(float, mc3, srot_mc3, false),
    ROT_ROW(float, avx, srot_avx, false),       ROT_ROW(float, avx2, srot_avx2, true),
    ROT_ROW(float, avx512, srot_avx512, true),  ROT_ROW(float, avx512_tkr, srot_avx512_tkr, true),
};
const rot_member<double> kDrot[] = {
    ROT_ROW(double, def, drot_def, false),       ROT_ROW(double, cbwr, drot_cbwr, false),
    ROT_ROW(double, mc, drot_mc, false),         ROT_ROW(double, mc3, drot_mc3, false),
    ROT_ROW(double, avx, drot_avx, false),       ROT_ROW(double, avx2, drot_avx2, true),
    ROT_ROW(double, avx512, drot_avx512, true),  ROT_ROW(double, avx512_tkr, drot_avx512_tkr, true),
};

template <class T>
void check_rot(const rot_member<T>& m) {
  const T cs[][2] = {{T(0.8001), T(-0.5999)}, {T(1), T(0)}};
  for (const auto& p : cs)
    for (bool odd : {false, true})
      sweep_xy<T, 1>(
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { m.fn(&n, x, &ix, y, &iy, &p[0], &p[1]); },
          [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { ref_rot(m, n, x, ix, y, iy, p[0], p[1]); },
          lengths(odd ? 40 : 70), odd);
}

// c = 1, s = 0 still multiplies: an infinite y turns x into NaN (0 * inf).
template <class T>
void check_rot_identity(const rot_member<T>& m) {
  T x[3] = {T(1), T(2), T(3)}, y[3] = {T(4), std::numeric_limits<T>::infinity(), T(6)};
  const T c = 1, s = 0;
  int64_t n = 3, inc = 1;
  m.fn(&n, x, &inc, y, &inc, &c, &s);
  EXPECT_EQ(x[0], T(1));
  EXPECT_TRUE(std::isnan(x[1]));
  n = 0;
  m.fn(&n, x, &inc, y, &inc, &c, &s);
  EXPECT_EQ(x[2], T(3));
}

class Srot : public ::testing::TestWithParam<rot_member<float>> {};
class Drot : public ::testing::TestWithParam<rot_member<double>> {};
TEST_P(Srot, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rot(GetParam());
}
TEST_P(Drot, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rot(GetParam());
}
TEST_P(Srot, NoShortcutForIdentity) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rot_identity(GetParam());
}
TEST_P(Drot, NoShortcutForIdentity) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rot_identity(GetParam());
}
auto member_name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Members, Srot, ::testing::ValuesIn(kSrot), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Drot, ::testing::ValuesIn(kDrot), member_name);

// ---- modified rotation ---------------------------------------------------------------
template <class T>
struct rotm_member {
  const char* name;
  target tgt;
  rotm_fn<T> fn;
};
const rotm_member<float> kSrotm[] = {
    {"srotm_avx2", target::avx2, qvn::avx2::srotm_avx2},
    {"srotm_avx512", target::avx512, qvn::avx512::srotm_avx512},
    {"srotm_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::srotm_avx512_tkr},
};
const rotm_member<double> kDrotm[] = {
    {"drotm_avx2", target::avx2, qvn::avx2::drotm_avx2},
    {"drotm_avx512", target::avx512, qvn::avx512::drotm_avx512},
    {"drotm_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::drotm_avx512_tkr},
};

template <class T>
void check_rotm(const rotm_member<T>& m) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // full (two negative flags), zero (both signs), one (positive and NaN), identity
  const T flags[] = {T(-1), T(-0.5), T(0), T(-0.0), T(1), T(0.5), nan, T(-2)};
  for (T flag : flags) {
    const T param[5] = {flag, T(0.8001), T(-0.5999), T(0.6013), T(1.2007)};
    R::rotm_param<T> h{param[0], param[1], param[2], param[3], param[4]};
    sweep_xy<T, 1>(
        [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { m.fn(&n, x, &ix, y, &iy, param); },
        [&](int64_t n, T* x, int64_t ix, T* y, int64_t iy) { R::ref_rotm(n, x, ix, y, iy, h); },
        lengths(40), flag == T(-1));
  }
}

// The identity flag reads nothing else: NaN entries leave x and y alone.
template <class T>
void check_rotm_identity(const rotm_member<T>& m) {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const T param[5] = {T(-2), nan, nan, nan, nan};
  T x[2] = {T(1), T(2)}, y[2] = {T(3), T(4)};
  int64_t n = 2, inc = 1;
  m.fn(&n, x, &inc, y, &inc, param);
  EXPECT_EQ(x[1], T(2));
  EXPECT_EQ(y[0], T(3));
}

class Srotm : public ::testing::TestWithParam<rotm_member<float>> {};
class Drotm : public ::testing::TestWithParam<rotm_member<double>> {};
TEST_P(Srotm, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rotm(GetParam());
}
TEST_P(Drotm, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rotm(GetParam());
}
TEST_P(Srotm, IdentityFlag) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rotm_identity(GetParam());
}
TEST_P(Drotm, IdentityFlag) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  check_rotm_identity(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Members, Srotm, ::testing::ValuesIn(kSrotm), member_name);
INSTANTIATE_TEST_SUITE_P(Members, Drotm, ::testing::ValuesIn(kDrotm), member_name);

// The fused targets round the x product on the unit-stride path and the y
// product on strided calls: some element of a long vector tells them apart.
TEST(Rotation, UnitAndStridedFormsDiffer) {
  QVN_REQUIRE_TARGET(target::avx2);
  gen<double> g;
  const int64_t n = 64;
  std::vector<double> x(2 * n), y(2 * n);
  for (auto& v : x) v = g();
  for (auto& v : y) v = g();
  std::vector<double> xu(x.begin(), x.begin() + n), yu(y.begin(), y.begin() + n);
  std::vector<double> xs(2 * n), ys(2 * n);
  for (int64_t i = 0; i < n; ++i) xs[2 * i] = x[i], ys[2 * i] = y[i];
  const double c = 0.8001, s = -0.5999;
  int64_t one = 1, two = 2;
  qvn::avx2::drot_avx2(&n, xu.data(), &one, yu.data(), &one, &c, &s);
  qvn::avx2::drot_avx2(&n, xs.data(), &two, ys.data(), &two, &c, &s);
  int differ = 0;
  for (int64_t i = 0; i < n; ++i) differ += xu[i] != xs[2 * i];
  EXPECT_GT(differ, 0);
}

// ---- complex rotation ------------------------------------------------------------------
using crot_fn = void (*)(const int64_t*, float*, const int64_t*, float*, const int64_t*, const float*,
                         const float*);
struct crot_member {
  const char* name;
  target tgt;
  crot_fn fn;
};
const crot_member kCrot[] = {{"crot_mc", target::mc, qvn::mc::crot_mc},
                             {"crot_mc3", target::mc3, qvn::mc3::crot_mc3}};

class Crot : public ::testing::TestWithParam<crot_member> {};
TEST_P(Crot, MatchesReferenceBitwise) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  const float c = 0.8001f, s[2] = {-0.4999f, 0.3311f};
  sweep_xy<float, 2>(
      [&](int64_t n, float* x, int64_t ix, float* y, int64_t iy) { GetParam().fn(&n, x, &ix, y, &iy, &c, s); },
      [&](int64_t n, float* x, int64_t ix, float* y, int64_t iy) {
        R::ref_crot_walk(n, x, ix, y, iy, c, s[0], s[1]);
      },
      lengths(40));
  sweep_xy<float, 2>(
      [&](int64_t n, float* x, int64_t ix, float* y, int64_t iy) { GetParam().fn(&n, x, &ix, y, &iy, &c, s); },
      [&](int64_t n, float* x, int64_t ix, float* y, int64_t iy) {
        R::ref_crot_walk(n, x, ix, y, iy, c, s[0], s[1]);
      },
      lengths(20), true);
}
TEST_P(Crot, SpecialSines) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  int64_t n = 1, inc = 1;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  {  // c = 0, s = i: x becomes i*y, y becomes i*x (conj(s) = -i)
    float x[2] = {1, 2}, y[2] = {3, 4}, c = 0, s[2] = {0, 1};
    GetParam().fn(&n, x, &inc, y, &inc, &c, s);
    EXPECT_EQ(x[0], -4.0f);
    EXPECT_EQ(x[1], 3.0f);
    EXPECT_EQ(y[0], -2.0f);
    EXPECT_EQ(y[1], 1.0f);
  }
  {  // c = 1, s = 0 still multiplies: a NaN in y reaches x
    float x[2] = {1, 2}, y[2] = {nan, 4}, c = 1, s[2] = {0, 0};
    GetParam().fn(&n, x, &inc, y, &inc, &c, s);
    EXPECT_TRUE(std::isnan(x[0]) && std::isnan(x[1]));
  }
}
INSTANTIATE_TEST_SUITE_P(Members, Crot, ::testing::ValuesIn(kCrot), member_name);

}  // namespace

#undef ROT_ROW

}  // namespace test_rot
