// The recursive DTRSM of the avx2 kernel set, as templates over the side,
// the direction of the substitution, the diagonal step and the width of a
// pass (see dtrsm_rec.h for the packed triangle and the rounding of every
// member). Include only from a file compiled for a target with 4-wide
// double vectors and fused multiply-add.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "blas3/framework/kset/dtrsm_rec.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace dtrsm_rec {

using V = simd::f64x4;

enum diag_step : int { recip = 0, divide = 1, unit = 2 };

QVN_SIMD_INLINE bool is(const char* p, char c) { return (*p & ~0x20) == c; }

QVN_SIMD_INLINE bool is_subnormal(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return (u & 0x7FF0000000000000ull) == 0 && (u & 0x000FFFFFFFFFFFFFull) != 0;
}

// y - c*x in one rounding: the scalar's sign flip is exact, zeros included.
QVN_SIMD_INLINE V fnma(double c, V x, V y) { return simd::fma(simd::broadcast<V>(-c), x, y); }
// Lane by lane x / d, each a correctly rounded division.
QVN_SIMD_INLINE V div_lanes(V x, double d) {
  alignas(32) double t[4];
  simd::storeu(t, x);
  for (double& e : t) e = e / d;
  return simd::loadu<V>(t);
}
template <int Dg>
QVN_SIMD_INLINE V diag_apply(V x, double d) {
  if constexpr (Dg == recip) return simd::mul(x, simd::broadcast<V>(d));
  else if constexpr (Dg == divide) return div_lanes(x, d);
  else return x;
}

// ---- packed solve-order triangle ------------------------------------------------------------------

template <bool Inv>
void pack_diag(const char* side, const char* uplo, const char* trans, const char* diag,
               const int64_t* np, const double* a, const int64_t* ldap, double* buf) {
  const int64_t n = *np, lda = *ldap;
  if (n <= 0) return;
  const bool left = is(side, 'L'), lower = is(uplo, 'L'), tr = is(trans, 'T'),
             nonunit = is(diag, 'N');
  const bool op_upper = lower == tr;
  const bool fwd = left != op_upper;
  // Stored entry of op(A)[i][j].
  auto opa = [&](int64_t i, int64_t j) { return tr ? a[j + i * lda] : a[i + j * lda]; };
  auto idx = [&](int64_t p) { return fwd ? p : n - 1 - p; };
  auto coef = [&](int64_t p, int64_t q) {
    return left ? opa(idx(p), idx(q)) : opa(idx(q), idx(p));
  };
  auto dval = [&](int64_t p) {
    const double d = a[idx(p) * (lda + 1)];
    return Inv ? 1.0 / d : d;
  };
  const int64_t groups = n / 4;
  for (int64_t g = 0; g < groups; ++g) {
    const int64_t p0 = 4 * g;
    for (int64_t q = 0; q < p0; ++q)
      for (int64_t r = 0; r < 4; ++r) *buf++ = coef(p0 + r, q);
    for (int64_t r = 0; r < 4; ++r) {
      for (int64_t s = 0; s < r; ++s) *buf++ = coef(p0 + r, p0 + s);
      if (nonunit) *buf++ = dval(p0 + r);
    }
  }
  for (int64_t p = 4 * groups; p < n; ++p) {
    for (int64_t q = 0; q < p; ++q) *buf++ = coef(p, q);
    if (nonunit) *buf++ = dval(p);
  }
}

// ---- fixed-block solve kernels --------------------------------------------------------------------

// One group of four positions: acc[r][h] holds position 4g + r, lanes
// 4h .. 4h+3 of the pass. Consumes the group's packed values from pk.
template <int Dg, int W>
QVN_SIMD_INLINE void solve_group(V (&acc)[4][W / 4], int64_t g, const double*& pk,
                                 double* scratch) {
  constexpr int H = W / 4;
  const int64_t p0 = 4 * g;
  for (int64_t q = 0; q < p0; ++q) {
    V x[H];
    for (int h = 0; h < H; ++h) x[h] = simd::loadu<V>(scratch + W * q + 4 * h);
    for (int r = 0; r < 4; ++r)
      for (int h = 0; h < H; ++h) acc[r][h] = fnma(pk[r], x[h], acc[r][h]);
    pk += 4;
  }
  for (int r = 0; r < 4; ++r) {
    for (int s = 0; s < r; ++s) {
      for (int h = 0; h < H; ++h) acc[r][h] = fnma(*pk, acc[s][h], acc[r][h]);
      ++pk;
    }
    if constexpr (Dg != unit) {
      for (int h = 0; h < H; ++h) acc[r][h] = diag_apply<Dg>(acc[r][h], *pk);
      ++pk;
    }
    for (int h = 0; h < H; ++h) simd::storeu(scratch + W * (p0 + r) + 4 * h, acc[r][h]);
  }
}

