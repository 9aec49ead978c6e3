// The tall-skinny QR and its Q applier: R checked through A^T*A = R^T*R in
// long double for shapes across sub-block and block boundaries, then Q
// formed by the applier (|A - Q*R|, |Q^T*Q - I|) and every side and
// transposition against the formed Q; the T header and the sizes, the
// workspace queries and the short-workspace roads with and without a work
// buffer, the tuned parameters, and the operands against guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lapack/lu/lu.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/tsqr.h"
#include "qr_check.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/progress_route.h"

namespace test_qr_tsqr {

namespace {

using qr_test::random_matrix;

// mb = 0: the tuned parameters (DGETSQR itself).
template <class T>
void getsqr(int64_t m, int64_t n, T* a, int64_t lda, T* t, int64_t tsize, T* work,
            int64_t lwork, int64_t* info, int64_t mb = 0, int64_t nb = 1, int64_t threads = 1) {
  if constexpr (sizeof(T) == 8) {
    if (mb == 0)
      qvn::DGETSQR(&m, &n, a, &lda, t, &tsize, work, &lwork, info);
    else
      qvn::dgetsqr_with(&m, &n, a, &lda, t, &tsize, work, &lwork, info, mb, nb, threads);
  } else {
    if (mb == 0)
      qvn::SGETSQR(&m, &n, a, &lda, t, &tsize, work, &lwork, info);
    else
      qvn::sgetsqr_with(&m, &n, a, &lda, t, &tsize, work, &lwork, info, mb, nb, threads);
  }
}

struct sizes {
  int64_t tsz, lw;
};
template <class T>
sizes query(int64_t m, int64_t n, int64_t lda, int64_t mb = 0, int64_t nb = 1,
            int64_t threads = 1) {
  T t[5] = {}, w = 0, a = 0;
  int64_t info = 7;
  getsqr<T>(m, n, &a, lda, t, -1, &w, 1, &info, mb, nb, threads);
  EXPECT_EQ(info, 0);
  return {static_cast<int64_t>(t[0]), static_cast<int64_t>(w)};
}

// |A^T*A - R^T*R|_F / (|A|_F^2 * M * eps), R the upper triangle of the first
// N rows of the factored matrix: R up to the signs of its rows.
template <class T>
double gram_error(int64_t m, int64_t n, const T* a0, const T* af, int64_t lda) {
  long double num = 0, den = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) den += static_cast<long double>(a0[i + j * lda]) * a0[i + j * lda];
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= j; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < m; ++l)
        s += static_cast<long double>(a0[l + i * lda]) * a0[l + j * lda];
      for (int64_t l = 0; l <= i; ++l)
        s -= static_cast<long double>(af[l + i * lda]) * af[l + j * lda];
      num += (i == j ? 1 : 2) * s * s;
    }
  const long double eps = std::numeric_limits<T>::epsilon();
  return static_cast<double>(std::sqrt(num) / (den * m * eps));
}

struct shape {
  int64_t m, n, mb, nb, threads;  // mb = 0: tuned
};
// Chains of sub-blocks with a short last one, block splits with uneven
// heights, one-row sub-blocks, and matrices just inside and just past one
// sub-block.
const shape k_shapes[] = {
    {2000, 8, 0, 1, 1},   {300, 40, 50, 1, 1}, {300, 40, 50, 3, 3}, {301, 40, 300, 1, 1},
    {299, 40, 300, 1, 1}, {150, 4, 8, 1, 1},   {70, 7, 8, 4, 4},    {50, 1, 2, 1, 1},
};

template <class T>
void factor_shapes(double limit) {
  for (const shape& s : k_shapes) {
    const int64_t lda = s.m + 3;
    const sizes z = query<T>(s.m, s.n, lda, s.mb, s.nb, s.threads);
    const std::vector<T> a0 = random_matrix<T>(s.m, s.n, lda, static_cast<uint32_t>(s.m + s.n));
    std::vector<T> a = a0, t(static_cast<size_t>(z.tsz), T(-9)), w(static_cast<size_t>(z.lw));
    int64_t info = 5;
    getsqr<T>(s.m, s.n, a.data(), lda, t.data(), z.tsz, w.data(), z.lw, &info, s.mb, s.nb,
              s.threads);
    EXPECT_EQ(info, 0);
    EXPECT_LT(gram_error<T>(s.m, s.n, a0.data(), a.data(), lda), limit)
        << s.m << "x" << s.n << " mb " << s.mb << " nb " << s.nb;
    EXPECT_EQ(t[1], T(2));
    EXPECT_EQ(t[2], T(s.n));
    EXPECT_EQ(static_cast<int64_t>(w[0]), z.lw);
    for (int64_t i = s.m; i < lda; ++i) EXPECT_EQ(a[i], a0[i]) << "padding row " << i;
  }
}

