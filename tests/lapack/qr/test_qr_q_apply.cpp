// Applying Q without forming it: every side and transposition of the QR and
// LQ members against the product with Q built in long double, the panel
// split, the workspace answers and roads, and argument errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "qr_check.h"
#include "runtime/mem.h"
#include "support/child.h"

namespace test_qr_q_apply {

namespace {

using qr_test::random_matrix;
using ld = long double;

template <class T>
void orm(bool lq, const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
         const T* a, int64_t lda, const T* tau, T* c, int64_t ldc, T* work, int64_t lwork,
         int64_t* info) {
  if constexpr (sizeof(T) == 8)
    (lq ? qvn::DORMLQ : qvn::DORMQR)(side, trans, &m, &n, &k, a, &lda, tau, c, &ldc, work,
                                     &lwork, info, 1, 1);
  else
    (lq ? qvn::SORMLQ : qvn::SORMQR)(side, trans, &m, &n, &k, a, &lda, tau, c, &ldc, work,
                                     &lwork, info, 1, 1);
}

template <class T>
void orm2(bool lq, const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
          const T* a, int64_t lda, const T* tau, T* c, int64_t ldc, T* work, int64_t* info) {
  if constexpr (sizeof(T) == 8)
    (lq ? qvn::DORML2 : qvn::DORM2R)(side, trans, &m, &n, &k, a, &lda, tau, c, &ldc, work,
                                     info, 1, 1);
  else
    (lq ? qvn::SORML2 : qvn::SORM2R)(side, trans, &m, &n, &k, a, &lda, tau, c, &ldc, work,
                                     info, 1, 1);
}

template <class T>
int64_t tuned_nb(bool lq, const char* side, const char* trans, int64_t m, int64_t n, int64_t k) {
  const int64_t ispec = 1, n4 = -1;
  const char opts[2] = {side[0], trans[0]};
  const char* name = sizeof(T) == 8 ? (lq ? "DORMLQ" : "DORMQR") : (lq ? "SORMLQ" : "SORMQR");
  return qvn::ILAENV(&ispec, name, opts, &m, &n, &k, &n4, 6, 2);
}

// K reflectors of order NQ from a QR factorisation, stored as columns (QR)
// or, transposed, as rows (LQ), with LDA of the layout.
template <class T>
struct reflectors {
  std::vector<T> a, tau;
  int64_t lda;
};
template <class T>
reflectors<T> make_reflectors(bool lq, int64_t nq, int64_t k, uint32_t seed) {
  std::vector<T> f = random_matrix<T>(nq, k, nq, seed), tau(static_cast<size_t>(k));
  int64_t lwork = nq * 64 + 64, info = 0;
  std::vector<T> w(static_cast<size_t>(lwork));
  if constexpr (sizeof(T) == 8)
    qvn::DGEQRF(&nq, &k, f.data(), &nq, tau.data(), w.data(), &lwork, &info);
  else
    qvn::SGEQRF(&nq, &k, f.data(), &nq, tau.data(), w.data(), &lwork, &info);
  if (!lq) return {f, tau, nq};
  const int64_t lda = k + 2;
  std::vector<T> r(static_cast<size_t>(lda * nq), T(9));
  for (int64_t j = 0; j < k; ++j)
    for (int64_t i = 0; i < nq; ++i) r[j + i * lda] = f[i + j * nq];
  return {r, tau, lda};
}

// The explicit NQ by NQ Q of the stored reflectors, in long double.
template <class T>
std::vector<ld> explicit_q(bool lq, int64_t nq, int64_t k, const reflectors<T>& r) {
  std::vector<ld> q(static_cast<size_t>(nq * nq), 0), v(static_cast<size_t>(nq));
  for (int64_t i = 0; i < nq; ++i) q[i + i * nq] = 1;
  for (int64_t s = 0; s < k; ++s) {  // QR: H(1)*(...(H(K)*I)); LQ: H(K)*(...(H(1)*I))
    const int64_t i = lq ? s : k - 1 - s;
    for (int64_t l = 0; l < nq; ++l)
      v[l] = l < i ? 0 : l == i ? 1 : (lq ? r.a[i + l * r.lda] : r.a[l + i * r.lda]);
    for (int64_t j = 0; j < nq; ++j) {
      ld d = 0;
      for (int64_t l = i; l < nq; ++l) d += v[l] * q[l + j * nq];
      d *= r.tau[i];
      for (int64_t l = i; l < nq; ++l) q[l + j * nq] -= d * v[l];
    }
  }
  return q;
}

template <class T>
void against_explicit(bool lq, const char* side, const char* trans, int64_t m, int64_t n,
                      int64_t k) {
  const bool left = side[0] == 'L' || side[0] == 'l', tr = trans[0] == 'T' || trans[0] == 't';
  const int64_t nq = left ? m : n, ldc = m + 1;
  const reflectors<T> r = make_reflectors<T>(lq, nq, k, static_cast<uint32_t>(m + 3 * n + k));
  const std::vector<ld> q = explicit_q<T>(lq, nq, k, r);
  const std::vector<T> c0 = random_matrix<T>(m, n, ldc, 5);
  std::vector<T> c = c0, a = r.a;
  T wq = 0;
  int64_t info = 5;
  orm<T>(lq, side, trans, m, n, k, a.data(), r.lda, r.tau.data(), c.data(), ldc, &wq, -1, &info);
  const int64_t lwork = static_cast<int64_t>(wq);
  const int64_t nb = tuned_nb<T>(lq, side, trans, m, n, k);
  EXPECT_EQ(lwork, nb * (k + (left ? n : m)));
  std::vector<T> work(static_cast<size_t>(lwork));
  orm<T>(lq, side, trans, m, n, k, a.data(), r.lda, r.tau.data(), c.data(), ldc, work.data(),
         lwork, &info);
  ASSERT_EQ(info, 0);
  EXPECT_EQ(std::memcmp(a.data(), r.a.data(), a.size() * sizeof(T)), 0);
  auto qe = [&](int64_t i, int64_t j) { return tr ? q[j + i * nq] : q[i + j * nq]; };
  ld err = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * nq)) continue;
      ld s = 0;
      if (left)
        for (int64_t l = 0; l < m; ++l) s += qe(i, l) * c0[l + j * ldc];
      else
        for (int64_t l = 0; l < n; ++l) s += static_cast<ld>(c0[i + l * ldc]) * qe(l, j);
      err = std::max(err, std::fabs(s - c[i + j * ldc]));
    }
  EXPECT_LT(err, 4 * nq * std::numeric_limits<T>::epsilon())
      << (lq ? "LQ " : "QR ") << side << trans << " " << m << "x" << n << " k=" << k;
}