template <bool Left, bool Fwd, int Dg, int W>
void solve(const int64_t* orderp, const int64_t* countp, const double* packed, double* scratch,
           double* b, const int64_t* ldbp) {
  constexpr int H = W / 4;
  const int64_t order = *orderp, count = *countp, ldb = *ldbp, groups = order / 4;
  if (count <= 0) return;
  auto idx = [&](int64_t p) { return Fwd ? p : order - 1 - p; };
  for (int64_t c = 0; c < count; c += W) {
    const double* pk = packed;
    for (int64_t g = 0; g < groups; ++g) {
      V acc[4][H];
      if constexpr (Left) {
        // The group's four rows of the pass, turned so that one row of B
        // is one vector run.
        alignas(32) double t[4][W];
        for (int64_t j = 0; j < W; ++j)
          for (int r = 0; r < 4; ++r) t[r][j] = b[idx(4 * g + r) + (c + j) * ldb];
        for (int r = 0; r < 4; ++r)
          for (int h = 0; h < H; ++h) acc[r][h] = simd::loadu<V>(&t[r][4 * h]);
        solve_group<Dg, W>(acc, g, pk, scratch);
        for (int r = 0; r < 4; ++r)
          for (int h = 0; h < H; ++h) simd::storeu(&t[r][4 * h], acc[r][h]);
        for (int64_t j = 0; j < W; ++j)
          for (int r = 0; r < 4; ++r) b[idx(4 * g + r) + (c + j) * ldb] = t[r][j];
      } else {
        for (int r = 0; r < 4; ++r)
          for (int h = 0; h < H; ++h)
            acc[r][h] = simd::loadu<V>(b + c + 4 * h + idx(4 * g + r) * ldb);
        solve_group<Dg, W>(acc, g, pk, scratch);
        for (int r = 0; r < 4; ++r)
          for (int h = 0; h < H; ++h) simd::storeu(b + c + 4 * h + idx(4 * g + r) * ldb, acc[r][h]);
      }
    }
    if constexpr (!Left) {
      for (int64_t p = 4 * groups; p < order; ++p) {
        V acc[H];
        double* col = b + c + idx(p) * ldb;
        for (int h = 0; h < H; ++h) acc[h] = simd::loadu<V>(col + 4 * h);
        for (int64_t q = 0; q < p; ++q) {
          for (int h = 0; h < H; ++h)
            acc[h] = fnma(*pk, simd::loadu<V>(scratch + W * q + 4 * h), acc[h]);
          ++pk;
        }
        if constexpr (Dg != unit) {
          for (int h = 0; h < H; ++h) acc[h] = diag_apply<Dg>(acc[h], *pk);
          ++pk;
        }
        for (int h = 0; h < H; ++h) {
          simd::storeu(scratch + W * p + 4 * h, acc[h]);
          simd::storeu(col + 4 * h, acc[h]);
        }
      }
    }
  }
}

// ---- unblocked solver -----------------------------------------------------------------------------

// Column steps over m elements: 16, then 4 at a time, then singly.
QVN_SIMD_INLINE void col_scale(double* x, double alpha, int64_t m) {
  const V f = simd::broadcast<V>(alpha);
  int64_t i = 0;
  for (; i + 16 <= m; i += 16)
    for (int u = 0; u < 4; ++u) simd::storeu(x + i + 4 * u, simd::mul(f, simd::loadu<V>(x + i + 4 * u)));
  for (; i + 4 <= m; i += 4) simd::storeu(x + i, simd::mul(f, simd::loadu<V>(x + i)));
  for (; i < m; ++i) x[i] = alpha * x[i];
}
// y := y - c*x, one rounding per element.
QVN_SIMD_INLINE void col_update(double* y, double c, const double* x, int64_t m) {
  int64_t i = 0;
  for (; i + 16 <= m; i += 16)
    for (int u = 0; u < 4; ++u)
      simd::storeu(y + i + 4 * u,
                   fnma(c, simd::loadu<V>(x + i + 4 * u), simd::loadu<V>(y + i + 4 * u)));
  for (; i + 4 <= m; i += 4) simd::storeu(y + i, fnma(c, simd::loadu<V>(x + i), simd::loadu<V>(y + i)));
  for (; i < m; ++i) y[i] = std::fma(-c, x[i], y[i]);
}
QVN_SIMD_INLINE void col_divide(double* x, double d, int64_t m) {
  for (int64_t i = 0; i < m; ++i) x[i] = x[i] / d;
}

