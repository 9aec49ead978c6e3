// The STRSM diagonal-block kernels, the unblocked solve and the subnormal
// test of the def target and the reproducible mode, as templates over the
// road: Def = true steps the transposed sums to 16-byte boundaries (the def
// road), false starts every sum at the first term of its range.
//
// The arithmetic of each kernel is fixed element by element: which terms go
// into which partial sum and in which order the partial sums meet. Lane
// sums and whole-column operations run in 4-lane vectors of the SIMD
// layer; sums whose pattern is not a lane pattern (the scalar sums of the
// no-transposition left kernels) stay scalar.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blas3/s/strxm_sweep.h"
#include "simd/simd.h"

QVN_STRXM_NS_BEGIN
namespace strsm_body {

inline bool nonunit_letter(const char* d) { return *d == 'N' || *d == 'n'; }

// Heap floats for tables beyond a kernel's stack arrays (null for n = 0).
// Defined here, in the road's own namespace, so that no instance is shared
// between objects built for different targets.
struct heap_floats {
  float* p = nullptr;
  explicit heap_floats(size_t n) {
    if (n) p = static_cast<float*>(std::malloc(n * sizeof(float)));
  }
  ~heap_floats() { std::free(p); }
  heap_floats(const heap_floats&) = delete;
  heap_floats& operator=(const heap_floats&) = delete;
};

// Elements a peeling loop takes one at a time before the 16-byte boundary;
// -1 when the address is not even float-aligned (the whole loop goes
// element by element).
inline int64_t peel_of(const float* p) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(p);
  if (x % 4 != 0) return -1;
  return static_cast<int64_t>(((16 - x % 16) % 16) / 4);
}

// ---- the subnormal test -----------------------------------------------------------------
inline int32_t any_subnormal(const int64_t* c, const float* x, const int64_t* s) {
  const int64_t n = *c, st = *s;
  if (n <= 0) return 0;
  uint32_t hit = 0;
  for (int64_t i = 0; i < n; ++i) {  // every element examined, no early exit
    uint32_t u;
    std::memcpy(&u, x + i * st, 4);
    hit |= static_cast<uint32_t>((u & 0x7f800000u) == 0 && (u & 0x7fffffu) != 0);
  }
  return hit ? 1 : 0;
}

// ---- side-left kernels, common frame ----------------------------------------------------

template <class Term>
inline float ascending(float s, int64_t from, int64_t to, Term term) {
  for (int64_t e = from; e < to; ++e) s += term(e);
  return s;
}

// 4-lane sums over contiguous operands, term(e) = p[e] * q[e]: lane l
// takes e = l, l + 4, ...; start goes into lane 0; the value is
// (lane 0 + lane 2) + (lane 1 + lane 3). The two-vector form takes the
// lower and upper halves of each block of 8 in two vectors and adds them
// lane by lane before that reduction.
inline float reduce4(simd::f32x4 v) {
  float l[4];
  simd::to_lanes(l, v);
  return (l[0] + l[2]) + (l[1] + l[3]);
}
inline float lane4_dot(float start, const float* p, const float* q, int64_t count) {
  simd::f32x4 acc = simd::lanes4(start, 0.0f, 0.0f, 0.0f);
  for (int64_t t = 0; t < count; ++t)
    acc = simd::add(acc, simd::mul(simd::loadu<simd::f32x4>(p + 4 * t),
                                   simd::loadu<simd::f32x4>(q + 4 * t)));
  return reduce4(acc);
}
inline float lane4x2_dot(float start, const float* p, const float* q, int64_t count) {
  simd::f32x4 lo = simd::lanes4(start, 0.0f, 0.0f, 0.0f), hi = simd::zero<simd::f32x4>();
  for (int64_t t = 0; t < count; ++t) {
    lo = simd::add(lo, simd::mul(simd::loadu<simd::f32x4>(p + 8 * t),
                                 simd::loadu<simd::f32x4>(q + 8 * t)));
    hi = simd::add(hi, simd::mul(simd::loadu<simd::f32x4>(p + 8 * t + 4),
                                 simd::loadu<simd::f32x4>(q + 8 * t + 4)));
  }
  return reduce4(simd::add(lo, hi));
}

