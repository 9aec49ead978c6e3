// The single-complex Q routines: CUNGQR and CUNMQR against Q built in long
// double from random unitary reflectors, their workspace roads, and the
// checks of CUNM2R/CUNMQR/CUNG2R.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "entry/diag.h"
#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/ung_unm.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/sanitized.h"

namespace test_qr_q_complex {

namespace {

using cld = std::complex<long double>;

// K reflectors of order NQ stored below the diagonal of an NQ by NCOL array
// (complex pairs), tau = (1 - e^{i theta}) / |v|^2 so each H is unitary;
// everything else in the array random.
struct refl {
  std::vector<float> a, tau;
  int64_t lda;
};
refl make(int64_t nq, int64_t ncol, int64_t k, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  refl r;
  r.lda = nq + 1;
  r.a.resize(static_cast<size_t>(2 * r.lda * std::max<int64_t>(1, ncol)));
  for (float& x : r.a) x = static_cast<float>(u(g));
  r.tau.assign(static_cast<size_t>(2 * std::max<int64_t>(1, k)), 0.0f);
  for (int64_t i = 0; i < k; ++i) {
    long double s = 1;
    for (int64_t l = i + 1; l < nq; ++l) {
      const float* e = &r.a[2 * (l + i * r.lda)];
      s += static_cast<long double>(e[0]) * e[0] + static_cast<long double>(e[1]) * e[1];
    }
    const long double th = 3.0L * u(g);
    r.tau[2 * i] = static_cast<float>((1 - std::cos(th)) / s);
    r.tau[2 * i + 1] = static_cast<float>(-std::sin(th) / s);
  }
  return r;
}

// Q = H(1)*...*H(K), NQ by NQ.
std::vector<cld> explicit_q(int64_t nq, int64_t k, const refl& r) {
  std::vector<cld> q(static_cast<size_t>(nq * nq)), v(static_cast<size_t>(nq));
  for (int64_t i = 0; i < nq; ++i) q[i + i * nq] = 1;
  for (int64_t i = k - 1; i >= 0; --i) {
    for (int64_t l = 0; l < nq; ++l)
      v[l] = l < i ? cld(0) : l == i ? cld(1)
                                     : cld(r.a[2 * (l + i * r.lda)], r.a[2 * (l + i * r.lda) + 1]);
    const cld t(r.tau[2 * i], r.tau[2 * i + 1]);
    for (int64_t j = 0; j < nq; ++j) {
      cld d = 0;
      for (int64_t l = i; l < nq; ++l) d += std::conj(v[l]) * q[l + j * nq];
      d *= t;
      for (int64_t l = i; l < nq; ++l) q[l + j * nq] -= d * v[l];
    }
  }
  return q;
}

int64_t tuned(const char* name, const char* opts, int64_t olen, int64_t m, int64_t n, int64_t k) {
  const int64_t ispec = 1, n4 = -1;
  return qvn::ILAENV(&ispec, name, opts, &m, &n, &k, &n4, 6, olen);
}

void cungqr(int64_t m, int64_t n, int64_t k, float* a, int64_t lda, const float* tau,
            float* work, int64_t lwork, int64_t* info) {
  qvn::CUNGQR(&m, &n, &k, a, &lda, tau, work, &lwork, info);
}

TEST(QrComplexQ, FormAgainstExplicit) {
  struct shape {
    int64_t m, n, k;
  };
  for (const shape& s : {shape{100, 100, 100}, shape{300, 40, 40}, shape{130, 90, 70},
                         shape{33, 33, 33}, shape{2, 2, 2}, shape{60, 12, 0}}) {
    const refl r = make(s.m, s.n, s.k, static_cast<uint32_t>(s.m + s.n + s.k));
    const std::vector<cld> q = explicit_q(s.m, s.k, r);
    float wq[2] = {-1, -1};
    int64_t info = 5;
    cungqr(s.m, s.n, s.k, nullptr, r.lda, nullptr, wq, -1, &info);
    const int64_t opt = std::max<int64_t>(s.n, static_cast<int64_t>(wq[0]));
    EXPECT_EQ(wq[1], 0.0f);
    std::vector<float> a = r.a, w(static_cast<size_t>(2 * opt));
    cungqr(s.m, s.n, s.k, a.data(), r.lda, r.tau.data(), w.data(), opt, &info);
    ASSERT_EQ(info, 0);
    long double err = 0;
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.m; ++i)
        err = std::max(err, std::abs(q[i + j * s.m] - cld(a[2 * (i + j * r.lda)],
                                                          a[2 * (i + j * r.lda) + 1])));
    EXPECT_LT(err, 8 * s.m * std::numeric_limits<float>::epsilon()) << s.m << "x" << s.n;
  }
}

// Blocked road: a work buffer for LWORK = N gives the optimal result
// bitwise; refused, the unblocked result bitwise; WORK(1) = (NB * N, 0).
TEST(QrComplexQ, FormShortWorkspace) {
  const int64_t m = 120, n = 100, k = 100;
  const refl r = make(m, n, k, 41);
  const int64_t nb = tuned("CUNGQR", " ", 1, m, n, k), opt = nb * n;
  ASSERT_LT(nb, k - 32);
  std::vector<float> full = r.a, w(static_cast<size_t>(2 * opt)), unb = r.a;
  int64_t info = 0;
  cungqr(m, n, k, full.data(), r.lda, r.tau.data(), w.data(), opt, &info);
  qvn::CUNG2R(&m, &n, &k, unb.data(), &r.lda, r.tau.data(), w.data(), &info);
  ASSERT_NE(std::memcmp(full.data(), unb.data(), full.size() * sizeof(float)), 0);
  for (bool refuse : {false, true}) {
    std::vector<float> a = r.a, ws(static_cast<size_t>(2 * n), -1.0f);
    if (refuse) qvn::mem_test_fail_after(0);
    cungqr(m, n, k, a.data(), r.lda, r.tau.data(), ws.data(), n, &info);
    qvn::mem_test_fail_after(-1);
    EXPECT_EQ(std::memcmp(a.data(), (refuse ? unb : full).data(), a.size() * sizeof(float)), 0)
        << refuse;
    EXPECT_EQ(ws[0], static_cast<float>(opt));
    EXPECT_EQ(ws[1], 0.0f);
  }
}

void cunmqr(const char* side, const char* trans, int64_t m, int64_t n, int64_t k,
            const float* a, int64_t lda, const float* tau, float* c, int64_t ldc, float* work,
            int64_t lwork, int64_t* info) {
  qvn::CUNMQR(side, trans, &m, &n, &k, a, &lda, tau, c, &ldc, work, &lwork, info, 1, 1);
}

// Every side and transposition against the explicit product; NW = 300
// splits C into panels of 256 and 44; K = 40 makes two blocks of 32.
TEST(QrComplexQ, ApplyAgainstExplicit) {
  for (const char* side : {"L", "R"})
    for (const char* trans : {"N", "C"}) {
      const bool left = side[0] == 'L', ct = trans[0] == 'C';
      for (int64_t k : {int64_t{40}, int64_t{7}}) {
        const int64_t m = left ? 70 : 300, n = left ? 300 : 70, nq = 70, ldc = m + 1;
        const refl r = make(nq, k, k, static_cast<uint32_t>(k + (left ? 1 : 2) + (ct ? 4 : 8)));
        const std::vector<cld> q = explicit_q(nq, k, r);
        std::mt19937 g(9);
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<float> c0(static_cast<size_t>(2 * ldc * n));
        for (float& x : c0) x = u(g);
        std::vector<float> c = c0, wq(2);
        int64_t info = 5;
        cunmqr(side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), c.data(), ldc, wq.data(),
               -1, &info);
        const int64_t nb = tuned("CUNMQR", (std::string(side) + trans).c_str(), 2, m, n, k);
        EXPECT_EQ(wq[0], static_cast<float>(nb * (k + (left ? n : m))));
        const int64_t opt = static_cast<int64_t>(wq[0]);
        std::vector<float> w(static_cast<size_t>(2 * opt));
        cunmqr(side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), c.data(), ldc, w.data(),
               opt, &info);
        ASSERT_EQ(info, 0);
        auto qe = [&](int64_t i, int64_t j) { return ct ? std::conj(q[j + i * nq]) : q[i + j * nq]; };
        auto ce = [&](int64_t i, int64_t j) {
          return cld(c0[2 * (i + j * ldc)], c0[2 * (i + j * ldc) + 1]);
        };
        long double err = 0;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            if (!qvn_test::check_entry(i, j, m, n, m * n * nq)) continue;
            cld s = 0;
            if (left)
              for (int64_t l = 0; l < m; ++l) s += qe(i, l) * ce(l, j);
            else
              for (int64_t l = 0; l < n; ++l) s += ce(i, l) * qe(l, j);
            err = std::max(err, std::abs(s - cld(c[2 * (i + j * ldc)], c[2 * (i + j * ldc) + 1])));
          }
        EXPECT_LT(err, 8 * nq * std::numeric_limits<float>::epsilon())
            << side << trans << " k=" << k;
        // Short LWORK: bitwise the optimal result with a buffer, the
        // unblocked one without.
        std::vector<float> unb = c0, w2(static_cast<size_t>(2 * nq + 2 * 300));
        qvn::CUNM2R(side, trans, &m, &n, &k, r.a.data(), &r.lda, r.tau.data(), unb.data(), &ldc,
                    w2.data(), &info, 1, 1);
        for (bool refuse : {false, true}) {
          std::vector<float> cc = c0, ws(static_cast<size_t>(2 * (left ? n : m)), -1.0f);
          if (refuse) qvn::mem_test_fail_after(0);
          cunmqr(side, trans, m, n, k, r.a.data(), r.lda, r.tau.data(), cc.data(), ldc,
                 ws.data(), left ? n : m, &info);
          qvn::mem_test_fail_after(-1);
          const bool blocked = k > nb && !refuse;
          EXPECT_EQ(std::memcmp(cc.data(), (blocked ? c : unb).data(), cc.size() * 4), 0)
              << side << trans << " k=" << k << " refuse=" << refuse;
          EXPECT_EQ(ws[0], static_cast<float>(opt));
          EXPECT_EQ(ws[1], 0.0f);
        }
      }
    }
}

