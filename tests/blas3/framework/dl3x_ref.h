// Scalar reference programs of the double-precision kernels of the avx2,
// avx512 and avx512_tkr framework, one per arithmetic form, written from the
// rounding sequence each routine fixes (not from the kernels), plus a
// long-double GEMM for accuracy checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace dl3x_ref {

inline bool is_n(const char* t) { return (*t & ~0x20) == 'N'; }

// op(X)(r, q) of a column-major array.
inline double op_at(const double* x, bool plain, int64_t r, int64_t q, int64_t ld) {
  return plain ? x[r + q * ld] : x[q + r * ld];
}

// Long-double C := alpha*op(A)*op(B) + beta*C (beta 0 does not read C).
inline void gemm_long(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                      double alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
                      double beta, long double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t l = 0; l < k; ++l)
        s += static_cast<long double>(op_at(a, is_n(ta), i, l, lda)) *
             op_at(b, is_n(tb), l, j, ldb);
      long double& e = c[i + j * ldc];
      e = beta == 0 ? alpha * s : alpha * s + beta * e;
    }
}

// Unpacked GEMM. NN/NT: beta pass, then C := fma(A(i,l), fl(alpha*Bop(l,j)), C)
// for l ascending. TN: dot products split into acc*w partial sums (value l
// into l mod acc*w while whole main steps remain, then into l mod w for the
// following whole vectors and, when masked, the last partial vector), each
// accumulated by fma in ascending l from +0; folded upper half onto lower
// half; leftover values (unmasked) added by fma in ascending l. TT: blocks
// of four (a product and three fmas) added to a running sum, then the last
// K mod 4 by fma. TN/TT store alpha*s, or fma(beta, C, alpha*s).
struct nopack_shape { int w, acc; bool masked; };

inline double dot_tn(int64_t k, const double* x, const double* y, nopack_shape s) {
  const int64_t step = int64_t{s.acc} * s.w;
  std::vector<double> p(static_cast<size_t>(step), 0.0);
  int64_t l = 0;
  for (; l + step <= k; l += step)
    for (int64_t r = 0; r < step; ++r) p[r] = std::fma(x[l + r], y[l + r], p[r]);
  for (; l + s.w <= k; l += s.w)
    for (int64_t r = 0; r < s.w; ++r) p[r] = std::fma(x[l + r], y[l + r], p[r]);
  if (s.masked && l < k) {
    for (int64_t r = 0; l + r < k; ++r) p[r] = std::fma(x[l + r], y[l + r], p[r]);
    l = k;
  }
  for (int64_t h = step / 2; h >= 1; h /= 2)
    for (int64_t r = 0; r < h; ++r) p[r] = p[r] + p[r + h];
  double t = p[0];
  for (; l < k; ++l) t = std::fma(x[l], y[l], t);
  return t;
}

inline double dot_tt(int64_t k, const double* x, int64_t sx, const double* y, int64_t sy) {
  const int64_t k4 = k / 4 * 4;
  double s = 0.0;
  int64_t l = 0;
  for (; l < k4; l += 4) {
    double b = x[l * sx] * y[l * sy];
    for (int q = 1; q < 4; ++q) b = std::fma(x[(l + q) * sx], y[(l + q) * sy], b);
    s = s + b;
  }
  for (; l < k; ++l) s = std::fma(x[l * sx], y[l * sy], s);
  return s;
}

inline void gemm_nopack(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
                        double alpha, const double* a, int64_t lda, const double* b, int64_t ldb,
                        double beta, double* c, int64_t ldc, nopack_shape shape) {
  if (m <= 0 || n <= 0) return;
  const bool ap = is_n(ta), bp = is_n(tb);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double& e = c[i + j * ldc];
      if (ap) {
        if (beta == 0) e = 0.0;
        else if (beta != 1) e = beta * e;
        for (int64_t l = 0; l < k; ++l) e = std::fma(a[i + l * lda], alpha * op_at(b, bp, l, j, ldb), e);
      } else {
        const int64_t kk = k > 0 ? k : 0;
        const double s = bp ? dot_tn(kk, a + i * lda, b + j * ldb, shape)
                            : dot_tt(kk, a + i * lda, 1, b + j, ldb);
        const double t = alpha * s;
        e = beta == 0 ? t : std::fma(beta, e, t);
      }
    }
}

}  // namespace dl3x_ref

