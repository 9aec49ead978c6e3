// Scalar reference programs of the recursive DTRSM of the avx2 kernel set,
// written from its documented arithmetic, for the tests: the packed
// solve-order triangle, the fixed-block solves (plain substitution in solve
// order), the unblocked solver with its inner-product bracketing, the leaf
// steps and the recursive walk. The products that the leaves and the walk
// hand to DGEMM are passed in as a function, so the walk's own order of
// calls is what these programs fix.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace qvn {
namespace ref {

using rec_gemm_fn = void(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                         const double*, const double*, const int64_t*, const double*,
                         const int64_t*, const double*, double*, const int64_t*);

// Stored (row, column) of the coefficient T[p][q] and of the diagonal value
// of position p, by side, uplo and trans ('L'/'R', 'U'/'L', 'N'/'T').
struct rec_tri {
  char side, uplo, trans;
  int64_t n;
  bool forward() const {
    const bool op_upper = (uplo == 'U') == (trans == 'N');
    return (side == 'L') != op_upper;
  }
  void coef_at(int64_t p, int64_t q, int64_t* r, int64_t* c) const {
    const int64_t P = n - 1 - p, Q = n - 1 - q;
    const int code = (side == 'L' ? 4 : 0) + (uplo == 'U' ? 2 : 0) + (trans == 'T' ? 1 : 0);
    switch (code) {
      case 4 + 0 + 0: *r = p, *c = q; break;  // L L N
      case 4 + 2 + 1: *r = q, *c = p; break;  // L U T
      case 4 + 2 + 0: *r = P, *c = Q; break;  // L U N
      case 4 + 0 + 1: *r = Q, *c = P; break;  // L L T
      case 0 + 2 + 0: *r = q, *c = p; break;  // R U N
      case 0 + 0 + 1: *r = p, *c = q; break;  // R L T
      case 0 + 0 + 0: *r = Q, *c = P; break;  // R L N
      default: *r = P, *c = Q; break;         // R U T
    }
  }
  int64_t idx(int64_t p) const { return forward() ? p : n - 1 - p; }
};

inline std::vector<double> rec_pack(char side, char uplo, char trans, char diag, bool inv,
                                    int64_t n, const double* a, int64_t lda) {
  std::vector<double> out;
  const rec_tri t{side, uplo, trans, n};
  auto T = [&](int64_t p, int64_t q) {
    int64_t r, c;
    t.coef_at(p, q, &r, &c);
    return a[r + c * lda];
  };
  auto D = [&](int64_t p) {
    const double d = a[t.idx(p) * (lda + 1)];
    return inv ? 1.0 / d : d;
  };
  const int64_t G = n / 4;
  for (int64_t g = 0; g < G; ++g) {
    for (int64_t q = 0; q < 4 * g; ++q)
      for (int64_t r = 0; r < 4; ++r) out.push_back(T(4 * g + r, q));
    for (int64_t r = 0; r < 4; ++r) {
      for (int64_t s = 0; s < r; ++s) out.push_back(T(4 * g + r, 4 * g + s));
      if (diag == 'N') out.push_back(D(4 * g + r));
    }
  }
  for (int64_t p = 4 * G; p < n; ++p) {
    for (int64_t q = 0; q < p; ++q) out.push_back(T(p, q));
    if (diag == 'N') out.push_back(D(p));
  }
  return out;
}

// Plain substitution in solve order over `count` columns (side L, `order`
// rows of which the first order/4*4 positions are solved) or rows (side R,
// every position). dg: 0 multiply by 1/D, 1 divide by D, 2 unit.
inline void rec_solve(char side, char uplo, char trans, int dg, int64_t order, int64_t count,
                      const double* a, int64_t lda, double* b, int64_t ldb) {
  const rec_tri t{side, uplo, trans, order};
  const int64_t solved = side == 'L' ? order / 4 * 4 : order;
  std::vector<double> x(static_cast<size_t>(order));
  for (int64_t c = 0; c < count; ++c) {
    auto at = [&](int64_t p) -> double& {
      return side == 'L' ? b[t.idx(p) + c * ldb] : b[c + t.idx(p) * ldb];
    };
    for (int64_t p = 0; p < solved; ++p) {
      double v = at(p);
      for (int64_t q = 0; q < p; ++q) {
        int64_t r, cc;
        t.coef_at(p, q, &r, &cc);
        v = std::fma(-a[r + cc * lda], x[q], v);
      }
      const double d = a[t.idx(p) * (lda + 1)];
      if (dg == 0) v = v * (1.0 / d);
      if (dg == 1) v = v / d;
      x[p] = v;
      at(p) = v;
    }
  }
}

// t minus the sum of a[k]*b[k]: whole chunks of 16 into four fused
// accumulators of four lanes (t in lane 0 of the first), then chunks of 4
// with rounded products, then single unfused terms.
inline double rec_dot_sub(double t, const double* a, const double* b, int64_t len) {
  int64_t k = 0;
  if (len >= 16) {
    double acc[4][4] = {{t, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    for (; k + 16 <= len; k += 16)
      for (int c = 0; c < 4; ++c)
        for (int l = 0; l < 4; ++l)
          acc[c][l] = std::fma(-a[k + 4 * c + l], b[k + 4 * c + l], acc[c][l]);
    double s[4];
    for (int l = 0; l < 4; ++l) s[l] = (acc[0][l] + acc[1][l]) + (acc[2][l] + acc[3][l]);
    t = (s[0] + s[2]) + (s[1] + s[3]);
  }
  if (len - k >= 4) {
    double acc[4] = {t, 0, 0, 0};
    for (; k + 4 <= len; k += 4)
      for (int l = 0; l < 4; ++l) {
        const double p = a[k + l] * b[k + l];
        acc[l] = acc[l] - p;
      }
    t = (acc[0] + acc[2]) + (acc[1] + acc[3]);
  }
  for (; k < len; ++k) {
    const double p = a[k] * b[k];
    t = t - p;
  }
  return t;
}

// The unblocked solver's loop forms; letters already decoded to 'L'/'R',
// 'U'/'L', 'N'/'T', 'N'/'U'.
inline void rec_diag_solve(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                           double alpha, const double* a, int64_t lda, double* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const bool nu = diag == 'N';
  auto A = [&](int64_t i, int64_t j) { return a[i + j * lda]; };
  auto B = [&](int64_t i, int64_t j) -> double& { return b[i + j * ldb]; };
  auto scale = [&](int64_t j) {
    if (alpha != 1.0)
      for (int64_t i = 0; i < m; ++i) B(i, j) = alpha * B(i, j);
  };
  auto upd = [&](int64_t j, double c, int64_t k) {  // B(:, j) -= c * B(:, k)
    for (int64_t i = 0; i < m; ++i) B(i, j) = std::fma(-c, B(i, k), B(i, j));
  };
  auto dv = [&](int64_t j, double d) {
    if (nu)
      for (int64_t i = 0; i < m; ++i) B(i, j) = B(i, j) / d;
  };
  if (side == 'L' && trans == 'N') {
    for (int64_t j = 0; j < n; ++j) {
      scale(j);
      if (uplo == 'U') {
        for (int64_t k = m - 1; k >= 0; --k) {
          if (nu) B(k, j) = B(k, j) / A(k, k);
          for (int64_t i = 0; i < k; ++i) B(i, j) = std::fma(-B(k, j), A(i, k), B(i, j));
        }
      } else {
        for (int64_t k = 0; k < m; ++k) {
          if (nu) B(k, j) = B(k, j) / A(k, k);
          for (int64_t i = k + 1; i < m; ++i) B(i, j) = std::fma(-B(k, j), A(i, k), B(i, j));
        }
      }
    }
  } else if (side == 'L') {
    for (int64_t j = 0; j < n; ++j) {
      if (uplo == 'U') {
        for (int64_t i = 0; i < m; ++i) {
          double t = rec_dot_sub(alpha * B(i, j), a + i * lda, &B(0, j), i);
          B(i, j) = nu ? t / A(i, i) : t;
        }
      } else {
        for (int64_t i = m - 1; i >= 0; --i) {
          double t = rec_dot_sub(alpha * B(i, j), a + i + 1 + i * lda, &B(i + 1, j), m - i - 1);
          B(i, j) = nu ? t / A(i, i) : t;
        }
      }
    }
  } else if (trans == 'N') {
    if (uplo == 'U') {
      for (int64_t j = 0; j < n; ++j) {
        scale(j);
        for (int64_t k = 0; k < j; ++k) upd(j, A(k, j), k);
        dv(j, A(j, j));
      }
    } else {
      for (int64_t j = n - 1; j >= 0; --j) {
        scale(j);
        for (int64_t k = j + 1; k < n; ++k) upd(j, A(k, j), k);
        dv(j, A(j, j));
      }
    }
  } else {
    if (uplo == 'U') {
      for (int64_t k = n - 1; k >= 0; --k) {
        dv(k, A(k, k));
        for (int64_t j = 0; j < k; ++j) upd(j, A(j, k), k);
        scale(k);
      }
    } else {
      for (int64_t k = 0; k < n; ++k) {
        dv(k, A(k, k));
        for (int64_t j = k + 1; j < n; ++j) upd(j, A(j, k), k);
        scale(k);
      }
    }
  }
}

inline bool rec_subnormal(double v) { return v != 0.0 && std::fabs(v) < 2.2250738585072014e-308; }

// One leaf: m x n block of B, triangle of order m (side L) or n (side R).
inline void rec_step(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                     const double* a, int64_t lda, double* b, int64_t ldb, rec_gemm_fn* gemm) {
  const int64_t order = side == 'L' ? m : n;
  int dg = 2;
  if (diag == 'N') {
    dg = 0;
    for (int64_t k = 0; k < order; ++k)
      if (rec_subnormal(a[k * (lda + 1)])) dg = 1;
  }
  const bool op_upper = (uplo == 'U') == (trans == 'N');
  const double one = 1.0, mone = -1.0;
  if (side == 'L') {
    const int64_t m4 = m / 4 * 4, r = m - m4, n4 = n / 4 * 4;
    if (n4 > 0 && m4 == 0) rec_diag_solve('L', uplo, trans, diag, m, n4, 1.0, a, lda, b, ldb);
    if (n4 > 0 && m4 > 0) {
      const int64_t p = op_upper ? r : 0;
      rec_solve('L', uplo, trans, dg, m4, n4, a + p + p * lda, lda, b + p, ldb);
      if (r > 0) {
        // The leftover rows: one product with the solved rows, then solved.
        const char* ta = trans == 'N' ? "N" : "T";
        const double* ap = uplo == 'U' ? (trans == 'N' ? a + r * lda : a + m4 * lda)
                                       : (trans == 'N' ? a + m4 : a + r);
        double* src = op_upper ? b + r : b;
        double* dst = op_upper ? b : b + m4;
        gemm(ta, "N", &r, &n4, &m4, &mone, ap, &lda, src, &ldb, &one, dst, &ldb);
        const int64_t o = op_upper ? 0 : m4;
        rec_diag_solve('L', uplo, trans, diag, r, n4, 1.0, a + o + o * lda, lda, dst, ldb);
      }
    }
    if (n - n4 > 0) rec_diag_solve('L', uplo, trans, diag, m, n - n4, 1.0, a, lda, b + n4 * ldb, ldb);
  } else {
    const int64_t m4 = m / 4 * 4, r = m - m4;
    if (!op_upper && r > 0) rec_diag_solve('R', uplo, trans, diag, r, n, 1.0, a, lda, b + m4, ldb);
    if (m4 > 0) rec_solve('R', uplo, trans, dg, n, m4, a, lda, b, ldb);
    if (op_upper && r > 0) rec_diag_solve('R', uplo, trans, diag, r, n, 1.0, a, lda, b + m4, ldb);
  }
}

// The recursive walk over levels {tri[0], tri[1]} along the triangle and
// 512 across, starting at level 0 with level 1 the last.
inline void rec_walk(char side, char uplo, char trans, char diag, int64_t m, int64_t n,
                     const double* a, int64_t lda, double* b, int64_t ldb, const int64_t tri[2],
                     int level, rec_gemm_fn* gemm, rec_gemm_fn* leaf_gemm) {
  const int64_t order = side == 'L' ? m : n;
  const bool leaf = level == 1 || order <= tri[1];
  auto sub = [&](int64_t h, int64_t w, const double* ab, double* bb) {
    if (leaf) rec_step(side, uplo, trans, diag, h, w, ab, lda, bb, ldb, leaf_gemm);
    else rec_walk(side, uplo, trans, diag, h, w, ab, lda, bb, ldb, tri, level + 1, gemm, leaf_gemm);
  };
  const int64_t blk = tri[level];
  const double one = 1.0, mone = -1.0;
  const bool op_upper = (uplo == 'U') == (trans == 'N');
  const char* t = trans == 'N' ? "N" : "T";
  auto A = [&](int64_t i, int64_t j) { return a + i + j * lda; };
  auto B = [&](int64_t i, int64_t j) { return b + i + j * ldb; };
  // Start rows of the blocks along the triangle in the case's order.
  std::vector<int64_t> starts;
  const bool fwd = (side == 'L') != op_upper;
  if (fwd)
    for (int64_t s = 0; s < order; s += blk) starts.push_back(s);
  else
    for (int64_t e = order; e > 0; e -= blk) starts.push_back(e - blk > 0 ? e - blk : 0);
  auto len = [&](int64_t s) {
    if (fwd) return order - s < blk ? order - s : blk;
    for (int64_t e = order; e > 0; e -= blk)
      if ((e - blk > 0 ? e - blk : 0) == s) return e - s;
    return int64_t{0};
  };
  if (side == 'L') {
    for (int64_t j0 = 0; j0 < n; j0 += 512) {
      const int64_t w = n - j0 < 512 ? n - j0 : 512;
      for (int64_t i0 : starts) {
        const int64_t h = len(i0);
        sub(h, w, A(i0, i0), B(i0, j0));
        // op(A) upper: rows above; lower: rows below.
        const int64_t rows = op_upper ? i0 : m - i0 - h;
        if (rows <= 0) continue;
        const double* ap = op_upper ? (trans == 'N' ? A(0, i0) : A(i0, 0))
                                    : (trans == 'N' ? A(i0 + h, i0) : A(i0, i0 + h));
        gemm(t, "N", &rows, &w, &h, &mone, ap, &lda, B(i0, j0), &ldb, &one,
             op_upper ? B(0, j0) : B(i0 + h, j0), &ldb);
      }
    }
  } else {
    for (int64_t j0 : starts) {
      const int64_t w = len(j0);
      for (int64_t i0 = 0; i0 < m; i0 += 512) {
        const int64_t h = m - i0 < 512 ? m - i0 : 512;
        sub(h, w, A(j0, j0), B(i0, j0));
        // op(A) upper: columns to the right; lower: columns to the left.
        const int64_t cols = op_upper ? n - j0 - w : j0;
        if (cols <= 0) continue;
        const double* ap = op_upper ? (trans == 'N' ? A(j0, j0 + w) : A(j0 + w, j0))
                                    : (trans == 'N' ? A(j0, 0) : A(0, j0));
        gemm("N", t, &h, &cols, &w, &mone, B(i0, j0), &ldb, ap, &lda, &one,
             op_upper ? B(i0, j0 + w) : B(i0, 0), &ldb);
      }
    }
  }
}

// The level blocks along the triangle that the front picks.
inline void rec_blocks(char side, int64_t m, int64_t n, int64_t tri[2]) {
  if (side == 'L') {
    if (m < 256) tri[0] = 256, tri[1] = 256;
    else if (m < 4096) tri[0] = 128, tri[1] = 128;
    else tri[0] = 512, tri[1] = 128;
  } else {
    if (n < 256) tri[0] = 256, tri[1] = 256;
    else if (n < 512) tri[0] = 128, tri[1] = 128;
    else if (n < 2048 || (n < 4096 && m < 200)) tri[0] = 128, tri[1] = 32;
    else tri[0] = 512, tri[1] = 128;
  }
}

}  // namespace ref
}  // namespace qvn
