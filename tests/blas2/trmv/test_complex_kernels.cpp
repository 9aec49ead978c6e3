// The unblocked CTRMV kernels of every target and the complex drivers:
// bit-for-bit agreement with the reference programs over every case, op,
// stride and placement; accuracy against long double; unread elements;
// guard pages; results written out term by term; one-block drivers against
// their kernel.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "blas2/cgemv.h"
#include "support/guard_pages.h"
#include "trmv_cases.h"

namespace test_complex_kernels {

namespace {

using namespace trmv_test;
using qvn::ref::ctrmv_form;

struct cmember {
  const char* name;
  target t;
  kernel_fn<float> fn, driver;
  ctrmv_form form;
};

// The avx member runs with the reproducibility mode OFF here; its
// reproducible path is a member of its own.
const cmember members[] = {
    {"ctrmv_unblocked_avx512", target::avx512, qvn::avx512::ctrmv_unblocked_avx512, qvn::avx512::ctrmv_avx512,
     ctrmv_form::avx512},
    {"ctrmv_unblocked_avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::ctrmv_unblocked_avx512_tkr,
     qvn::avx512_tkr::ctrmv_avx512_tkr, ctrmv_form::avx512_tkr},
    {"ctrmv_unblocked_avx2", target::avx2, qvn::avx2::ctrmv_unblocked_avx2, qvn::avx2::ctrmv_avx2,
     ctrmv_form::avx2},
    {"ctrmv_unblocked_avx", target::avx, qvn::avx::ctrmv_unblocked_avx, qvn::avx::ctrmv_avx, ctrmv_form::avx},
    {"ctrmv_unblocked_cbwr_path_avx", target::avx, qvn::avx::ctrmv_unblocked_cbwr_path_avx, nullptr,
     ctrmv_form::cbwr_path_avx},
    {"ctrmv_unblocked_mc3", target::mc3, qvn::mc3::ctrmv_unblocked_mc3, qvn::mc3::ctrmv_mc3, ctrmv_form::mc3},
    {"ctrmv_unblocked_cbwr", target::cbwr, qvn::cbwr::ctrmv_unblocked_cbwr, qvn::cbwr::ctrmv_cbwr,
     ctrmv_form::cbwr},
    {"ctrmv_unblocked_mc", target::mc, qvn::mc::ctrmv_unblocked_mc, qvn::mc::ctrmv_mc, ctrmv_form::mc},
    {"ctrmv_unblocked_def", target::def, qvn::def::ctrmv_unblocked_def, qvn::def::ctrmv_def, ctrmv_form::def},
};

const char kUplo[] = {'U', 'L'}, kTrans[] = {'N', 'T', 'C'}, kDiag[] = {'N', 'U'};

bool agree(const cmember& m, char u, char t, char d, int64_t n, int64_t lda, int64_t inc, size_t ab, size_t xb,
           uint32_t seed, size_t* at) {
  const auto av = values<float>(static_cast<size_t>(2 * lda * (n > 0 ? n : 1)), seed);
  const auto xv = values<float>(static_cast<size_t>(2 * span(n, inc)), seed + 1);
  std::vector<unsigned char> sa, s1, s2;
  const float* a = place(sa, av, ab);
  float* x1 = place(s1, xv, xb);
  float* x2 = place(s2, xv, xb);
  const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
  m.fn(cu, ct, cd, &n, a, &lda, x1, &inc, 1, 1, 1);
  qvn::ref::ctrmv_unblocked(m.form, u, t, d, n, a, lda, x2, inc);
  return same_bits(read(x1, xv.size()), read(x2, xv.size()), at);
}

TEST(CtrmvKernels, EveryMemberMatchesItsReferenceBitwise) {
  const int64_t ns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 15, 16, 17, 20, 23, 24, 27, 33, 40, 64, 67};
  const std::pair<size_t, size_t> places[] = {{0, 0}, {8, 24}, {16, 8}, {24, 16}, {4, 12}};
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    int failures = 0;
    uint32_t seed = 100;
    for (int64_t n : ns)
      for (int64_t inc : {1, 2, -1, -3})
        for (const auto& pl : places)
          for (char u : kUplo)
            for (char t : kTrans)
              for (char d : kDiag) {
                size_t at = 0;
                seed += 2;
                if (!agree(m, u, t, d, n, n + (inc == 1 ? 1 : 0), inc, pl.first, pl.second, seed, &at) &&
                    ++failures <= 5)
                  ADD_FAILURE() << m.name << " " << u << t << d << " n " << n << " incx " << inc << " A+"
                                << pl.first << " x+" << pl.second << ": float " << at << " differs";
              }
    EXPECT_EQ(failures, 0) << m.name;
  }
}

