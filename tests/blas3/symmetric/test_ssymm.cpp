// SSYMM members: the unblocked loops against a reference program of their
// per-target row sums (bitwise, C placed at every 4-byte phase), the beta
// scaler and expanders, and the blocked variants for accuracy, the rows of
// C past m, the edge values and the fallback without a work buffer.
#include "blas3/s/sgemm.h"
#include "runtime/mem.h"
#include "sym_test_util.h"

namespace test_ssymm {

namespace {

using namespace sym_test;

enum class form { lanes16, lanes8, aligned8 };
struct member {
  target t;
  const char* name;
  qvn::ssymm_fn* fn;
  qvn::ssymm_unblocked_fn* unblocked;
  qvn::ssymm_beta_fn* beta;
  qvn::ssymm_expand_fn* up;
  qvn::ssymm_expand_fn* lo;
  form f;
  bool pairwise5;
};
#define MEMBER(t, f, p)                                                                         \
  member {                                                                                      \
    target::t, "ssymm_" #t, &qvn::t::ssymm_##t, &qvn::t::ssymm_unblocked_##t,                   \
        &qvn::t::ssymm_beta_##t, &qvn::t::ssymm_expand_a_##t, &qvn::t::ssymm_expand_b_##t, f, p \
  }
const member kMembers[] = {MEMBER(def, form::aligned8, false), MEMBER(cbwr, form::lanes8, false),
                           MEMBER(mc, form::aligned8, false), MEMBER(mc3, form::lanes8, true),
                           MEMBER(avx, form::lanes16, true)};

// The row sum of the general side-L loop over q(0 .. L-1). lanes16: sixteen
// partial sums from L = 16, folded 8, 4, then (X0+X2)+(X1+X3); lanes8: eight
// from L = 8, folded 4, then the same; aligned8: eight whose first group
// starts where C(k0, j) + 4p reaches a 16-byte boundary, q(0 .. p-1) in
// the first partial sum; the tail one by one; otherwise sequential from +0.
float row_sum(form f, const std::vector<float>& q, uintptr_t c_addr) {
  const int64_t L = static_cast<int64_t>(q.size());
  auto seq = [&](int64_t from, int64_t to, float s) {
    for (int64_t l = from; l < to; ++l) s += q[l];
    return s;
  };
  const int64_t lanes = f == form::lanes16 ? 16 : 8;
  int64_t p = 0;
  if (f == form::aligned8) {
    if (L < 8 || c_addr % 4) return seq(0, L, 0.0f);
    p = static_cast<int64_t>((16 - c_addr % 16) % 16 / 4);
  }
  if (L < p + lanes) return seq(0, L, 0.0f);
  std::vector<float> part(static_cast<size_t>(lanes), 0.0f);
  part[0] = seq(0, p, 0.0f);
  int64_t g = p;
  for (; g + lanes <= L; g += lanes)
    for (int64_t l = 0; l < lanes; ++l) part[l] += q[g + l];
  for (int64_t w = lanes / 2; w >= 4; w /= 2)
    for (int64_t l = 0; l < w; ++l) part[l] = part[l] + part[l + w];
  return seq(g, L, (part[0] + part[2]) + (part[1] + part[3]));
}

void unblocked_reference(const member& m, bool left, bool upper, int64_t M, int64_t N, float alpha,
                         const float* a, int64_t lda, const float* b, int64_t ldb, float beta,
                         float* c, int64_t ldc) {
  if (alpha == 0) {
    if (beta == 1) return;
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) c[i + j * ldc] = beta == 0 ? 0.0f : c[i + j * ldc] * beta;
    return;
  }
  auto sym = [&](int64_t r, int64_t s) {
    return (upper ? r <= s : r >= s) ? a[r + s * lda] : a[s + r * lda];
  };
  if (!left) {
    for (int64_t j = 0; j < N; ++j) {
      const float t = alpha * a[j + j * lda];
      for (int64_t i = 0; i < M; ++i)
        c[i + j * ldc] = beta == 0 ? t * b[i + j * ldb] : beta * c[i + j * ldc] + t * b[i + j * ldb];
      for (int64_t k = 0; k < N; ++k) {
        if (k == j) continue;
        const float t2 = alpha * sym(k, j);
        for (int64_t i = 0; i < M; ++i) c[i + j * ldc] += t2 * b[i + k * ldb];
      }
    }
    return;
  }
  const bool fixed = M >= 3 && M <= 5;
  for (int64_t j = 0; j < N; ++j)
    for (int64_t step = 0; step < M; ++step) {
      const int64_t i = upper ? step : M - 1 - step, k0 = upper ? 0 : i + 1, k1 = upper ? i : M;
      const float t = alpha * b[i + j * ldb];
      std::vector<float> q;
      for (int64_t k = k0; k < k1; ++k) {
        c[k + j * ldc] += t * a[k + i * lda];
        q.push_back(b[k + j * ldb] * a[k + i * lda]);
      }
      float s;
      bool with_s = true;
      if (fixed) {
        if (q.empty()) with_s = false, s = 0;
        else if (q.size() == 4 && m.pairwise5) s = (q[0] + q[1]) + (q[2] + q[3]);
        else {
          s = q[0];
          for (size_t l = 1; l < q.size(); ++l) s += q[l];
        }
      } else {
        s = row_sum(m.f, q, reinterpret_cast<uintptr_t>(c + k0 + j * ldc));
      }
      float v = beta == 0 ? t * a[i + i * lda] : beta * c[i + j * ldc] + t * a[i + i * lda];
      if (with_s) v = v + alpha * s;
      c[i + j * ldc] = v;
    }
}

TEST(Ssymm, UnblockedLoopsMatchTheirOrder) {
  const int64_t sizes[][2] = {{1, 3}, {2, 2}, {3, 2}, {4, 3}, {5, 2}, {6, 2}, {11, 2}, {12, 3}, {20, 2}, {37, 3}};
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssymm unblocked", m.name)) continue;
    for (const auto& sz : sizes)
      for (int left = 0; left < 2; ++left)
        for (int up = 0; up < 2; ++up)
          for (int64_t phase = 0; phase < 4; ++phase)
            for (float beta : {0.5f, 0.0f, 1.0f}) {
              SCOPED_TRACE(::testing::Message() << m.name << " m " << sz[0] << " n " << sz[1] << " left "
                                                << left << " upper " << up << " phase " << phase
                                                << " beta " << beta);
              const int64_t M = sz[0], N = sz[1], na = left ? M : N, lda = na + 1, ldb = M + 2;
              const int64_t ldc = M + 1 + (phase & 1);
              std::vector<float> a = wide(lda * na, 3 + static_cast<uint32_t>(M));
              for (int64_t j = 0; j < na; ++j)  // the other triangle is never read
                for (int64_t i = 0; i < na; ++i)
                  if (!in_tri(up, i, j)) a[i + j * lda] = std::numeric_limits<float>::quiet_NaN();
              const std::vector<float> b = wide(ldb * N, 4);
              std::vector<float> store(static_cast<size_t>(ldc * N + 8));
              float* base = store.data();
              while (reinterpret_cast<uintptr_t>(base) % 16) ++base;
              float* c = base + phase;
              const std::vector<float> c0 = wide(ldc * N, 5);
              std::copy(c0.begin(), c0.end(), c);
              const float alpha = -0.75f;
              m.unblocked(left ? "l" : "R", up ? "u" : "L", &M, &N, &alpha, a.data(), &lda, b.data(), &ldb,
                          &beta, c, &ldc);
              std::vector<float> got(c, c + ldc * N);
              std::copy(c0.begin(), c0.end(), c);
              unblocked_reference(m, left, up, M, N, alpha, a.data(), lda, b.data(), ldb, beta, c, ldc);
              ASSERT_TRUE(same_bits(got, std::vector<float>(c, c + ldc * N)));
            }
  }
}