// Whole-column operations, eight elements per step in two vectors, then
// single elements; every element sees the same one or two roundings.
inline void col_minus(int64_t m, float* y, float c, const float* x) {  // y -= c*x
  const simd::f32x4 cv = simd::broadcast<simd::f32x4>(c);
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) {
    simd::storeu(y + i, simd::sub(simd::loadu<simd::f32x4>(y + i),
                                  simd::mul(cv, simd::loadu<simd::f32x4>(x + i))));
    simd::storeu(y + i + 4, simd::sub(simd::loadu<simd::f32x4>(y + i + 4),
                                      simd::mul(cv, simd::loadu<simd::f32x4>(x + i + 4))));
  }
  for (; i < m; ++i) y[i] = y[i] - c * x[i];
}
inline void col_plus(int64_t m, float* y, float c, const float* x) {  // y += c*x
  const simd::f32x4 cv = simd::broadcast<simd::f32x4>(c);
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) {
    simd::storeu(y + i, simd::add(simd::loadu<simd::f32x4>(y + i),
                                  simd::mul(cv, simd::loadu<simd::f32x4>(x + i))));
    simd::storeu(y + i + 4, simd::add(simd::loadu<simd::f32x4>(y + i + 4),
                                      simd::mul(cv, simd::loadu<simd::f32x4>(x + i + 4))));
  }
  for (; i < m; ++i) y[i] = y[i] + c * x[i];
}
inline void col_scale(int64_t m, float* y, float s) {  // y *= s
  const simd::f32x4 sv = simd::broadcast<simd::f32x4>(s);
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) {
    simd::storeu(y + i, simd::mul(sv, simd::loadu<simd::f32x4>(y + i)));
    simd::storeu(y + i + 4, simd::mul(sv, simd::loadu<simd::f32x4>(y + i + 4)));
  }
  for (; i < m; ++i) y[i] = s * y[i];
}

// Solves one group of g rows (g = 4, 2, 1) starting at row i in column x,
// given its sums s[]; coefficients op(T)(i+p, i+q) through coef(p, q).
template <class Coef>
inline void solve_group(int g, bool backward, bool nonunit, const float* r, int64_t i, float* x,
                        const float* s, Coef a) {
  float b[4] = {};  // the first g are loaded
  for (int p = 0; p < g; ++p) b[p] = x[i + p];
  float v[4];
  if (g == 4 && backward) {
    if (nonunit) {
      v[3] = (b[3] - s[3]) * r[i + 3];
      v[2] = ((b[2] - a(2, 3) * v[3]) - s[2]) * r[i + 2];
      v[1] = ((b[1] - a(1, 2) * v[2]) - (a(1, 3) * v[3] + s[1])) * r[i + 1];
      v[0] = ((b[0] - a(0, 1) * v[1]) - (a(0, 2) * v[2] + (a(0, 3) * v[3] + s[0]))) * r[i];
    } else {
      v[3] = b[3] - s[3];
      v[2] = b[2] - (a(2, 3) * v[3] + s[2]);
      v[1] = b[1] - (a(1, 2) * v[2] + (a(1, 3) * v[3] + s[1]));
      v[0] = b[0] - (a(0, 1) * v[1] + (a(0, 2) * v[2] + (a(0, 3) * v[3] + s[0])));
    }
  } else if (g == 4) {
    if (nonunit) {
      v[0] = (b[0] - s[0]) * r[i];
      v[1] = (b[1] - (a(1, 0) * v[0] + s[1])) * r[i + 1];
      v[2] = (b[2] - (a(2, 1) * v[1] + (a(2, 0) * v[0] + s[2]))) * r[i + 2];
      v[3] = ((b[3] - a(3, 2) * v[2]) - (a(3, 1) * v[1] + (a(3, 0) * v[0] + s[3]))) * r[i + 3];
    } else {
      v[0] = b[0] - s[0];
      v[1] = b[1] - (a(1, 0) * v[0] + s[1]);
      v[2] = b[2] - (a(2, 1) * v[1] + (a(2, 0) * v[0] + s[2]));
      v[3] = b[3] - (a(3, 2) * v[2] + (a(3, 1) * v[1] + (a(3, 0) * v[0] + s[3])));
    }
  } else if (g == 2 && backward) {
    if (nonunit) {
      v[1] = (b[1] - s[1]) * r[i + 1];
      v[0] = ((b[0] - a(0, 1) * v[1]) - s[0]) * r[i];
    } else {
      v[1] = b[1] - s[1];
      v[0] = b[0] - (a(0, 1) * v[1] + s[0]);
    }
  } else if (g == 2) {
    if (nonunit) {
      v[0] = (b[0] - s[0]) * r[i];
      v[1] = ((b[1] - a(1, 0) * v[0]) - s[1]) * r[i + 1];
    } else {
      v[0] = b[0] - s[0];
      v[1] = b[1] - (a(1, 0) * v[0] + s[1]);
    }
  } else {
    v[0] = nonunit ? (b[0] - s[0]) * r[i] : b[0] - s[0];
  }
  for (int p = 0; p < g; ++p) x[i + p] = v[p];
}

