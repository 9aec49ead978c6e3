// The six side-right small CTRMM kernels of the mc3 target, B := alpha*B*op(A)
// for a triangle of order n, against a scalar reference program of their
// rules: coefficients op(A)(k, j), times alpha unless alpha is one; new
// column j the sum over k on op(A)'s side of the diagonal in ascending k,
// each product rounded part by part without fusion; with a unit diagonal
// the own term alpha*B(:, j) or B(:, j) itself, and the column with no
// other term left unwritten for alpha one. Order 1 scales one column;
// the unit order-2 alpha-one case adds one column into the other through
// the AXPY front (compared with that front run on a copy). Bitwise, over
// data whose magnitudes spread widely so that any other order of the sums
// rounds differently; the unread triangle (and a unit diagonal) hold NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas1/level1_entry.h"
#include "blas3/framework/complex_ref.h"
#include "blas3/c/ctrmm.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_ctrmm_right_small {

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
    {"upper_n", qvn::mc3::ctrmm_right_small_upper_n_mc3, true, 'N'},
    {"lower_n", qvn::mc3::ctrmm_right_small_lower_n_mc3, false, 'N'},
    {"upper_t", qvn::mc3::ctrmm_right_small_upper_t_mc3, true, 'T'},
    {"lower_t", qvn::mc3::ctrmm_right_small_lower_t_mc3, false, 'T'},
    {"upper_c", qvn::mc3::ctrmm_right_small_upper_c_mc3, true, 'C'},
    {"lower_c", qvn::mc3::ctrmm_right_small_lower_c_mc3, false, 'C'},
};

const float qnan = std::nanf("");

// op(A)(k, j) and whether it lies in the stored triangle.
cx op_at(const kernel& K, const std::vector<float>& a, int64_t lda, int64_t k, int64_t j) {
  const int64_t r = K.op == 'N' ? k : j, c = K.op == 'N' ? j : k;
  cx v{a[2 * (r + c * lda)], a[2 * (r + c * lda) + 1]};
  return K.op == 'C' ? conj(v) : v;
}
bool op_upper(const kernel& K) { return K.upper == (K.op == 'N'); }

void reference(const kernel& K, bool nonunit, int64_t m, int64_t n, cx al,
               const std::vector<float>& a, int64_t lda, std::vector<float>& b, int64_t ldb) {
  const bool one = al.re == 1.0f && al.im == 0.0f;
  auto B = [&](int64_t i, int64_t j) { return cx{b[2 * (i + j * ldb)], b[2 * (i + j * ldb) + 1]}; };
  auto coef = [&](int64_t k, int64_t j) {
    const cx v = op_at(K, a, lda, k, j);
    return one ? v : mul(al, v);
  };
  const bool up = op_upper(K);
  const int64_t lone = up ? 0 : n - 1;
  for (int64_t i = 0; i < m; ++i) {
    std::vector<cx> old(n), res(n);
    for (int64_t k = 0; k < n; ++k) old[k] = B(i, k);
    for (int64_t j = 0; j < n; ++j) {
      const int64_t k0 = up ? 0 : j, k1 = up ? j : n - 1;
      cx s{};
      for (int64_t k = k0; k <= k1; ++k) {
        cx t;
        if (k != j) t = mul(coef(k, j), old[k]);
        else if (nonunit) t = mul(coef(k, j), old[k]);
        else t = one ? old[k] : mul(al, old[k]);
        s = k == k0 ? t : add(s, t);
      }
      res[j] = s;
    }
    for (int64_t j = 0; j < n; ++j) {
      if (!nonunit && one && j == lone) continue;
      b[2 * (i + j * ldb)] = res[j].re;
      b[2 * (i + j * ldb) + 1] = res[j].im;
    }
  }
}

// Random values over a wide range of magnitudes, so that sums taken in
// another order round differently.
float spread(std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-10, 10);
  return std::ldexp(u(g), e(g));
}

// A with NaN wherever the kernel must not read (the other triangle, and the
// diagonal when unit).
std::vector<float> make_a(const kernel& K, int64_t n, int64_t lda, bool nonunit, std::mt19937& g) {
  std::vector<float> a(2 * lda * n);
  for (int64_t c = 0; c < n; ++c)
    for (int64_t r = 0; r < lda; ++r) {
      const bool stored = r < n && (K.upper ? r <= c : r >= c) && (nonunit || r != c);
      a[2 * (r + c * lda)] = stored ? spread(g) : qnan;
      a[2 * (r + c * lda) + 1] = stored ? spread(g) : qnan;
    }
  return a;
}

bool same_bits(const std::vector<float>& x, const std::vector<float>& y) {
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), 4 * x.size()) == 0;
}

