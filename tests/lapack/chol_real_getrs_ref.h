// Scalar reference of the small-matrix SGETRS kernels: each member's
// arithmetic per row, including the rows its code groups differently.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace getrs_ref {

enum class member { plain, avx2, avx512, tkr };

// The many-core quotient: significands and exponents, the correctly rounded
// reciprocal of the divisor's significand, one fused correction, scaling.
inline float tkr_div(float t, float d) {
  if (d == 0.0f || std::isinf(d) || t == 0.0f || !std::isfinite(t)) return t / d;
  int et, ed;
  const float mt = 2.0f * std::frexp(t, &et), md = 2.0f * std::frexp(d, &ed);
  const float r = static_cast<float>(1.0L / md);
  const float q0 = mt * r;
  const float rho = std::fma(-q0, md, mt);
  return std::ldexp(std::fma(r, rho, q0), et - ed);
}

struct ref {
  member m;
  int64_t n;
  const float* a;
  int64_t lda;
  float A(int64_t i, int64_t k) const { return a[(i - 1) + (k - 1) * lda]; }
  float div(float t, float d) const { return m == member::tkr ? tkr_div(t, d) : t / d; }
  // t - f*v, fused on the fused members (orders 2 to 7, and order 8 where
  // the member fuses).
  float up(float t, float f, float v, bool fused) const {
    return fused ? std::fma(-f, v, t) : t - f * v;
  }

  void solve_n(std::vector<float>& B) const {  // B[1..n]
    const bool f = m != member::plain;
    for (int64_t i = 2; i <= n; ++i) {
      const float Bi = B[i];
      if (m == member::avx2 && i == 4 && n >= 5 && n <= 7) {
        float s = std::fma(A(4, 3), B[3], -Bi);
        s = std::fma(A(4, 2), B[2], s);
        B[4] = std::fma(-A(4, 1), B[1], -s);
      } else if (m == member::avx2 && i == 5 && (n == 6 || n == 7)) {
        const float p = std::fma(A(5, 2), B[2], std::fma(A(5, 3), B[3], A(5, 4) * B[4]));
        B[5] = std::fma(-A(5, 1), B[1], Bi) - p;
      } else if (m == member::avx2 && i == 6 && n == 7) {
        float s = std::fma(A(6, 5), B[5], -Bi);
        for (int64_t k = 4; k >= 2; --k) s = std::fma(A(6, k), B[k], s);
        B[6] = std::fma(-A(6, 1), B[1], -s);
      } else if ((m == member::avx2 || m == member::avx512) && i == 7 && n == 7) {
        const float p = std::fma(A(7, 1), B[1], std::fma(A(7, 3), B[3], A(7, 5) * B[5]));
        const float q = std::fma(A(7, 2), B[2], std::fma(A(7, 4), B[4], std::fma(A(7, 6), B[6], -Bi)));
        B[7] = (-p) - q;
      } else if (m == member::tkr && i == 7 && n == 7) {
        const float e = std::fma(A(7, 1), B[1], std::fma(A(7, 3), B[3], B[5] * A(7, 5)));
        const float o = std::fma(A(7, 2), B[2], std::fma(A(7, 4), B[4], std::fma(A(7, 6), B[6], -Bi)));
        B[7] = (-e) - o;
      } else {
        float t = Bi;
        for (int64_t k = 1; k < i; ++k) t = up(t, A(i, k), B[k], f);
        B[i] = t;
      }
    }
    for (int64_t i = n; i >= 1; --i) {
      float t = B[i];
      for (int64_t k = n; k > i; --k) t = up(t, A(i, k), B[k], f);
      B[i] = div(t, A(i, i));
    }
  }

  // Order-8 transpose row sum in sixteen lanes (term t in lane t).
  float lanes(const std::vector<float>& prod) const {  // prod[t], t = 1 .. 7
    float z[17] = {};
    for (size_t t = 1; t < prod.size(); ++t) z[t] = prod[t];
    if (m == member::avx512) {
      float h[9];
      for (int l = 1; l <= 8; ++l) h[l] = z[l] + z[l + 8];
      return ((h[1] + h[5]) + (h[3] + h[7])) + ((h[2] + h[6]) + (h[4] + h[8]));
    }
    float W[9];
    for (int l = 1; l <= 8; ++l) W[l] = (z[l] + 0.0f) + z[l + 8];
    return ((W[8] + W[2]) + (W[6] + W[4])) + ((W[7] + W[1]) + (W[5] + W[3]));
  }