// Groups of a column in solve order: f(first row, g, first solved row, c).
template <class F>
inline void groups(int64_t m, bool backward, F f) {
  const int64_t m4 = m & ~int64_t{3}, r = m - m4;
  if (backward) {
    for (int64_t i = m - 4; i >= r; i -= 4) f(i, 4, i + 4, m - i - 4);
    if (r >= 2) f(r - 2, 2, r, m - r);
    if (m & 1) f(0, 1, 1, m - 1);
  } else {
    for (int64_t i = 0; i < m4; i += 4) f(i, 4, 0, i);
    if (r >= 2) f(m4, 2, 0, m4);
    if (m & 1) f(m - 1, 1, 0, m - 1);
  }
}

inline void reciprocals(bool nonunit, int64_t m, const float* t, int64_t ldt, float* r) {
  if (!nonunit) return;
  for (int64_t i = 0; i < m; ++i) r[i] = 1.0f / t[i + i * ldt];
}

// The two no-transposition left kernels (scalar sums along rows of T).
// backward: upper (from the bottom); otherwise lower (from the top).
template <bool Backward>
void left_n(const char* diag, const int64_t* m_, const int64_t* n_, const float* t,
            const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t m = *m_, n = *n_, ldt = *lda, lb = *ldb;
  if (n == 0 || m <= 0) return;
  const bool nonunit = nonunit_letter(diag);
  // The callers' triangles have at most 64 rows; a larger one (outside the
  // contract) gets its table on the heap rather than overrunning the stack.
  float r_stack[128];
  heap_floats r_heap(nonunit && m > 128 ? static_cast<size_t>(m) : 0);
  float* const r = m > 128 ? r_heap.p : r_stack;
  reciprocals(nonunit, m, t, ldt, r);
  for (int64_t j = 0; j < n; ++j) {
    float* x = b + j * lb;
    groups(m, Backward, [&](int64_t i, int g, int64_t k0, int64_t c) {
      float s[4];
      for (int p = 0; p < g; ++p) {
        const float* row = t + (i + p);
        auto term = [&](int64_t e) { return row[(k0 + e) * ldt] * x[k0 + e]; };
        if (g == 4) {
          s[p] = ascending(0.0f, 0, c, term);
        } else if (g == 2) {
          float ev = 0.0f, od = 0.0f;
          for (int64_t e = 0; e < c; e += 2) {
            ev += term(e);
            od += term(e + 1);
          }
          s[p] = ev + od;
        } else {
          float tq[8] = {0, 0, 0, 0, 0, 0, 0, 0};
          const int64_t c8 = c & ~int64_t{7};
          for (int64_t e = 0; e < c8; e += 8)
            for (int q = 0; q < 8; ++q) tq[q] += term(e + q);
          float v = ((((((tq[0] + tq[1]) + tq[2]) + tq[3]) + tq[4]) + tq[5]) + tq[6]) + tq[7];
          for (int64_t e = c - 1; e >= c8; --e) v += term(e);
          s[p] = v;
        }
      }
      solve_group(g, Backward, nonunit, r, i, x, s,
                  [&](int p, int q) { return t[(i + p) + (i + q) * ldt]; });
    });
  }
}