// NW = 300: two panels (256 + 44) each receiving every block; K = 40 makes
// several blocks; K = 5 stays below the block size (unblocked inside).
TEST(QrApplyQ, AgainstExplicitQ) {
  for (bool lq : {false, true})
    for (const char* side : {"L", "R"})
      for (const char* trans : {"N", "T"}) {
        const bool left = side[0] == 'L';
        against_explicit<double>(lq, side, trans, left ? 70 : 300, left ? 300 : 70, 40);
        against_explicit<float>(lq, side, trans, left ? 90 : 33, left ? 33 : 90, 5);
      }
  against_explicit<double>(false, "l", "t", 130, 140, 130);
  against_explicit<float>(true, "r", "n", 20, 150, 140);
}

// The roads of the blocked routines: LWORK = NW with a buffer gives the
// optimal-workspace result bitwise and writes only WORK(1); refused, or
// with the block size not below K, the unblocked result bitwise.
template <class T>
void roads(bool lq, const char* side, const char* trans) {
  const bool left = side[0] == 'L';
  const int64_t m = left ? 100 : 80, n = left ? 80 : 100, k = 60, nq = 100, nw = 80, ldc = 100;
  const reflectors<T> r = make_reflectors<T>(lq, nq, k, 21);
  const std::vector<T> c0 = random_matrix<T>(m, n, ldc, 22);
  const int64_t nb = tuned_nb<T>(lq, side, trans, m, n, k), opt = nb * (k + nw);
  std::vector<T> full = c0, unb = c0, w(static_cast<size_t>(opt)), w2(nw);
  int64_t info = 0;
  orm<T>(lq, side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), full.data(), ldc, w.data(),
         opt, &info);
  orm2<T>(lq, side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), unb.data(), ldc, w2.data(),
          &info);
  ASSERT_NE(std::memcmp(full.data(), unb.data(), full.size() * sizeof(T)), 0);
  for (bool refuse : {false, true}) {
    std::vector<T> c = c0, ws(nw, T(-1));
    if (refuse) qvn::mem_test_fail_after(0);
    orm<T>(lq, side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), c.data(), ldc, ws.data(),
           nw, &info);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(std::memcmp(c.data(), (refuse ? unb : full).data(), c.size() * sizeof(T)), 0)
        << side << trans << refuse;
    EXPECT_EQ(ws[0], static_cast<T>(opt));
    if (!refuse) {
      EXPECT_EQ(ws[nw - 1], T(-1));
    }
  }
  // No reflectors: C untouched, WORK(1) = 1 and nothing else.
  T w1[2] = {-1, -1};
  std::vector<T> c = c0;
  orm<T>(lq, side, trans, m, n, 0, r.a.data(), r.lda, r.tau.data(), c.data(), ldc, w1, 2 * nw,
         &info);
  EXPECT_EQ(w1[0], T(1));
  EXPECT_EQ(w1[1], T(-1));
  EXPECT_EQ(std::memcmp(c.data(), c0.data(), c.size() * sizeof(T)), 0);
}

