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

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace strsm_right_small_impl {
namespace {

using v4 = simd::f32x4;

// Scalar and vector forms of the three operations, so one body serves both.
QVN_SIMD_INLINE float vmul(float x, float y) { return x * y; }
QVN_SIMD_INLINE float vsub(float x, float y) { return x - y; }
QVN_SIMD_INLINE float vdiv(float x, float y) { return x / y; }
QVN_SIMD_INLINE v4 vmul(v4 x, v4 y) { return simd::mul(x, y); }
QVN_SIMD_INLINE v4 vsub(v4 x, v4 y) { return simd::sub(x, y); }
QVN_SIMD_INLINE v4 vdiv(v4 x, v4 y) { return {_mm_div_ps(x.v, y.v)}; }

// The four kernels are one substitution seen in the order of its steps:
// upper N and lower T solve column 0 first, the other two the last column
// first. Step s works on column col(s) of B, which sits at base + s*step
// (step = ldb or -ldb), and its coefficients are gathered by step below, so
// the unrolled bodies depend only on the order, the diagonal form and the
// alpha form, not on which of the four kernels runs them.
struct shape {
  bool forward, notrans;
  int64_t col(int64_t n, int64_t s) const { return forward ? s : n - 1 - s; }
  // The coefficient of x(., k) in the equation of column j.
  float coef(const float* a, int64_t lda, int64_t j, int64_t k) const {
    return notrans ? a[k + j * lda] : a[j + k * lda];
  }
};

// The call's constants by step: c[s][p] couples step p into step s, d[s]
// is the diagonal of step s.
template <class T>
struct consts {
  T c[8][8];
  T d[8];
  T alpha;
};

// Where the coefficients of an order-n solve sit in A: step s's column j
// couples to step p's column k through a[k*rs + j*cs] (rs, cs = 1, lda for
// N, the other way for T), and j, k walk by +1 or -1 from the first step.
struct coef_walk {
  const float* a0;  // the diagonal element of step 0
  int64_t ps, ss, ds;  // per step p, per step s, per diagonal step
  coef_walk(shape S, int64_t n, const float* a, int64_t lda) {
    const int64_t dj = S.forward ? 1 : -1;
    const int64_t rs = S.notrans ? 1 : lda, cs = S.notrans ? lda : 1;
    a0 = a + S.col(n, 0) * (lda + 1);
    ps = dj * rs;
    ss = dj * cs;
    ds = dj * (lda + 1);
  }
};

template <int N, bool Unit, class T>
QVN_SIMD_INLINE void load_consts(consts<T>& k, const coef_walk& w, float alpha) {
  k.alpha = T(alpha);
  for (int s = 0; s < N; ++s) {
    for (int p = 0; p < s; ++p) k.c[s][p] = T(w.a0[p * w.ps + s * w.ss]);
    if (!Unit) k.d[s] = T(w.a0[s * w.ds]);
  }
}

template <int N, bool Unit>
QVN_SIMD_INLINE void load_consts(consts<v4>& k, const coef_walk& w, float alpha) {
  k.alpha = simd::broadcast<v4>(alpha);
  for (int s = 0; s < N; ++s) {
    for (int p = 0; p < s; ++p) k.c[s][p] = simd::broadcast<v4>(w.a0[p * w.ps + s * w.ss]);
    if (!Unit) k.d[s] = simd::broadcast<v4>(w.a0[s * w.ds]);
  }
}

// One slice of H vectors (or H = 1 scalar) of every column: ld(s, h) and
// st(s, h, v) move part h of the column of step s.
template <int N, bool Unit, bool Scale, int H, class T, class Ld, class St>
QVN_SIMD_INLINE void solve_slice(const consts<T>& k, Ld ld, St st) {
  T x[8][H];
  for (int s = 0; s < N; ++s) {
    for (int h = 0; h < H; ++h) {
      T t = ld(s, h);
      if (Scale) t = vmul(k.alpha, t);
      for (int p = 0; p < s; ++p) t = vsub(t, vmul(k.c[s][p], x[p][h]));
      if (!Unit) t = vdiv(t, k.d[s]);
      x[s][h] = t;
      // Without scaling the first unit column is B's own: no store.
      if (!(Unit && !Scale && s == 0)) st(s, h, t);
    }
  }
}

// Rows r0 .. r1 one at a time; base is the column of step 0.
template <int N, bool Unit, bool Scale>
QVN_OUT_OF_LINE void single_rows(const consts<float>& k, float* base, int64_t step, int64_t r0,
                                 int64_t r1) {
  for (int64_t r = r0; r < r1; ++r) {
    float* row = base + r;
    solve_slice<N, Unit, Scale, 1>(
        k, [&](int s, int) { return row[s * step]; },
        [&](int s, int, float v) { row[s * step] = v; });
  }
}

// Vector slices of 4*H rows from row r0 to r1 (a multiple of 4*H apart).
// The column of the last step is 16-byte aligned at every slice, and so is
// every column a multiple of four steps away from it; the others too when
// AllAligned (ldb % 4 == 0).
template <int N, bool Unit, bool Scale, int H, bool AllAligned>
QVN_SIMD_INLINE void vector_rows(const consts<v4>& k, float* base, int64_t step, int64_t r0,
                                 int64_t r1) {
  constexpr int ref = N - 1;
  for (int64_t r = r0; r < r1; r += 4 * H) {
    float* row = base + r;
    auto ld = [&](int s, int h) {
      const float* p = row + s * step + 4 * h;
      if (AllAligned || ((s - ref) & 3) == 0) return simd::load<v4>(p);
      return simd::loadu<v4>(p);
    };
    auto st = [&](int s, int h, v4 v) {
      float* p = row + s * step + 4 * h;
      if (AllAligned || ((s - ref) & 3) == 0) simd::store(p, v);
      else simd::storeu(p, v);
    };
    solve_slice<N, Unit, Scale, H>(k, ld, st);
  }
}

// Slices of R rows, and one more slice of 4 when Extra4 and at least 4
// rows remain. BackPair: the non-unit order-2 solve that starts from the
// last column, which goes 8 rows a step with alpha too.
template <int N, bool Unit, bool Scale, bool BackPair>
struct steps {
  static constexpr bool low = N <= 2;
  static constexpr int R = !low ? 4
                           : N == 1 ? 8
                           : Unit ? 8
                           : BackPair ? 8
                           : Scale ? 4
                                   : 8;
  static constexpr bool extra4 = R == 8 && !(N == 1 && Unit) && !(N == 2 && Unit && !Scale);
};

template <int N, bool Unit, bool Scale, bool BackPair>
QVN_OUT_OF_LINE void body(shape S, int64_t m, float alpha, const float* a, int64_t lda,
                          float* b, int64_t ldb) {
  using St = steps<N, Unit, Scale, BackPair>;
  constexpr int R = St::R;
  float* const base = b + S.col(N, 0) * ldb;
  const int64_t step = S.forward ? ldb : -ldb;
  const coef_walk w(S, N, a, lda);
  consts<float> ks;
  load_consts<N, Unit>(ks, w, alpha);
  const uintptr_t addr = reinterpret_cast<uintptr_t>(base + (N - 1) * step);
  int64_t p = (addr & 15) == 0 ? 0 : static_cast<int64_t>((16 - (addr & 15)) / 4);
  if ((addr & 3) != 0 || m < R || m < p + R) {
    single_rows<N, Unit, Scale>(ks, base, step, 0, m);
    return;
  }
  consts<v4> kv;
  load_consts<N, Unit>(kv, w, alpha);
  const int64_t e = m - (m - p) % R;
  if (p > 0) single_rows<N, Unit, Scale>(ks, base, step, 0, p);
  int64_t done = e;
  if (ldb % 4 == 0) {
    vector_rows<N, Unit, Scale, R / 4, true>(kv, base, step, p, e);
    if (St::extra4 && m - e >= 4) {
      vector_rows<N, Unit, Scale, 1, true>(kv, base, step, e, e + 4);
      done = e + 4;
    }
  } else {
    vector_rows<N, Unit, Scale, R / 4, false>(kv, base, step, p, e);
    if (St::extra4 && m - e >= 4) {
      vector_rows<N, Unit, Scale, 1, false>(kv, base, step, e, e + 4);
      done = e + 4;
    }
  }
  if (done < m) single_rows<N, Unit, Scale>(ks, base, step, done, m);
}

// Orders above 8 (never passed by the library's callers): the same
// substitution one element at a time.
void any_order(shape S, bool unit, int64_t m, int64_t n, float alpha, const float* a,
               int64_t lda, float* b, int64_t ldb) {
  const bool scale = !(alpha == 1.0f);
  for (int64_t r = 0; r < m; ++r)
    for (int64_t s = 0; s < n; ++s) {
      const int64_t j = S.col(n, s);
      float t = b[r + j * ldb];
      if (scale) t = alpha * t;
      for (int64_t q = 0; q < s; ++q) {
        const int64_t kk = S.col(n, q);
        t = t - S.coef(a, lda, j, kk) * b[r + kk * ldb];
      }
      if (!unit) t = t / a[j + j * lda];
      b[r + j * ldb] = t;
    }
}

template <int N, bool Unit, bool Scale>
QVN_SIMD_INLINE void scaled(shape S, int64_t m, float alpha, const float* a, int64_t lda,
                            float* b, int64_t ldb) {
  if (m <= 0) return;
  if (N == 2 && !Unit && Scale && !S.forward) body<N, Unit, Scale, true>(S, m, alpha, a, lda, b, ldb);
  else body<N, Unit, Scale, false>(S, m, alpha, a, lda, b, ldb);
}

template <int N, bool Unit>
QVN_SIMD_INLINE void order(shape S, int64_t m, float alpha, const float* a, int64_t lda,
                           float* b, int64_t ldb) {
  if (alpha == 1.0f) {
    if (N == 1 && Unit) return;
    scaled<N, Unit, false>(S, m, alpha, a, lda, b, ldb);
  } else {
    scaled<N, Unit, true>(S, m, alpha, a, lda, b, ldb);
  }
}

template <bool Unit>
void family(shape S, int64_t m, int64_t n, float alpha, const float* a, int64_t lda, float* b,
            int64_t ldb) {
  switch (n) {
    case 8: return order<8, Unit>(S, m, alpha, a, lda, b, ldb);
    case 7: return order<7, Unit>(S, m, alpha, a, lda, b, ldb);
    case 6: return order<6, Unit>(S, m, alpha, a, lda, b, ldb);
    case 5: return order<5, Unit>(S, m, alpha, a, lda, b, ldb);
    case 4: return order<4, Unit>(S, m, alpha, a, lda, b, ldb);
    case 3: return order<3, Unit>(S, m, alpha, a, lda, b, ldb);
    case 2: return order<2, Unit>(S, m, alpha, a, lda, b, ldb);
    case 1: return order<1, Unit>(S, m, alpha, a, lda, b, ldb);
    default:
      if (m > 0) any_order(S, Unit, m, n, alpha, a, lda, b, ldb);
  }
}

void kernel(shape S, const char* diag, const int64_t* m, const int64_t* n, const float* alpha,
            const float* a, const int64_t* lda, float* b, const int64_t* ldb) {
  const int64_t N = *n;
  if (N <= 0) return;
  const float al = *alpha;
  if (*diag == 'U' || *diag == 'u') family<true>(S, *m, N, al, a, *lda, b, *ldb);
  else family<false>(S, *m, N, al, a, *lda, b, *ldb);
}

}  // namespace
}  // namespace strsm_right_small_impl

void strsm_right_small_upper_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strsm_right_small_impl;
  kernel(shape{true, true}, diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_lower_n_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strsm_right_small_impl;
  kernel(shape{false, true}, diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_upper_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strsm_right_small_impl;
  kernel(shape{false, false}, diag, m, n, alpha, a, lda, b, ldb);
}
void strsm_right_small_lower_t_mc(const char* diag, const int64_t* m, const int64_t* n,
                                  const float* alpha, const float* a, const int64_t* lda,
                                  float* b, const int64_t* ldb) {
  using namespace strsm_right_small_impl;
  kernel(shape{true, false}, diag, m, n, alpha, a, lda, b, ldb);
}

QVN_TARGET_NS_END