TEST(Tsqr, FactorsAcrossBlockBoundaries) {
  factor_shapes<double>(4.0);
  factor_shapes<float>(4.0);
}

// A matrix within one sub-block is the blocked QR's result: the triangle's
// own QR leaves it as it is, with zero scalar factors.
TEST(Tsqr, OneSubBlockIsTheBlockedQr) {
  const int64_t m = 299, n = 40, lda = 301, mb = 300;
  const sizes z = query<double>(m, n, lda, mb);
  std::vector<double> a = random_matrix<double>(m, n, lda, 4), ref = a, tau(n);
  std::vector<double> t(static_cast<size_t>(z.tsz)), w(static_cast<size_t>(z.lw));
  int64_t info = 5;
  getsqr<double>(m, n, a.data(), lda, t.data(), z.tsz, w.data(), z.lw, &info, mb);
  const int64_t lwork = static_cast<int64_t>(w.size());
  qvn::DGEQRF(&m, &n, ref.data(), &lda, tau.data(), w.data(), &lwork, &info);
  EXPECT_EQ(std::memcmp(a.data(), ref.data(), a.size() * sizeof(double)), 0);
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_EQ(t[5 + i], 0.0) << i;
    EXPECT_EQ(t[5 + n + i], tau[i]) << i;
  }
}

// The header and the sizes: the many-core type's small case (MB = 2N), the
// clamps on MB and on the block count, and T(1) for a known layout.
TEST(Tsqr, ParametersAndHeader) {
  struct pcase {
    int32_t cpu;
    int64_t threads, m, n, mb, nb;
  };
  const pcase cases[] = {
      {6, 1, 150, 4, 8, 1},          // 2N
      {6, 1, 150, 0, 1, 1},          // 2N = 0 -> N + 1
      {6, 4, 150, 4, 8, 4},          // block count = threads
      {6, 4, 150, 50, 100, 3},       // ... but no block shorter than N
      {6, 1, 1000, 10, 30, 1},       // past 200 rows: the tuning query's 3N
      {7, 1, 20002, 10001, 10002, 1},  // N + 1 beats the 10000 cap
  };
  for (const pcase& c : cases) {
    int64_t mb = -1, nb = -1;
    qvn::getsqr_block_params(c.cpu, c.threads, 1, c.m, c.n, &mb, &nb);
    EXPECT_EQ(mb, c.mb) << c.m << "x" << c.n;
    EXPECT_EQ(nb, c.nb) << c.m << "x" << c.n;
  }
  int64_t mb = -1, nb = -1;
  qvn::getsqr_block_params(7, 1, 1, 2000000, 5, &mb, &nb);
  EXPECT_LE(mb, 10000);
  EXPECT_GE(mb, 6);
  EXPECT_EQ(nb, 1);

  // M = 150, N = 4, MB = 8: D = 4, NSUB = 38, so T needs 4 + 38*4 + 5.
  double t[5] = {}, w = 0, a = 0;
  int64_t info = 3;
  getsqr<double>(150, 4, &a, 150, t, -1, &w, 1, &info, 8);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(t[0], 161.0);
  EXPECT_EQ(t[1], 2.0);
  EXPECT_EQ(t[2], 4.0);
  EXPECT_EQ(t[3], 8.0);
  EXPECT_EQ(t[4], 1.0);
  // A tuned MB of 3N = 30 with N = 10 and one block: NSUB = M/20 + 1.
  float ft[5] = {}, fw = 0, fa = 0;
  getsqr<float>(1000, 10, &fa, 1000, ft, 5, &fw, -1, &info, 30);
  EXPECT_EQ(ft[0], 10.0f + 51 * 10 + 5);
  EXPECT_EQ(ft[3], 30.0f);
}