// |computed - exact| within 4 n eps sum|A||x| (complex magnitudes), exact
// in long double.
TEST(CtrmvKernels, EveryMemberIsAccurate) {
  using lc = std::complex<long double>;
  const int64_t n = 29;
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (int64_t inc : {1, -2})
      for (char u : kUplo)
        for (char t : kTrans)
          for (char d : kDiag) {
            const auto a = values<float>(static_cast<size_t>(2 * n * n), 7);
            const auto x0 = values<float>(static_cast<size_t>(2 * span(n, inc)), 8);
            auto x = x0;
            const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
            m.fn(cu, ct, cd, &n, a.data(), &n, x.data(), &inc, 1, 1, 1);
            const int64_t kx = inc > 0 ? 0 : (n - 1) * (-inc);
            auto X = [&](const std::vector<float>& v, int64_t k) {
              return lc(v[2 * (kx + k * inc)], v[2 * (kx + k * inc) + 1]);
            };
            for (int64_t i = 0; i < n; ++i) {
              lc s = 0;
              long double mag = 0;
              for (int64_t j = 0; j < n; ++j) {
                const int64_t r = t == 'N' ? i : j, c = t == 'N' ? j : i;
                if (u == 'U' ? r > c : r < c) continue;
                lc aij = (r == c && d == 'U') ? lc(1) : lc(a[2 * (r + c * n)], a[2 * (r + c * n) + 1]);
                if (t == 'C') aij = std::conj(aij);
                s += aij * X(x0, j);
                mag += std::abs(aij) * std::abs(X(x0, j));
              }
              ASSERT_LE(std::abs(X(x, i) - s), 4.0L * n * std::numeric_limits<float>::epsilon() * mag)
                  << m.name << " " << u << t << d << " incx " << inc << " element " << i;
            }
          }
  }
}

// n <= 0 touches nothing; NaN in the other triangle or on a unit diagonal
// changes no bit; a zero in x still multiplies its column.
TEST(CtrmvKernels, EdgesAndUnreadElements) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    const int64_t zero = 0, neg = -2, one = 1;
    m.fn("U", "N", "N", &zero, none, &one, const_cast<float*>(none), &one, 1, 1, 1);
    m.fn("L", "C", "U", &neg, none, &one, const_cast<float*>(none), &one, 1, 1, 1);
    const int64_t n = 10;
    for (int64_t inc : {1, 3})
      for (char u : kUplo)
        for (char t : kTrans)
          for (char d : kDiag) {
            auto clean = values<float>(2 * n * n, 9), dirty = clean;
            for (int64_t j = 0; j < n; ++j)
              for (int64_t i = 0; i < n; ++i)
                if (!((u == 'U' ? i <= j : i >= j) && !(i == j && d == 'U')))
                  for (int h = 0; h < 2; ++h) clean[2 * (i + j * n) + h] = 0, dirty[2 * (i + j * n) + h] = nan;
            const auto xv = values<float>(static_cast<size_t>(2 * span(n, inc)), 10);
            std::vector<unsigned char> s1, s2, s3, s4;
            const float* a1 = place(s1, clean, 0);
            const float* a2 = place(s2, dirty, 0);
            float* x1 = place(s3, xv, 0);
            float* x2 = place(s4, xv, 0);
            const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
            m.fn(cu, ct, cd, &n, a1, &n, x1, &inc, 1, 1, 1);
            m.fn(cu, ct, cd, &n, a2, &n, x2, &inc, 1, 1, 1);
            size_t at = 0;
            EXPECT_TRUE(same_bits(read(x1, xv.size()), read(x2, xv.size()), &at))
                << m.name << " " << u << t << d << " float " << at;
          }
    auto a = values<float>(2 * n * n, 11), x = values<float>(2 * n, 12);
    a[2 * (0 + 1 * n)] = inf;
    x[2] = x[3] = 0;
    m.fn("U", "N", "N", &n, a.data(), &n, x.data(), &one, 1, 1, 1);
    EXPECT_TRUE(std::isnan(x[0])) << m.name;
  }
}

