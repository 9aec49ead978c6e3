// The unblocked STRMV and DTRMV kernels of every target: bit-for-bit
// agreement with their reference programs over every case, order, stride
// and placement; accuracy against long double; the values and edges the
// kernels must respect; operands against guard pages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/guard_pages.h"
#include "trmv_cases.h"

namespace test_real_kernels {

namespace {

using namespace trmv_test;

const char kUplo[] = {'U', 'L'}, kTrans[] = {'N', 'T'}, kDiag[] = {'N', 'U'};

// One call of the member and of its reference on the same placed data.
template <class T>
struct run {
  char u, t, d;
  int64_t n, lda, inc;
  size_t abytes, xbytes;
  std::string what() const {
    return std::string() + u + t + d + " n " + std::to_string(n) + " lda " + std::to_string(lda) + " incx " +
           std::to_string(inc) + " A+" + std::to_string(abytes) + "B x+" + std::to_string(xbytes) + "B";
  }
  // Returns false (with the first differing element in *at) on a mismatch.
  bool agree(const member<T>& m, const std::vector<T>& av, const std::vector<T>& xv, size_t* at) const {
    std::vector<unsigned char> sa, sx1, sx2;
    const T* a = place(sa, av, abytes);
    T* x1 = place(sx1, xv, xbytes);
    T* x2 = place(sx2, xv, xbytes);
    const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
    m.fn(cu, ct, cd, &n, a, &lda, x1, &inc, 1, 1, 1);
    reference(m.form, u, t, d, n, a, lda, x2, inc);
    return same_bits(read(x1, xv.size()), read(x2, xv.size()), at);
  }
};

template <class T>
void sweep(const member<T>& m) {
  const int64_t ns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 19, 20, 23, 24, 25, 31, 32, 33, 36, 39, 41, 64, 70};
  const int64_t incs[] = {1, 2, -1, -3};
  // (A, x) byte offsets: aligned, element shifts, and A off its element size.
  const size_t e = sizeof(T);
  const std::pair<size_t, size_t> places[] = {{0, 0}, {e, 3 * e}, {2 * e, e}, {3 * e, 2 * e}, {e / 2, 0}};
  int failures = 0;
  uint32_t seed = 1;
  for (int64_t n : ns)
    for (int64_t ldx : {0, 3})
      for (int64_t inc : incs)
        for (const auto& pl : places)
          for (char u : kUplo)
            for (char t : kTrans)
              for (char d : kDiag) {
                if (ldx && (inc != 1 || pl.first != 0)) continue;
                const run<T> r{u, t, d, n, (n > 0 ? n : 1) + ldx, inc, pl.first, pl.second};
                const auto av = values<T>(static_cast<size_t>(r.lda * (n > 0 ? n : 1)), ++seed);
                const auto xv = values<T>(static_cast<size_t>(span(n, inc)), ++seed);
                size_t at = 0;
                if (!r.agree(m, av, xv, &at) && ++failures <= 5)
                  ADD_FAILURE() << m.name << " " << r.what() << ": element " << at << " differs";
              }
  EXPECT_EQ(failures, 0) << m.name;
}

TEST(TrmvRealKernels, SingleMembersMatchTheirReferenceBitwise) {
  for (const auto& m : single_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) sweep(m);
}

TEST(TrmvRealKernels, DoubleMembersMatchTheirReferenceBitwise) {
  for (const auto& m : double_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) sweep(m);
}

// The peels that start only on long ranges: the avx2 DTRMV grouped dot from
// 509 rows on and the 32-byte peels of both, at every 8-byte offset.
TEST(TrmvRealKernels, LongRangesMatchTheirReferenceBitwise) {
  for (const auto& m : double_kernels()) {
    if (m.form != trmv_form::avx2 && m.form != trmv_form::avx) continue;
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (size_t sh : {0, 8, 16, 24, 4})
      for (char u : kUplo)
        for (char t : kTrans) {
          const run<double> r{u, t, 'N', 521, 523, 1, sh, (sh + 8) % 32};
          const auto av = values<double>(static_cast<size_t>(r.lda * r.n), 7);
          const auto xv = values<double>(static_cast<size_t>(r.n), 8);
          size_t at = 0;
          EXPECT_TRUE(r.agree(m, av, xv, &at)) << m.name << " " << r.what() << ": element " << at;
        }
  }
}

// |computed - exact| within a modest multiple of n*eps*sum|A||x|, exact in
// long double, for every member on one mid-size problem per case.
template <class T>
void accuracy(const member<T>& m) {
  const int64_t n = 45;
  for (int64_t inc : {1, -2})
    for (char u : kUplo)
      for (char t : kTrans)
        for (char d : kDiag) {
          const auto a = values<T>(static_cast<size_t>(n * n), 11);
          const auto x0 = values<T>(static_cast<size_t>(span(n, inc)), 12);
          std::vector<T> x = x0;
          const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
          m.fn(cu, ct, cd, &n, a.data(), &n, x.data(), &inc, 1, 1, 1);
          const int64_t kx = inc > 0 ? 0 : (n - 1) * (-inc);
          for (int64_t i = 0; i < n; ++i) {
            long double s = 0, mag = 0;
            for (int64_t j = 0; j < n; ++j) {
              const int64_t r = t == 'N' ? i : j, c = t == 'N' ? j : i;
              if (u == 'U' ? r > c : r < c) continue;
              const long double aij = (r == c && d == 'U') ? 1.0L : a[r + c * n];
              s += aij * x0[kx + j * inc];
              mag += std::fabs(aij * x0[kx + j * inc]);
            }
            const long double err = std::fabs(static_cast<long double>(x[kx + i * inc]) - s);
            ASSERT_LE(err, 2.0L * n * std::numeric_limits<T>::epsilon() * mag)
                << m.name << " " << u << t << d << " incx " << inc << " element " << i;
          }
        }
}

TEST(TrmvRealKernels, EveryMemberIsAccurate) {
  for (const auto& m : single_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) accuracy(m);
  for (const auto& m : double_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) accuracy(m);
}

// n <= 0 reads and writes nothing; the unused triangle, and the diagonal of
// a unit triangle, are never read (NaN there changes no bit); a zero in x
// is multiplied like any other value.
template <class T>
void edges(const member<T>& m) {
  const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
  const T* none = static_cast<const T*>(qvn_test::no_access_page());
  for (int64_t n : {0, -3}) {
    const int64_t one = 1;
    m.fn("U", "N", "N", &n, none, &one, const_cast<T*>(none), &one, 1, 1, 1);
    m.fn("L", "T", "U", &n, none, &one, const_cast<T*>(none), &one, 1, 1, 1);
  }
  const int64_t n = 11;
  for (int64_t inc : {1, -2})
    for (char u : kUplo)
      for (char t : kTrans)
        for (char d : kDiag) {
          auto clean = values<T>(static_cast<size_t>(n * n), 21);
          auto dirty = clean;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < n; ++i) {
              const bool used = (u == 'U' ? i <= j : i >= j) && !(i == j && d == 'U');
              if (!used) clean[i + j * n] = 0, dirty[i + j * n] = nan;
            }
          const auto x0 = values<T>(static_cast<size_t>(span(n, inc)), 22);
          // Both at the same alignment: some members split sums at
          // boundaries of A.
          std::vector<unsigned char> s1, s2, s3, s4;
          const T* a1 = place(s1, clean, 0);
          const T* a2 = place(s2, dirty, 0);
          T* x1 = place(s3, x0, 0);
          T* x2 = place(s4, x0, 0);
          const char cu[2] = {u, 0}, ct[2] = {t, 0}, cd[2] = {d, 0};
          m.fn(cu, ct, cd, &n, a1, &n, x1, &inc, 1, 1, 1);
          m.fn(cu, ct, cd, &n, a2, &n, x2, &inc, 1, 1, 1);
          size_t at = 0;
          EXPECT_TRUE(same_bits(read(x1, x0.size()), read(x2, x0.size()), &at))
              << m.name << " " << u << t << d << " element " << at;
        }
  // A(i, j) infinite with x_j = 0 (no transpose) or x_i = 0 (transpose).
  for (char t : kTrans) {
    const int64_t nn = 9, inc = 1;
    auto a = values<T>(static_cast<size_t>(nn * nn), 23);
    auto x = values<T>(static_cast<size_t>(nn), 24);
    a[2 + 7 * nn] = inf;
    x[t == 'N' ? 7 : 2] = 0;
    const char ct[2] = {t, 0};
    m.fn("U", ct, "N", &nn, a.data(), &nn, x.data(), &inc, 1, 1, 1);
    EXPECT_TRUE(std::isnan(x[t == 'N' ? 2 : 7])) << m.name << " trans " << t;
  }
}

