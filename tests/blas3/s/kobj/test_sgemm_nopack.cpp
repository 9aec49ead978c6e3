// The unpacked SGEMM of the mc3 and mc targets, bit for bit against a
// scalar program of its orders of operations, on data whose sums round
// differently in other orders, with the operands at every offset from a
// 16-byte boundary (the mc build's groupings follow those offsets); and
// the special values and shapes of its edges.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "blas3/s/kobj/sl3_kobj.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_sgemm_nopack {

using namespace qvn;
using qvn_test::target;

namespace {

uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, 4);
  return u;
}

// Floats from 16-byte boundary plus `offset` floats.
struct aligned_floats {
  std::vector<float> store;
  float* p;
  aligned_floats(size_t n, int offset) : store(n + 8) {
    uintptr_t x = reinterpret_cast<uintptr_t>(store.data());
    x = (x + 15) & ~uintptr_t{15};
    p = reinterpret_cast<float*>(x) + offset;
  }
};

// Values of many magnitudes, so that regrouped sums round differently.
void fill(float* p, size_t n, std::mt19937& g) {
  std::uniform_real_distribution<float> u(1.0f, 2.0f);
  std::uniform_int_distribution<int> e(-12, 12), s(0, 1);
  for (size_t i = 0; i < n; ++i) p[i] = std::ldexp(u(g), e(g)) * (s(g) ? -1.0f : 1.0f);
}

// ---- the reference program -------------------------------------------------------------------
// Written from the orders of operations of the two builds.
struct problem {
  bool an, bn;
  int64_t m, n, k, lda, ldb, ldc;
  float alpha, beta;
  const float *a, *b;
};

int64_t peel(const float* p) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(p);
  return static_cast<int64_t>((16 - x % 16) % 16 / 4);
}

