// The six side-left CTRMM case kernels of the mc3 target, B := op(A)*B on a
// small diagonal block (alpha not read), against a scalar reference program
// written from their summation rules, bitwise:
//
// - op N: each new element is a left-to-right sum whose order of terms is
//   fixed by the row pairs: upper non-unit diagonal first then increasing
//   k; upper unit the old value, then pair by pair (second row of a pair
//   before the first); lower unit strictly decreasing k; lower non-unit the
//   diagonal pair first, then pair by pair downwards (first row before the
//   second); a lone column sums in strictly monotone k.
// - op T and C: rows in pairs, each a two-lane dot product over the far
//   rows (alternate rows to the lanes, lane 0 from the start value), over
//   an even count in a block of four columns and a multiple of four in a
//   lone column, then the rest one term at a time.
//
// Data magnitudes spread widely so the orders round apart; the unread
// triangle (and a unit diagonal) hold NaN, alpha is NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/framework/complex_ref.h"
#include "blas3/c/ctrmm.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_case_left {

namespace {

using cx = qvn::cxref::cx<float>;
inline cx mul(cx p, cx q) { return qvn::cxref::mul<qvn::cxref::form::sep>(p, q); }
using qvn::cxref::add;
using qvn::cxref::conj;

struct kernel {
  const char* name;
  qvn::ctrmm_small_sig* fn;
  bool upper;
  char op;
};
const kernel kernels[] = {
    {"upper_n", qvn::mc3::ctrmm_case_left_upper_n_mc3, true, 'N'},
    {"upper_t", qvn::mc3::ctrmm_case_left_upper_t_mc3, true, 'T'},
    {"upper_c", qvn::mc3::ctrmm_case_left_upper_c_mc3, true, 'C'},
    {"lower_n", qvn::mc3::ctrmm_case_left_lower_n_mc3, false, 'N'},
    {"lower_t", qvn::mc3::ctrmm_case_left_lower_t_mc3, false, 'T'},
    {"lower_c", qvn::mc3::ctrmm_case_left_lower_c_mc3, false, 'C'},
};

const float qnan = std::nanf("");

struct problem {
  const kernel& K;
  bool unit;
  int64_t m;
  const std::vector<float>& a;
  int64_t lda;
  cx A(int64_t r, int64_t c) const { return {a[2 * (r + c * lda)], a[2 * (r + c * lda) + 1]}; }
  // The element of op(A)'s row i in position k as the kernels use it:
  // A(i, k) for op N, A(k, i) for T, conj(A(k, i)) for C.
  cx x(int64_t i, int64_t k) const {
    if (K.op == 'N') return A(i, k);
    return K.op == 'C' ? conj(A(k, i)) : A(k, i);
  }
};

// ---- op N: the order of the terms of row i --------------------------------------------------
// k == i with a unit diagonal stands for the old value itself.
std::vector<int64_t> order_n(const problem& P, bool block, int64_t i) {
  const int64_t m = P.m;
  std::vector<int64_t> ks;
  if (P.K.upper) {
    if (!block || !P.unit) {
      for (int64_t k = i; k < m; ++k) ks.push_back(k);
      return ks;
    }
    // Pairs (0,1), (2,3), ... top-down, the last row alone when m is odd.
    ks.push_back(i);
    const int64_t own = i - i % 2;
    if (i % 2 == 0 && i + 1 < m) ks.push_back(i + 1);
    for (int64_t p = own + 2; p < m; p += 2) {
      if (p + 1 < m) {
        ks.push_back(p + 1);
        ks.push_back(p);
      } else {
        ks.push_back(p);
      }
    }
    return ks;
  }
  if (!block || P.unit) {
    for (int64_t k = i; k >= 0; --k) ks.push_back(k);
    return ks;
  }
  // Pairs (m-2, m-1), (m-4, m-3), ... bottom-up, row 0 alone when m is odd.
  const bool lone0 = m % 2 == 1;
  auto pair_of = [&](int64_t r) { return lone0 ? (r == 0 ? -1 : r - (r - 1) % 2) : r - r % 2; };
  const int64_t p = pair_of(i);
  if (p < 0) {
    ks.push_back(0);
    return ks;
  }
  if (i == p + 1) ks.push_back(p);
  ks.push_back(i);
  for (int64_t q = p - 2; q >= (lone0 ? 1 : 0); q -= 2) {
    ks.push_back(q);
    ks.push_back(q + 1);
  }
  if (lone0) ks.push_back(0);
  return ks;
}

void reference_n(const problem& P, bool block, std::vector<cx>& col) {
  const std::vector<cx> old = col;
  for (int64_t i = 0; i < P.m; ++i) {
    const std::vector<int64_t> ks = order_n(P, block, i);
    cx s{};
    for (size_t t = 0; t < ks.size(); ++t) {
      const int64_t k = ks[t];
      const cx term = (k == i && P.unit) ? old[k] : mul(P.x(i, k), old[k]);
      s = t == 0 ? term : add(s, term);
    }
    col[i] = s;
  }
}

// ---- op T and C -------------------------------------------------------------------------------
// Row i's dot product over far rows k0 .. k0+c-1 from `start`.
cx far_sum(const problem& P, const std::vector<cx>& old, bool block, int64_t i, int64_t k0,
           int64_t c, cx start) {
  const int64_t v = block ? (c >= 2 ? c / 2 * 2 : 0) : (c >= 4 ? c / 4 * 4 : 0);
  cx s = start;
  if (v > 0) {
    cx lane[2] = {start, {0.0f, 0.0f}};
    for (int64_t t = 0; t < v; ++t) lane[t % 2] = add(lane[t % 2], mul(P.x(i, k0 + t), old[k0 + t]));
    s = add(lane[0], lane[1]);
  }
  for (int64_t t = v; t < c; ++t) s = add(s, mul(P.x(i, k0 + t), old[k0 + t]));
  return s;
}

void reference_dot(const problem& P, bool block, std::vector<cx>& col) {
  const std::vector<cx> old = col;
  const int64_t m = P.m;
  const cx zero{0.0f, 0.0f};
  auto d = [&](int64_t i) { return mul(P.x(i, i), old[i]); };
  if (P.K.upper) {
    // op(A) lower: far rows above the pair.
    for (int64_t i0 = m % 2; i0 + 1 < m; i0 += 2) {
      const int64_t i1 = i0 + 1;
      if (P.unit) {
        col[i0] = far_sum(P, old, block, i0, 0, i0, old[i0]);
        col[i1] = add(far_sum(P, old, block, i1, 0, i0, old[i1]), mul(P.x(i1, i0), old[i0]));
      } else {
        col[i0] = add(d(i0), far_sum(P, old, block, i0, 0, i0, zero));
        col[i1] = add(d(i1), add(mul(P.x(i1, i0), old[i0]), far_sum(P, old, block, i1, 0, i0, zero)));
      }
    }
    if (m % 2 == 1 && !P.unit) col[0] = block ? add(d(0), zero) : d(0);
  } else {
    for (int64_t i0 = 0; i0 + 1 < m; i0 += 2) {
      const int64_t i1 = i0 + 1, k0 = i0 + 2, c = m - k0;
      const cx s0 = P.unit ? add(old[i0], mul(P.x(i0, i1), old[i1]))
                           : add(d(i0), mul(P.x(i0, i1), old[i1]));
      const cx s1 = P.unit ? old[i1] : d(i1);
      col[i0] = far_sum(P, old, block, i0, k0, c, s0);
      col[i1] = far_sum(P, old, block, i1, k0, c, s1);
    }
    if (m % 2 == 1 && !P.unit) col[m - 1] = d(m - 1);
  }
}

void reference(const problem& P, int64_t n, std::vector<float>& b, int64_t ldb) {
  for (int64_t j = 0; j < n; ++j) {
    std::vector<cx> col(P.m);
    for (int64_t i = 0; i < P.m; ++i) col[i] = {b[2 * (i + j * ldb)], b[2 * (i + j * ldb) + 1]};
    const bool block = j < n / 4 * 4;
    if (P.K.op == 'N')
      reference_n(P, block, col);
    else
      reference_dot(P, block, col);
    for (int64_t i = 0; i < P.m; ++i) {
      b[2 * (i + j * ldb)] = col[i].re;
      b[2 * (i + j * ldb) + 1] = col[i].im;
    }
  }
}

float spread(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-10, 10);
  return std::ldexp(u(g), e(g));
}

