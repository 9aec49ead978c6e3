// Scalar reference programs of the mc CTRSM kernels, written from their
// arithmetic rules: the complex product with four rounded products and no
// fusion, quotients and reciprocals formed in double, the order in which
// each element receives its terms, and where the layout of B decides that
// order. Plus the small fixtures the mc CTRSM tests share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "blas3/c/ctrsm_test_ref.h"
#include "support/sanitized.h"

namespace ctrsm_mc_ref {

using ctrsm_ref::conj;
using ctrsm_ref::cx;
using ctrsm_ref::mul;
using ctrsm_ref::quot;
using ctrsm_ref::sub;

inline cx at(const float* p, int64_t ld, int64_t i, int64_t j) {
  return {p[2 * (i + j * ld)], p[2 * (i + j * ld) + 1]};
}
inline void put(float* p, int64_t ld, int64_t i, int64_t j, cx v) {
  p[2 * (i + j * ld)] = v.re;
  p[2 * (i + j * ld) + 1] = v.im;
}
inline bool is_one(cx a) { return a.re == 1.0f && a.im == 0.0f; }

// ---- right side, diagonal blocks ----------------------------------------------------------------
// op 'N', 'T' or 'C'. The columns of X are found first to last when op(A)
// is upper triangular.
inline bool forward(bool upper, char op) { return upper == (op == 'N'); }
// The factor of x_k in the equation of column j: op(A)(k, j).
inline cx factor(const float* a, int64_t lda, char op, int64_t j, int64_t k) {
  if (op == 'N') return at(a, lda, k, j);
  const cx v = at(a, lda, j, k);
  return op == 'C' ? conj(v) : v;
}
// Rows that the one-row step takes: s = 2 and the peel decided by the
// address of B's last column; too few rows, or an address off the 8-byte
// grid, sends every row there.
inline std::vector<bool> single_rows(int64_t m, const void* last_col) {
  std::vector<bool> one(m > 0 ? m : 0, true);
  const uintptr_t ad = reinterpret_cast<uintptr_t>(last_col);
  const int64_t p = ad % 16 == 8 ? 1 : 0;
  if (m < 2 || ad % 8 != 0 || m < p + 2) return one;
  const int64_t r = m - (m - p) % 2;
  for (int64_t i = p; i < r; ++i) one[i] = false;
  return one;
}

// X*op(A) = alpha*B in place, as the diagonal-block kernels compute it.
inline void right_case(bool upper, char op, bool unit, int64_t m, int64_t n, cx alpha,
                       const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool fw = forward(upper, op), one = is_one(alpha);
  auto col = [&](int64_t s) { return fw ? s : n - 1 - s; };
  auto diag = [&](int64_t j) { return factor(a, lda, op, j, j); };
  const int64_t written = op == 'C' ? 4 : 8;
  if (n > written && op != 'N') {
    // Column loop: reciprocal in single, pushes, alpha last.
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = col(s);
      if (!unit) {
        const cx r = quot({1.0f, 0.0f}, diag(k));
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, k, mul(r, at(b, ldb, i, k)));
      }
      for (int64_t u = s + 1; u < n; ++u) {
        const int64_t j = col(u);
        const cx f = factor(a, lda, op, j, k);
        for (int64_t i = 0; i < m; ++i)
          put(b, ldb, i, j, sub(at(b, ldb, i, j), mul(f, at(b, ldb, i, k))));
      }
      if (!one)
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, k, mul(alpha, at(b, ldb, i, k)));
    }
    return;
  }
  // Row solve; the forward unit unscaled one-row step takes the last
  // column's nearest term first (orders 4 to 8 of upper N, 4 of lower T/C).
  const bool front_order =
      fw && unit && one && (op == 'N' ? (n >= 4 && n <= 8) : n == 4);
  const std::vector<bool> single = single_rows(m, b + 2 * (n - 1) * ldb);
  std::vector<cx> x(n);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = col(s);
      const cx v = at(b, ldb, i, j);
      x[s] = one ? v : mul(alpha, v);
    }
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = col(s);
      cx t = x[s];
      std::vector<int64_t> ord;
      if (front_order && single[i] && s == n - 1) {
        ord.push_back(s - 1);
        for (int64_t u = 0; u < s - 1; ++u) ord.push_back(u);
      } else {
        for (int64_t u = 0; u < s; ++u) ord.push_back(u);
      }
      for (int64_t u : ord) t = sub(t, mul(factor(a, lda, op, j, col(u)), x[u]));
      x[s] = unit ? t : quot(t, diag(j));
    }
    for (int64_t s = 0; s < n; ++s) put(b, ldb, i, col(s), x[s]);
  }
}

