// SSYMV on the sixteen-lane targets (avx512 and the many-core avx512_tkr):
// the kernels and the variants bit for bit against their reference
// programs, accuracy in long double, the worked cases where the two lane-sum
// trees part, the quick roads, the in-place fallback and the bounds of every
// masked access.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "blas2/symv/symv_cases.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"

namespace test_ssymv_k16 {

namespace {

using namespace symv_test;
using qvn::ref::k16_sum;
using qvn_test::target;

struct member {
  const char* name;
  target isa;
  k16_sum sum;
  bool four_col;
  qvn::ssymv_fn fn;
  qvn::ssymv_unbuf_fn unbuf;
  qvn::ssymv_k16_upper_fn upper0, upper;
  qvn::ssymv_k16_lower_fn lower;
};

const member members[] = {
    {"avx512", target::avx512, k16_sum::halving, true, &qvn::avx512::ssymv_avx512,
     &qvn::avx512::ssymv_unbuffered_avx512, &qvn::avx512::ssymv_upper_beta0_avx512,
     &qvn::avx512::ssymv_upper_avx512, &qvn::avx512::ssymv_lower_avx512},
    {"avx512_tkr", target::avx512_tkr, k16_sum::manycore, false, &qvn::avx512_tkr::ssymv_avx512_tkr,
     &qvn::avx512_tkr::ssymv_unbuffered_avx512_tkr, &qvn::avx512_tkr::ssymv_upper_beta0_avx512_tkr,
     &qvn::avx512_tkr::ssymv_upper_avx512_tkr, &qvn::avx512_tkr::ssymv_lower_avx512_tkr},
};

bool runs(const member& m) { return qvn_test::can_run_case(m.isa, "SSYMV member", m.name); }

std::function<void(QVN_SSYMV_ARGS)> ref_of(const member& m) {
  return [&m](QVN_SSYMV_ARGS) {
    qvn::ref::ssymv_k16(m.sum, m.four_col, uplo, n, alpha, a, lda, x, incx, beta, y, incy,
                        uplo_len);
  };
}

// Each kernel against its reference on every trailing case and several
// diagonal blocks, with the unreferenced triangle (and, for the lower kernel,
// the 120 elements read and discarded in each diagonal block) holding NaN,
// and y holding NaN for the writing form.
TEST(Ssymv16, KernelsMatchTheirReference) {
  std::vector<int64_t> orders;
  for (int64_t n = 1; n <= 49; ++n) orders.push_back(n);
  for (int64_t n : {63, 64, 65, 127, 130, 137, 265}) orders.push_back(n);
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : orders)
      for (bool up : {true, false}) {
        problem p;
        p.uplo = up ? 'U' : 'L', p.n = n, p.lda = n + 3, p.alpha = -0.625f;
        p.fill(static_cast<uint32_t>(n * 7 + up));
        std::vector<float> xa = p.x, y1 = p.y, y2 = p.y;
        if (up) {
          std::vector<float> w1(n, qnan), w2(n, 0.0f);
          m.upper0(n, n, p.alpha, p.a.data(), p.lda, xa.data(), w1.data(), 0);
          qvn::ref::ssymv_k16_upper(m.sum, true, n, p.alpha, p.a.data(), p.lda, xa.data(),
                                    w2.data());
          EXPECT_TRUE(same_bits(w1, w2)) << m.name << " upper, writing, n " << n;
          m.upper(n, n, p.alpha, p.a.data(), p.lda, xa.data(), y1.data(), 0);
          qvn::ref::ssymv_k16_upper(m.sum, false, n, p.alpha, p.a.data(), p.lda, xa.data(),
                                    y2.data());
        } else {
          m.lower(n, n, p.alpha, p.a.data(), p.lda, xa.data(), y1.data());
          qvn::ref::ssymv_k16_lower(m.sum, n, p.alpha, p.a.data(), p.lda, xa.data(), y2.data());
        }
        EXPECT_TRUE(same_bits(y1, y2)) << m.name << (up ? " upper" : " lower") << ", n " << n;
      }
  }
}

