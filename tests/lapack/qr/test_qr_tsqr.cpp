// The tall-skinny QR: R checked through A^T*A = R^T*R in long double for
// shapes across sub-block and block boundaries, the T header and the sizes,
// the workspace query and the short-TSIZE and short-LWORK roads (with and
// without a work buffer), the tuned parameters, and the operands against
// guard pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lapack/qr/qr.h"
#include "lapack/qr/tsqr.h"
#include "qr_check.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"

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

}  // namespace