// ---- left side, leaf kernels ------------------------------------------------------------------
using terms = std::vector<cx>;
inline cx seq(cx t, const terms& tm) {
  for (const cx& p : tm) t = sub(t, p);
  return t;
}
// -1 off the 8-byte grid, else 1 when 8 past a 16-byte boundary, else 0.
inline int peel_at(const void* p) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(p);
  return ad % 8 != 0 ? -1 : ad % 16 == 8 ? 1 : 0;
}
// Two lanes: after the peel term, pairs (first into t, second into h from
// zero), t + h, then the odd last term.
inline cx two_lane(cx b, const terms& tm, int peel) {
  const int64_t c = static_cast<int64_t>(tm.size());
  if (c < 2 || peel < 0 || c < peel + 2) return seq(b, tm);
  cx t = peel ? sub(b, tm[0]) : b, h = {0.0f, 0.0f};
  const int64_t np = (c - peel) / 2;
  for (int64_t q = 0; q < np; ++q) {
    t = sub(t, tm[peel + 2 * q]);
    h = sub(h, tm[peel + 2 * q + 1]);
  }
  t = {t.re + h.re, t.im + h.im};
  if ((c - peel) % 2) t = sub(t, tm[c - 1]);
  return t;
}
// The long form: eight terms a step in two lanes, then the even rest in two
// lanes again, then the odd last term.
inline cx long_two_lane(cx b, const terms& tm, int peel) {
  const int64_t c = static_cast<int64_t>(tm.size());
  if (c < 8 || peel < 0 || c < peel + 8) return seq(b, tm);
  cx t = peel ? sub(b, tm[0]) : b;
  int64_t at8 = peel, n8 = (c - peel) / 8 * 8;
  cx h = {0.0f, 0.0f};
  for (int64_t q = 0; q < n8; q += 2) t = sub(t, tm[at8 + q]), h = sub(h, tm[at8 + q + 1]);
  t = {t.re + h.re, t.im + h.im};
  const int64_t rest = c - peel - n8;
  if (rest >= 2) {
    cx h2 = {0.0f, 0.0f};
    const int64_t s = peel + n8;
    for (int64_t q = 0; q < rest / 2 * 2; q += 2) t = sub(t, tm[s + q]), h2 = sub(h2, tm[s + q + 1]);
    t = {t.re + h2.re, t.im + h2.im};
  }
  if (rest % 2) t = sub(t, tm[c - 1]);
  return t;
}

// op(A)*X = B in place, as the leaf kernels compute it.
inline void left_case(bool upper, char op, bool unit, int64_t m, int64_t n, const float* a,
                      int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  auto opa = [&](int64_t i, int64_t k) {
    if (op == 'N') return at(a, lda, i, k);
    const cx v = at(a, lda, k, i);
    return op == 'C' ? conj(v) : v;
  };
  auto solved = [&](cx t, int64_t i) { return unit ? t : quot(t, opa(i, i)); };
  const bool lower_op = (op == 'N') != upper;  // op(A) lower: top-down
  for (int64_t j = 0; j < n; ++j) {
    const bool group = j < n / 4 * 4;
    const int64_t acol = group ? j / 4 * 4 + 3 : j;
    if (op == 'N') {
      // Pairs (f, s) in solve order; each pair then updates the rows left.
      for (int64_t p = 0; p < m / 2; ++p) {
        const int64_t f = lower_op ? 2 * p : m - 1 - 2 * p, s = lower_op ? f + 1 : f - 1;
        const cx xf = solved(at(b, ldb, f, j), f);
        put(b, ldb, f, j, xf);
        const cx xs = solved(sub(at(b, ldb, s, j), mul(xf, opa(s, f))), s);
        put(b, ldb, s, j, xs);
        const int64_t lo = lower_op ? s + 1 : 0, hi = lower_op ? m : s, c = hi - lo;
        // Unit upper, column group: the two-row loop after the peel takes
        // the second-solved row's product first.
        int64_t a0 = hi, a1 = hi;
        if (upper && unit && group) {
          const int pl = peel_at(b + 2 * (lo + acol * ldb));
          if (pl >= 0 && c >= 2 && c >= pl + 2) a0 = lo + pl, a1 = a0 + (c - pl) / 2 * 2;
        }
        for (int64_t r = lo; r < hi; ++r) {
          const cx pf = mul(xf, opa(r, f)), ps = mul(xs, opa(r, s)), v = at(b, ldb, r, j);
          put(b, ldb, r, j, r >= a0 && r < a1 ? sub(sub(v, ps), pf) : sub(sub(v, pf), ps));
        }
      }
      if (m % 2) {
        const int64_t r = lower_op ? m - 1 : 0;
        put(b, ldb, r, j, solved(at(b, ldb, r, j), r));
      }
      continue;
    }
    // Dot products over the solved rows, ascending.
    auto dot = [&](int64_t i, int64_t k0, int64_t c, bool lone) {
      terms tm;
      for (int64_t k = k0; k < k0 + c; ++k) tm.push_back(mul(at(b, ldb, k, j), opa(i, k)));
      const int pl = peel_at(b + 2 * (k0 + acol * ldb));
      const cx bi = at(b, ldb, i, j);
      if (group) return two_lane(bi, tm, pl);
      if (lone) return long_two_lane(bi, tm, pl);
      if (m / 2 >= 3 && m / 2 <= 5) return seq(bi, tm);
      return two_lane(bi, tm, pl);
    };
    for (int64_t p = 0; p < m / 2; ++p) {
      const int64_t q = 2 * p;
      const int64_t f = lower_op ? q : m - 1 - q, s = lower_op ? q + 1 : m - 2 - q;
      const int64_t k0 = lower_op ? 0 : m - q;
      const cx tf = dot(f, k0, q, false), ts = dot(s, k0, q, false);
      const cx xf = solved(tf, f);
      put(b, ldb, f, j, xf);
      put(b, ldb, s, j, solved(sub(ts, mul(xf, opa(s, f))), s));
    }
    if (m % 2) {
      const int64_t r = lower_op ? m - 1 : 0;
      put(b, ldb, r, j, solved(dot(r, lower_op ? 0 : 1, m - 1, true), r));
    }
  }
}