// The variants: every road (both triangles in either case, beta 0, 1 and
// other, unit, negative, wider and zero strides, shifted addresses) against
// the reference and in long double.
TEST(Ssymv16, VariantsMatchTheirReferenceAndAreAccurate) {
  struct shape {
    int64_t n, incx, incy;
    int ysh;
  };
  const shape shapes[] = {{1, 1, 1, 0},  {7, -1, 1, 3},  {15, 2, -2, 1}, {16, 1, 1, 5},
                          {17, 1, 3, 0}, {31, -3, 1, 2}, {32, 1, 1, 0},  {33, 1, -1, 7},
                          {48, 2, 1, 0}, {95, 1, 1, 9},  {160, -1, 2, 0}};
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (const shape& s : shapes)
      for (char u : {'U', 'L', 'u', 'l'})
        for (float beta : {0.0f, 1.0f, -0.75f}) {
          problem p;
          p.uplo = u, p.n = s.n, p.lda = s.n + 2, p.incx = s.incx, p.incy = s.incy;
          p.ysh = s.ysh, p.xsh = s.ysh / 2, p.ash = 1, p.beta = beta;
          p.fill(static_cast<uint32_t>(s.n + u));
          if (beta == 0.0f) p.y[0] = qnan;
          const std::vector<float> got = p.run(m.fn);
          EXPECT_TRUE(same_bits(got, p.run(ref_of(m)))) << m.name << " " << p.name();
          EXPECT_TRUE(p.accurate(got)) << m.name;
        }
  }
}

// Where the avx512 variant changes schemes (order 6000) and the many-core
// one does not: both sides of the edge, every tail of the four-column blocks.
TEST(Ssymv16, LargeOrdersAroundTheSchemeEdge) {
  // One matrix serves every call (both triangles of it, lda 6003), used in
  // place: copies of it would cost more than the calls.
  problem p;
  p.n = 6003, p.lda = 6003;
  p.a = values(static_cast<size_t>(p.lda * p.lda), 11);
  p.x = values(6003, 12);
  const std::vector<float> y0 = values(6003, 13);
  const int64_t one = 1;
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : {5999, 6000, 6003})
      for (char u : {'U', 'L'}) {
        p.uplo = u, p.n = n, p.beta = n == 6003 ? 0.0f : 0.5f;
        p.y.assign(y0.begin(), y0.begin() + n);
        if (p.beta == 0.0f) p.y[n - 1] = inf;
        std::vector<float> got = p.y, want = p.y;
        const char ul[2] = {u, 0};
        m.fn(ul, &n, &p.alpha, p.a.data(), &p.lda, p.x.data(), &one, &p.beta, got.data(), &one, 1);
        qvn::ref::ssymv_k16(m.sum, m.four_col, ul, &n, &p.alpha, p.a.data(), &p.lda, p.x.data(),
                            &one, &p.beta, want.data(), &one, 1);
        EXPECT_TRUE(same_bits(got, want)) << m.name << " " << p.name();
        if (n == 6003) {
          EXPECT_TRUE(p.accurate(got)) << m.name;
        }
      }
  }
}

