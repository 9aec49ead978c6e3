// The right-side small-order STRSM kernels of the mc target: X*op(A) =
// alpha*B for a triangle of order 1 to 8, in place.
//
// Every row of B is one independent forward or backward substitution over
// the n columns, so the kernel keeps the coefficients (and alpha) broadcast
// once per call and solves slices of 4 or 8 rows completely in registers,
// each element of B read and written once. Each order, diagonal form and
// alpha form is its own unrolled body. The rows before the first 16-byte
// boundary of the reference column (the column solved last) and the rows
// after the last full slice go one at a time through the same sequence of
// operations, so the blocking never changes a bit.
#include <cstdint>

#include "blas3/s/mc/strsm_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v4 = simd::f32x4;

enum class rcase { upper_n, lower_n, upper_t, lower_t };

// Scalar and vector forms of the three operations, so one body serves both.
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE float vsub(float x, float y) { return x - y; }
QVN_SIMD_INLINE float vdiv(float x, float y) { return x / y; }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE v4 vsub(v4 x, v4 y) { return simd::sub(x, y); }
QVN_SIMD_INLINE v4 vdiv(v4 x, v4 y) { return {_mm_div_ps(x.v, y.v)}; }

template <rcase C>
struct shape {
  // Upper N and lower T substitute forward (column 0 first).
  static constexpr bool forward = C == rcase::upper_n || C == rcase::lower_t;
  static constexpr bool notrans = C == rcase::upper_n || C == rcase::lower_n;
  // Column solved at step s of an order-N solve.
  template <int N>
  static constexpr int col(int s) { return forward ? s : N - 1 - s; }
  // The coefficient of x(., k) in the equation of column j.
  static float coef(const float* a, int64_t lda, int j, int k) {
    return notrans ? a[k + j * lda] : a[j + k * lda];
  }
};

// The call's constants: coefficient (j, k), diagonal j, alpha.
template <class T>
struct consts {
  T c[8][8];
  T d[8];
  T alpha;
};

template <rcase C, int N, bool Unit, class T>
QVN_SIMD_INLINE void load_consts(consts<T>& k, float alpha, const float* a, int64_t lda) {
  using S = shape<C>;
  k.alpha = T(alpha);
  for (int s = 0; s < N; ++s) {
    const int j = S::template col<N>(s);
    for (int p = 0; p < s; ++p) {
      const int q = S::template col<N>(p);
      k.c[j][q] = S::coef(a, lda, j, q);
    }
    if (!Unit) k.d[j] = a[j + j * lda];
  }
}

template <rcase C, int N, bool Unit>
QVN_SIMD_INLINE void load_consts(consts<v4>& k, float alpha, const float* a, int64_t lda) {
  using S = shape<C>;
  k.alpha = simd::broadcast<v4>(alpha);
  for (int s = 0; s < N; ++s) {
    const int j = S::template col<N>(s);
    for (int p = 0; p < s; ++p) {
      const int q = S::template col<N>(p);
      k.c[j][q] = simd::broadcast<v4>(S::coef(a, lda, j, q));
    }
    if (!Unit) k.d[j] = simd::broadcast<v4>(a[j + j * lda]);
  }
}

// One slice of H vectors (or H = 1 scalar) of every column: ld(j, h) and
// st(j, h, v) move column j's part h.
template <rcase C, int N, bool Unit, bool Scale, int H, class T, class Ld, class St>
QVN_SIMD_INLINE void solve_slice(const consts<T>& k, Ld ld, St st) {
  using S = shape<C>;
  T x[8][H];
  for (int s = 0; s < N; ++s) {
    const int j = S::template col<N>(s);
    for (int h = 0; h < H; ++h) {
      T t = ld(j, h);
      if (Scale) t = vmul(k.alpha, t);
      for (int p = 0; p < s; ++p) {
        const int q = S::template col<N>(p);
        t = vsub(t, vmul(k.c[j][q], x[q][h]));
      }
      if (!Unit) t = vdiv(t, k.d[j]);
      x[j][h] = t;
      // Without scaling the first unit column is B's own: no store.
      if (!(Unit && !Scale && s == 0)) st(j, h, t);
    }
  }
}

template <rcase C, int N, bool Unit, bool Scale>
QVN_SIMD_INLINE void single_rows(const consts<float>& k, float* b, int64_t ldb, int64_t r0,
                                 int64_t r1) {
  for (int64_t r = r0; r < r1; ++r) {
    float* row = b + r;
    solve_slice<C, N, Unit, Scale, 1>(
        k, [&](int j, int) { return row[j * ldb]; },
        [&](int j, int, float v) { row[j * ldb] = v; });
  }
}

// Vector slices of 4*H rows from row r0 to r1 (a multiple of 4*H apart).
// Columns a multiple of four away from the reference column are 16-byte
// aligned at every slice; the others too when AllAligned (ldb % 4 == 0).
template <rcase C, int N, bool Unit, bool Scale, int H, bool AllAligned>
QVN_SIMD_INLINE void vector_rows(const consts<v4>& k, float* b, int64_t ldb, int64_t r0,
                                 int64_t r1) {
  constexpr int ref = shape<C>::forward ? N - 1 : 0;
  for (int64_t r = r0; r < r1; r += 4 * H) {
    float* row = b + r;
    auto ld = [&](int j, int h) {
      const float* p = row + j * ldb + 4 * h;
      if (AllAligned || ((j - ref) & 3) == 0) return simd::load<v4>(p);
      return simd::loadu<v4>(p);
    };
    auto st = [&](int j, int h, v4 v) {
      float* p = row + j * ldb + 4 * h;
      if (AllAligned || ((j - ref) & 3) == 0) simd::store(p, v);
      else simd::storeu(p, v);
    };
    solve_slice<C, N, Unit, Scale, H>(k, ld, st);
  }
}

