// Scalar reference of the small-matrix real Cholesky kernels: each target's
// arithmetic written out entry by entry (which terms, in which lanes, fused
// or not), independent of the kernels' loop structure.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace chol_ref {

enum class kind { seq, v4, v8, z16, t16, eo };

struct rule {
  kind k;
  bool block_fused, tail_fused, late;
};

struct form {
  bool fused;        // short form steps and lower column updates
  bool divide_last;  // short form: entry of pivot n-2 divided by s
  bool special5;     // order 5 closing formulas
  bool tkr;          // approximation sequences for sqrt and reciprocal
  rule up_t, up_d, low_d;
};

inline float sub(float t, float x, float y, bool fused) {
  return fused ? std::fma(-x, y, t) : t - x * y;
}

// a minus the products xs[k]*ys[k], grouped by r.
inline float grouped(const rule& r, float a, const std::vector<float>& xs,
                     const std::vector<float>& ys) {
  const int64_t m = static_cast<int64_t>(xs.size());
  if (m == 0) return a;
  if (r.k == kind::seq || (r.k == kind::v4 && m < 8) || (r.k == kind::v8 && m < 16)) {
    float t = a;
    for (int64_t k = 0; k < m; ++k) t = sub(t, xs[k], ys[k], r.tail_fused);
    return t;
  }
  if (r.k == kind::v4 || r.k == kind::v8) {
    const int64_t W = r.k == kind::v4 ? 4 : 8;
    std::vector<float> p(W, 0.0f), q(W, 0.0f);
    p[0] = a;
    int64_t k = 0;
    for (; k + 2 * W <= m; k += 2 * W)
      for (int64_t l = 0; l < W; ++l) {
        p[l] = sub(p[l], xs[k + l], ys[k + l], r.block_fused);
        q[l] = sub(q[l], xs[k + W + l], ys[k + W + l], r.block_fused);
      }
    std::vector<float> s(W);
    for (int64_t l = 0; l < W; ++l) s[l] = p[l] + q[l];
    float part;
    if (W == 4) {
      part = (s[0] + s[2]) + (s[1] + s[3]);
    } else {
      float h[4];
      for (int l = 0; l < 4; ++l) h[l] = s[l] + s[l + 4];
      part = (h[0] + h[2]) + (h[1] + h[3]);
    }
    for (; k < m; ++k) part = sub(part, xs[k], ys[k], r.tail_fused);
    return part;
  }
  if (r.k == kind::eo) {
    float e = a, o = 0.0f;
    int64_t k = 0;
    for (; k + 1 < m; k += 2) {
      e = sub(e, xs[k], ys[k], r.tail_fused);
      o = sub(o, xs[k + 1], ys[k + 1], r.tail_fused);
    }
    float v = m >= 2 ? e + o : e;
    if (k < m) v = sub(v, xs[k], ys[k], r.tail_fused);
    return v;
  }
  // Sixteen fused lanes from +0; a is added last.
  float b1[16] = {}, b2[16] = {}, z[16] = {};
  const int64_t full = (m / 32) * 32;
  for (int64_t k = 0; k < full; ++k) {
    float* acc = (k % 32) < 16 ? b1 : b2;
    acc[k % 16] = std::fma(-xs[k], ys[k], acc[k % 16]);
  }
  if (!r.late) {
    for (int l = 0; l < 16; ++l) z[l] = b1[l] + b2[l];
    for (int64_t k = full; k < m; ++k) z[(k - full) % 16] = std::fma(-xs[k], ys[k], z[(k - full) % 16]);
  } else {
    for (int64_t k = full; k < m; ++k) b1[(k - full) % 16] = std::fma(-xs[k], ys[k], b1[(k - full) % 16]);
    for (int l = 0; l < 16; ++l) z[l] = b1[l] + b2[l];
  }
  float S;
  if (r.k == kind::z16) {
    float q[4];
    for (int e = 0; e < 4; ++e) q[e] = (z[e] + z[8 + e]) + (z[4 + e] + z[12 + e]);
    S = (q[0] + q[2]) + (q[1] + q[3]);
  } else {
    float w[8];
    for (int l = 0; l < 8; ++l) w[l] = z[l] + z[8 + l];
    S = ((w[0] + w[6]) + (w[2] + w[4])) + ((w[1] + w[7]) + (w[3] + w[5]));
  }
  return S + a;
}