// The cases where the two lane-sum trees part: 1e8 + 1 rounds back to 1e8
// when the halving tree adds rows 0 and 4 first, not when the many-core tree
// adds rows 0 and 6 first.
TEST(Ssymv16, WorkedCasesOfTheTwoSumTrees) {
  for (const member& m : members) {
    if (!runs(m)) continue;
    const bool mc = m.sum == k16_sum::manycore;
    for (int64_t n : {8, 16, 24}) {
      std::vector<float> a(n * n, 0.0f), x(n, 1.0f);
      a[0] = 1e8f, a[4] = 1.0f, a[6] = -1e8f;
      std::vector<float> y(n, 0.0f);
      m.lower(n, n, 1.0f, a.data(), n, x.data(), y.data());  // accumulating kernel
      std::vector<float> want(n, 0.0f);
      want[0] = mc ? 1.0f : 0.0f, want[4] = 1.0f, want[6] = -1e8f;
      EXPECT_TRUE(same_bits(y, want)) << m.name << " lower kernel, n " << n;
      std::vector<float> z(n, qnan);
      const int64_t one = 1;
      const float alpha = 1.0f, beta = 0.0f;
      m.fn("L", &n, &alpha, a.data(), &n, x.data(), &one, &beta, z.data(), &one, 1);
      EXPECT_TRUE(same_bits(z, want)) << m.name << " lower, beta 0, n " << n;
    }
    // Upper, n = 5: column 4 sums 1 + 2^-24 + 2^-24 in the two orders.
    std::vector<float> a(25, 0.0f), x = {1, 0, 1, 0, 1};
    a[0 + 4 * 5] = 1.0f, a[2 + 4 * 5] = a[4 + 4 * 5] = std::ldexp(1.0f, -24);
    for (bool writing : {true, false}) {
      std::vector<float> y(5, writing ? qnan : 0.0f);
      (writing ? m.upper0 : m.upper)(5, 5, 1.0f, a.data(), 5, x.data(), y.data(), 0);
      const std::vector<float> want = {1, 0, std::ldexp(1.0f, -24), 0,
                                       mc ? 1.0f + std::ldexp(1.0f, -23) : 1.0f};
      EXPECT_TRUE(same_bits(y, want)) << m.name << (writing ? " writing" : " accumulating");
    }
  }
}

// The lower kernel's trailing case of three columns, written out.
TEST(Ssymv16, WorkedLowerOrderThree) {
  const std::vector<float> v = values(9, 17), x = values(3, 18), y0 = values(3, 19);
  auto A = [&](int i, int k) { return v[i + 3 * k]; };
  const float al = 0.375f;
  const float want[3] = {
      std::fma(al, (A(0, 0) * x[0] + A(2, 0) * x[2]) + A(1, 0) * x[1], y0[0]),
      std::fma(al, A(1, 0) * x[0] + (A(2, 1) * x[2] + A(1, 1) * x[1]), y0[1]),
      std::fma(al, std::fma(x[1], A(2, 1), x[0] * A(2, 0)) + A(2, 2) * x[2], y0[2])};
  for (const member& m : members) {
    if (!runs(m)) continue;
    std::vector<float> y = y0;
    m.lower(3, 3, al, v.data(), 3, x.data(), y.data());
    EXPECT_TRUE(same_bits(y, {want[0], want[1], want[2]})) << m.name;
  }
}

// An infinite x(k) makes NaN of the rows whose zero lanes it meets: the
// whole 16-row diagonal block, or the trailing block but its first row.
TEST(Ssymv16, InfiniteXSpreadsAsTheLanesSay) {
  struct item {
    int64_t n, k;
    int64_t nan_lo, nan_hi;  // rows [nan_lo, nan_hi) NaN, the rest +inf
  };
  const item items[] = {{20, 0, 0, 16}, {20, 5, 0, 16}, {20, 16, 0, 0}, {9, 8, 0, 9}};
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (const item& it : items)
      for (bool writing : {true, false}) {
        const int64_t n = it.n;
        std::vector<float> a(n * n, 1.0f), x(n, 1.0f), y(n, writing ? qnan : 0.0f);
        x[it.k] = inf;
        (writing ? m.upper0 : m.upper)(n, n, 1.0f, a.data(), n, x.data(), y.data(), 0);
        for (int64_t i = 0; i < n; ++i) {
          if (i >= it.nan_lo && i < it.nan_hi)
            EXPECT_TRUE(std::isnan(y[i])) << m.name << " n " << n << " k " << it.k << " row " << i;
          else
            EXPECT_EQ(y[i], inf) << m.name << " n " << n << " k " << it.k << " row " << i;
        }
      }
  }
}

