// Scalar reference programs of the mc target's CTRMM kernels, written from
// their arithmetic rules: every complex product with four rounded products
// and no fusion, and for each kernel the exact order (and, where the
// kernel's sums follow the placement of A or B, the grouping) in which the
// terms of an output are added. Plus the fixtures the CTRMM mc tests share.
//
// The kernels whose grouping follows addresses (the left-side leaves) get
// the addresses the kernel saw as `abase` / `bbase`; the reference itself
// works on its own copy.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas1/level1_entry.h"
#include "blas3/framework/complex_ref.h"

namespace ctrmm_mc_ref {

using qvn::cxref::add;
using qvn::cxref::conj;
using cx = qvn::cxref::cx<float>;
inline cx mul(cx x, cx y) { return qvn::cxref::mul<qvn::cxref::form::sep>(x, y); }
const cx zero = {0.0f, 0.0f};

inline cx get(const float* p, int64_t ld, int64_t i, int64_t j) {
  return {p[2 * (i + j * ld)], p[2 * (i + j * ld) + 1]};
}
inline void put(float* p, int64_t ld, int64_t i, int64_t j, cx v) {
  p[2 * (i + j * ld)] = v.re;
  p[2 * (i + j * ld) + 1] = v.im;
}
inline bool is_one(cx a) { return a.re == 1.0f && a.im == 0.0f; }

// op(A)(k, j) for stored triangle and op letter 'N', 'T' or 'C'.
inline cx op_at(char op, const float* a, int64_t lda, int64_t k, int64_t j) {
  if (op == 'N') return get(a, lda, k, j);
  const cx v = get(a, lda, j, k);
  return op == 'C' ? conj(v) : v;
}

// ---- right side, orders 1 to 8 --------------------------------------------------------------
// B := alpha*B*op(A); output (i, j) sums coefficient(k, j)*b(i, k) in
// ascending k over the k that op(A) couples to j; the level-1 shortcuts of
// orders 1 and 2 as the kernels take them (order 2 calls the library's
// CAXPY front, whose arithmetic belongs to the running processor's CAXPY).
inline void right_small(char uplo, char op, char diag, int64_t m, int64_t n, cx alpha,
                        const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0) return;
  const bool nonunit = diag == 'N' || diag == 'n', one = is_one(alpha);
  const bool op_upper = (uplo == 'U') == (op == 'N');
  auto t = [&](int64_t k, int64_t j) {
    const cx v = op_at(op, a, lda, k, j);
    return one ? v : mul(alpha, v);
  };
  if (n == 1) {
    if (!nonunit && one) return;
    const cx f = nonunit ? t(0, 0) : alpha;
    for (int64_t i = 0; i < m; ++i) put(b, ldb, i, 0, mul(f, get(b, ldb, i, 0)));
    return;
  }
  if (n == 2 && !nonunit && one) {
    const int64_t inc = 1;
    const cx s = op_upper ? op_at(op, a, lda, 0, 1) : op_at(op, a, lda, 1, 0);
    const float sv[2] = {s.re, s.im};
    if (op_upper)
      qvn::caxpy_front(&m, sv, b, &inc, b + 2 * ldb, &inc);
    else
      qvn::caxpy_front(&m, sv, b + 2 * ldb, &inc, b, &inc);
    return;
  }
  std::vector<cx> x(n), y(n);
  for (int64_t i = 0; i < m; ++i) {
    for (int64_t k = 0; k < n; ++k) x[k] = get(b, ldb, i, k);
    for (int64_t j = 0; j < n; ++j) {
      const cx d = nonunit ? mul(t(j, j), x[j]) : one ? x[j] : mul(alpha, x[j]);
      cx s;
      if (op_upper) {
        if (j == 0) {
          s = d;
        } else {
          s = mul(t(0, j), x[0]);
          for (int64_t k = 1; k < j; ++k) s = add(s, mul(t(k, j), x[k]));
          s = add(s, d);
        }
      } else {
        s = d;
        for (int64_t k = j + 1; k < n; ++k) s = add(s, mul(t(k, j), x[k]));
      }
      y[j] = s;
    }
    for (int64_t j = 0; j < n; ++j) {
      if (!nonunit && one && j == (op_upper ? 0 : n - 1)) continue;
      put(b, ldb, i, j, y[j]);
    }
  }
}

// Peel for a byte address: 0 on a 16-byte boundary, 1 eight bytes past
// one, -1 off the 8-byte grid.
inline int peel_of(uintptr_t u) { return (u & 7) != 0 ? -1 : (u & 15) != 0 ? 1 : 0; }