// Queries, a short TSIZE, an empty matrix, a short LWORK with and without a
// work buffer: WORK(1) and T(1..5) always filled, A untouched unless the
// factorisation ran, and the buffer road's result that of a full WORK.
TEST(Tsqr, WorkspaceRoads) {
  const int64_t m = 1000, n = 10, lda = 1000;
  const sizes z = query<double>(m, n, lda);
  ASSERT_GE(z.lw, 1);
  const std::vector<double> a0 = random_matrix<double>(m, n, lda, 8);
  std::vector<double> a = a0, t(static_cast<size_t>(z.tsz), 0.0), w(static_cast<size_t>(z.lw));
  int64_t info = 5;

  getsqr<double>(m, n, a.data(), lda, t.data(), z.tsz, w.data(), -1, &info);  // LWORK query
  EXPECT_EQ(info, 0);
  EXPECT_EQ(static_cast<int64_t>(w[0]), z.lw);
  EXPECT_EQ(a, a0);

  t.assign(t.size(), 0.0);
  getsqr<double>(m, n, a.data(), lda, t.data(), 6, w.data(), z.lw, &info);
  EXPECT_EQ(info, -6);
  EXPECT_EQ(static_cast<int64_t>(t[0]), z.tsz);
  EXPECT_EQ(t[1], 2.0);
  EXPECT_EQ(a, a0);

  for (int64_t e : {int64_t{0}, int64_t{1}}) {  // M = 0, then N = 0
    const int64_t em = e == 0 ? 0 : m, en = e == 0 ? n : 0;
    w[0] = -1;
    getsqr<double>(em, en, a.data(), lda, t.data(), z.tsz, w.data(), z.lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(w[0], static_cast<double>(query<double>(em, en, lda).lw));
    EXPECT_EQ(a, a0);
  }

  std::vector<double> full = a0, tf(static_cast<size_t>(z.tsz));
  getsqr<double>(m, n, full.data(), lda, tf.data(), z.tsz, w.data(), z.lw, &info);
  ASSERT_EQ(info, 0);
  double small[2] = {0, 0};
  getsqr<double>(m, n, a.data(), lda, t.data(), z.tsz, small, 2, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a, full);
  EXPECT_EQ(t, tf);
  EXPECT_EQ(static_cast<int64_t>(small[0]), z.lw);
  EXPECT_EQ(small[1], 0.0);

  a = a0;
  const sizes zf = query<float>(m, n, lda);
  std::vector<float> af(a0.begin(), a0.end()), tfl(static_cast<size_t>(zf.tsz));
  const std::vector<float> af0 = af;
  float fsmall[2] = {0, 0};
  qvn::mem_test_fail_after(0);
  getsqr<double>(m, n, a.data(), lda, t.data(), z.tsz, small, 2, &info);
  const int64_t dinfo = info;
  getsqr<float>(m, n, af.data(), lda, tfl.data(), zf.tsz, fsmall, 1, &info);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(dinfo, -8);
  EXPECT_EQ(info, -8);
  EXPECT_EQ(a, a0);
  EXPECT_EQ(af, af0);
  EXPECT_EQ(static_cast<int64_t>(small[0]), z.lw);
  EXPECT_EQ(static_cast<int64_t>(fsmall[0]), zf.lw);
  EXPECT_EQ(tfl[1], 2.0f);
}

// A stop from the progress hook inside a sub-block's factorisation ends the
// call at once with -1002; no stop leaves INFO = 0. (The hook stays for the
// rest of the process and answers 0 after its first report.)
int g_reports = 0;
int32_t stop_at_first(const int32_t*, const int32_t*, const char*, int64_t) {
  return ++g_reports == 1 ? 1 : 0;
}
TEST(Tsqr, ProgressStopInASubBlock) {
  const shape s = {300, 40, 50, 3, 3};
  const sizes z = query<double>(s.m, s.n, s.m, s.mb, s.nb, s.threads);
  std::vector<double> a = random_matrix<double>(s.m, s.n, s.m, 5);
  std::vector<double> t(static_cast<size_t>(z.tsz)), w(static_cast<size_t>(z.lw));
  int64_t info = 0;
  qvn_test::progress_route(stop_at_first);
  getsqr<double>(s.m, s.n, a.data(), s.m, t.data(), z.tsz, w.data(), z.lw, &info, s.mb, s.nb,
                 s.threads);
  EXPECT_EQ(info, -1002);
  EXPECT_EQ(g_reports, 1);
  getsqr<double>(s.m, s.n, a.data(), s.m, t.data(), z.tsz, w.data(), z.lw, &info, s.mb, s.nb,
                 s.threads);
  EXPECT_EQ(info, 0);
  EXPECT_GT(g_reports, 2);
}

// A, T and WORK of exactly their sizes flush against guard pages, at the
// upper and the lower end; LDA = M.
TEST(Tsqr, OperandsAgainstGuardPages) {
  const shape cases[] = {{300, 40, 50, 3, 3}, {150, 4, 8, 1, 1}, {301, 40, 300, 1, 1}};
  for (const shape& s : cases)
    for (bool at_end : {true, false}) {
      const sizes z = query<double>(s.m, s.n, s.m, s.mb, s.nb, s.threads);
      const size_t na = static_cast<size_t>(s.m * s.n);
      qvn_test::guarded_array<double> ga(na, at_end), gt(static_cast<size_t>(z.tsz), at_end),
          gw(static_cast<size_t>(z.lw), at_end);
      ASSERT_TRUE(ga.g.map && gt.g.map && gw.g.map);
      const std::vector<double> a0 = random_matrix<double>(s.m, s.n, s.m, 3);
      std::copy(a0.begin(), a0.end(), ga.data);
      int64_t info = 5;
      getsqr<double>(s.m, s.n, ga.data, s.m, gt.data, z.tsz, gw.data, z.lw, &info, s.mb, s.nb,
                     s.threads);
      EXPECT_EQ(info, 0);
      EXPECT_LT(gram_error<double>(s.m, s.n, a0.data(), ga.data, s.m), 4.0);
    }
}

// ---- applying Q --------------------------------------------------------------------------------

template <class T>
void apply(const char* side, const char* trans, int64_t m, int64_t n, int64_t k, const T* a,
           int64_t lda, const T* t, T* c, int64_t ldc, T* work, int64_t lwork, int64_t* info) {
  const int64_t tsize = 0;
  if constexpr (sizeof(T) == 8)
    qvn::dgetsqr_apply_q(side, trans, &m, &n, &k, a, &lda, t, &tsize, c, &ldc, work, &lwork, info);
  else
    qvn::sgetsqr_apply_q(side, trans, &m, &n, &k, a, &lda, t, &tsize, c, &ldc, work, &lwork, info);
}
template <class T>
int64_t apply_size(const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
                   int64_t lda, const T* t, int64_t ldc) {
  T w = 0, a = 0, c = 0;
  int64_t info = 4;
  apply<T>(side, trans, m, n, k, &a, lda, t, &c, ldc, &w, -1, &info);
  EXPECT_EQ(info, 0);
  return static_cast<int64_t>(w);
}
// C := op(Q)*C or C*op(Q) with a WORK of the size asked for.
template <class T>
void apply_sized(const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
                 const T* a, int64_t lda, const T* t, T* c, int64_t ldc) {
  std::vector<T> w(static_cast<size_t>(apply_size<T>(side, trans, m, n, k, lda, t, ldc)));
  int64_t info = 4;
  apply<T>(side, trans, m, n, k, a, lda, t, c, ldc, w.data(), static_cast<int64_t>(w.size()),
           &info);
  EXPECT_EQ(info, 0);
}

template <class T>
struct factored {
  std::vector<T> a0, a, t;
};
template <class T>
factored<T> factor(const shape& s, int64_t lda, uint32_t seed) {
  const sizes z = query<T>(s.m, s.n, lda, s.mb, s.nb, s.threads);
  factored<T> f;
  f.a0 = random_matrix<T>(s.m, s.n, lda, seed);
  f.a = f.a0;
  f.t.assign(static_cast<size_t>(z.tsz), T(0));
  std::vector<T> w(static_cast<size_t>(z.lw));
  int64_t info = 5;
  getsqr<T>(s.m, s.n, f.a.data(), lda, f.t.data(), z.tsz, w.data(), z.lw, &info, s.mb, s.nb,
            s.threads);
  EXPECT_EQ(info, 0);
  return f;
}

// Q's first N columns from Q*[I; 0]: |A - Q*R|_F / (|A|_F * M * eps) and
// |Q^T*Q - I|_F / (M * eps) in long double.
template <class T>
void thin_q_checks(double limit) {
  for (const shape& s : k_shapes) {
    const int64_t lda = s.m + 2, ldq = s.m + 1;
    const factored<T> f = factor<T>(s, lda, static_cast<uint32_t>(3 * s.m + s.n));
    std::vector<T> q(static_cast<size_t>(ldq * s.n), T(0));
    for (int64_t i = 0; i < s.n; ++i) q[i + i * ldq] = 1;
    apply_sized<T>("L", "N", s.m, s.n, s.n, f.a.data(), lda, f.t.data(), q.data(), ldq);
    long double num = 0, den = 0, orth = 0;
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.m; ++i) {
        long double x = f.a0[i + j * lda];
        den += x * x;
        for (int64_t l = 0; l <= j; ++l)
          x -= static_cast<long double>(q[i + l * ldq]) * f.a[l + j * lda];
        num += x * x;
      }
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.n; ++i) {
        long double x = i == j ? -1.0L : 0.0L;
        for (int64_t l = 0; l < s.m; ++l)
          x += static_cast<long double>(q[l + i * ldq]) * q[l + j * ldq];
        orth += x * x;
      }
    const long double eps = std::numeric_limits<T>::epsilon();
    EXPECT_LT(static_cast<double>(std::sqrt(num / den) / (s.m * eps)), limit)
        << s.m << "x" << s.n << " mb " << s.mb << " nb " << s.nb;
    EXPECT_LT(static_cast<double>(std::sqrt(orth) / (s.m * eps)), limit)
        << s.m << "x" << s.n << " mb " << s.mb << " nb " << s.nb;
  }
}

