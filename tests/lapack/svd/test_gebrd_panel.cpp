// The bidiagonal panel routine: every output (reflectors, D, E, the factors,
// X and Y, and the slots it must leave alone) against the reference
// LAPACK's panel routine, in both precisions and both bidiagonal forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "lapack/bidiag/bidiag.h"
#include "lapack/svd/gebrd_support.h"

namespace test_gebrd_panel {

namespace {

template <class T>
struct panel {
  std::vector<T> a, d, e, tq, tp, x, y;
};

constexpr double k_mark = 777.0;  // slots that must not be written

template <class T>
panel<T> fresh(int64_t m, int64_t n, int64_t lda, int64_t nb, unsigned seed) {
  panel<T> p;
  p.a = qvn_test::random_matrix<T>(m, n, lda, seed);
  p.d = p.e = p.tq = p.tp = std::vector<T>(nb, T(k_mark));
  p.x = std::vector<T>(m * nb, T(k_mark));
  p.y = std::vector<T>(n * nb, T(k_mark));
  return p;
}

template <class T>
double max_diff(const std::vector<T>& u, const std::vector<T>& v) {
  double w = 0;
  for (size_t i = 0; i < u.size(); ++i)
    w = std::fmax(w, std::fabs(double(u[i]) - double(v[i])));
  return w;
}

template <class T, class Ours, class Ref>
void compare_panels(Ours ours, Ref ref, double tol) {
  struct shape {
    int64_t m, n, nb, lda;
  };
  for (const shape s : {shape{1, 1, 1, 1}, shape{12, 8, 8, 12}, shape{8, 12, 8, 9},
                        shape{30, 20, 6, 31}, shape{20, 30, 6, 20}, shape{7, 7, 3, 7},
                        shape{9, 10, 9, 9}}) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n << " nb " << s.nb);
    panel<T> o = fresh<T>(s.m, s.n, s.lda, s.nb, 7u), r = o;
    ours(&s.m, &s.n, &s.nb, o.a.data(), &s.lda, o.d.data(), o.e.data(), o.tq.data(),
         o.tp.data(), o.x.data(), &s.m, o.y.data(), &s.n);
    const int mi = int(s.m), ni = int(s.n), nbi = int(s.nb), li = int(s.lda);
    ref(&mi, &ni, &nbi, r.a.data(), &li, r.d.data(), r.e.data(), r.tq.data(), r.tp.data(),
        r.x.data(), &mi, r.y.data(), &ni);
    // Untouched slots hold the mark in both, so whole arrays compare.
    EXPECT_LT(max_diff(o.a, r.a), tol);
    EXPECT_LT(max_diff(o.d, r.d), tol);
    EXPECT_LT(max_diff(o.e, r.e), tol);
    EXPECT_LT(max_diff(o.tq, r.tq), tol);
    EXPECT_LT(max_diff(o.tp, r.tp), tol);
    EXPECT_LT(max_diff(o.x, r.x), tol);
    EXPECT_LT(max_diff(o.y, r.y), tol);
    // The unit slots of the reflectors hold exactly 1.0 where a bidiagonal
    // entry was moved out; the last step of a square-panel leaves its
    // diagonal alone and writes no E, factor, X or Y column.
    const bool upper = s.m >= s.n;
    const int64_t last = upper ? s.n : s.m;
    for (int64_t i = 0; i < s.nb; ++i) {
      if (i + 1 == last) {
        EXPECT_EQ(double(o.a[i + i * s.lda]), double(o.d[i]));
        EXPECT_EQ(double(o.e[i]), k_mark);
        EXPECT_EQ(double(upper ? o.tp[i] : o.tq[i]), k_mark);
        continue;
      }
      EXPECT_EQ(o.a[i + i * s.lda], T(1));
      EXPECT_EQ(upper ? o.a[i + (i + 1) * s.lda] : o.a[i + 1 + i * s.lda], T(1));
    }
  }
}

TEST(GebrdPanel, MatchesReferenceDouble) {
  const auto& ref = qvn_test::ref_bidiag_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  compare_panels<double>(qvn::DLABRD, ref.dlabrd, 1e-12);
}

TEST(GebrdPanel, MatchesReferenceSingle) {
  const auto& ref = qvn_test::ref_bidiag_get();
  if (!ref.ok) GTEST_SKIP() << ref.why;
  compare_panels<float>(qvn::slabrd_entry, ref.slabrd, 2e-4);
}

// A column that is already zero below the diagonal gives tauq = 0 and keeps
// the sign of its diagonal entry in D.
TEST(GebrdPanel, ZeroColumnKeepsItsDiagonal) {
  const int64_t m = 5, n = 4, nb = 1;
  panel<double> p = fresh<double>(m, n, m, nb, 3u);
  for (int64_t i = 0; i < m; ++i) p.a[i] = i == 0 ? -3.0 : 0.0;
  qvn::dlabrd_entry(&m, &n, &nb, p.a.data(), &m, p.d.data(), p.e.data(), p.tq.data(),
                    p.tp.data(), p.x.data(), &m, p.y.data(), &n);
  EXPECT_EQ(p.tq[0], 0.0);
  EXPECT_EQ(p.d[0], -3.0);
  EXPECT_NE(p.tp[0], 0.0);
}

}  // namespace

}  // namespace test_gebrd_panel
