// The four-column SSYMV family of the SSE and AVX targets (def, mc, mc3,
// avx and the reproducible roads): every member bit for bit against the
// family's reference program over shapes, strides and addresses of y,
// accuracy in long double, the worked sums of the peel and the lanes, the
// quick roads, and masked-free bounds at the ends of the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "blas2/symv/symv_cases.h"
#include "support/guard_pages.h"

namespace test_ssymv_sweep {

namespace {

using namespace symv_test;
using qvn_test::target;

struct member {
  const char* name;
  target isa;
  qvn::ssymv_fn fn;
  int lanes;
  bool aligned;
};

// The mc3 and avx entries run their aligned builds here: the test process
// leaves the reproducibility mode OFF.
const member members[] = {
    {"def", target::def, &qvn::def::ssymv_def, 4, true},
    {"mc", target::mc, &qvn::mc::ssymv_mc, 4, true},
    {"mc3", target::mc3, &qvn::mc3::ssymv_mc3, 4, true},
    {"avx", target::avx, &qvn::avx::ssymv_avx, 8, true},
    {"cbwr", target::cbwr, &qvn::cbwr::ssymv_cbwr, 4, false},
    {"cbwr_path_mc3", target::mc3, &qvn::mc3::ssymv_cbwr_path_mc3, 4, false},
    {"cbwr_path_avx", target::avx, &qvn::avx::ssymv_cbwr_path_avx, 8, false},
};

bool runs(const member& m) { return qvn_test::can_run_case(m.isa, "SSYMV member", m.name); }

std::function<void(QVN_SSYMV_ARGS)> ref_of(const member& m) {
  return [&m](QVN_SSYMV_ARGS) {
    qvn::ref::ssymv_sweep(m.lanes, m.aligned, uplo, n, alpha, a, lda, x, incx, beta, y, incy,
                          uplo_len);
  };
}

TEST(SsymvSweep, MembersMatchTheirReferenceAndAreAccurate) {
  struct incs {
    int64_t x, y;
  };
  const incs strides[] = {{1, 1}, {2, 1}, {1, -1}, {-2, 3}, {0, 1}, {1, 0}};
  std::vector<int64_t> orders;
  for (int64_t n = 1; n <= 20; ++n) orders.push_back(n);
  for (int64_t n : {27, 33, 40, 64, 67, 131}) orders.push_back(n);
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : orders)
      for (const incs& s : strides)
        for (char u : {'U', 'l'})
          for (int ysh : {0, 1, 3, 4})
            for (float beta : {0.0f, 1.0f, 0.5f}) {
              if ((s.x != 1 || s.y != 1) && ysh > 1) continue;
              problem p;
              p.uplo = u, p.n = n, p.lda = n + 1, p.incx = s.x, p.incy = s.y;
              p.ysh = ysh, p.xsh = 2, p.beta = beta;
              p.fill(static_cast<uint32_t>(n * 3 + ysh));
              if (beta == 0.0f) p.y[0] = qnan;
              const std::vector<float> got = p.run(m.fn);
              ASSERT_TRUE(same_bits(got, p.run(ref_of(m)))) << m.name << " " << p.name();
              if (s.y != 0) {
                ASSERT_TRUE(p.accurate(got)) << m.name;
              }
            }
  }
}

// The members that promise the same bits: def, mc and mc3 (mode OFF) for the
// same address of y modulo 16; the reproducible roads wherever y lies.
TEST(SsymvSweep, TwinsGiveTheSameBits) {
  const member *def = &members[0], *mc = &members[1], *mc3 = &members[2];
  const member *cb = &members[4], *cb3 = &members[5];
  for (int64_t n : {13, 40, 67})
    for (char u : {'U', 'L'}) {
      problem p;
      p.uplo = u, p.n = n, p.lda = n;
      p.fill(static_cast<uint32_t>(n));
      std::vector<std::vector<float>> rep;
      for (int ysh : {0, 1, 2, 3}) {
        p.ysh = ysh;
        const std::vector<float> d = p.run(def->fn);
        for (const member* m : {mc, mc3})
          if (runs(*m)) {
            EXPECT_TRUE(same_bits(p.run(m->fn), d)) << m->name << " " << p.name();
          }
        rep.push_back(p.run(cb->fn));
        if (runs(*cb3)) {
          EXPECT_TRUE(same_bits(p.run(cb3->fn), rep.back())) << p.name();
        }
        if (ysh == 0) {
          EXPECT_TRUE(same_bits(rep.back(), d)) << "y on 16 bytes, " << p.name();
        }
      }
      for (const auto& r : rep) EXPECT_TRUE(same_bits(r, rep[0])) << "cbwr moves with y";
    }
}

// The worked sums: upper n = 13 with y 4 bytes past a 16-byte boundary, the
// tail column 8 of the block of column 8 (peel of three rows, one vector
// step, one row left) against the reproducible four-lane tree; and the
// four-lane against eight-lane sums of upper n = 9 on an aligned y.
TEST(SsymvSweep, WorkedSumsOfPeelAndLanes) {
  for (int64_t n : {9, 13}) {
    std::vector<float> a(n * n, 0.0f), x(n, 0.0f);
    const std::vector<float> v = values(n, 3);
    for (int64_t k = 0; k < 8; ++k) a[k + 8 * n] = v[k], x[k] = 1.0f;
    std::vector<float> pk(8);
    for (int k = 0; k < 8; ++k) pk[k] = x[k] * a[k + 8 * n];
    const float tree4 = ((pk[0] + pk[4]) + (pk[2] + pk[6])) + ((pk[1] + pk[5]) + (pk[3] + pk[7]));
    const float peeled =
        ((((((pk[0] + pk[1]) + pk[2]) + pk[3]) + pk[5]) + (pk[4] + pk[6])) + pk[7]);
    float seq = pk[0];
    for (int k = 1; k < 8; ++k) seq = seq + pk[k];
    for (const member& m : members) {
      if (!runs(m)) continue;
      problem p;
      p.uplo = 'U', p.n = n, p.lda = n, p.alpha = 1.0f, p.beta = 0.0f, p.a = a, p.x = x;
      p.y.assign(n, 0.0f);
      p.ysh = n == 13 ? 1 : 0;
      const float got = p.run(m.fn)[8];
      const float want = n == 9 ? (m.lanes == 4 ? tree4 : seq)
                                : (m.lanes == 4 ? (m.aligned ? peeled : tree4) : seq);
      EXPECT_EQ(got, want) << m.name << " n " << n;
    }
  }
}