// c_at: where the kernel's C lies (its peels follow that address).
void reference(bool mc, const problem& q, float* c, const float* c_at) {
  auto A = [&](int64_t i, int64_t kk) { return q.an ? q.a[i + kk * q.lda] : q.a[kk + i * q.lda]; };
  auto B = [&](int64_t kk, int64_t j) { return q.bn ? q.b[kk + j * q.ldb] : q.b[j + kk * q.ldb]; };
  auto prod = [&](int64_t i, int64_t j, int64_t kk) { return A(i, kk) * B(kk, j); };
  const bool odd = q.n % 2 == 1;
  for (int64_t j = 0; j < q.n; ++j) {
    const bool last = odd && j == q.n - 1;
    float* col = c + j * q.ldc;
    if (q.an) {
      // Beta pass, then each product t*a added in increasing k; in the mc
      // build's last column the rows before the column's 16-byte boundary
      // group each block of eight as (q4+q5+q6+q7) + (c+q0+q1+q2+q3).
      const int64_t p = peel(c_at + j * q.ldc);
      const bool split = mc && last && q.m >= p + 4;
      for (int64_t i = 0; i < q.m; ++i) {
        float v = col[i];
        if (q.beta == 0.0f) v = 0.0f;
        else if (!(q.beta == 1.0f)) v = q.beta * v;
        const int64_t k8 = q.k > 0 ? q.k / 8 * 8 : 0;
        for (int64_t kk = 0; kk < q.k; ++kk) {
          if (split && i < p && kk < k8 && kk % 8 == 0) {
            float t[8];
            for (int l = 0; l < 8; ++l) t[l] = (q.alpha * B(kk + l, j)) * A(i, kk + l);
            const float lo = (((v + t[0]) + t[1]) + t[2]) + t[3];
            const float hi = ((t[4] + t[5]) + t[6]) + t[7];
            v = hi + lo;
            kk += 7;
            continue;
          }
          v = v + (q.alpha * B(kk, j)) * A(i, kk);
        }
        col[i] = v;
      }
      continue;
    }
    for (int64_t i = 0; i < q.m; ++i) {
      float s = 0.0f;
      auto seq = [&](float s0, int64_t from) {
        for (int64_t kk = from; kk < q.k; ++kk) s0 = s0 + prod(i, j, kk);
        return s0;
      };
      auto red = [](const float* x) { return (x[0] + x[2]) + (x[1] + x[3]); };
      if (q.bn) {  // TN
        const bool first_of_pair = !last && j % 2 == 0;
        const bool second_of_pair = !last && j % 2 == 1;
        const bool group_of_four = last && i < q.m / 4 * 4;
        const int64_t p = !mc ? 0 : last ? peel(q.b + j * q.ldb) : peel(q.a + i * q.lda);
        const int64_t step = group_of_four ? 4 : 8;
        if (q.k < p + step) {
          s = seq(0.0f, 0);
        } else {
          float pro = 0.0f;
          for (int64_t kk = 0; kk < p; ++kk) pro = pro + prod(i, j, kk);
          const int64_t r = (q.k - p) / step;
          if (group_of_four) {
            float x[4] = {pro, 0, 0, 0};
            for (int64_t rr = 0; rr < r; ++rr)
              for (int l = 0; l < 4; ++l) x[l] = x[l] + prod(i, j, p + 4 * rr + l);
            s = seq(red(x), p + 4 * r);
          } else if (second_of_pair) {
            float w[4] = {pro, 0, 0, 0};
            for (int64_t rr = 0; rr < r; ++rr)
              for (int l = 0; l < 4; ++l)
                w[l] = (w[l] + prod(i, j, p + 8 * rr + l)) + prod(i, j, p + 8 * rr + 4 + l);
            s = seq(red(w), p + 8 * r);
          } else {
            (void)first_of_pair;
            float x[4] = {pro, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4];
            for (int64_t rr = 0; rr < r; ++rr)
              for (int l = 0; l < 4; ++l) {
                x[l] = x[l] + prod(i, j, p + 8 * rr + l);
                y[l] = y[l] + prod(i, j, p + 8 * rr + 4 + l);
              }
            for (int l = 0; l < 4; ++l) z[l] = x[l] + y[l];
            s = seq(red(z), p + 8 * r);
          }
        }
      } else {  // TT
        const int64_t k4 = q.k > 0 ? q.k / 4 * 4 : 0;
        for (int64_t g = 0; g < k4; g += 4) {
          const float q0 = prod(i, j, g), q1 = prod(i, j, g + 1), q2 = prod(i, j, g + 2),
                      q3 = prod(i, j, g + 3);
          float d;
          if (!mc) d = (q0 + q1) + (q2 + q3);
          else if (!last) d = ((q3 + q2) + q1) + q0;
          else d = ((q0 + q1) + q2) + q3;
          s = s + d;
        }
        s = seq(s, k4);
      }
      col[i] = q.beta == 0.0f ? q.alpha * s : q.beta * col[i] + q.alpha * s;
    }
  }
}

struct build {
  const char* name;
  target t;
  bool mc;
  gemm_sig<float>* fn;
};
const build kBuilds[] = {{"sgemm_nopack_mc3", target::mc3, false, mc3::sgemm_nopack_mc3},
                         {"sgemm_nopack_mc", target::mc, true, mc::sgemm_nopack_mc}};

}  // namespace