// The conjugate transpose is the transpose of the conjugated matrix for the
// unfused members, and the letters other than N/n and T/t all mean it.
TEST(CtrmvKernels, ConjugateTransposeLetters) {
  const int64_t n = 14, inc = 1;
  const auto a = values<float>(2 * n * n, 13), x0 = values<float>(2 * n, 14);
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    std::vector<unsigned char> sa;
    const float* pa = place(sa, a, 0);
    std::vector<float> ref;
    for (const char* t : {"C", "c", "x", "h"}) {
      std::vector<unsigned char> sx;
      float* px = place(sx, x0, 0);
      m.fn("u", t, "n", &n, pa, &n, px, &inc, 1, 1, 1);
      const auto got = read(px, x0.size());
      if (ref.empty()) ref = got;
      size_t at = 0;
      EXPECT_TRUE(same_bits(ref, got, &at)) << m.name << " trans " << t;
    }
    if (m.form == ctrmv_form::avx512 || m.form == ctrmv_form::avx512_tkr || m.form == ctrmv_form::avx2) continue;
    auto conj = a;
    for (size_t k = 1; k < conj.size(); k += 2) conj[k] = -conj[k];
    std::vector<unsigned char> sc, sx;
    const float* pc = place(sc, conj, 0);
    float* px = place(sx, x0, 0);
    m.fn("U", "T", "N", &n, pc, &n, px, &inc, 1, 1, 1);
    size_t at = 0;
    EXPECT_TRUE(same_bits(ref, read(px, x0.size()), &at)) << m.name;
  }
}

// Results written out: avx2, upper, transpose, non-unit, n = 9,
// column 5 (five rows above its group): (((d + q0) + q2) + (q1 + q3)) + q4;
// the mc3/reproducible pair rule for n = 3, column 2.
TEST(CtrmvKernels, ResultsWrittenOut) {
  using c = std::complex<float>;
  auto mulA = [](c a, c x) {  // the fused product with A as the split factor
    const float t0 = a.imag() * x.imag(), t1 = a.imag() * x.real();
    return c(std::fma(a.real(), x.real(), -t0), std::fma(a.real(), x.imag(), t1));
  };
  auto mulP = [](c a, c x) {
    return c(a.real() * x.real() - a.imag() * x.imag(), a.real() * x.imag() + a.imag() * x.real());
  };
  auto add = [](c u, c v) { return c(u.real() + v.real(), u.imag() + v.imag()); };
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    if (m.form == ctrmv_form::avx2) {
      const int64_t n = 9, inc = 1;
      const auto av = values<float>(2 * 81, 15), xv = values<float>(18, 16);
      auto x = xv;
      m.fn("U", "T", "N", &n, av.data(), &n, x.data(), &inc, 1, 1, 1);
      auto A = [&](int i, int j) { return c(av[2 * (i + 9 * j)], av[2 * (i + 9 * j) + 1]); };
      auto X = [&](int i) { return c(xv[2 * i], xv[2 * i + 1]); };
      auto q = [&](int i) { return mulA(A(i, 5), X(i)); };
      const c want = add(add(add(add(mulA(A(5, 5), X(5)), q(0)), q(2)), add(q(1), q(3))), q(4));
      EXPECT_EQ(c(x[10], x[11]), want) << m.name;
    }
    if (m.form == ctrmv_form::mc3 || m.form == ctrmv_form::cbwr) {
      const int64_t n = 3, inc = 1;
      const auto av = values<float>(18, 17), xv = values<float>(6, 18);
      auto x = xv;
      m.fn("U", "T", "N", &n, av.data(), &n, x.data(), &inc, 1, 1, 1);
      auto A = [&](int i, int j) { return c(av[2 * (i + 3 * j)], av[2 * (i + 3 * j) + 1]); };
      auto X = [&](int i) { return c(xv[2 * i], xv[2 * i + 1]); };
      const c want = add(add(mulP(A(2, 2), X(2)), mulP(A(0, 2), X(0))), add(c(0, 0), mulP(A(1, 2), X(1))));
      EXPECT_EQ(c(x[4], x[5]), want) << m.name;
    }
  }
}