// ---- the solve without a work buffer ------------------------------------------------------
// Column-oriented, quotients in double element by element; the left op T/C
// dot products (alpha applied even when one) in the long two-lane order
// decided by the first B element of the sum.
inline void unblocked(bool left, bool upper, char op, bool unit, int64_t m, int64_t n, cx alpha,
                      const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  if (alpha.re == 0.0f && alpha.im == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) put(b, ldb, i, j, {0.0f, 0.0f});
    return;
  }
  const bool one = is_one(alpha);
  auto A = [&](int64_t i, int64_t k) {
    const cx v = at(a, lda, i, k);
    return op == 'C' ? conj(v) : v;
  };
  auto scale = [&](int64_t j) {
    if (!one)
      for (int64_t i = 0; i < m; ++i) put(b, ldb, i, j, mul(alpha, at(b, ldb, i, j)));
  };
  if (left && op == 'N') {
    for (int64_t j = 0; j < n; ++j) {
      scale(j);
      for (int64_t s = 0; s < m; ++s) {
        const int64_t k = upper ? m - 1 - s : s;
        if (!unit) put(b, ldb, k, j, quot(at(b, ldb, k, j), A(k, k)));
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : m); ++i)
          put(b, ldb, i, j, sub(at(b, ldb, i, j), mul(at(b, ldb, k, j), A(i, k))));
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t s = 0; s < m; ++s) {
        const int64_t i = upper ? s : m - 1 - s, k0 = upper ? 0 : i + 1;
        const int64_t L = upper ? i : m - 1 - i;
        terms tm;
        for (int64_t k = k0; k < k0 + L; ++k) tm.push_back(mul(A(k, i), at(b, ldb, k, j)));
        cx t = long_two_lane(mul(alpha, at(b, ldb, i, j)), tm, peel_at(b + 2 * (k0 + j * ldb)));
        if (!unit) t = quot(t, A(i, i));
        put(b, ldb, i, j, t);
      }
  } else if (op == 'N') {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = upper ? s : n - 1 - s;
      scale(j);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : n); ++k)
        for (int64_t i = 0; i < m; ++i)
          put(b, ldb, i, j, sub(at(b, ldb, i, j), mul(A(k, j), at(b, ldb, i, k))));
      if (!unit)
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, j, quot(at(b, ldb, i, j), A(j, j)));
    }
  } else {
    for (int64_t s = 0; s < n; ++s) {
      const int64_t k = upper ? n - 1 - s : s;
      if (!unit)
        for (int64_t i = 0; i < m; ++i) put(b, ldb, i, k, quot(at(b, ldb, i, k), A(k, k)));
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : n); ++j)
        for (int64_t i = 0; i < m; ++i)
          put(b, ldb, i, j, sub(at(b, ldb, i, j), mul(A(j, k), at(b, ldb, i, k))));
      scale(k);
    }
  }
}