// ---- left side, op N -----------------------------------------------------------------------
inline void left_n(bool upper, char diag, int64_t m, int64_t n, const float* a, int64_t lda,
                   float* b, int64_t ldb, uintptr_t bbase) {
  if (n <= 0 || m <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  auto A = [&](int64_t i, int64_t j) { return get(a, lda, i, j); };
  auto addr = [&](int64_t i, int64_t j) { return bbase + 8 * uintptr_t(i + j * ldb); };
  const int64_t groups = n / 4 * 4;
  for (int64_t j = 0; j < groups; j += 4) {
    for (int64_t p = 0; p < m / 2; ++p) {
      const int64_t i = upper ? 2 * p : m - 2 - 2 * p;
      cx bi[4], bi1[4];
      for (int c = 0; c < 4; ++c) bi[c] = get(b, ldb, i, j + c), bi1[c] = get(b, ldb, i + 1, j + c);
      const int64_t f = upper ? 0 : i + 2, count = upper ? i : m - i - 2;
      // Which rows of the region go in vector steps.
      int64_t v0 = f, v1 = f;
      const int pl = count > 0 ? peel_of(addr(f, j + 3)) : -1;
      if (count >= 2 && pl >= 0 && count >= pl + 2) v0 = f + pl, v1 = f + count - (count - pl) % 2;
      for (int64_t e = f; e < f + count; ++e)
        for (int c = 0; c < 4; ++c) {
          const cx pp = mul(A(e, i), bi[c]), qq = mul(A(e, i + 1), bi1[c]);
          const cx old = get(b, ldb, e, j + c);
          cx s;
          if (e >= v0 && e < v1)
            s = unit ? add(add(old, qq), pp) : add(add(old, pp), qq);
          else
            s = add(add(pp, qq), old);
          put(b, ldb, e, j + c, s);
        }
      for (int c = 0; c < 4; ++c) {
        if (upper) {
          if (unit) {
            put(b, ldb, i, j + c, add(bi[c], mul(A(i, i + 1), bi1[c])));
          } else {
            put(b, ldb, i, j + c, add(mul(A(i, i), bi[c]), mul(A(i, i + 1), bi1[c])));
            put(b, ldb, i + 1, j + c, mul(A(i + 1, i + 1), bi1[c]));
          }
        } else {
          if (unit) {
            put(b, ldb, i + 1, j + c, add(bi1[c], mul(A(i + 1, i), bi[c])));
          } else {
            put(b, ldb, i + 1, j + c, add(mul(A(i + 1, i), bi[c]), mul(A(i + 1, i + 1), bi1[c])));
            put(b, ldb, i, j + c, mul(A(i, i), bi[c]));
          }
        }
      }
    }
    if (m % 2 != 0) {
      const int64_t k = upper ? m - 1 : 0;
      for (int c = 0; c < 4; ++c) {
        const cx x = get(b, ldb, k, j + c);
        for (int64_t e = upper ? 0 : 1; e < (upper ? m - 1 : m); ++e)
          put(b, ldb, e, j + c, add(get(b, ldb, e, j + c), mul(A(e, k), x)));
        if (!unit) put(b, ldb, k, j + c, mul(A(k, k), x));
      }
    }
  }
  for (int64_t c = groups; c < n; ++c)
    for (int64_t t = 0; t < m; ++t) {
      const int64_t k = upper ? t : m - 1 - t;
      const cx x = get(b, ldb, k, c);
      for (int64_t e = upper ? 0 : k + 1; e < (upper ? k : m); ++e)
        put(b, ldb, e, c, add(get(b, ldb, e, c), mul(A(e, k), x)));
      if (!unit) put(b, ldb, k, c, mul(A(k, k), x));
    }
}

// ---- left side, op T and op C -----------------------------------------------------------------
// One sum: v plus the terms, in two alternating lanes from term q to e when
// `lanes`, else one after another.
inline cx lane_sum(cx v, const std::vector<cx>& t, bool lanes, int64_t q, int64_t e) {
  const int64_t L = static_cast<int64_t>(t.size());
  int64_t s = 0;
  if (lanes) {
    cx l0 = v, l1 = zero;
    if (q) l0 = add(l0, t[0]), s = 1;
    for (; s < e; ++s) {
      cx& l = (s - q) % 2 == 0 ? l0 : l1;
      l = add(l, t[s]);
    }
    v = add(l0, l1);
  }
  for (; s < L; ++s) v = add(v, t[s]);
  return v;
}

inline void left_tc(bool upper, bool cj, char diag, int64_t m, int64_t n, const float* a,
                    int64_t lda, float* b, int64_t ldb, uintptr_t abase, uintptr_t bbase) {
  if (n <= 0 || m <= 0) return;
  const bool unit = diag == 'U' || diag == 'u';
  auto op = [&](int64_t i, int64_t j) { return cj ? conj(get(a, lda, i, j)) : get(a, lda, i, j); };
  auto columns = [&](int64_t j0, int64_t w, int64_t W) {
    for (int64_t p = 0; p < m / 2; ++p) {
      const int64_t r = upper ? m - 2 - 2 * p : 2 * p;
      const int64_t k0 = upper ? 0 : r + 2, L = upper ? r : m - r - 2;
      const uintptr_t al = w == 4 ? abase + 8 * uintptr_t(k0 + (r + 1) * lda)
                                  : bbase + 8 * uintptr_t(k0 + j0 * ldb);
      const int pl = peel_of(al);
      const bool lanes = L >= W && pl >= 0 && L >= pl + W;
      const int64_t q = lanes ? pl : 0, e = lanes ? q + (L - q) / W * W : 0;
      std::vector<cx> outr(w), outr1(w);
      for (int64_t c = 0; c < w; ++c) {
        const int64_t j = j0 + c;
        const cx br = get(b, ldb, r, j), br1 = get(b, ldb, r + 1, j);
        std::vector<cx> tr(L), tr1(L);
        for (int64_t s = 0; s < L; ++s) {
          tr[s] = mul(op(k0 + s, r), get(b, ldb, k0 + s, j));
          tr1[s] = mul(op(k0 + s, r + 1), get(b, ldb, k0 + s, j));
        }
        cx vr, vr1;
        if (upper) {
          vr = unit ? br : zero;
          vr1 = unit ? br1 : zero;
        } else if (unit) {
          vr = add(br, mul(op(r + 1, r), br1));
          vr1 = br1;
        } else {
          vr = add(mul(op(r, r), br), mul(op(r + 1, r), br1));
          vr1 = mul(op(r + 1, r + 1), br1);
        }
        cx sr = lane_sum(vr, tr, lanes, q, e), sr1 = lane_sum(vr1, tr1, lanes, q, e);
        if (upper) {
          if (!unit) sr = add(sr, mul(op(r, r), br));
          sr1 = add(sr1, mul(op(r, r + 1), br));
          if (!unit) sr1 = add(sr1, mul(op(r + 1, r + 1), br1));
        }
        outr[c] = sr, outr1[c] = sr1;
      }
      for (int64_t c = 0; c < w; ++c) put(b, ldb, r, j0 + c, outr[c]), put(b, ldb, r + 1, j0 + c, outr1[c]);
    }
    if (m % 2 != 0 && !unit) {
      const int64_t t = upper ? 0 : m - 1;
      for (int64_t c = 0; c < w; ++c) {
        const cx v = mul(op(t, t), get(b, ldb, t, j0 + c));
        put(b, ldb, t, j0 + c, upper && w == 4 ? add(zero, v) : v);
      }
    }
  };
  const int64_t groups = n / 4 * 4;
  for (int64_t j = 0; j < groups; j += 4) columns(j, 4, 2);
  for (int64_t j = groups; j < n; ++j) columns(j, 1, 4);
}

// ---- right side without work memory -----------------------------------------------------------
// Every output starts from its diagonal term and gains its other terms one
// addition at a time: op N ascending k; op T/C upper ascending, lower
// descending. Op N always scales by d; op T/C keeps the element when d is
// exactly one.
inline void unblocked_right(char uplo, char op, char diag, int64_t m, int64_t n, cx alpha,
                            const float* a, int64_t lda, float* b, int64_t ldb) {
  if (n <= 0 || m <= 0) return;
  const bool upper = uplo == 'U' || uplo == 'u';
  const bool opn = op == 'N' || op == 'n';
  const bool cj = !opn && !(op == 'T' || op == 't');
  const bool nonunit = diag == 'N' || diag == 'n';
  const char o = opn ? 'N' : cj ? 'C' : 'T';
  std::vector<float> b0(b, b + 2 * (ldb * (n - 1) + m));
  for (int64_t j = 0; j < n; ++j) {
    const cx d = nonunit ? mul(alpha, op_at(o, a, lda, j, j)) : alpha;
    // Rows of op(A) feeding column j, in the order added.
    std::vector<int64_t> ks;
    const bool op_upper = upper == opn;
    if (opn) {
      if (op_upper)
        for (int64_t k = 0; k < j; ++k) ks.push_back(k);
      else
        for (int64_t k = j + 1; k < n; ++k) ks.push_back(k);
    } else if (upper) {
      for (int64_t k = j + 1; k < n; ++k) ks.push_back(k);
    } else {
      for (int64_t k = j - 1; k >= 0; --k) ks.push_back(k);
    }
    for (int64_t i = 0; i < m; ++i) {
      const cx x = get(b0.data(), ldb, i, j);
      cx s = (!opn && is_one(d)) ? x : mul(d, x);
      for (int64_t k : ks) {
        const cx c = opn ? mul(alpha, get(a, lda, k, j)) : mul(alpha, op_at(o, a, lda, k, j));
        // op N: c(k) = alpha*A(k, j); op T/C: alpha*op(A(j, k)) with the
        // element A(k, j) of op(A) stored at (j, k).
        s = add(s, mul(c, get(b0.data(), ldb, i, k)));
      }
      put(b, ldb, i, j, s);
    }
  }
}

// ---- fixtures ---------------------------------------------------------------------------------
// Values of mixed size and sign, so that reordered sums round differently.
inline void fill(float* p, int64_t count, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int64_t i = 0; i < count; ++i) {
    const float v = u(g);
    p[i] = (i % 7 == 3) ? v * 1024.0f : (i % 5 == 1) ? v / 64.0f : v;
  }
}
// The stored triangle of an order-n matrix filled, the rest (and the
// diagonal under a unit diagonal) NaN: never read.
inline void fill_triangle(float* a, int64_t n, int64_t lda, bool upper, bool unit, uint32_t seed) {
  std::vector<float> v(2 * lda * n);
  fill(v.data(), 2 * lda * n, seed);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      const bool stored = i < n && (upper ? i <= j : i >= j) && !(unit && i == j);
      for (int t = 0; t < 2; ++t)
        a[2 * (i + j * lda) + t] = stored ? v[2 * (i + j * lda) + t] : std::nanf("");
    }
}
inline int64_t first_diff(const float* x, const float* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (std::memcmp(x + i, y + i, 4) != 0 && !(std::isnan(x[i]) && std::isnan(y[i]))) return i;
  return -1;
}