TEST(SgemmNopack, EveryCaseBitForBitAtEveryOffset) {
  const int64_t shapes[][3] = {{13, 7, 8},  {3, 5, 7},   {8, 1, 33},  {17, 6, 9}, {5, 3, 19},
                               {12, 4, 64}, {9, 9, 12},  {1, 2, 15},  {21, 11, 41}, {7, 8, 4},
                               {30, 3, 26}, {4, 5, 100}, {16, 2, 3}};
  const float scalars[][2] = {{1.5f, 0.0f}, {-0.75f, 1.0f}, {1.25f, -2.0f}};
  std::mt19937 g(2024);
  for (const build& bd : kBuilds) {
    if (!qvn_test::can_run_case(bd.t, "unpacked kernel", bd.name)) continue;
    int mismatches = 0;
    for (const auto& s : shapes)
      for (int pair = 0; pair < 4 && mismatches < 5; ++pair)
        for (int off = 0; off < 4; ++off)
          for (const auto& sc : scalars) {
            problem q{pair < 2, pair % 2 == 0, s[0], s[1], s[2], 0, 0, 0, sc[0], sc[1], nullptr,
                      nullptr};
            q.lda = (q.an ? q.m : q.k) + (off == 2 ? 1 : 3);
            q.ldb = (q.bn ? q.k : q.n) + (off == 1 ? 2 : 1);
            q.ldc = q.m + off + 1;
            aligned_floats A(q.lda * (q.an ? q.k : q.m), off), B(q.ldb * (q.bn ? q.n : q.k), (off + 1) % 4),
                C(q.ldc * q.n, (off + 3) % 4);
            fill(A.p, q.lda * (q.an ? q.k : q.m), g);
            fill(B.p, q.ldb * (q.bn ? q.n : q.k), g);
            fill(C.p, q.ldc * q.n, g);
            q.a = A.p, q.b = B.p;
            std::vector<float> want(C.p, C.p + q.ldc * q.n);
            reference(bd.mc, q, want.data(), C.p);
            const char ta = q.an ? 'N' : 'T', tb = q.bn ? 'n' : 'C';
            bd.fn(&ta, &tb, &q.m, &q.n, &q.k, &q.alpha, A.p, &q.lda, B.p, &q.ldb, &q.beta, C.p,
                  &q.ldc);
            for (int64_t e = 0; e < q.ldc * q.n; ++e)
              if (bits(C.p[e]) != bits(want[e])) {
                ADD_FAILURE() << bd.name << " " << ta << tb << " m " << q.m << " n " << q.n
                              << " k " << q.k << " offset " << off << " beta " << q.beta
                              << ": element " << e << " is " << C.p[e] << ", expected " << want[e];
                ++mismatches;
                break;
              }
          }
  }
}

// The data do tell the orders apart: the two builds' TT sums differ.
TEST(SgemmNopack, BothTransposedDiffersBetweenBuilds) {
  if (!qvn_test::can_run(target::mc3) || !qvn_test::can_run(target::mc))
    GTEST_SKIP() << "this processor cannot run the mc3 and mc targets";
  std::mt19937 g(7);
  const int64_t m = 9, n = 6, k = 64, lda = k, ldb = n, ldc = m;
  std::vector<float> a(lda * m), b(ldb * k), c1(ldc * n, 0.0f), c2(ldc * n, 0.0f);
  fill(a.data(), a.size(), g);
  fill(b.data(), b.size(), g);
  const float alpha = 1.0f, beta = 0.0f;
  mc3::sgemm_nopack_mc3("T", "T", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                        c1.data(), &ldc);
  mc::sgemm_nopack_mc("T", "T", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                      c2.data(), &ldc);
  int differ = 0;
  for (size_t e = 0; e < c1.size(); ++e) differ += bits(c1[e]) != bits(c2[e]);
  EXPECT_GT(differ, 0);
}