std::vector<float> make_a(const kernel& K, int64_t m, int64_t lda, bool unit, std::mt19937& g) {
  std::vector<float> a(2 * lda * m);
  for (int64_t c = 0; c < m; ++c)
    for (int64_t r = 0; r < lda; ++r) {
      const bool stored = r < m && (K.upper ? r <= c : r >= c) && !(unit && r == c);
      a[2 * (r + c * lda)] = stored ? spread(g) : qnan;
      a[2 * (r + c * lda) + 1] = stored ? spread(g) : qnan;
    }
  return a;
}

bool same_bits(const float* x, const float* y, size_t count) {
  return std::memcmp(x, y, 4 * count) == 0;
}

TEST(CtrmmCaseLeftMc3, EveryKernelSizeAndDiagonalMatchesTheReferenceBitwise) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937 g(3);
  const char diags[] = {'U', 'u', 'N', 'n', 'X'};
  const int64_t ns[] = {1, 3, 4, 5, 8, 11};
  const float alpha[2] = {qnan, qnan};  // never read
  for (const kernel& K : kernels)
    for (int64_t m = 1; m <= 12; ++m)  // 9 .. 12: beyond the leaf blocks, same loops
      for (int64_t n : ns)
        for (char d : diags) {
          const bool unit = d == 'U' || d == 'u';
          const int64_t lda = m + 1, ldb = m + 3;
          const std::vector<float> a = make_a(K, m, lda, unit, g);
          std::vector<float> b(2 * ldb * n);
          for (float& x : b) x = spread(g);
          std::vector<float> want = b, got = b;
          reference(problem{K, unit, m, a, lda}, n, want, ldb);
          K.fn(&d, &m, &n, alpha, a.data(), &lda, got.data(), &ldb);
          ASSERT_TRUE(same_bits(want.data(), got.data(), want.size()))
              << K.name << " m=" << m << " n=" << n << " diag=" << d;
        }
}