// Lane splits written out. avx512, upper, transpose, non-unit, n = 23,
// column 22: two full chunks and a partial one of three rows at unit stride,
// ((S + p16) + p18) + p17; four lanes with incx = 2, ((S' + p16) + p17) + p18.
// avx, upper, transpose, n = lda = 13, column 9: a peel of three rows when
// A(0, 9) lies 8 bytes past a 32-byte boundary, none when it lies on one.
TEST(CtrmvKernels, LaneSplitsWrittenOut) {
  using c = std::complex<float>;
  auto add = [](c u, c v) { return c(u.real() + v.real(), u.imag() + v.imag()); };
  auto mulA = [](c a, c x) {
    const float t0 = a.imag() * x.imag(), t1 = a.imag() * x.real();
    return c(std::fma(a.real(), x.real(), -t0), std::fma(a.real(), x.imag(), t1));
  };
  auto mulP = [](c a, c x) {
    return c(a.real() * x.real() - a.imag() * x.imag(), a.real() * x.imag() + a.imag() * x.real());
  };
  for (const cmember& m : members) {
    if (m.form != ctrmv_form::avx512 || !qvn_test::can_run_case(m.t, "member", m.name)) continue;
    const int64_t n = 23;
    for (int64_t inc : {1, 2}) {
      const auto av = values<float>(2 * n * n, 31), xv = values<float>(static_cast<size_t>(2 * span(n, inc)), 32);
      auto x = xv;
      m.fn("U", "T", "N", &n, av.data(), &n, x.data(), &inc, 1, 1, 1);
      auto A = [&](int i, int j) { return c(av[2 * (i + n * j)], av[2 * (i + n * j) + 1]); };
      auto X = [&](int i) { return c(xv[2 * i * inc], xv[2 * i * inc + 1]); };
      auto p = [&](int i) { return mulA(A(i, 22), X(i)); };
      // The seed: the column's triangle part from its diagonal upward (a
      // transposed upper block at unit stride splits A throughout; at
      // stride 2 a19,22 .. a21,22 split x).
      auto q = [&](int i) { return inc == 1 ? mulA(A(i, 22), X(i)) : mulA(X(i), A(i, 22)); };
      const c s = add(add(add(mulA(A(22, 22), X(22)), q(21)), q(20)), q(19));
      c want;
      if (inc == 1) {
        c l[8];
        for (int k = 0; k < 8; ++k) l[k] = add(add(k == 0 ? s : c(0, 0), p(k)), p(k + 8));
        const c S = add(add(add(l[0], l[4]), add(l[2], l[6])), add(add(l[1], l[5]), add(l[3], l[7])));
        want = add(add(add(S, p(16)), p(18)), p(17));
      } else {
        c l[4];
        for (int k = 0; k < 4; ++k) l[k] = add(add(add(add(k == 0 ? s : c(0, 0), p(k)), p(k + 4)), p(k + 8)), p(k + 12));
        const c S = add(add(l[0], l[2]), add(l[1], l[3]));
        want = add(add(add(S, p(16)), p(17)), p(18));
      }
      EXPECT_EQ(c(x[2 * 22 * inc], x[2 * 22 * inc + 1]), want) << m.name << " incx " << inc;
    }
  }
  for (const cmember& m : members) {
    if (m.form != ctrmv_form::avx || !qvn_test::can_run_case(m.t, "member", m.name)) continue;
    const int64_t n = 13, inc = 1;
    const auto av = values<float>(2 * n * n, 33), xv = values<float>(2 * n, 34);
    for (size_t off : {8, 0}) {
      // A(0, 9) is 9*13 elements = 936 bytes past A: 936 = 8 (mod 32).
      std::vector<unsigned char> sa;
      const float* pa = place(sa, av, off == 8 ? 0 : 24);
      auto x = xv;
      m.fn("U", "T", "N", &n, pa, &n, x.data(), &inc, 1, 1, 1);
      auto A = [&](int i, int j) { return c(av[2 * (i + n * j)], av[2 * (i + n * j) + 1]); };
      auto X = [&](int i) { return c(xv[2 * i], xv[2 * i + 1]); };
      auto t = [&](int i) { return mulP(A(i, 9), X(i)); };
      const c s = mulP(A(9, 9), X(9));
      c want;
      if (off == 8) {
        const c l0 = add(add(add(add(s, t(0)), t(1)), t(2)), t(3));
        want = add(add(add(add(l0, t(5)), add(t(4), t(6))), t(7)), t(8));
      } else {
        const c l0 = add(add(s, t(0)), t(4)), l1 = add(t(1), t(5)), l2 = add(t(2), t(6)), l3 = add(t(3), t(7));
        want = add(add(add(l0, l2), add(l1, l3)), t(8));
      }
      EXPECT_EQ(c(x[18], x[19]), want) << m.name << " A(0,9) " << off << " bytes past a 32-byte boundary";
    }
  }
}