// The transposed left kernel: op(T) = T', terms down the contiguous
// columns of T. Upper T means op(T) lower, solved from the top.
template <bool Def>
void left_t(const char* uplo, const char* diag, const int64_t* m_, const int64_t* n_,
            const float* t, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t m = *m_, n = *n_, ldt = *lda, lb = *ldb;
  if (n == 0 || m <= 0) return;
  const bool nonunit = nonunit_letter(diag);
  const bool backward = !(*uplo == 'U' || *uplo == 'u');
  // The callers' triangles have at most 64 rows; a larger one (outside the
  // contract) gets its table on the heap rather than overrunning the stack.
  float r_stack[128];
  heap_floats r_heap(nonunit && m > 128 ? static_cast<size_t>(m) : 0);
  float* const r = m > 128 ? r_heap.p : r_stack;
  reciprocals(nonunit, m, t, ldt, r);
  for (int64_t j = 0; j < n; ++j) {
    float* x = b + j * lb;
    groups(m, backward, [&](int64_t i, int g, int64_t k0, int64_t c) {
      const int64_t W = g == 4 ? 4 : 8;
      // Where the vector part starts: 0 on the reproducible road; on the
      // def road after the terms up to the 16-byte boundary of the column
      // of the group's last row (-1: no vector part at all).
      int64_t p = 0;
      bool vec = c >= W;
      if (Def && vec) {
        p = peel_of(t + k0 + (i + g - 1) * ldt);
        if (p < 0 || c < p + W) vec = false;
      }
      float s[4];
      for (int q = 0; q < g; ++q) {
        const float* col = t + k0 + (i + q) * ldt;
        auto term = [&](int64_t e) { return col[e] * x[k0 + e]; };
        if (!vec) {
          s[q] = ascending(0.0f, 0, c, term);
          continue;
        }
        const float head = ascending(0.0f, 0, p, term);
        const int64_t blocks = (c - p) / W;
        float v;
        if (g == 4 || (g == 2 && q == 1))
          v = lane4_dot(head, col + p, x + k0 + p, blocks * W / 4);
        else
          v = lane4x2_dot(head, col + p, x + k0 + p, blocks);
        s[q] = ascending(v, p + blocks * W, c, term);
      }
      solve_group(g, backward, nonunit, r, i, x, s,
                  [&](int p_, int q_) { return t[(i + q_) + (i + p_) * ldt]; });
    });
  }
}

// The right kernel serving all four cases: elementwise column operations
// (the reciprocal of a diagonal entry, then one product per element).
inline void right(const char* uplo, const char* transa, const char* diag, const int64_t* m_,
                  const int64_t* n_, const float* t, const int64_t* lda, float* b,
                  const int64_t* ldb) {
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(transa, "N") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const int64_t m = *m_, n = *n_, ldt = *lda, lb = *ldb;
  if (n == 0) return;
  auto col = [&](int64_t j) { return b + j * lb; };
  auto axpy = [&](float* y, float c, const float* x) { col_minus(m, y, c, x); };
  auto scal = [&](float* y, int64_t d) { col_scale(m, y, 1.0f / t[d + d * ldt]); };
  if (notrans && upper) {
    for (int64_t j = 0; j < n; ++j) {
      for (int64_t k = 0; k < j; ++k) axpy(col(j), t[k + j * ldt], col(k));
      if (nonunit) scal(col(j), j);
    }
  } else if (notrans) {
    for (int64_t j = n - 1; j >= 0; --j) {
      for (int64_t k = j + 1; k < n; ++k) axpy(col(j), t[k + j * ldt], col(k));
      if (nonunit) scal(col(j), j);
    }
  } else if (upper) {
    for (int64_t k = n - 1; k >= 0; --k) {
      if (nonunit) scal(col(k), k);
      for (int64_t j = 0; j < k; ++j) axpy(col(j), t[j + k * ldt], col(k));
    }
  } else {
    for (int64_t k = 0; k < n; ++k) {
      if (nonunit) scal(col(k), k);
      for (int64_t j = k + 1; j < n; ++j) axpy(col(j), t[j + k * ldt], col(k));
    }
  }
}

// ---- the unblocked solve ----------------------------------------------------------------