// beta 0 (and -0) clears the m by n part, NaN included, and nothing past it;
// the expanders give alpha*S, exactly symmetric, from the stored triangle.
TEST(Ssymm, BetaScalerAndExpanders) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssymm pieces", m.name)) continue;
    for (float beta : {0.0f, -0.0f, 3.0f, 1.0f}) {
      const int64_t M = 29, N = 3, ldc = 31;
      std::vector<float> c = wide(ldc * N, 9);
      c[4] = nan;
      const std::vector<float> c0 = c;
      m.beta(&M, &N, &beta, c.data(), &ldc);
      for (int64_t j = 0; j < N; ++j)
        for (int64_t i = 0; i < ldc; ++i) {
          const float x = c0[i + j * ldc];
          const float want = i >= M || beta == 1 ? x : beta == 0 ? 0.0f : x * beta;
          ASSERT_TRUE(same_bits(c[i + j * ldc], want)) << m.name << " beta " << beta;
        }
    }
    for (int64_t nb : {1, 5, 7, 256}) {
      for (int up = 0; up < 2; ++up) {
        const int64_t lda = nb + 3;
        std::vector<float> a = wide(lda * nb, 12);
        for (int64_t j = 0; j < nb; ++j)
          for (int64_t i = 0; i < nb; ++i)
            if (!in_tri(up, i, j)) a[i + j * lda] = nan;
        std::vector<float> w(static_cast<size_t>(nb * nb), nan);
        const float alpha = -1.5f;
        (up ? m.up : m.lo)(&nb, a.data(), &lda, w.data(), &alpha);
        for (int64_t j = 0; j < nb; ++j)
          for (int64_t i = 0; i < nb; ++i) {
            const float s = in_tri(up, i, j) ? a[i + j * lda] : a[j + i * lda];
            ASSERT_TRUE(same_bits(w[i + j * nb], alpha * s)) << m.name << " nb " << nb;
          }
      }
    }
  }
}

