// Block reflectors: the triangular factor T in every direction and storage
// (real blocked and recurrence forms, and the complex one with and without
// its work vector) against a long-double recurrence, and the application of
// a block reflector in all eight cases against the explicit H.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "lapack/qr/qr.h"
#include "runtime/mem.h"

namespace test_qr_block_reflectors {

namespace {

using cl = std::complex<long double>;

// Logical reflector matrix (N by K, reflector j in column j, unit and
// zeros in place) from V in either storage; vt(r, pos) reads storage.
struct layout {
  bool fwd, cols;
  int64_t n, k;
  int64_t unit(int64_t j) const { return fwd ? j : n - k + j; }  // 0-based
  // Whether position pos of reflector j is stored (read) data.
  bool stored(int64_t j, int64_t pos) const { return fwd ? pos > unit(j) : pos < unit(j); }
  int64_t index(int64_t j, int64_t pos, int64_t ldv) const {
    return cols ? pos + j * ldv : j + pos * ldv;
  }
};

// Storage with random reflector data and NaN in every slot that must not be
// read (the unit and the zero side).
template <class E>
std::vector<E> make_v(const layout& L, int64_t ldv, uint32_t seed, E nan) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const int64_t cols_of = L.cols ? L.k : L.n;
  std::vector<E> v(static_cast<size_t>(ldv * cols_of), nan);
  for (int64_t j = 0; j < L.k; ++j)
    for (int64_t p = 0; p < L.n; ++p)
      if (L.stored(j, p)) {
        if constexpr (sizeof(E) == 8 && !std::is_floating_point<E>::value)
          v[L.index(j, p, ldv)] = E(static_cast<float>(u(g)), static_cast<float>(u(g)));
        else
          v[L.index(j, p, ldv)] = static_cast<E>(u(g));
      }
  return v;
}

// T of the published recurrence in long double (complex for all three).
template <class E>
std::vector<cl> t_reference(const layout& L, const std::vector<E>& v, int64_t ldv,
                            const std::vector<E>& tau) {
  const int64_t n = L.n, k = L.k;
  auto V = [&](int64_t pos, int64_t j) -> cl {  // logical element
    if (pos == L.unit(j)) return 1;
    if (!L.stored(j, pos)) return 0;
    const cl e = cl(v[L.index(j, pos, ldv)]);
    return L.cols ? e : std::conj(e);  // rows hold conjugated reflectors
  };
  std::vector<cl> t(static_cast<size_t>(k * k), 0);
  auto T = [&](int64_t i, int64_t j) -> cl& { return t[static_cast<size_t>(i + j * k)]; };
  for (int64_t s = 0; s < k; ++s) {
    const int64_t i = L.fwd ? s : k - 1 - s;
    const cl ti = cl(tau[static_cast<size_t>(i)]);
    const int64_t lo = L.fwd ? 0 : i + 1, hi = L.fwd ? i : k;  // the others: [lo, hi)
    std::vector<cl> w(static_cast<size_t>(k), 0);
    for (int64_t r = lo; r < hi; ++r) {
      cl d = 0;
      for (int64_t p = 0; p < n; ++p) d += std::conj(V(p, r)) * V(p, i);
      w[static_cast<size_t>(r)] = -ti * d;
    }
    for (int64_t r = lo; r < hi; ++r) {
      cl s2 = 0;
      for (int64_t q = lo; q < hi; ++q)
        if (L.fwd ? q >= r : q <= r) s2 += T(r, q) * w[static_cast<size_t>(q)];
      T(r, i) = s2;
    }
    T(i, i) = ti;
  }
  return t;
}

template <class E>
void run_larft(const char* direct, const char* storev, const int64_t* n, const int64_t* k,
               const E* v, const int64_t* ldv, const E* tau, E* t, const int64_t* ldt,
               bool panel) {
  if constexpr (std::is_same<E, double>::value) {
    (panel ? qvn::dlarft_panel : qvn::DLARFT)(direct, storev, n, k, v, ldv, tau, t, ldt, 1, 1);
  } else if constexpr (std::is_same<E, float>::value) {
    (panel ? qvn::slarft_panel : qvn::SLARFT)(direct, storev, n, k, v, ldv, tau, t, ldt, 1, 1);
  } else {
    (void)panel;
    qvn::CLARFT(direct, storev, n, k, reinterpret_cast<const float*>(v), ldv,
                reinterpret_cast<const float*>(tau), reinterpret_cast<float*>(t), ldt, 1, 1);
  }
}

template <class E>
void check_larft(bool panel) {
  using R = decltype(std::abs(E()));
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const long double eps = std::numeric_limits<R>::epsilon();
  struct shape {
    int64_t n, k;
  };
  // nb = 1 (8, 8); one block with N = K (12); the last block with no far
  // range (40, 40); several blocks and a short one (60, 40); nb = 32 (100, 70).
  for (shape s : {shape{8, 8}, shape{12, 12}, shape{40, 40}, shape{60, 40}, shape{100, 70},
                  shape{5, 1}})
    for (bool fwd : {true, false})
      for (bool cols : {true, false}) {
        if (panel && !(fwd || cols)) continue;  // the recurrence: exercised forms only
        const layout L{fwd, cols, s.n, s.k};
        const int64_t ldv = (cols ? s.n : s.k) + 3, ldt = s.k + 2;
        const std::vector<E> v = make_v<E>(L, ldv, 3, E(nan));
        std::vector<E> tau(static_cast<size_t>(s.k));
        // tau = 2/|v|^2: true reflectors, so T stays of moderate size.
        for (int64_t i = 0; i < s.k; ++i) {
          long double nrm = 1;
          for (int64_t p = 0; p < s.n; ++p)
            if (L.stored(i, p)) nrm += std::norm(cl(v[L.index(i, p, ldv)]));
          tau[i] = E(static_cast<R>(2 / nrm));
        }
        if (s.k > 3) tau[2] = E(0);  // H(3) = I
        std::vector<E> t(static_cast<size_t>(ldt * s.k), E(R(-7)));
        run_larft<E>(fwd ? "f" : "B", cols ? "c" : "R", &s.n, &s.k, v.data(), &ldv, tau.data(),
                     t.data(), &ldt, panel);
        const std::vector<cl> want = t_reference<E>(L, v, ldv, tau);
        long double worst = 0;
        for (int64_t j = 0; j < s.k; ++j)
          for (int64_t i = 0; i < ldt; ++i) {
            const cl got = cl(t[i + j * ldt]);
            const bool in_tri = i < s.k && (fwd ? i <= j : i >= j);
            if (!in_tri) {
              EXPECT_EQ(got, cl(-7)) << "outside the triangle " << i << "," << j;
              continue;
            }
            worst = std::max(worst, std::abs(got - want[i + j * s.k]));
          }
        EXPECT_LT(worst, 40 * s.n * eps) << s.n << "x" << s.k << " fwd " << fwd << " cols "
                                         << cols;
      }
}

TEST(QrBlockReflectors, TriangularFactorReal) {
  check_larft<double>(false);
  check_larft<float>(false);
  check_larft<double>(true);
  check_larft<float>(true);
}

TEST(QrBlockReflectors, TriangularFactorComplex) {
  check_larft<std::complex<float>>(false);
}

// Without a work vector CLARFT still delivers the full factor.
TEST(QrBlockReflectors, ComplexFactorWithoutWorkVector) {
  qvn::mem_test_fail_after(0);
  check_larft<std::complex<float>>(false);
  qvn::mem_test_fail_after(-1);
  // N = 0 or K = 0: T untouched.
  float t[2] = {5, 5}, v[2] = {0, 0}, tau[2] = {1, 0};
  const int64_t zero = 0, one = 1;
  qvn::CLARFT("F", "C", &zero, &one, v, &one, tau, t, &one);
  qvn::CLARFT("F", "C", &one, &zero, v, &one, tau, t, &one);
  EXPECT_EQ(t[0], 5.0f);
}

// C := op(H)*C or C*op(H) with H = I - V*T*V^T formed explicitly.
template <class T>
void check_larfb() {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  const long double eps = std::numeric_limits<T>::epsilon();
  struct shape {
    int64_t m, n, k;
  };
  for (shape s : {shape{37, 23, 5}, shape{6, 9, 6}, shape{1, 4, 1}, shape{9, 1, 1}})
    for (bool left : {true, false})
      for (bool fwd : {true, false})
        for (bool cols : {true, false})
          for (bool tr : {false, true}) {
            const int64_t l = left ? s.m : s.n;
            if (s.k > l) continue;
            const layout L{fwd, cols, l, s.k};
            const int64_t ldv = (cols ? l : s.k) + 1, ldt = s.k + 1, ldc = s.m + 2;
            const std::vector<T> v = make_v<T>(L, ldv, 7, nan);
            std::mt19937 g(5);
            std::uniform_real_distribution<double> u(-1, 1);
            std::vector<T> t(static_cast<size_t>(ldt * s.k), nan);
            for (int64_t j = 0; j < s.k; ++j)
              for (int64_t i = 0; i < s.k; ++i)
                if (fwd ? i <= j : i >= j) t[i + j * ldt] = static_cast<T>(u(g));
            std::vector<T> c(static_cast<size_t>(ldc * s.n), T(3));
            for (int64_t j = 0; j < s.n; ++j)
              for (int64_t i = 0; i < s.m; ++i) c[i + j * ldc] = static_cast<T>(u(g));
            const std::vector<T> c0 = c;
            // Explicit H (l by l) in long double.
            std::vector<long double> h(static_cast<size_t>(l * l), 0);
            auto V = [&](int64_t pos, int64_t j) -> long double {
              if (pos == L.unit(j)) return 1;
              return L.stored(j, pos) ? v[L.index(j, pos, ldv)] : 0;
            };
            for (int64_t a = 0; a < l; ++a)
              for (int64_t b = 0; b < l; ++b) {
                long double sum = a == b ? 1 : 0;
                for (int64_t p = 0; p < s.k; ++p)
                  for (int64_t q = 0; q < s.k; ++q)
                    if (fwd ? p <= q : p >= q) sum -= V(a, p) * t[p + q * ldt] * V(b, q);
                h[tr ? b + a * l : a + b * l] = sum;
              }
            std::vector<T> work(static_cast<size_t>((left ? s.n : s.m) * s.k + 1));
            const int64_t ldw = left ? s.n : s.m;
            if constexpr (sizeof(T) == 8)
              qvn::DLARFB(left ? "l" : "r", tr ? "t" : "n", fwd ? "f" : "b", cols ? "c" : "r",
                          &s.m, &s.n, &s.k, v.data(), &ldv, t.data(), &ldt, c.data(), &ldc,
                          work.data(), &ldw);
            else
              qvn::SLARFB(left ? "L" : "R", tr ? "C" : "N", fwd ? "F" : "B", cols ? "C" : "R",
                          &s.m, &s.n, &s.k, v.data(), &ldv, t.data(), &ldt, c.data(), &ldc,
                          work.data(), &ldw);
            long double worst = 0;
            for (int64_t j = 0; j < s.n; ++j) {
              for (int64_t i = 0; i < s.m; ++i) {
                long double want = 0;
                if (left)
                  for (int64_t p = 0; p < l; ++p) want += h[i + p * l] * c0[p + j * ldc];
                else
                  for (int64_t p = 0; p < l; ++p) want += c0[i + p * ldc] * h[p + j * l];
                worst = std::max(worst, std::fabs(want - c[i + j * ldc]));
              }
              for (int64_t i = s.m; i < ldc; ++i) EXPECT_EQ(c[i + j * ldc], T(3));
            }
            EXPECT_LT(worst, 64 * l * eps) << s.m << "x" << s.n << "x" << s.k << " left " << left
                                           << " fwd " << fwd << " cols " << cols << " tr " << tr;
          }
}

TEST(QrBlockReflectors, ApplyEveryCase) {
  check_larfb<double>();
  check_larfb<float>();
}

TEST(QrBlockReflectors, ApplyQuickReturns) {
  double c[4] = {1, 2, 3, 4}, v[4] = {0, 0, 0, 0}, t[1] = {1}, w[4];
  const int64_t two = 2, zero = 0, one = 1;
  qvn::DLARFB("L", "N", "F", "C", &zero, &two, &one, v, &two, t, &one, c, &two, w, &two);
  qvn::DLARFB("X", "N", "F", "C", &two, &two, &one, v, &two, t, &one, c, &two, w, &two);
  qvn::DLARFB("L", "N", "F", "X", &two, &two, &one, v, &two, t, &one, c, &two, w, &two);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[3], 4.0);
}

}  // namespace

}  // namespace test_qr_block_reflectors