// ---- fixtures -------------------------------------------------------------------------------------
// Values of varied magnitude, so that a different order of the same terms
// rounds differently.
inline void fill(float* v, int64_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-3, 3);
  for (int64_t i = 0; i < count; ++i) v[i] = std::ldexp(u(g), e(g));
}
// A triangle-friendly matrix: diagonal well away from zero.
inline void fill_tri(float* a, int64_t n, int64_t lda, uint32_t seed) {
  fill(a, 2 * lda * n, seed);
  for (int64_t j = 0; j < n; ++j) {
    a[2 * (j + j * lda)] = 2.0f + std::fabs(a[2 * (j + j * lda)]);
  }
}

// A well-conditioned triangle of order n: diagonal 1.5 to 2.5 in modulus,
// the rest of modulus below 1/n (both triangles filled).
inline void fill_tame(float* a, int64_t n, int64_t lda, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const float s = i == j ? 1.0f : 1.0f / static_cast<float>(n);
      a[2 * (i + j * lda)] = s * u(g);
      a[2 * (i + j * lda) + 1] = s * u(g);
      if (i == j) a[2 * (i + j * lda)] = 2.0f + 0.5f * u(g);
    }
}

// Whether X solves op(A)*X = alpha*B0 (left) or X*op(A) = alpha*B0 (right)
// to a small multiple of the rounding error, in long double: every entry
// within 32*k*eps of sum |terms|, k the triangle's order.
inline ::testing::AssertionResult solves(bool left, bool upper, char op, bool unit, int64_t m,
                                         int64_t n, cx alpha, const float* a, int64_t lda,
                                         const float* b0, int64_t ldb0, const float* x,
                                         int64_t ldx) {
  using ld_t = long double;
  const int64_t k = left ? m : n;
  auto opa = [&](int64_t i, int64_t j, ld_t* re, ld_t* im) {
    // op(A)(i, j) of the triangle.
    const int64_t r = op == 'N' ? i : j, c = op == 'N' ? j : i;
    const bool in = upper ? r <= c : r >= c;
    if (!in) { *re = 0; *im = 0; return; }
    if (r == c && unit) { *re = 1; *im = 0; return; }
    *re = a[2 * (r + c * lda)];
    *im = a[2 * (r + c * lda) + 1];
    if (op == 'C') *im = -*im;
  };
  const ld_t eps = std::ldexp(1.0L, -23);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      if (!qvn_test::check_entry(i, j, m, n, m * n * k)) continue;
      ld_t sr = 0, si = 0, mag = 0;
      for (int64_t q = 0; q < k; ++q) {
        ld_t ar, ai, xr, xi;
        if (left) {
          opa(i, q, &ar, &ai);
          xr = x[2 * (q + j * ldx)], xi = x[2 * (q + j * ldx) + 1];
        } else {
          opa(q, j, &ar, &ai);
          xr = x[2 * (i + q * ldx)], xi = x[2 * (i + q * ldx) + 1];
        }
        sr += ar * xr - ai * xi;
        si += ar * xi + ai * xr;
        mag += (std::fabs(ar) + std::fabs(ai)) * (std::fabs(xr) + std::fabs(xi));
      }
      const ld_t br = b0[2 * (i + j * ldb0)], bi = b0[2 * (i + j * ldb0) + 1];
      const ld_t tr = alpha.re * br - alpha.im * bi, ti = alpha.re * bi + alpha.im * br;
      mag += std::fabs(tr) + std::fabs(ti);
      const ld_t err = std::fabs(sr - tr) + std::fabs(si - ti);
      if (!(err <= 32 * k * eps * mag + 1e-30L))
        return ::testing::AssertionFailure()
               << "entry (" << i << "," << j << ") error " << static_cast<double>(err)
               << " scale " << static_cast<double>(mag);
    }
  return ::testing::AssertionSuccess();
}

// A float buffer whose data start `offset` bytes past a 64-byte boundary.
struct placed {
  std::vector<float> mem;
  float* p;
  placed(int64_t floats, int offset_bytes) : mem(floats + 32) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(mem.data());
    const uintptr_t al = (base + 63) / 64 * 64;
    p = reinterpret_cast<float*>(al + offset_bytes);
  }
};

inline bool same(const float* x, const float* y, int64_t count) {
  return std::memcmp(x, y, 4 * count) == 0;
}

}  // namespace ctrsm_mc_ref