TEST(QrApplyQ, WorkspaceRoads) {
  for (bool lq : {false, true})
    for (const char* side : {"L", "R"}) {
      roads<double>(lq, side, "N");
      roads<float>(lq, side, "T");
    }
}

TEST(QrApplyQ, ArgumentErrors) {
  struct bad {
    bool lq;
    const char *side, *trans;
    int64_t m, n, k, lda, ldc, lwork, pos;
  };
  const bad cases[] = {
      {false, "X", "N", 4, 3, 2, 4, 4, 9, 1},  {false, "L", "C", 4, 3, 2, 4, 4, 9, 2},
      {true, "R", "N", -1, 3, 2, 2, 1, 9, 3},  {false, "R", "T", 4, -1, 0, 1, 4, 9, 4},
      {false, "L", "N", 4, 3, 5, 4, 4, 9, 5},  {true, "R", "T", 4, 3, 4, 4, 4, 9, 5},
      {false, "L", "N", 4, 3, 2, 3, 4, 9, 7},  {true, "L", "N", 4, 3, 2, 1, 4, 9, 7},
      {false, "L", "T", 4, 3, 2, 4, 3, 9, 10}, {true, "r", "t", 4, 3, 2, 2, 4, 3, 12}};
  for (const bad& b : cases) {
    for (bool blocked : {true, false}) {
      if (!blocked && b.pos == 12) continue;
      const char* name = blocked ? (b.lq ? "DORMLQ" : "DORMQR") : (b.lq ? "DORML2" : "DORM2R");
      const auto run = qvn_test::run_in_child([&] {
        qvn::xerbla_install_default(qvn::xerbla_default_call);
        double buf[32];
        for (double& x : buf) x = 2.0;
        int64_t info = 0;
        if (blocked)
          orm<double>(b.lq, b.side, b.trans, b.m, b.n, b.k, buf, b.lda, buf, buf, b.ldc, buf,
                      b.lwork, &info);
        else
          orm2<double>(b.lq, b.side, b.trans, b.m, b.n, b.k, buf, b.lda, buf, buf, b.ldc, buf,
                       &info);
        bool same = true;
        for (double x : buf) same = same && x == 2.0;
        std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
      });
      char want[160];
      std::snprintf(want, sizeof want,
                    "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\n"
                    "info=%lld same=1",
                    static_cast<long long>(b.pos), name, static_cast<long long>(-b.pos));
      EXPECT_EQ(run.out, want);
    }
  }
  // An LQ member takes LDA = max(1, K) below NQ; a query answers untouched.
  double a[8] = {}, tau[2] = {}, c[40] = {}, w = 0;
  int64_t info = 5;
  orm<double>(true, "L", "N", 8, 5, 2, a, 2, tau, c, 8, &w, -1, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(w, static_cast<double>(std::max<int64_t>(1, tuned_nb<double>(true, "L", "N", 8, 5, 2) * 7)));
}

}  // namespace

}  // namespace test_qr_q_apply
