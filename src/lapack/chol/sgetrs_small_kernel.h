// The small-matrix SGETRS kernels (N and NRHS up to 8): one template over
// the target's arithmetic, instantiated by each CPU target.
//
// Each kernel is a whole SGETRS: it checks its arguments (reported under
// "SGETRS"), applies the row interchanges and both triangular solves in
// place, one column of B after the other. Every element gets its terms in
// the order of the plain substitutions (forward from the left, back from
// the right); the members differ in fusing each update, in a few rows of
// orders 5 to 7 that their code grouped differently, in the transpose path
// at order 8, and (many-core target) in a division built from a reciprocal
// seed. A zero on U's diagonal is not tested: IEEE infinities or NaNs follow.
// Included once by each CPU target's file; everything here lands in that
// target's namespace.
#pragma once

#include <cmath>
#include <cstdint>

#include "entry/diag.h"
#include "lapack/chol/chol.h"
#include "runtime/target_ns.h"

// The many-core target's seed sequences need its instructions: only its
// files compile them (a target-wide setting, the same for every file of its
// batch).
#if defined(QVN_CPU_TARGET_avx512_tkr)
#include <immintrin.h>

#include "simd/rcp28.h"
#endif

QVN_TARGET_NS_BEGIN

namespace getrs_small {

enum class rows { plain, avx2, avx512, tkr };           // regrouped rows of orders 5 to 7
enum class sum8 { plain, fused, lanes16, lanes16_tkr };  // transpose path at order 8

struct policy {
  bool fused;  // updates of orders 2 to 7 and of the order-8 no-transpose sweeps
  rows regroup;
  sum8 t8;
  bool tkr_divide;
};

inline float upd(float t, float f, float v, bool fused) {
  if (fused) return std::fma(-f, v, t);
  const float p = f * v;
  return t - p;
}

template <bool Tkr>
inline float divide(float t, float d) {
#if defined(QVN_CPU_TARGET_avx512_tkr)
  if constexpr (Tkr) {
    // Significands and exponents of both operands, the divisor's reciprocal
    // seed, one fused correction, then the exponent difference.
    const __m128 vd = _mm_set_ss(d), vt = _mm_set_ss(t);
    const float md = _mm_cvtss_f32(_mm_getmant_ss(vd, vd, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
    const float mt = _mm_cvtss_f32(_mm_getmant_ss(vt, vt, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src));
    const __m128 ed = _mm_getexp_ss(vd, vd), et = _mm_getexp_ss(vt, vt);
    const float r = simd::rcp28(md);
    const float q0 = mt * r;
    const float rho = std::fma(-q0, md, mt);
    const float q1 = std::fma(r, rho, q0);
    return _mm_cvtss_f32(_mm_scalef_ss(_mm_set_ss(q1), _mm_sub_ss(et, ed)));
  }
#endif
  return t / d;
}

template <const policy& P>
struct solver {
  static constexpr bool tkr = P.tkr_divide;
  const float* a;
  int64_t lda, n;
  float L(int64_t i, int64_t k) const { return a[(i - 1) + (k - 1) * lda]; }
  float U(int64_t i, int64_t k) const { return a[(i - 1) + (k - 1) * lda]; }

  bool fused() const { return P.fused; }

  // Forward substitution with L of one column (B[1..n], a copy of it).
  void forward(float* B) const {
    const bool f = fused();
    for (int64_t i = 2; i <= n; ++i) {
      if (n <= 7 && special_forward(B, i)) continue;
      float t = B[i];
      for (int64_t k = 1; k < i; ++k) t = upd(t, L(i, k), B[k], f);
      B[i] = t;
    }
  }

  bool special_forward(float* B, int64_t i) const {
    const auto& l = *this;
    if (P.regroup == rows::avx2) {
      if (i == 4 && n >= 5) {
        float s = std::fma(l.L(4, 3), B[3], -B[4]);
        s = std::fma(l.L(4, 2), B[2], s);
        B[4] = std::fma(-l.L(4, 1), B[1], -s);
        return true;
      }
      if (i == 5 && n >= 6) {
        float p = l.L(5, 4) * B[4];
        p = std::fma(l.L(5, 3), B[3], p);
        p = std::fma(l.L(5, 2), B[2], p);
        const float q = std::fma(-l.L(5, 1), B[1], B[5]);
        B[5] = q - p;
        return true;
      }
      if (i == 6 && n == 7) {
        float s = std::fma(l.L(6, 5), B[5], -B[6]);
        s = std::fma(l.L(6, 4), B[4], s);
        s = std::fma(l.L(6, 3), B[3], s);
        s = std::fma(l.L(6, 2), B[2], s);
        B[6] = std::fma(-l.L(6, 1), B[1], -s);
        return true;
      }
    }
    if (i == 7 && n == 7 && (P.regroup == rows::avx2 || P.regroup == rows::avx512)) {
      float p = l.L(7, 5) * B[5];
      p = std::fma(l.L(7, 3), B[3], p);
      p = std::fma(l.L(7, 1), B[1], p);
      float q = std::fma(l.L(7, 6), B[6], -B[7]);
      q = std::fma(l.L(7, 4), B[4], q);
      q = std::fma(l.L(7, 2), B[2], q);
      B[7] = (-p) - q;
      return true;
    }
    if (i == 7 && n == 7 && P.regroup == rows::tkr) {
      const float e = std::fma(l.L(7, 1), B[1], std::fma(l.L(7, 3), B[3], B[5] * l.L(7, 5)));
      const float o = std::fma(l.L(7, 2), B[2],
                               std::fma(l.L(7, 4), B[4], std::fma(l.L(7, 6), B[6], -B[7])));
      B[7] = (-e) - o;
      return true;
    }
    return false;
  }

  void back(float* B) const {
    const bool f = fused();
    for (int64_t i = n; i >= 1; --i) {
      float t = B[i];
      for (int64_t k = n; k > i; --k) t = upd(t, U(i, k), B[k], f);
      B[i] = divide<tkr>(t, U(i, i));
    }
  }

  // The order-8 transpose rows summed in 16 lanes from +0 (term t in lane t).
  float lanes(int64_t terms, float (*fv)(const solver&, const float*, int64_t, int64_t),
              const float* B, int64_t i) const {
    float z[17] = {};
    for (int64_t t = 1; t <= terms; ++t) z[t] = fv(*this, B, i, t);
    if (P.t8 == sum8::lanes16) {
      float x[9], y[5];
      for (int l = 1; l <= 8; ++l) x[l] = z[l] + z[l + 8];
      for (int l = 1; l <= 4; ++l) y[l] = x[l] + x[l + 4];
      return (y[1] + y[3]) + (y[2] + y[4]);
    }
    float W[9];
    for (int l = 1; l <= 8; ++l) W[l] = (z[l] + 0.0f) + z[l + 8];
    return ((W[8] + W[2]) + (W[6] + W[4])) + ((W[7] + W[1]) + (W[5] + W[3]));
  }

  void solve_ut(float* B) const {
    const bool lanes8 = n == 8 && (P.t8 == sum8::lanes16 || P.t8 == sum8::lanes16_tkr);
    const bool f = n == 8 ? P.t8 != sum8::plain : fused();
    for (int64_t i = 1; i <= n; ++i) {
      if (n <= 7 && special_ut(B, i)) continue;
      if (lanes8 && i > 1) {
        const float S = lanes(
            i - 1,
            [](const solver& s, const float* b, int64_t r, int64_t t) {
              return std::fma(-s.U(t, r), b[t], 0.0f);
            },
            B, i);
        B[i] = divide<tkr>(S + B[i], U(i, i));
        continue;
      }
      float t = B[i];
      for (int64_t k = 1; k < i; ++k) t = upd(t, U(k, i), B[k], f);
      B[i] = divide<tkr>(t, U(i, i));
    }
  }

  bool special_ut(float* B, int64_t i) const {
    if (P.regroup == rows::plain) return false;
    if (i == 5 && n >= 5) {
      if (P.regroup == rows::tkr) {
        const float e = std::fma(U(1, 5), B[1], std::fma(U(3, 5), B[3], -B[5]));
        const float o = std::fma(U(2, 5), B[2], B[4] * U(4, 5));
        B[5] = divide<tkr>((-e) - o, U(5, 5));
      } else {
        float p = std::fma(U(3, 5), B[3], -B[5]);
        p = std::fma(U(1, 5), B[1], p);
        float q = U(4, 5) * B[4];
        q = std::fma(U(2, 5), B[2], q);
        B[5] = divide<tkr>((-p) - q, U(5, 5));
      }
      return true;
    }
    if (i == 7 && n == 7) {
      if (P.regroup == rows::avx2) {
        float p = U(5, 7) * B[5];
        p = std::fma(U(3, 7), B[3], p);
        p = std::fma(U(1, 7), B[1], p);
        float q = std::fma(U(6, 7), B[6], -B[7]);
        q = std::fma(U(4, 7), B[4], q);
        q = std::fma(U(2, 7), B[2], q);
        B[7] = ((-p) - q) / U(7, 7);
      } else if (P.regroup == rows::avx512) {
        const float v = ((-(U(1, 7) * B[1])) + (-(U(3, 7) * B[3]))) +
                        ((-(U(2, 7) * B[2])) + (-(U(4, 7) * B[4])));
        const float p = std::fma(U(5, 7), B[5], -v);
        const float q = std::fma(U(6, 7), B[6], -B[7]);
        B[7] = ((-p) - q) / U(7, 7);
      } else {
        float pk[5];
        for (int k = 1; k <= 4; ++k) pk[k] = -(U(k, 7) * B[k]);
        const float w = (pk[1] + pk[3]) + (pk[2] + pk[4]);
        const float e = std::fma(U(5, 7), B[5], -B[7]);
        const float o = std::fma(U(6, 7), B[6], -w);
        B[7] = divide<tkr>((-e) - o, U(7, 7));
      }
      return true;
    }
    return false;
  }

  void solve_lt(float* B) const {
    const bool lanes8 = n == 8 && (P.t8 == sum8::lanes16 || P.t8 == sum8::lanes16_tkr);
    const bool f = n == 8 ? P.t8 != sum8::plain : fused();
    for (int64_t i = n - 1; i >= 1; --i) {
      if (i == 1 && n == 7 && P.regroup != rows::plain && special_lt1(B)) continue;
      if (lanes8) {
        const float S = lanes(
            n - i,
            [](const solver& s, const float* b, int64_t r, int64_t t) {
              return std::fma(-s.L(r + t, r), b[r + t], 0.0f);
            },
            B, i);
        B[i] = S + B[i];
        continue;
      }
      float t = B[i];
      for (int64_t k = i + 1; k <= n; ++k) t = upd(t, L(k, i), B[k], f);
      B[i] = t;
    }
  }

  bool special_lt1(float* B) const {
    if (P.regroup == rows::avx2) {
      float p = L(3, 1) * B[3];
      p = std::fma(L(5, 1), B[5], p);
      p = std::fma(L(7, 1), B[7], p);
      float q = std::fma(L(2, 1), B[2], -B[1]);
      q = std::fma(L(4, 1), B[4], q);
      q = std::fma(L(6, 1), B[6], q);
      B[1] = (-p) - q;
    } else if (P.regroup == rows::avx512) {
      const float w = ((-(L(2, 1) * B[2])) + (-(L(4, 1) * B[4]))) +
                      ((-(L(3, 1) * B[3])) + (-(L(5, 1) * B[5])));
      const float p = std::fma(L(7, 1), B[7], -w);
      const float q = std::fma(L(6, 1), B[6], -B[1]);
      B[1] = (-p) - q;
    } else {
      float pk[6];
      for (int k = 2; k <= 5; ++k) pk[k] = -(L(k, 1) * B[k]);
      const float w = (pk[2] + pk[4]) + (pk[3] + pk[5]);
      const float e = std::fma(L(7, 1), B[7], -B[1]);
      const float o = std::fma(L(6, 1), B[6], -w);
      B[1] = (-e) - o;
    }
    return true;
  }
};

inline void swap_rows(float* b, int64_t ldb, int64_t nrhs, int64_t k, int64_t p) {
  for (int64_t j = 0; j < nrhs; ++j) {
    const float t = b[(k - 1) + j * ldb];
    b[(k - 1) + j * ldb] = b[(p - 1) + j * ldb];
    b[(p - 1) + j * ldb] = t;
  }
}

template <const policy& P>
void solve(const char* trans, const int64_t* n_, const int64_t* nrhs_, const float* a,
           const int64_t* lda_, const int64_t* ipiv, float* b, const int64_t* ldb_,
           int64_t* info) {
  const int c = static_cast<signed char>(trans[0]) & ~0x20;
  const int64_t n = *n_, nrhs = *nrhs_;
  const int64_t floor = n > 1 ? n : 1;
  int64_t code = 0;
  if (c != 'N' && c != 'T' && c != 'C')
    code = -1;
  else if (n < 0)
    code = -2;
  else if (nrhs < 0)
    code = -3;
  else if (*lda_ < floor)
    code = -5;
  else if (*ldb_ < floor)
    code = -8;
  if (code != 0) {
    *info = code;
    const int64_t pos = -code;
    XERBLA("SGETRS", &pos, 6);
    return;
  }
  *info = 0;
  if (n == 0 || nrhs == 0) return;
  const int64_t ldb = *ldb_;
  const solver<P> s{a, *lda_, n};
  // Each column is solved in a copy indexed from 1 (n <= 8 rows).
  auto each = [&](void (solver<P>::*step)(float*) const) {
    for (int64_t j = 0; j < nrhs; ++j) {
      float B[9];
      float* col = b + j * ldb;
      for (int64_t i = 0; i < n; ++i) B[i + 1] = col[i];
      (s.*step)(B);
      for (int64_t i = 0; i < n; ++i) col[i] = B[i + 1];
    }
  };
  if (c == 'N') {
    for (int64_t k = 1; k <= n; ++k)
      if (ipiv[k - 1] != k) swap_rows(b, ldb, nrhs, k, ipiv[k - 1]);
    each(&solver<P>::forward);
    each(&solver<P>::back);
  } else {
    each(&solver<P>::solve_ut);
    each(&solver<P>::solve_lt);
    for (int64_t k = n; k >= 1; --k)
      if (ipiv[k - 1] != k) swap_rows(b, ldb, nrhs, k, ipiv[k - 1]);
  }
}

}  // namespace getrs_small

QVN_TARGET_NS_END

#define QVN_SGETRS_SMALL_VARIANT(NAME, POL)                                                      \
  QVN_TARGET_NS_BEGIN                                                                            \
  namespace {                                                                                    \
  constexpr getrs_small::policy k_##NAME##_policy = POL;                                         \
  }                                                                                              \
  void NAME(const char* trans, const int64_t* n, const int64_t* nrhs, const float* a,            \
            const int64_t* lda, const int64_t* ipiv, float* b, const int64_t* ldb, int64_t* info, \
            int64_t) {                                                                           \
    getrs_small::solve<k_##NAME##_policy>(trans, n, nrhs, a, lda, ipiv, b, ldb, info);           \
  }                                                                                              \
  QVN_TARGET_NS_END