// Slices of R rows, and one more slice of 4 when Extra4 and at least 4
// rows remain.
template <rcase C, int N, bool Unit, bool Scale>
struct steps {
  static constexpr bool low = N <= 2;
  static constexpr bool backward_pair = !shape<C>::forward && N == 2 && !Unit;
  static constexpr int R = !low ? 4
                           : N == 1 ? 8
                           : Unit ? 8
                           : backward_pair ? 8
                           : Scale ? 4
                                   : 8;
  static constexpr bool extra4 = R == 8 && !(N == 1 && Unit) && !(N == 2 && Unit && !Scale);
};

template <rcase C, int N, bool Unit, bool Scale>
QVN_OUT_OF_LINE void body(int64_t m, float alpha, const float* a, int64_t lda, float* b,
                          int64_t ldb) {
  using St = steps<C, N, Unit, Scale>;
  constexpr int R = St::R;
  constexpr int ref = shape<C>::forward ? N - 1 : 0;
  consts<float> ks;
  load_consts<C, N, Unit>(ks, alpha, a, lda);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(b + ref * ldb);
  int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  if ((addr & 3) != 0 || m < R || m < p + R) {
    single_rows<C, N, Unit, Scale>(ks, b, ldb, 0, m);
    return;
  }
  consts<v4> kv;
  load_consts<C, N, Unit>(kv, alpha, a, lda);
  const int64_t e = m - (m - p) % R;
  single_rows<C, N, Unit, Scale>(ks, b, ldb, 0, p);
  int64_t done = e;
  if (ldb % 4 == 0) {
    vector_rows<C, N, Unit, Scale, R / 4, true>(kv, b, ldb, p, e);
    if (St::extra4 && m - e >= 4) {
      vector_rows<C, N, Unit, Scale, 1, true>(kv, b, ldb, e, e + 4);
      done = e + 4;
    }
  } else {
    vector_rows<C, N, Unit, Scale, R / 4, false>(kv, b, ldb, p, e);
    if (St::extra4 && m - e >= 4) {
      vector_rows<C, N, Unit, Scale, 1, false>(kv, b, ldb, e, e + 4);
      done = e + 4;
    }
  }
  single_rows<C, N, Unit, Scale>(ks, b, ldb, done, m);
}

// Orders above 8 (never passed by the library's callers): the same
// substitution one element at a time.
template <rcase C>
void any_order(bool unit, int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
               float* b, int64_t ldb) {
  using S = shape<C>;
  const bool scale = !(alpha == 1.0f);
  for (int64_t r = 0; r < m; ++r)
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = S::forward ? s : n - 1 - s;
      float t = b[r + j * ldb];
      if (scale) t = alpha * t;
      for (int64_t q = 0; q < s; ++q) {
        const int64_t kk = S::forward ? q : n - 1 - q;
        const float c = S::notrans ? a[kk + j * lda] : a[j + kk * lda];
        t = t - c * b[r + kk * ldb];
      }
      if (!unit) t = t / a[j + j * lda];
      b[r + j * ldb] = t;
    }
}

template <rcase C, int N, bool Unit>
QVN_SIMD_INLINE void order(int64_t m, float alpha, const float* a, int64_t lda, float* b,
                           int64_t ldb) {
  if (alpha == 1.0f) {
    if (N == 1 && Unit) return;
    if (m <= 0) return;
    body<C, N, Unit, false>(m, alpha, a, lda, b, ldb);
  } else {
    if (m <= 0) return;
    body<C, N, Unit, true>(m, alpha, a, lda, b, ldb);
  }
}

template <rcase C, bool Unit>
void family(int64_t m, int64_t n, float alpha, const float* a, int64_t lda, float* b,
            int64_t ldb) {
  switch (n) {
    case 8: return order<C, 8, Unit>(m, alpha, a, lda, b, ldb);
    case 7: return order<C, 7, Unit>(m, alpha, a, lda, b, ldb);
    case 6: return order<C, 6, Unit>(m, alpha, a, lda, b, ldb);
    case 5: return order<C, 5, Unit>(m, alpha, a, lda, b, ldb);
    case 4: return order<C, 4, Unit>(m, alpha, a, lda, b, ldb);
    case 3: return order<C, 3, Unit>(m, alpha, a, lda, b, ldb);
    case 2: return order<C, 2, Unit>(m, alpha, a, lda, b, ldb);
    case 1: return order<C, 1, Unit>(m, alpha, a, lda, b, ldb);
    default:
      if (m > 0) any_order<C>(Unit, m, n, alpha, a, lda, b, ldb);
  }
}

template <rcase C>
void kernel(const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const float al = *alpha;
  if (*diag == 'U' || *diag == 'u') family<C, true>(*m, N, al, a, *lda, b, *ldb);
  else family<C, false>(*m, N, al, a, *lda, b, *ldb);
}

}  // namespace

void strsm_right_small_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  kernel<rcase::upper_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  kernel<rcase::lower_n>(diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  kernel<rcase::upper_t>(diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  kernel<rcase::lower_t>(diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