TEST(QrComplexQ, ArgumentErrors) {
  struct bad {
    const char* name;
    const char *side, *trans;
    int64_t m, n, k, lda, pos;
  };
  for (const bad& b : {bad{"CUNMQR", "L", "T", 4, 3, 2, 4, 2}, bad{"CUNM2R", "R", "T", 4, 3, 2, 3, 2},
                       bad{"CUNMQR", "R", "C", 4, 3, 2, 2, 7}, bad{"CUNG2R", "", "", 3, 4, 0, 3, 2}}) {
    const auto run = qvn_test::run_in_child([&] {
      qvn::xerbla_install_default(qvn::xerbla_default_call);
      float buf[64];
      for (float& x : buf) x = 2.0f;
      int64_t info = 0, lwork = 20;
      const std::string nm = b.name;
      if (nm == "CUNMQR")
        qvn::CUNMQR(b.side, b.trans, &b.m, &b.n, &b.k, buf, &b.lda, buf, buf, &b.m, buf, &lwork,
                    &info, 1, 1);
      else if (nm == "CUNM2R")
        qvn::CUNM2R(b.side, b.trans, &b.m, &b.n, &b.k, buf, &b.lda, buf, buf, &b.m, buf, &info, 1,
                    1);
      else
        qvn::CUNGQR(&b.m, &b.n, &b.k, buf, &b.lda, buf, buf, &lwork, &info);
      bool same = true;
      for (float x : buf) same = same && x == 2.0f;
      std::printf("info=%lld same=%d", static_cast<long long>(info), same ? 1 : 0);
    });
    char want[160];
    std::snprintf(want, sizeof want,
                  "\nOrvex QVN ERROR: Parameter %lld was incorrect on entry to %s.\ninfo=%lld same=1",
                  static_cast<long long>(b.pos), b.name, static_cast<long long>(-b.pos));
    EXPECT_EQ(run.out, want);
  }
}