// A lone first row of the upper dot kernels: in a block of four columns
// the empty sum is added to the product, so a -0 part becomes +0; a lone
// column stores the product as it is.
TEST(CtrmmCaseLeftMc3, LoneRowOfTheUpperDotKernelsKeepsOrDropsMinusZero) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  for (const kernel& K : kernels) {
    const int64_t m = 1, n = 5, ld = 1;
    const char d = 'N';
    const float a[2] = {1.0f, 0.0f};
    std::vector<float> b(2 * n, -0.0f);
    const float alpha[2] = {1.0f, 0.0f};
    K.fn(&d, &m, &n, alpha, a, &ld, b.data(), &ld);
    // (1, 0)*(-0, -0) is (+0, -0), and (1, -0)*(-0, -0) is (-0, +0): each
    // has one -0 part, which adding +0 clears.
    const cx x = K.op == 'C' ? conj(cx{1.0f, 0.0f}) : cx{1.0f, 0.0f};
    const cx p = mul(x, cx{-0.0f, -0.0f});
    for (int64_t j = 0; j < n; ++j) {
      const bool plus = K.upper && K.op != 'N' && j < 4;
      const cx want = plus ? add(p, cx{0.0f, 0.0f}) : p;
      EXPECT_TRUE(same_bits(&want.re, &b[2 * j], 2)) << K.name << " column " << j;
    }
  }
}

TEST(CtrmmCaseLeftMc3, EmptySizesTouchNothing) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const float alpha[2] = {1.0f, 0.0f};
  for (const kernel& K : kernels)
    for (int64_t n : {int64_t{0}, int64_t{-3}}) {
      std::vector<float> a(2 * 16, 1.0f), b(2 * 16, 2.0f);
      const std::vector<float> b0 = b;
      const int64_t m = 4, ld = 4;
      const char d = 'N';
      K.fn(&d, &m, &n, alpha, a.data(), &ld, b.data(), &ld);
      EXPECT_TRUE(same_bits(b.data(), b0.data(), b.size())) << K.name;
    }
}

TEST(CtrmmCaseLeftMc3, OperandsEndingAtAGuardPage) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937 g(9);
  for (const kernel& K : kernels)
    for (int64_t m : {int64_t{1}, int64_t{7}, int64_t{8}})
      for (int64_t n : {int64_t{1}, int64_t{6}}) {
        const std::vector<float> a0 = make_a(K, m, m, false, g);
        qvn_test::guarded_array<float> ga(a0.size(), true), gb(2 * m * n, true);
        std::memcpy(ga.data, a0.data(), 4 * a0.size());
        std::vector<float> want(2 * m * n);
        for (float& x : want) x = spread(g);
        std::memcpy(gb.data, want.data(), 4 * want.size());
        reference(problem{K, false, m, a0, m}, n, want, m);
        const char d = 'N';
        const float alpha[2] = {1.0f, 0.0f};
        K.fn(&d, &m, &n, alpha, ga.data, &m, gb.data, &m);
        EXPECT_TRUE(same_bits(want.data(), gb.data, want.size())) << K.name;
      }
}

}  // namespace

}  // namespace test_ctrmm_case_left