// alpha = 0: A and x are not read (they lie on a page no access may touch);
// beta = 0 stores +0 over NaN, beta = 1 rewrites y unchanged, and a zero
// stride takes n factors of beta.
TEST(Ssymv16, AlphaZeroRoad) {
  const float* none = static_cast<const float*>(qvn_test::no_access_page());
  ASSERT_NE(none, nullptr);
  for (const member& m : members) {
    if (!runs(m)) continue;
    const int64_t n = 21, one = 1, two = 2, zero = 0;
    const float alpha = 0.0f;
    for (float beta : {0.0f, -0.0f, 1.0f, 0.5f}) {
      std::vector<float> y(2 * n, qnan);
      for (int64_t i = 0; i < 2 * n; i += 2) y[i] = 3.0f;
      y[0] = qnan;
      m.fn("L", &n, &alpha, none, &n, none, &one, &beta, y.data(), &two, 1);
      for (int64_t i = 0; i < 2 * n; ++i) {
        if (i % 2) {
          EXPECT_TRUE(std::isnan(y[i])) << "gap " << i << " written";
        } else if (beta == 0.0f) {
          EXPECT_TRUE(y[i] == 0.0f && !std::signbit(y[i])) << m.name << " beta 0, y " << i;
        } else if (i > 0) {
          EXPECT_EQ(y[i], 3.0f * beta) << m.name;
        }
      }
    }
    // incy = 0: y(0) times the product of 21 betas, in sixteen running products.
    const float beta = 1.5f;
    float y0 = 2.0f;
    m.fn("U", &n, &alpha, none, &n, none, &one, &beta, &y0, &zero, 1);
    float v[16];
    for (float& e : v) e = 1.0f;
    for (int i = 0; i < n; ++i) v[i % 16] *= beta;
    for (int w = 8; w >= 1; w /= 2)
      for (int l = 0; l < w; ++l) v[l] *= v[l + w];
    EXPECT_EQ(y0, 2.0f * v[0]) << m.name;
    // n <= 0 touches nothing at all.
    for (int64_t bad : {int64_t(0), int64_t(-3)})
      m.fn("U", &bad, &beta, none, &n, none, &one, &beta, const_cast<float*>(none), &one, 1);
  }
}

// Zero strides through the buffers: x(i) is x[0] for every i; the copy-back
// leaves the last computed element in y[0].
TEST(Ssymv16, ZeroStrides) {
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (char u : {'U', 'L'}) {
      problem p;
      p.uplo = u, p.n = 37, p.lda = 37, p.incx = 0, p.incy = 0;
      p.fill(5);
      const std::vector<float> got = p.run(m.fn);
      problem q = p;
      q.incx = 1, q.incy = 1;
      q.x.assign(37, p.x[0]);
      q.y.assign(37, p.y[0]);
      const std::vector<float> full = q.run(m.fn);
      EXPECT_TRUE(same_bits(got, {full[36]})) << m.name << " " << u;
    }
  }
}