// t - sum of term(0..c-1) by the eight-lane rule; Def first takes the terms
// up to the 16-byte boundary of first (the B element of term 0) singly.
template <bool Def, class Term>
inline float dot8(float t, int64_t c, const float* first, Term term) {
  int64_t p = 0;
  if (Def) {
    p = peel_of(first);
    if (p < 0 || c < p + 8) {
      for (int64_t e = 0; e < c; ++e) t -= term(e);
      return t;
    }
    for (int64_t e = 0; e < p; ++e) t -= term(e);
  }
  const int64_t rest = c - p;
  if (rest < 8) {
    for (int64_t e = p; e < c; ++e) t -= term(e);
    return t;
  }
  float S[8] = {t, 0, 0, 0, 0, 0, 0, 0};
  const int64_t c8 = rest & ~int64_t{7};
  for (int64_t e = 0; e < c8; e += 8)
    for (int q = 0; q < 8; ++q) S[q] -= term(p + e + q);
  t = ((S[0] + S[4]) + (S[2] + S[6])) + ((S[1] + S[5]) + (S[3] + S[7]));
  for (int64_t e = p + c8; e < c; ++e) t -= term(e);
  return t;
}

template <bool Def>
void unblocked(const char* side, const char* uplo, const char* transa, const char* diag,
               const int64_t* m_, const int64_t* n_, const float* alpha_, const float* a,
               const int64_t* lda, float* b, const int64_t* ldb) {
  const bool left = LSAME(side, "L") != 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(transa, "N") != 0;
  const bool nonunit = LSAME(diag, "N") != 0;
  const int64_t m = *m_, n = *n_, la = *lda, lb = *ldb;
  if (m == 0 || n == 0) return;
  const float alpha = *alpha_;
  if (alpha == 0.0f) return strxm_sweep::zero_columns(m, n, b, lb);
  auto A = [&](int64_t i, int64_t j) { return a[i + j * la]; };
  auto col = [&](int64_t j) { return b + j * lb; };
  auto scale = [&](float* y) {
    if (alpha != 1.0f) col_scale(m, y, alpha);
  };
  if (left) {
    for (int64_t j = 0; j < n; ++j) {
      float* x = col(j);
      if (notrans) {
        scale(x);
        if (upper) {
          for (int64_t k = m - 1; k >= 0; --k) {
            if (nonunit) x[k] = x[k] / A(k, k);
            col_minus(k, x, x[k], a + k * la);
          }
        } else {
          for (int64_t k = 0; k < m; ++k) {
            if (nonunit) x[k] = x[k] / A(k, k);
            col_minus(m - k - 1, x + k + 1, x[k], a + (k + 1) + k * la);
          }
        }
      } else if (upper) {
        for (int64_t i = 0; i < m; ++i) {
          const float* ac = a + i * la;
          float t = dot8<Def>(alpha * x[i], i, x, [&](int64_t e) { return ac[e] * x[e]; });
          if (nonunit) t = t / A(i, i);
          x[i] = t;
        }
      } else {
        for (int64_t i = m - 1; i >= 0; --i) {
          const float* ac = a + (i + 1) + i * la;
          const float* xs = x + i + 1;
          float t = dot8<Def>(alpha * x[i], m - i - 1, xs, [&](int64_t e) { return ac[e] * xs[e]; });
          if (nonunit) t = t / A(i, i);
          x[i] = t;
        }
      }
    }
    return;
  }
  auto axpy = [&](float* y, float c, const float* x) { col_minus(m, y, c, x); };
  auto divide = [&](float* y, float d) {
    for (int64_t i = 0; i < m; ++i) y[i] = y[i] / d;
  };
  if (notrans && upper) {
    for (int64_t j = 0; j < n; ++j) {
      scale(col(j));
      for (int64_t k = 0; k < j; ++k) axpy(col(j), A(k, j), col(k));
      if (nonunit) divide(col(j), A(j, j));
    }
  } else if (notrans) {
    for (int64_t j = n - 1; j >= 0; --j) {
      scale(col(j));
      for (int64_t k = j + 1; k < n; ++k) axpy(col(j), A(k, j), col(k));
      if (nonunit) divide(col(j), A(j, j));
    }
  } else if (upper) {
    for (int64_t k = n - 1; k >= 0; --k) {
      if (nonunit) divide(col(k), A(k, k));
      for (int64_t j = 0; j < k; ++j) axpy(col(j), A(j, k), col(k));
      scale(col(k));
    }
  } else {
    for (int64_t k = 0; k < n; ++k) {
      if (nonunit) divide(col(k), A(k, k));
      for (int64_t j = k + 1; j < n; ++j) axpy(col(j), A(j, k), col(k));
      scale(col(k));
    }
  }
}

}  // namespace strsm_body
QVN_STRXM_NS_END