TEST(CtrmvKernels, OperandsAgainstGuardPages) {
  for (const cmember& m : members) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (int64_t n : {1, 5, 11, 22, 37})
      for (bool at_end : {true, false})
        for (int64_t inc : {1, -1})
          for (char u : kUplo)
            for (char t : kTrans) {
              const auto av = values<float>(static_cast<size_t>(2 * n * n), 19);
              const auto xv = values<float>(static_cast<size_t>(2 * n), 20);
              qvn_test::guarded_array<float> ga(av.size(), at_end), gx(xv.size(), at_end);
              std::memcpy(ga.data, av.data(), av.size() * sizeof(float));
              std::memcpy(gx.data, xv.data(), xv.size() * sizeof(float));
              m.fn(&u, &t, "N", &n, ga.data, &n, gx.data, &inc, 1, 1, 1);
            }
  }
}

// One block: the driver gives its kernel's bits; more blocks: op(A)*x to
// within the accuracy bound.
TEST(CtrmvDrivers, EveryDriver) {
  using lc = std::complex<long double>;
  for (const cmember& m : members) {
    if (!m.driver || !qvn_test::can_run_case(m.t, "driver", m.name)) continue;
    for (int64_t n : {1, 63, 64, 65, 133})
      for (int64_t inc : {1, -2})
        for (const char* o : {"UNN", "LTU", "UCN", "lcu", "Lnn", "utU"}) {
          const int64_t lda = n + 1;
          const auto a = values<float>(static_cast<size_t>(2 * lda * n), 21);
          const auto x0 = values<float>(static_cast<size_t>(2 * span(n, inc)), 22);
          std::vector<unsigned char> s1, s2;
          float* px = place(s1, x0, 0);
          float* pk = place(s2, x0, 0);
          m.driver(&o[0], &o[1], &o[2], &n, a.data(), &lda, px, &inc, 5, 19, 8);
          const auto x = read(px, x0.size());
          if (n <= 64) {
            m.fn(&o[0], &o[1], &o[2], &n, a.data(), &lda, pk, &inc, 1, 1, 1);
            size_t at = 0;
            EXPECT_TRUE(same_bits(x, read(pk, x0.size()), &at)) << m.name << " " << o << " n " << n;
            continue;
          }
          const bool up = o[0] == 'U' || o[0] == 'u', nt = o[1] == 'N' || o[1] == 'n',
                     cj = !nt && !(o[1] == 'T' || o[1] == 't'), unit = !(o[2] == 'N' || o[2] == 'n');
          const int64_t kx = inc > 0 ? 0 : (n - 1) * (-inc);
          auto X = [&](const std::vector<float>& v, int64_t k) {
            return lc(v[2 * (kx + k * inc)], v[2 * (kx + k * inc) + 1]);
          };
          for (int64_t i = 0; i < n; ++i) {
            lc s = 0;
            long double mag = 0;
            for (int64_t j = 0; j < n; ++j) {
              const int64_t r = nt ? i : j, c = nt ? j : i;
              if (up ? r > c : r < c) continue;
              lc aij = (r == c && unit) ? lc(1) : lc(a[2 * (r + c * lda)], a[2 * (r + c * lda) + 1]);
              if (cj) aij = std::conj(aij);
              s += aij * X(x0, j);
              mag += std::abs(aij) * std::abs(X(x0, j));
            }
            ASSERT_LE(std::abs(X(x, i) - s), 4.0L * n * std::numeric_limits<float>::epsilon() * mag)
                << m.name << " driver " << o << " n " << n << " incx " << inc << " element " << i;
          }
        }
  }
}

}  // namespace

}  // namespace test_complex_kernels