TEST(TsqrApply, FormedQReproducesA) {
  thin_q_checks<double>(1.0);
  thin_q_checks<float>(1.0);
}

// The whole M by M Q from Q*I; then every side and transposition applied
// to a random C against the product with that Q, and Q^T after Q giving C
// back.
template <class T>
void every_side_and_trans(const shape& s, double limit) {
  const int64_t m = s.m, n = s.n, lda = m, c_other = 5;
  const factored<T> f = factor<T>(s, lda, 21);
  std::vector<T> q(static_cast<size_t>(m * m), T(0));
  for (int64_t i = 0; i < m; ++i) q[i + i * m] = 1;
  apply_sized<T>("L", "N", m, m, n, f.a.data(), lda, f.t.data(), q.data(), m);
  const long double eps = std::numeric_limits<T>::epsilon();
  for (const char* side : {"L", "R"})
    for (const char* trans : {"N", "T"}) {
      const bool left = side[0] == 'L', tr = trans[0] == 'T';
      const int64_t cm = left ? m : c_other, cn = left ? c_other : m, ldc = cm + 1;
      const std::vector<T> c0 = random_matrix<T>(cm, cn, ldc, 9);
      std::vector<T> c = c0;
      apply_sized<T>(side, trans, cm, cn, n, f.a.data(), lda, f.t.data(), c.data(), ldc);
      long double err = 0, ref = 0;
      for (int64_t j = 0; j < cn; ++j)
        for (int64_t i = 0; i < cm; ++i) {
          long double x = 0;
          for (int64_t l = 0; l < m; ++l) {
            const long double qv = left ? (tr ? q[l + i * m] : q[i + l * m])
                                        : (tr ? q[j + l * m] : q[l + j * m]);
            x += qv * (left ? c0[l + j * ldc] : c0[i + l * ldc]);
          }
          err += (x - c[i + j * ldc]) * (x - c[i + j * ldc]);
          ref += x * x;
        }
      EXPECT_LT(static_cast<double>(std::sqrt(err / ref) / (m * eps)), limit)
          << side << trans << " " << m << "x" << n << " nb " << s.nb;
      for (int64_t i = cm; i < ldc; ++i) EXPECT_EQ(c[i], c0[i]) << "padding";
      apply_sized<T>(side, tr ? "N" : "T", cm, cn, n, f.a.data(), lda, f.t.data(), c.data(), ldc);
      long double back = 0;
      for (size_t i = 0; i < c.size(); ++i)
        back += (static_cast<long double>(c[i]) - c0[i]) * (c[i] - c0[i]);
      EXPECT_LT(static_cast<double>(std::sqrt(back) / (m * eps)), limit * 10)
          << side << trans << " round trip";
    }
}