// With no buffer to be had, the fallback completes the call on the caller's
// strided vectors; every buffer taken is given back.
TEST(Ssymv16, FallbackWhenNoBuffer) {
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : {1, 2, 3, 17, 40, 70})
      for (char u : {'U', 'L'})
        for (float beta : {0.0f, 0.5f})
          for (int fail_after : {0, 1}) {
            problem p;
            p.uplo = u, p.n = n, p.lda = n + 1, p.incx = -2, p.incy = 3, p.beta = beta;
            p.fill(static_cast<uint32_t>(n + fail_after));
            if (beta == 0.0f) p.y[0] = qnan;
            qvn::mem_cache_view before{}, after{};
            qvn::mem_cache_view_get(0, &before);
            qvn::mem_test_fail_after(fail_after);
            const std::vector<float> got = p.run(m.fn);
            qvn::mem_test_fail_after(-1);
            qvn::mem_cache_view_get(0, &after);
            EXPECT_TRUE(p.accurate(got)) << m.name;
            uint64_t in_use_before = 0, in_use_after = 0;
            for (int k = 0; k < 5; ++k)
              in_use_before += before.in_use[k], in_use_after += after.in_use[k];
            EXPECT_EQ(in_use_before, in_use_after) << m.name << " " << p.name();
            const std::vector<float> direct = p.run([&](QVN_SSYMV_ARGS) {
              (void)uplo_len;
              m.unbuf(uplo, *n, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
            });
            EXPECT_TRUE(same_bits(got, direct)) << m.name << " " << p.name();
          }
  }
}

// The fallback's column 0 of the lower triangle with beta 0: the avx512
// one sums it in rows, the many-core one in lanes.
TEST(Ssymv16, FallbackColumnZeroSums) {
  std::vector<float> a(25, 0.0f), x(5, 1.0f);
  a[0] = 1e8f, a[1] = 1.0f, a[2] = 1.0f, a[3] = -1e8f;
  for (const member& m : members) {
    if (!runs(m)) continue;
    std::vector<float> y(5, qnan);
    m.unbuf("L", 5, 5, 1.0f, a.data(), 5, x.data(), 1, 0.0f, y.data(), 1);
    const bool mc = m.sum == k16_sum::manycore;
    EXPECT_TRUE(same_bits(y, {mc ? 0.0f : 1.0f, 1.0f, 1.0f, -1e8f, 0.0f})) << m.name;
  }
  // incy = 0: y[0] holds what the column order leaves in it (small integers,
  // so every sum is exact whatever its order).
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : {3, 40, 70}) {
      problem p;
      p.uplo = 'L', p.n = n, p.lda = n, p.incy = 0, p.beta = 0.0f;
      p.fill(9);
      for (size_t i = 0; i < p.a.size(); ++i)
        if (!std::isnan(p.a[i])) p.a[i] = static_cast<float>(static_cast<int>(i * 7 % 9) - 4);
      for (size_t i = 0; i < p.x.size(); ++i)
        p.x[i] = static_cast<float>(static_cast<int>(i % 5) - 2);
      p.y = {qnan};
      const std::vector<float> got = p.run([&](QVN_SSYMV_ARGS) {
        (void)uplo_len;
        m.unbuf(uplo, *n, *n, *alpha, a, *lda, x, *incx, *beta, y, *incy);
      });
      // Exact: sum over the columns j >= 1 of their updates, after column 0.
      double want = 0;
      for (int64_t k = 0; k < n; ++k) want += (double)p.a[k] * p.x[k];
      want *= p.alpha;
      for (int64_t j = 1; j < n; ++j) {
        for (int64_t i = j + 1; i < n; ++i) want += (double)p.alpha * p.x[j] * p.a[i + j * n];
        double t = 0;
        for (int64_t i = j; i < n; ++i) t += (double)p.a[i + j * n] * p.x[i];
        want += p.alpha * t;
      }
      EXPECT_EQ(got[0], static_cast<float>(want)) << m.name << " n " << n;
    }
  }
}

// Operands flush against inaccessible pages: no masked end reads or writes
// past the last row, x(n-1) or y(n-1).
TEST(Ssymv16, GuardPages) {
  for (const member& m : members) {
    if (!runs(m)) continue;
    for (int64_t n : {1, 2, 3, 9, 15, 16, 17, 25, 33, 47})
      for (char u : {'U', 'L'})
        for (float beta : {0.0f, 0.5f}) {
          problem p;
          p.uplo = u, p.n = n, p.lda = n, p.beta = beta;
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

}  // namespace test_ssymv_k16