TEST(TrmvRealKernels, EdgesAndUnreadElements) {
  for (const auto& m : single_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) edges(m);
  for (const auto& m : double_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) edges(m);
}

// Option letters: lower case and other letters select the documented
// branches ("C" is the transpose; anything but U/u lower; anything but
// N/n unit).
TEST(TrmvRealKernels, OptionLetters) {
  for (const auto& m : single_kernels()) {
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    const int64_t n = 13, inc = 1;
    const auto a = values<float>(n * n, 31), x0 = values<float>(n, 32);
    const char* same[][2] = {{"UNN", "unn"}, {"UTN", "UCN"}, {"UTN", "uxn"}, {"LNU", "Xnz"}, {"LTU", "lcu"}};
    for (auto& p : same) {
      auto x1 = x0, x2 = x0;
      m.fn(&p[0][0], &p[0][1], &p[0][2], &n, a.data(), &n, x1.data(), &inc, 1, 1, 1);
      m.fn(&p[1][0], &p[1][1], &p[1][2], &n, a.data(), &n, x2.data(), &inc, 1, 1, 1);
      size_t at = 0;
      EXPECT_TRUE(same_bits(x1, x2, &at)) << m.name << " " << p[0] << " vs " << p[1];
    }
  }
}

// The signed-zero example: upper, transposed, non-unit, unit stride, n = 5,
// A all ones, x all -0. The wide single-precision kernels combine through
// lanes at +0 and so turn the group's -0 sums into +0.
TEST(TrmvRealKernels, SignOfZeroThroughZeroLanes) {
  const int64_t n = 5, inc = 1;
  const std::vector<float> a(25, 1.0f);
  for (const auto& m : single_kernels()) {
    if (m.form != trmv_form::avx512 && m.form != trmv_form::avx512_tkr && m.form != trmv_form::avx2 &&
        m.form != trmv_form::avx)
      continue;
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    std::vector<float> x(5, -0.0f);
    m.fn("U", "T", "N", &n, a.data(), &n, x.data(), &inc, 1, 1, 1);
    const bool wide = m.form == trmv_form::avx512 || m.form == trmv_form::avx512_tkr;
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(std::signbit(x[i]), !wide || i == 0) << m.name << " element " << i;
  }
}