namespace dl3x_ref {

// Packed panel of W lines and depth K: full slivers of `full` lines, then
// the remainder widths in `rem` (largest first, each at most once); a
// sliver of w lines at line j0 starts at j0*K, position p's values at p*w.
// line(r, p) gives op(X) for line r at depth p.
template <class Line>
inline void pack(int64_t k, int64_t w_total, int full, std::vector<int> rem, double f, Line line,
                 double* dst) {
  int64_t j0 = 0;
  auto sliver = [&](int w) {
    for (int64_t p = 0; p < k; ++p)
      for (int r = 0; r < w; ++r) dst[j0 * k + p * w + r] = f * line(j0 + r, p);
    j0 += w;
  };
  while (w_total - j0 >= full) sliver(full);
  for (int w : rem)
    if (w_total - j0 >= w) sliver(w);
}

// Skinny NN: c from fl(beta*C) or +0, then fma(fl(alpha*B(k,j)), A(i,k), c).
inline void skinny_nn(int64_t m, int64_t k, double alpha, const double* a, int64_t lda,
                      const double* b, int64_t ldb, double beta, bool beta0, double* c,
                      int64_t ldc) {
  for (int64_t j = 0; j < 2; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double e = beta0 ? 0.0 : beta * c[i + j * ldc];
      for (int64_t l = 0; l < k; ++l) e = std::fma(alpha * b[l + j * ldb], a[i + l * lda], e);
      c[i + j * ldc] = e;
    }
}

// Skinny TN: eight lanes of fma chains (k mod 8), reduced
// ((a0+a4)+(a1+a5))+((a2+a6)+(a3+a7)); C := fma(alpha, d, fl(beta*C) or +0).
inline void skinny_tn(int64_t m, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
                      const double* b, int64_t ldb, double beta, bool beta0, double* c,
                      int64_t ldc) {
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      double lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      for (int64_t l = 0; l < k; ++l) lane[l % 8] = std::fma(a[l + i * lda], b[l + j * ldb], lane[l % 8]);
      const double d = ((lane[0] + lane[4]) + (lane[1] + lane[5])) +
                       ((lane[2] + lane[6]) + (lane[3] + lane[7]));
      double& e = c[i + j * ldc];
      e = std::fma(alpha, d, beta0 ? 0.0 : beta * e);
    }
}

// M = K = 6: columns below N - N mod 4 in two chains, the rest in three.
inline void m6k6(int64_t n, double alpha, const double* a, int64_t lda, const double* b,
                 int64_t ldb, double beta, bool beta0, double* c, int64_t ldc) {
  const int64_t n4 = n - n % 4;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < 6; ++i) {
      auto A = [&](int q) { return a[i + q * lda]; };
      auto B = [&](int q) { return b[q + j * ldb]; };
      double s;
      if (j < n4) {
        const double e = std::fma(A(0), B(0), std::fma(A(2), B(2), A(4) * B(4)));
        const double o = std::fma(A(1), B(1), std::fma(A(3), B(3), A(5) * B(5)));
        s = e + o;
      } else {
        const double p = std::fma(A(1), B(1), A(4) * B(4));
        const double q = std::fma(A(3), B(3), A(5) * B(5));
        const double r = std::fma(A(0), B(0), A(2) * B(2));
        s = (p + q) + r;
      }
      double& e = c[i + j * ldc];
      e = beta0 ? alpha * s : std::fma(s, alpha, beta * e);
    }
}

}  // namespace dl3x_ref

namespace dl3x_ref {

// Long-double DTRSM: op(A)*X = alpha*B (side L) or X*op(A) = alpha*B, in B.
inline void trsm_long(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                      double alpha, const double* a, int64_t lda, long double* b, int64_t ldb) {
  const bool left = (side & ~0x20) == 'L', upper = (uplo & ~0x20) == 'U';
  const bool tr = (trans & ~0x20) != 'N', unit = (diag & ~0x20) == 'U';
  const int64_t ord = left ? m : n;
  auto op = [&](int64_t i, int64_t j) -> long double {
    const int64_t r = tr ? j : i, c = tr ? i : j;
    if (upper ? r > c : r < c) return 0;
    if (r == c && unit) return 1;
    return a[r + c * lda];
  };
  const bool op_up = upper != tr;
  for (int64_t i = 0; i < ldb * n; ++i) b[i] *= alpha;
  if (left) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t t = 0; t < ord; ++t) {
        const int64_t i = op_up ? ord - 1 - t : t;
        long double x = b[i + j * ldb];
        for (int64_t p = 0; p < ord; ++p)
          if (p != i && (op_up ? p > i : p < i)) x -= op(i, p) * b[p + j * ldb];
        b[i + j * ldb] = x / op(i, i);
      }
  } else {
    for (int64_t i = 0; i < m; ++i)
      for (int64_t t = 0; t < ord; ++t) {
        const int64_t j = op_up ? t : ord - 1 - t;
        long double x = b[i + j * ldb];
        for (int64_t p = 0; p < ord; ++p)
          if (p != j && (op_up ? p < j : p > j)) x -= b[i + p * ldb] * op(p, j);
        b[i + j * ldb] = x / op(j, j);
      }
  }
}

}  // namespace dl3x_ref