// alpha * B * op(A) (right) or alpha * op(A) * B (left) in long double,
// diag as the letter says, and the check that `got` lies within a few ulps
// of the magnitude of every entry's terms.
inline bool close_to_product(bool left, char uplo, char op, bool unit, int64_t m, int64_t n,
                             cx alpha, const float* a, int64_t lda, const float* b0,
                             const float* got, int64_t ldb) {
  const int64_t na = left ? m : n;
  const bool upper = uplo == 'U' || uplo == 'u';
  auto opa = [&](int64_t k, int64_t j, long double& re, long double& im) {
    const int64_t r = op == 'N' ? k : j, c = op == 'N' ? j : k;
    re = im = 0;
    if (r == c && unit) {
      re = 1;
      return;
    }
    if (r != c && (r < c) != upper) return;
    re = a[2 * (r + c * lda)];
    im = a[2 * (r + c * lda) + 1];
    if (op == 'C') im = -im;
  };
  const long double eps = std::ldexp(1.0L, -22);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j < n; ++j) {
      long double sr = 0, si = 0, mag = 0;
      for (int64_t k = 0; k < na; ++k) {
        long double ar, ai;
        if (left) opa(i, k, ar, ai); else opa(k, j, ar, ai);
        const int64_t bi = left ? k : i, bj = left ? j : k;
        const long double xr = b0[2 * (bi + bj * ldb)], xi = b0[2 * (bi + bj * ldb) + 1];
        const long double pr = ar * xr - ai * xi, pi = ar * xi + ai * xr;
        const long double tr = alpha.re * pr - alpha.im * pi, ti = alpha.re * pi + alpha.im * pr;
        sr += tr, si += ti;
        mag += std::fabs(tr) + std::fabs(ti) + std::fabs(pr) + std::fabs(pi);
      }
      const long double tol = 8 * eps * (na + 4) * mag + 1e-30L;
      if (!(std::fabs(got[2 * (i + j * ldb)] - sr) <= tol)) return false;
      if (!(std::fabs(got[2 * (i + j * ldb) + 1] - si) <= tol)) return false;
    }
  return true;
}

}  // namespace ctrmm_mc_ref