// Square root and reciprocal of a positive pivot.
inline void root(const form& f, float d, float& s, float& r) {
  if (!f.tkr) {
    s = std::sqrt(d);
    r = 1.0f / s;
    return;
  }
  if (d == 1.0f || d == INFINITY) {
    s = d;
  } else {
    const bool scaled = d < 0.5f;
    const float x = scaled ? std::ldexp(d, 50) : d;
    const float y = static_cast<float>(1.0L / std::sqrt(static_cast<long double>(x)));
    const float sy = y * x;
    const float delta = std::fma(-sy, sy, x);
    s = std::fma(delta, std::ldexp(y, -1), sy);
    if (scaled) s = std::ldexp(s, -25);
  }
  if (s == INFINITY) {
    r = 0.0f;
    return;
  }
  int e;
  const float mu = 2.0f * std::frexp(s, &e);  // significand in [1, 2)
  const int E = e - 1;
  const float r0 = static_cast<float>(1.0L / mu);
  const float rho = std::fma(-r0, mu, 1.0f);
  r = std::ldexp(std::fma(r0, rho, r0), -E);
}

// Factors the triangle of the column-major buffer `a` (leading dimension
// lda) as the target of form f does; returns info.
inline int64_t factor(const form& f, bool upper, int64_t n, float* a, int64_t lda) {
  if (n <= 0) return 0;
  auto el = [&](int64_t k, int64_t j) -> float& { return upper ? a[k + j * lda] : a[j + k * lda]; };
  // x[k][j]: factor entries computed so far (k <= j).
  std::vector<std::vector<float>> x(n, std::vector<float>(n, 0.0f));
  auto col = [&](int64_t c, int64_t m) {
    std::vector<float> v;
    for (int64_t k = 0; k < m; ++k) v.push_back(x[k][c]);
    return v;
  };
  const bool shortf = n <= 5;
  const bool sp5 = f.special5 && n == 5;
  float x34 = 0.0f, d4 = 0.0f;
  for (int64_t i = 0; i < n; ++i) {
    const std::vector<float> ci = col(i, i);
    float d;
    if (sp5 && i == 4) {
      d = d4;
    } else if (shortf) {
      d = grouped({kind::seq, false, f.fused, false}, el(i, i), ci, ci);
    } else {
      d = grouped(upper ? f.up_d : f.low_d, el(i, i), ci, ci);
    }
    if (!(d > 0.0f)) {
      for (int64_t k = 0; k < i; ++k)
        for (int64_t j = k; j < n; ++j) el(k, j) = x[k][j];
      el(i, i) = d;
      return i + 1;
    }
    float s, r;
    root(f, d, s, r);
    x[i][i] = s;
    for (int64_t j = i + 1; j < n; ++j) {
      if (sp5 && i == 3) {
        // x(3,4) and d(4) by the fused targets' closing formulas.
        const float P = std::fma(x[2][4], x[2][3], -el(3, 4));
        const float P1 = std::fma(x[0][4], x[0][3], P);
        const float Q = std::fma(x[2][4], x[2][4], -el(4, 4));
        const float Q1 = std::fma(x[0][4], x[0][4], Q);
        const float g = (x[1][4] * r) * x[1][3];
        x34 = std::fma(-r, P1, -g);
        const float h = std::fma(x[1][4], x[1][4], x34 * x34);
        d4 = -Q1 - h;
        x[3][4] = x34;
        continue;
      }
      const std::vector<float> cj = col(j, i);
      float t;
      if (shortf || !upper)
        t = grouped({kind::seq, false, f.fused, false}, el(i, j), ci, cj);
      else
        t = grouped(f.up_t, el(i, j), ci, cj);
      x[i][j] = (shortf && f.divide_last && i == n - 2) ? t / s : t * r;
    }
  }
  for (int64_t k = 0; k < n; ++k)
    for (int64_t j = k; j < n; ++j) el(k, j) = x[k][j];
  return 0;
}

// The seven targets' forms.
inline const form k_def{false, false, false, false, {kind::v4, false, false, false},
                        {kind::v4, false, false, false}, {kind::eo, false, false, false}};
inline const form k_mc{false, true, false, false, {kind::v4, false, false, false},
                       {kind::v4, false, false, false}, {kind::eo, false, false, false}};
inline const form k_mc3{false, true, false, false, {kind::v4, false, false, false},
                        {kind::v4, false, false, false}, {kind::v4, false, false, false}};
inline const form k_avx{false, true, false, false, {kind::v8, false, false, false},
                        {kind::v8, false, false, false}, {kind::v8, false, false, false}};
inline const form k_avx2{true, true, true, false, {kind::v8, true, false, false},
                         {kind::v8, false, false, false}, {kind::v4, true, false, false}};
inline const form k_avx512{true, true, true, false, {kind::z16, true, true, false},
                           {kind::z16, true, true, false}, {kind::eo, true, true, false}};
inline const form k_tkr{true, false, true, true, {kind::t16, true, true, true},
                        {kind::t16, true, true, false}, {kind::t16, true, true, false}};

}  // namespace chol_ref