// t - sum of a[k]*b[k], k = 0 .. len-1: chunks of 16 into four fused
// accumulators, then chunks of 4 with rounded products, then single terms.
QVN_SIMD_INLINE double dot_sub(double t, const double* a, const double* b, int64_t len) {
  const V neg = simd::broadcast<V>(-1.0);
  int64_t k = 0;
  if (len >= 16) {
    alignas(32) double s0[4] = {t, 0.0, 0.0, 0.0};
    V acc[4] = {simd::loadu<V>(s0), simd::zero<V>(), simd::zero<V>(), simd::zero<V>()};
    for (; k + 16 <= len; k += 16)
      for (int u = 0; u < 4; ++u)
        acc[u] = simd::fma(simd::mul(neg, simd::loadu<V>(a + k + 4 * u)),
                           simd::loadu<V>(b + k + 4 * u), acc[u]);
    alignas(32) double s[4];
    simd::storeu(s, simd::add(simd::add(acc[0], acc[1]), simd::add(acc[2], acc[3])));
    t = (s[0] + s[2]) + (s[1] + s[3]);
  }
  if (len - k >= 4) {
    alignas(32) double s0[4] = {t, 0.0, 0.0, 0.0};
    V acc = simd::loadu<V>(s0);
    for (; k + 4 <= len; k += 4)
      acc = simd::sub(acc, simd::mul(simd::loadu<V>(a + k), simd::loadu<V>(b + k)));
    alignas(32) double s[4];
    simd::storeu(s, acc);
    t = (s[0] + s[2]) + (s[1] + s[3]);
  }
  for (; k < len; ++k) t = t - a[k] * b[k];
  return t;
}

inline void diag_solve(const char* side, const char* uplo, const char* transa, const char* diag,
                       const int64_t* mp, const int64_t* np, const double* alphap,
                       const double* a, const int64_t* ldap, double* b, const int64_t* ldbp) {
  const int64_t m = *mp, n = *np, lda = *ldap, ldb = *ldbp;
  if (m <= 0 || n <= 0) return;
  const double alpha = *alphap;
  auto ex = [](const char* p, char c) { return *p == c || *p == (c | 0x20); };
  const bool left = ex(side, 'L'), upper = ex(uplo, 'U'), notrans = ex(transa, 'N'),
             nonunit = ex(diag, 'N');
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto col = [&](int64_t j) { return b + j * ldb; };
  if (left && notrans) {
    for (int64_t j = 0; j < n; ++j) {
      double* x = col(j);
      if (alpha != 1.0) col_scale(x, alpha, m);
      if (upper) {
        for (int64_t k = m - 1; k >= 0; --k) {
          if (nonunit) x[k] = x[k] / A(k, k);
          col_update(x, x[k], a + k * lda, k);
        }
      } else {
        for (int64_t k = 0; k < m; ++k) {
          if (nonunit) x[k] = x[k] / A(k, k);
          col_update(x + k + 1, x[k], a + k + 1 + k * lda, m - k - 1);
        }
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < n; ++j) {
      double* x = col(j);
      if (upper) {
        for (int64_t i = 0; i < m; ++i) {
          double t = dot_sub(alpha * x[i], a + i * lda, x, i);
          if (nonunit) t = t / A(i, i);
          x[i] = t;
        }
      } else {
        for (int64_t i = m - 1; i >= 0; --i) {
          double t = dot_sub(alpha * x[i], a + i + 1 + i * lda, x + i + 1, m - i - 1);
          if (nonunit) t = t / A(i, i);
          x[i] = t;
        }
      }
    }
  } else if (notrans) {
    auto step = [&](int64_t j, int64_t k0, int64_t k1) {
      double* x = col(j);
      if (alpha != 1.0) col_scale(x, alpha, m);
      for (int64_t k = k0; k < k1; ++k) col_update(x, A(k, j), col(k), m);
      if (nonunit) col_divide(x, A(j, j), m);
    };
    if (upper)
      for (int64_t j = 0; j < n; ++j) step(j, 0, j);
    else
      for (int64_t j = n - 1; j >= 0; --j) step(j, j + 1, n);
  } else {
    auto step = [&](int64_t k, int64_t j0, int64_t j1) {
      double* x = col(k);
      if (nonunit) col_divide(x, A(k, k), m);
      for (int64_t j = j0; j < j1; ++j) col_update(col(j), A(j, k), x, m);
      if (alpha != 1.0) col_scale(x, alpha, m);
    };
    if (upper)
      for (int64_t k = n - 1; k >= 0; --k) step(k, 0, k);
    else
      for (int64_t k = 0; k < n; ++k) step(k, k + 1, n);
  }
}

}  // namespace dtrsm_rec
QVN_TARGET_NS_END