TEST(CtrmmRightSmallMc3, EveryKernelOrderDiagonalAndAlphaMatchesTheReferenceBitwise) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937 g(17);
  const cx alphas[] = {{1.0f, 0.0f}, {1.0f, -0.0f}, {0.75f, -1.25f}, {1.0f, 1e-30f}};
  const int64_t ms[] = {1, 2, 5, 7, 8};
  const char diags[] = {'N', 'n', 'U', 'u', 'X'};
  for (const kernel& K : kernels)
    for (int64_t n = 1; n <= 10; ++n)  // 9 and 10: beyond what the callers pass
      for (char d : diags)
        for (const cx& al : alphas)
          for (int64_t m : ms) {
            const bool nonunit = d == 'N' || d == 'n';
            const bool one = al.re == 1.0f && al.im == 0.0f;
            const int64_t lda = n + 1, ldb = m + 2;
            const std::vector<float> a = make_a(K, n, lda, nonunit, g);
            std::vector<float> b(2 * ldb * n);
            for (float& x : b) x = spread(g);
            std::vector<float> want = b, got = b;
            if (n == 2 && !nonunit && one) {
              // One AXPY of the column with a second term: column 1 gains
              // op(A)(0, 1) times column 0 when op(A) is upper, else column 0
              // gains op(A)(1, 0) times column 1.
              const int64_t to = op_upper(K) ? 1 : 0, from = 1 - to;
              const cx c = op_at(K, a, lda, from, to);
              const float cv[2] = {c.re, c.im};
              const int64_t inc = 1;
              qvn::caxpy_front(&m, cv, want.data() + 2 * from * ldb, &inc,
                               want.data() + 2 * to * ldb, &inc);
            } else {
              reference(K, nonunit, m, n, al, a, lda, want, ldb);
            }
            const float alpha[2] = {al.re, al.im};
            K.fn(&d, &m, &n, alpha, a.data(), &lda, got.data(), &ldb);
            ASSERT_TRUE(same_bits(want, got)) << K.name << " n=" << n << " m=" << m
                                              << " diag=" << d << " alpha=(" << al.re << ","
                                              << al.im << ")";
          }
}

TEST(CtrmmRightSmallMc3, EmptySizesTouchNothing) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const float alpha[2] = {2.0f, 0.5f};
  const char d = 'N';
  for (const kernel& K : kernels)
    for (int64_t m : {int64_t{0}, int64_t{-1}})
      for (int64_t n : {int64_t{0}, int64_t{-2}, int64_t{1}, int64_t{2}, int64_t{3}}) {
        std::vector<float> a(2 * 9, 1.0f), b(2 * 9, 3.0f);
        const std::vector<float> b0 = b;
        const int64_t ld = 3;
        const int64_t mm = n <= 0 ? 3 : m;  // n <= 0 returns whatever m is
        K.fn(&d, &mm, &n, alpha, a.data(), &ld, b.data(), &ld);
        EXPECT_TRUE(same_bits(b, b0)) << K.name << " m=" << mm << " n=" << n;
      }
}

TEST(CtrmmRightSmallMc3, SpecialValuesFollowTheAlphaAndZeroRules) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  const int64_t m = 3, ld = 3;
  const int64_t inc = 1;
  (void)inc;
  for (const kernel& K : kernels) {
    // Alpha with a NaN part is folded into everything: every element NaN.
    {
      const int64_t n = 4;
      const char d = 'U';
      std::vector<float> a(2 * ld * 4, 0.5f), b(2 * ld * n, 1.0f);
      const float alpha[2] = {1.0f, qnan};
      K.fn(&d, &m, &n, alpha, a.data(), &ld, b.data(), &ld);
      for (float x : b) EXPECT_TRUE(std::isnan(x)) << K.name;
    }
    // Unit order 2, alpha one, a zero coefficient: B stays, infinities and
    // all (the AXPY front returns at once).
    {
      const int64_t n = 2;
      const char d = 'U';
      std::vector<float> a(2 * ld * 2, qnan), b(2 * ld * n);
      a[2 * (K.upper ? 0 + 1 * ld : 1)] = -0.0f;
      a[2 * (K.upper ? 0 + 1 * ld : 1) + 1] = 0.0f;
      for (size_t i = 0; i < b.size(); ++i) b[i] = i % 3 == 0 ? INFINITY : 1.0f;
      const std::vector<float> b0 = b;
      const float alpha[2] = {1.0f, 0.0f};
      K.fn(&d, &m, &n, alpha, a.data(), &ld, b.data(), &ld);
      EXPECT_TRUE(same_bits(b, b0)) << K.name;
    }
  }
}

// Operands flush against guard pages: a read or write past the last
// element of A or B faults.
TEST(CtrmmRightSmallMc3, OperandsEndingAtAGuardPage) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc3);
  std::mt19937 g(5);
  for (const kernel& K : kernels)
    for (int64_t n : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{8}})
      for (int64_t m : {int64_t{1}, int64_t{5}, int64_t{7}}) {
        const bool nonunit = true;
        const std::vector<float> a0 = make_a(K, n, n, nonunit, g);
        qvn_test::guarded_array<float> ga(a0.size(), true), gb(2 * m * n, true);
        std::memcpy(ga.data, a0.data(), 4 * a0.size());
        std::vector<float> want(2 * m * n);
        for (float& x : want) x = spread(g);
        std::memcpy(gb.data, want.data(), 4 * want.size());
        const float alpha[2] = {0.5f, 2.0f};
        reference(K, nonunit, m, n, {0.5f, 2.0f}, a0, n, want, m);
        const char d = 'N';
        K.fn(&d, &m, &n, alpha, ga.data, &n, gb.data, &m);
        EXPECT_EQ(0, std::memcmp(want.data(), gb.data, 4 * want.size())) << K.name;
      }
}

}  // namespace

}  // namespace test_ctrmm_right_small