// Single results written out term by term.
TEST(TrmvRealKernels, ResultsWrittenOut) {
  // DTRMV SSE kernels, upper, transposed, non-unit, incx = 1, n = 9: the
  // column-8 sum with two partial sums, and with the def/mc split when
  // A(0, 5) lies 8 bytes past a 16-byte boundary.
  const int64_t n = 9, lda = 9, inc = 1;
  const auto av = values<double>(81, 41), xv = values<double>(9, 42);
  for (const auto& m : double_kernels()) {
    if (m.form != trmv_form::mc3 && m.form != trmv_form::cbwr && m.form != trmv_form::mc &&
        m.form != trmv_form::def)
      continue;
    if (!qvn_test::can_run_case(m.t, "member", m.name)) continue;
    for (size_t sh : {0, 8}) {
      // A(0, 5) is 45 doubles past A: 45*8 = 360 = 8 mod 16.
      std::vector<unsigned char> sa, sx;
      const double* a = place(sa, av, (sh + 8) % 16);
      double* x = place(sx, xv, 0);
      auto A = [&](int i, int j) { return a[i + j * lda]; };
      const double* x0 = xv.data();
      m.fn("U", "T", "N", &n, a, &lda, x, &inc, 1, 1, 1);
      const double t = ((A(8, 8) * x0[8] + A(7, 8) * x0[7]) + A(6, 8) * x0[6]) + A(5, 8) * x0[5];
      const bool split = (m.form == trmv_form::mc || m.form == trmv_form::def) && sh == 8;
      double want;
      if (!split) {
        const double p0 = (t + A(0, 8) * x0[0]) + A(2, 8) * x0[2];
        const double p1 = (0.0 + A(1, 8) * x0[1]) + A(3, 8) * x0[3];
        want = (p0 + p1) + A(4, 8) * x0[4];
      } else {
        const double t1 = t + A(0, 8) * x0[0];
        const double p0 = (t1 + A(1, 8) * x0[1]) + A(3, 8) * x0[3];
        const double p1 = (0.0 + A(2, 8) * x0[2]) + A(4, 8) * x0[4];
        want = p0 + p1;
      }
      EXPECT_EQ(x[8], want) << m.name << " A(0,5) " << (split ? "8 past" : "on") << " a boundary";
    }
  }
  // STRMV avx512, upper, transposed, incx = 2, column 11: terms 0..7 in
  // eight lanes from the diagonal term, combined pairwise, then terms 10, 9,
  // 8 fused in that order.
  for (const auto& m : single_kernels()) {
    if (m.form != trmv_form::avx512 || !qvn_test::can_run_case(m.t, "member", m.name)) continue;
    const int64_t nn = 12, ld = 12, inc2 = 2;
    const auto a = values<float>(144, 43), xs = values<float>(24, 44);
    auto x = xs;
    m.fn("U", "T", "N", &nn, a.data(), &ld, x.data(), &inc2, 1, 1, 1);
    float l[8];
    for (int k = 0; k < 8; ++k) l[k] = std::fma(xs[2 * k], a[k + 11 * ld], k == 0 ? xs[22] * a[11 + 11 * ld] : 0.0f);
    float v = ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
    for (int k : {10, 9, 8}) v = std::fma(xs[2 * k], a[k + 11 * ld], v);
    EXPECT_EQ(x[22], v);
  }
}

// Operands flush against inaccessible pages: the masked and partial steps
// of every member stay inside A and x.
template <class T>
void guarded(const member<T>& m) {
  for (int64_t n : {1, 5, 13, 22, 37})
    for (bool at_end : {true, false})
      for (int64_t inc : {1, -1})
        for (char u : kUplo)
          for (char t : kTrans) {
            const auto av = values<T>(static_cast<size_t>(n * n), 51);
            const auto xv = values<T>(static_cast<size_t>(n), 52);
            qvn_test::guarded_array<T> ga(av.size(), at_end), gx(xv.size(), at_end);
            std::memcpy(ga.data, av.data(), av.size() * sizeof(T));
            std::memcpy(gx.data, xv.data(), xv.size() * sizeof(T));
            m.fn(&u, &t, "N", &n, ga.data, &n, gx.data, &inc, 1, 1, 1);
          }
}

TEST(TrmvRealKernels, OperandsAgainstGuardPages) {
  for (const auto& m : single_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) guarded(m);
  for (const auto& m : double_kernels())
    if (qvn_test::can_run_case(m.t, "member", m.name)) guarded(m);
}

}  // namespace

}  // namespace test_real_kernels