// Lower n = 13 with y 12 bytes past a 16-byte boundary: row 0 of the block
// of column 0 takes its partial sum, then row 4 peeled, then rows 5..12 in
// two vector steps (aligned builds); the reproducible four-lane build takes
// rows 4..11 in vectors and row 12 alone.
TEST(SsymvSweep, WorkedLowerPeel) {
  const int64_t n = 13;
  const std::vector<float> v = values(n, 9);
  std::vector<float> a(n * n, 0.0f), x(n, 1.0f);
  for (int64_t i = 1; i < n; ++i) a[i] = v[i];
  const float* q = a.data();  // q[i] = x(i) * A(i, 0)
  const float d = (q[1] + q[2]) + q[3];
  const float u0 = ((d + q[4]) + q[5]) + q[9], u1 = q[6] + q[10], u2 = q[7] + q[11],
              u3 = q[8] + q[12];
  const float aligned4 = (u0 + u2) + (u1 + u3);
  const float w0 = (d + q[4]) + q[8], w1 = q[5] + q[9], w2 = q[6] + q[10], w3 = q[7] + q[11];
  const float repro4 = ((w0 + w2) + (w1 + w3)) + q[12];
  for (const member& m : members) {
    if (!runs(m) || m.lanes != 4) continue;
    problem p;
    p.uplo = 'L', p.n = n, p.lda = n, p.alpha = 1.0f, p.beta = 0.0f, p.a = a, p.x = x;
    p.y.assign(n, 0.0f);
    p.ysh = 3;
    EXPECT_EQ(p.run(m.fn)[0], m.aligned ? aligned4 : repro4) << m.name;
  }
}

// alpha = 0 and beta = 1 touch nothing; alpha = 0 only applies beta (zero
// stores +0 over NaN); incy = 0 takes n factors of beta in lanes.
TEST(SsymvSweep, QuickRoadsAndTheBetaStep) {
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (const member& m : members) {
    if (!runs(m)) continue;
    const int64_t n = 9, one = 1, zero = 0;
    const float alpha = 0.0f, b1 = 1.0f;
    m.fn("U", &n, &alpha, none, &n, none, &one, &b1, const_cast<float*>(none), &one, 1);
    for (int64_t bad : {int64_t(0), int64_t(-1)}) {
      const float b0 = 0.0f;
      m.fn("U", &bad, &b1, none, &n, none, &one, &b0, const_cast<float*>(none), &zero, 1);
    }
    std::vector<float> y(n, qnan);
    const float b0 = 0.0f;
    m.fn("L", &n, &alpha, none, &n, none, &one, &b0, y.data(), &one, 1);
    for (float e : y) EXPECT_TRUE(e == 0.0f && !std::signbit(e)) << m.name;
    for (int64_t k : {8, 9, 17}) {
      const float beta = 0.75f;
      float y0 = 1.25f;
      m.fn("L", &k, &alpha, none, &k, none, &one, &beta, &y0, &zero, 1);
      float want = 1.25f;
      int64_t left = k;
      if (k >= 2 * m.lanes) {
        float l[8] = {1.25f, 1, 1, 1, 1, 1, 1, 1};
        for (int64_t r = 0; r < k / (2 * m.lanes); ++r)
          for (int q = 0; q < m.lanes; ++q) l[q] = (l[q] * beta) * beta;
        if (m.lanes == 8)
          for (int q = 0; q < 4; ++q) l[q] = l[q] * l[q + 4];
        want = (l[0] * l[2]) * (l[1] * l[3]);
        left = k % (2 * m.lanes);
      }
      for (int64_t q = 0; q < left; ++q) want = want * beta;
      EXPECT_EQ(y0, want) << m.name << " n " << k;
    }
  }
}

// Unit strides with the operands flush against inaccessible pages.
TEST(SsymvSweep, GuardPages) {
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : {1, 3, 5, 9, 17, 30})
      for (char u : {'U', 'L'}) {
        problem p;
        p.uplo = u, p.n = n, p.lda = n;
        p.fill(static_cast<uint32_t>(n));
        for (bool at_end : {true, false}) {
          qvn_test::guarded_array<float> ga(n * n, at_end), gx(n, !at_end), gy(n, at_end);
          std::memcpy(ga.data, p.a.data(), n * n * sizeof(float));
          std::memcpy(gx.data, p.x.data(), n * sizeof(float));
          std::memcpy(gy.data, p.y.data(), n * sizeof(float));
          const int64_t one = 1;
          const char ul[2] = {u, 0};
          m.fn(ul, &n, &p.alpha, ga.data, &n, gx.data, &one, &p.beta, gy.data, &one, 1);
          EXPECT_TRUE(p.accurate(std::vector<float>(gy.data, gy.data + n))) << m.name;
        }
      }
  }
}

}  // namespace

}  // namespace test_ssymv_sweep