// Blocked variants: accurate against long double across the block and
// split sizes (m 257 on side L; n 513 and 600 on side R), rows of C past m
// untouched, beta 0 clearing NaN, and the unblocked loops' bits when no
// work buffer can be had.
TEST(Ssymm, VariantsAreAccurateAndFallBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int64_t sizes[][2] = {{1, 4}, {257, 7}, {9, 513}, {5, 600}, {300, 40}};
  for (const member& m : kMembers) {
    if (!qvn_test::can_run_case(m.t, "ssymm variant", m.name)) continue;
    for (const auto& sz : sizes)
      for (int left = 0; left < 2; ++left)
        for (int up = 0; up < 2; ++up) {
          const int64_t M = sz[0], N = sz[1], na = left ? M : N, lda = na, ldb = M + 1, ldc = M + 2;
          if (na > 520 && left) continue;
          SCOPED_TRACE(::testing::Message() << m.name << " m " << M << " n " << N << " left " << left
                                            << " upper " << up);
          std::vector<float> a = wide(lda * na, 3);
          for (int64_t j = 0; j < na; ++j)
            for (int64_t i = 0; i < na; ++i)
              if (!in_tri(up, i, j)) a[i + j * lda] = nan;
          const std::vector<float> b = wide(ldb * N, 4);
          std::vector<float> c0 = wide(ldc * N, 6);
          for (int64_t j = 0; j < N; ++j) c0[M + j * ldc] = c0[M + 1 + j * ldc] = nan;
          const float alpha = 0.5f, beta = M == 257 ? 0.0f : -1.0f;
          std::vector<float> c = c0;
          if (beta == 0) c[0] = nan;
          m.fn(left ? "L" : "r", up ? "U" : "l", &M, &N, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
               c.data(), &ldc, 1, 1);
          for (int64_t j = 0; j < N; ++j) {
            ASSERT_TRUE(std::isnan(c[M + j * ldc]) && std::isnan(c[M + 1 + j * ldc]));
            for (int64_t i = 0; i < M; ++i) {
              long double s = 0, mag = 0;
              for (int64_t l = 0; l < na; ++l) {
                const int64_t r = left ? i : l, q = left ? l : j;  // A(r, q)
                const float av = in_tri(up, r, q) ? a[r + q * lda] : a[q + r * lda];
                const float bv = left ? b[l + j * ldb] : b[i + l * ldb];
                s += static_cast<long double>(av) * bv;
                mag += std::fabs(static_cast<long double>(av) * bv);
              }
              const long double ref = alpha * s + (beta == 0 ? 0 : beta * static_cast<long double>(c0[i + j * ldc]));
              const long double tol = (na + 4) * 1.2e-7L * (std::fabs(alpha) * mag + std::fabs(c0[i + j * ldc]));
              ASSERT_LE(std::fabs(c[i + j * ldc] - ref), tol) << "at (" << i << ", " << j << ")";
            }
          }
          if (M * N > 4000) continue;
          std::vector<float> cf = c0, cu = c0;
          qvn::mem_test_fail_after(0);
          m.fn(left ? "L" : "R", up ? "U" : "L", &M, &N, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
               cf.data(), &ldc, 1, 1);
          qvn::mem_test_fail_after(-1);
          m.unblocked(left ? "L" : "R", up ? "U" : "L", &M, &N, &alpha, a.data(), &lda, b.data(), &ldb,
                      &beta, cu.data(), &ldc);
          EXPECT_TRUE(same_bits(cf, cu)) << "without a work buffer";
        }
    // alpha 0, beta 1: nothing changes, A and B are not read.
    const int64_t M = 6, N = 5;
    std::vector<float> c = wide(M * N, 2);
    const std::vector<float> c0 = c, poison(64, nan);
    const float zero = 0, one = 1;
    m.fn("L", "U", &M, &N, &zero, poison.data(), &M, poison.data(), &M, &one, c.data(), &M, 1, 1);
    EXPECT_TRUE(same_bits(c, c0)) << m.name;
  }
}

}  // namespace