TEST(SgemmNopack, EdgeValuesAndShapes) {
  for (const build& bd : kBuilds) {
    if (!qvn_test::can_run_case(bd.t, "unpacked kernel", bd.name)) continue;
    const float nan = NAN, inf = INFINITY;
    // beta 0 (either sign) never reads C; NaN beta turns C to NaN; K = 0.
    for (const char* ta : {"N", "T"}) {
      const int64_t m = 5, n = 3, k = 4, lda = 5, ldb = 4, ldc = 6;
      std::vector<float> a(25, 1.0f), b(12, 2.0f);  // 5 by 4 or 4 by 5 with lda 5
      for (float beta : {0.0f, -0.0f}) {
        std::vector<float> c(18, nan);
        const float alpha = 0.5f;
        bd.fn(ta, "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < 6; ++i)
            if (i < m) EXPECT_EQ(c[i + j * ldc], 4.0f) << bd.name << ta;
            else EXPECT_TRUE(std::isnan(c[i + j * ldc])) << "row beyond m written";
      }
      {
        std::vector<float> c(18, 1.0f);
        const float alpha = 1.0f, beta = nan;
        bd.fn(ta, "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) EXPECT_TRUE(std::isnan(c[i + j * ldc]));
      }
      {
        // K = 0: beta applied; the dot form adds alpha*0 (a zero of alpha's sign).
        const int64_t k0 = 0;
        std::vector<float> c(18, -0.0f);
        const float alpha = -1.0f, beta = 1.0f;
        bd.fn(ta, "N", &m, &n, &k0, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
        const bool dot = *ta == 'T';
        // -0 * 1 + (-1 * +0) = -0 + -0 = -0 either way: C keeps -0.
        EXPECT_EQ(bits(c[0]), 0x80000000u) << bd.name << ta << (dot ? " dot" : " update");
      }
      {
        // alpha 0 still multiplies: an infinity in A gives NaN.
        std::vector<float> a2 = a;
        a2[0] = inf;
        std::vector<float> c(18, 1.0f);
        const float alpha = 0.0f, beta = 1.0f;
        bd.fn(ta, "N", &m, &n, &k, &alpha, a2.data(), &lda, b.data(), &ldb, &beta, c.data(), &ldc);
        EXPECT_TRUE(std::isnan(c[0])) << bd.name << ta;
        EXPECT_EQ(c[ldc + 4], 1.0f);
      }
    }
    // M <= 0 or N <= 0: nothing written (C on a locked page).
    const qvn_test::guard_pages none(16);
    none.lock();
    for (auto s : {std::pair<int64_t, int64_t>{0, 3}, {3, 0}, {-2, 3}, {3, -1}})
      for (const char* ta : {"N", "T"}) {
        const int64_t k = 3, ld = 4;
        const float a[16] = {}, one = 1.0f, two = 2.0f;
        bd.fn(ta, "N", &s.first, &s.second, &k, &one, a, &ld, a, &ld, &two,
              none.starting<float>(), &ld);
      }
  }
}

// Operands flush against guard pages: no element outside A, B or C is touched.
TEST(SgemmNopack, StaysInsideItsOperands) {
  for (const build& bd : kBuilds) {
    if (!qvn_test::can_run_case(bd.t, "unpacked kernel", bd.name)) continue;
    for (int pair = 0; pair < 4; ++pair)
      for (auto s : {std::array<int64_t, 3>{13, 5, 11}, {7, 3, 9}, {4, 1, 2}}) {
        const bool an = pair < 2, bn = pair % 2 == 0;
        const int64_t m = s[0], n = s[1], k = s[2];
        const int64_t lda = an ? m : k, ldb = bn ? k : n, ldc = m;
        const int64_t na = lda * (an ? k : m), nb = ldb * (bn ? n : k), nc = ldc * n;
        qvn_test::guard_pages ga(na * 4), gb(nb * 4), gc(nc * 4);
        float* a = ga.ending<float>(na);
        float* b = gb.ending<float>(nb);
        float* c = gc.ending<float>(nc);
        for (int64_t i = 0; i < na; ++i) a[i] = 1.0f;
        for (int64_t i = 0; i < nb; ++i) b[i] = 1.0f;
        for (int64_t i = 0; i < nc; ++i) c[i] = 1.0f;
        const float alpha = 1.0f, beta = 2.0f;
        const char ta = an ? 'N' : 'T', tb = bn ? 'N' : 'T';
        bd.fn(&ta, &tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
        for (int64_t i = 0; i < nc; ++i) ASSERT_EQ(c[i], 2.0f + float(k)) << bd.name << ta << tb;
      }
  }
}

}  // namespace test_sgemm_nopack