  void solve_t(std::vector<float>& B) const {
    const bool f = n == 8 ? m != member::plain && m != member::avx2 : m != member::plain;
    const bool vec8 = n == 8 && (m == member::avx512 || m == member::tkr);
    const bool grouped = n >= 5 && n <= 7 && m != member::plain;
    for (int64_t i = 1; i <= n; ++i) {
      if (grouped && i == 5) {
        if (m == member::tkr) {
          const float e = std::fma(A(1, 5), B[1], std::fma(A(3, 5), B[3], -B[5]));
          const float o = std::fma(A(2, 5), B[2], B[4] * A(4, 5));
          B[5] = div((-e) - o, A(5, 5));
        } else {
          const float p = std::fma(A(1, 5), B[1], std::fma(A(3, 5), B[3], -B[5]));
          const float q = std::fma(A(2, 5), B[2], A(4, 5) * B[4]);
          B[5] = ((-p) - q) / A(5, 5);
        }
      } else if (grouped && i == 7 && n == 7) {
        float p, q;
        if (m == member::avx2) {
          p = std::fma(A(1, 7), B[1], std::fma(A(3, 7), B[3], A(5, 7) * B[5]));
          q = std::fma(A(2, 7), B[2], std::fma(A(4, 7), B[4], std::fma(A(6, 7), B[6], -B[7])));
        } else if (m == member::avx512) {
          const float v = (-(A(1, 7) * B[1]) + -(A(3, 7) * B[3])) + (-(A(2, 7) * B[2]) + -(A(4, 7) * B[4]));
          p = std::fma(A(5, 7), B[5], -v);
          q = std::fma(A(6, 7), B[6], -B[7]);
        } else {
          const float w = (-(A(1, 7) * B[1]) + -(A(3, 7) * B[3])) + (-(A(2, 7) * B[2]) + -(A(4, 7) * B[4]));
          p = std::fma(A(5, 7), B[5], -B[7]);
          q = std::fma(A(6, 7), B[6], -w);
        }
        B[7] = div((-p) - q, A(7, 7));
      } else if (vec8 && i > 1) {
        std::vector<float> pr(i);
        for (int64_t k = 1; k < i; ++k) pr[k] = std::fma(-A(k, i), B[k], 0.0f);
        B[i] = div(lanes(pr) + B[i], A(i, i));
      } else {
        float t = B[i];
        for (int64_t k = 1; k < i; ++k) t = up(t, A(k, i), B[k], f);
        B[i] = div(t, A(i, i));
      }
    }
    for (int64_t i = n - 1; i >= 1; --i) {
      if (grouped && i == 1 && n == 7) {
        float p, q;
        if (m == member::avx2) {
          p = std::fma(A(7, 1), B[7], std::fma(A(5, 1), B[5], A(3, 1) * B[3]));
          q = std::fma(A(6, 1), B[6], std::fma(A(4, 1), B[4], std::fma(A(2, 1), B[2], -B[1])));
        } else if (m == member::avx512) {
          const float w = (-(A(2, 1) * B[2]) + -(A(4, 1) * B[4])) + (-(A(3, 1) * B[3]) + -(A(5, 1) * B[5]));
          p = std::fma(A(7, 1), B[7], -w);
          q = std::fma(A(6, 1), B[6], -B[1]);
        } else {
          const float w = (-(A(2, 1) * B[2]) + -(A(4, 1) * B[4])) + (-(A(3, 1) * B[3]) + -(A(5, 1) * B[5]));
          p = std::fma(A(7, 1), B[7], -B[1]);
          q = std::fma(A(6, 1), B[6], -w);
        }
        B[1] = (-p) - q;
      } else if (vec8) {
        std::vector<float> pr(n - i + 1);
        for (int64_t t = 1; t <= n - i; ++t) pr[t] = std::fma(-A(i + t, i), B[i + t], 0.0f);
        B[i] = lanes(pr) + B[i];
      } else {
        float t = B[i];
        for (int64_t k = i + 1; k <= n; ++k) t = up(t, A(k, i), B[k], f);
        B[i] = t;
      }
    }
  }
};

// Solves in place as the member does; b is n by nrhs with leading dimension ldb.
inline void solve(member m, bool trans, int64_t n, int64_t nrhs, const float* a, int64_t lda,
                  const int64_t* ipiv, float* b, int64_t ldb) {
  const ref r{m, n, a, lda};
  auto swap = [&](int64_t k) {
    const int64_t p = ipiv[k - 1];
    if (p != k)
      for (int64_t j = 0; j < nrhs; ++j) std::swap(b[(k - 1) + j * ldb], b[(p - 1) + j * ldb]);
  };
  if (!trans)
    for (int64_t k = 1; k <= n; ++k) swap(k);
  for (int64_t j = 0; j < nrhs; ++j) {
    std::vector<float> B(n + 1);
    for (int64_t i = 1; i <= n; ++i) B[i] = b[(i - 1) + j * ldb];
    trans ? r.solve_t(B) : r.solve_n(B);
    for (int64_t i = 1; i <= n; ++i) b[(i - 1) + j * ldb] = B[i];
  }
  if (trans)
    for (int64_t k = n; k >= 1; --k) swap(k);
}

}  // namespace getrs_ref