// The complex block reflector in all eight storage, direction and side
// cases, both transpositions, against I - V*T*V^H built in long double. V
// holds junk where the unit triangle is implied and the zeros belong, to
// show those are never read.
TEST(QrComplexQ, BlockReflectorAllCases) {
  std::mt19937 g(5);
  std::uniform_real_distribution<float> u(-1, 1);
  const int64_t k = 5;
  for (bool cols : {true, false})
    for (bool fwd : {true, false})
      for (bool left : {true, false})
        for (bool ct : {false, true}) {
          const int64_t m = left ? 9 : 4, n = left ? 4 : 9, p = left ? m : n;
          const int64_t ldv = cols ? p + 1 : k + 1, ldt = k + 2, ldc = m + 1;
          const int64_t ldw = (left ? n : m) + 1;
          std::vector<float> v(static_cast<size_t>(2 * ldv * (cols ? k : p))),
              t(static_cast<size_t>(2 * ldt * k)), c0(static_cast<size_t>(2 * ldc * n)),
              w(static_cast<size_t>(2 * ldw * k));
          for (float& x : v) x = u(g);
          for (float& x : t) x = u(g);
          for (float& x : c0) x = u(g);
          // Column j of the logical V (p by k), unit at position j or p-k+j.
          auto vel = [&](int64_t r, int64_t j) -> cld {
            const int64_t unit = fwd ? j : p - k + j;
            if (r == unit) return 1;
            if (fwd ? r < unit : r > unit) return 0;
            const float* e = cols ? &v[2 * (r + j * ldv)] : &v[2 * (j + r * ldv)];
            return cols ? cld(e[0], e[1]) : cld(e[0], -e[1]);  // rows hold V^H
          };
          auto tel = [&](int64_t i, int64_t j) -> cld {
            if (fwd ? i > j : i < j) return 0;
            return cld(t[2 * (i + j * ldt)], t[2 * (i + j * ldt) + 1]);
          };
          std::vector<cld> h(static_cast<size_t>(p * p));
          for (int64_t i = 0; i < p; ++i)
            for (int64_t j = 0; j < p; ++j) {
              cld s = i == j ? 1 : 0;
              for (int64_t a = 0; a < k; ++a)
                for (int64_t b = 0; b < k; ++b) s -= vel(i, a) * tel(a, b) * std::conj(vel(j, b));
              h[i + j * p] = s;
            }
          auto op = [&](int64_t i, int64_t j) { return ct ? std::conj(h[j + i * p]) : h[i + j * p]; };
          std::vector<float> c = c0;
          qvn::CLARFB(left ? "L" : "R", ct ? "C" : "N", fwd ? "F" : "B", cols ? "C" : "R", &m, &n,
                      &k, v.data(), &ldv, t.data(), &ldt, c.data(), &ldc, w.data(), &ldw);
          long double err = 0;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              cld s = 0;
              for (int64_t l = 0; l < p; ++l) {
                const cld x = left ? cld(c0[2 * (l + j * ldc)], c0[2 * (l + j * ldc) + 1])
                                   : cld(c0[2 * (i + l * ldc)], c0[2 * (i + l * ldc) + 1]);
                s += left ? op(i, l) * x : x * op(l, j);
              }
              err = std::max(err, std::abs(s - cld(c[2 * (i + j * ldc)], c[2 * (i + j * ldc) + 1])));
            }
          EXPECT_LT(err, 1e-4L) << "cols=" << cols << " fwd=" << fwd << " left=" << left
                                << " ct=" << ct;
        }
}

}  // namespace

}  // namespace test_qr_q_complex