namespace {

// Side L, m = 5: the row with four products (row 4 of upper, row 0 of
// lower) sums them pairwise on mc3 and avx, left to right elsewhere. With
// products 1, 0, 2^-24, 2^-24 the orders give 1 and 1 + 2^-23, and every
// other element agrees across the targets.
TEST(Ssymm, FiveRowsFourProductRowByTarget) {
  const float tiny = std::ldexp(1.0f, -24);
  for (int up = 0; up < 2; ++up) {
    const int64_t M = 5, N = 1;
    std::vector<float> a(25, 0.0f);
    const int64_t row = up ? 4 : 0;
    for (int64_t k = 0; k < 5; ++k) a[up ? k + 4 * 5 : k] = 1.0f;  // column 4 (upper) or 0 (lower)
    std::vector<float> b(5, 0.0f);
    const float q[4] = {1.0f, 0.0f, tiny, tiny};
    for (int64_t l = 0; l < 4; ++l) b[up ? l : 1 + l] = q[l];
    std::vector<float> first;
    for (const member& m : kMembers) {
      if (!qvn_test::can_run_case(m.t, "ssymm m = 5", m.name)) continue;
      std::vector<float> c(5, 0.0f);
      const float alpha = 1.0f, beta = 0.0f;
      m.unblocked("L", up ? "U" : "L", &M, &N, &alpha, a.data(), &M, b.data(), &M, &beta, c.data(), &M);
      EXPECT_EQ(c[row], m.pairwise5 ? 1.0f + 2 * tiny : 1.0f) << m.name << " upper " << up;
      if (first.empty()) first = c;
      for (int64_t i = 0; i < 5; ++i)
        if (i != row) { EXPECT_TRUE(same_bits(c[i], first[i])) << m.name << " row " << i; }
    }
  }
}

}  // namespace

#undef MEMBER

}  // namespace test_ssymm