TEST(TsqrApply, EverySideAndTransposition) {
  every_side_and_trans<double>({300, 40, 50, 3, 3}, 1.0);
  every_side_and_trans<double>({70, 7, 8, 4, 4}, 1.0);
  every_side_and_trans<float>({150, 4, 8, 1, 1}, 1.0);
}

// The query, an empty C, a short LWORK with a buffer (the same C as a full
// WORK) and without one (-13, C untouched).
TEST(TsqrApply, WorkspaceRoads) {
  const shape s = {300, 40, 50, 3, 3};
  const factored<double> f = factor<double>(s, s.m, 2);
  const int64_t cn = 6;
  const std::vector<double> c0 = random_matrix<double>(s.m, cn, s.m, 4);
  std::vector<double> c = c0;
  const int64_t lw = apply_size<double>("L", "T", s.m, cn, s.n, s.m, f.t.data(), s.m);
  ASSERT_GT(lw, 1);
  std::vector<double> w(static_cast<size_t>(lw), -2.0);
  int64_t info = 4;
  for (int64_t e = 0; e < 3; ++e) {  // M = 0, N = 0, K = 0
    w[0] = -2;
    apply<double>("L", "T", e == 0 ? 0 : s.m, e == 1 ? 0 : cn, e == 2 ? 0 : s.n, f.a.data(),
                  s.m, f.t.data(), c.data(), s.m, w.data(), lw, &info);
    EXPECT_EQ(info, 0);
    EXPECT_GE(w[0], 1.0);
    EXPECT_EQ(c, c0);
  }
  std::vector<double> full = c0;
  apply<double>("L", "T", s.m, cn, s.n, f.a.data(), s.m, f.t.data(), full.data(), s.m, w.data(),
                lw, &info);
  ASSERT_EQ(info, 0);
  EXPECT_EQ(static_cast<int64_t>(w[0]), lw);
  double small[2] = {0, 0};
  apply<double>("L", "T", s.m, cn, s.n, f.a.data(), s.m, f.t.data(), c.data(), s.m, small, 1,
                &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(c, full);
  EXPECT_EQ(static_cast<int64_t>(small[0]), lw);
  EXPECT_EQ(small[1], 0.0);

  c = c0;
  const factored<float> ff = factor<float>(s, s.m, 2);
  std::vector<float> fc(c0.begin(), c0.end());
  const std::vector<float> fc0 = fc;
  float fsmall = 0;
  qvn::mem_test_fail_after(0);
  apply<double>("R", "N", cn, s.m, s.n, f.a.data(), s.m, f.t.data(), c.data(), cn, small, 1,
                &info);
  const int64_t dinfo = info;
  apply<float>("L", "N", s.m, cn, s.n, ff.a.data(), s.m, ff.t.data(), fc.data(), s.m, &fsmall, 1,
               &info);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(dinfo, -13);
  EXPECT_EQ(info, -13);
  EXPECT_EQ(c, c0);
  EXPECT_EQ(fc, fc0);
  EXPECT_EQ(static_cast<int64_t>(small[0]),
            apply_size<double>("R", "N", cn, s.m, s.n, s.m, f.t.data(), cn));
  EXPECT_GE(fsmall, 1.0f);
}

// A, T, C and WORK of exactly their sizes against guard pages, every side
// and transposition, LDA = M and LDC = the rows of C.
TEST(TsqrApply, OperandsAgainstGuardPages) {
  const shape s = {150, 4, 8, 1, 1};
  const factored<double> f = factor<double>(s, s.m, 6);
  qvn_test::guarded_array<double> ga(f.a.size(), true), gt(f.t.size(), true);
  ASSERT_TRUE(ga.g.map && gt.g.map);
  std::copy(f.a.begin(), f.a.end(), ga.data);
  std::copy(f.t.begin(), f.t.end(), gt.data);
  for (const char* side : {"L", "R"})
    for (const char* trans : {"N", "T"}) {
      const bool left = side[0] == 'L';
      const int64_t cm = left ? s.m : 3, cn = left ? 3 : s.m;
      const int64_t lw = apply_size<double>(side, trans, cm, cn, s.n, s.m, gt.data, cm);
      qvn_test::guarded_array<double> gc(static_cast<size_t>(cm * cn), true),
          gw(static_cast<size_t>(lw), true);
      ASSERT_TRUE(gc.g.map && gw.g.map);
      const std::vector<double> c0 = random_matrix<double>(cm, cn, cm, 1);
      std::copy(c0.begin(), c0.end(), gc.data);
      std::vector<double> ref = c0;
      apply_sized<double>(side, trans, cm, cn, s.n, f.a.data(), s.m, f.t.data(), ref.data(), cm);
      int64_t info = 4;
      apply<double>(side, trans, cm, cn, s.n, ga.data, s.m, gt.data, gc.data, cm, gw.data, lw,
                    &info);
      EXPECT_EQ(info, 0);
      EXPECT_TRUE(std::equal(ref.begin(), ref.end(), gc.data)) << side << trans;
    }
}

}  // namespace

}  // namespace test_qr_tsqr
