// Scalar reference program of the small-matrix QR kernels: one plain
// column loop (generate the reflector, apply it to the columns on the right)
// with every rounding of an arithmetic form as a parameter.
//
//   fused        sum-of-squares updates, the radicand (z/w)^2 + 1 and the
//                update c + v*t rounded once
//   tkr          double only: quotients from the significands (seed 1/m_b
//                refined by one Newton step, the seed quotient corrected by
//                the residual, the exponents put back by one scaling), roots
//                from the seed 1/sqrt(s') with one coupled Newton step and a
//                final correction; the general loop divides x by (alpha -
//                beta) as a product with the refined reciprocal of it
//   dot          grouping of the general loop's dot products: `lanes` = 0 a
//                single sum from zero; otherwise `big` sums of `lanes` lanes
//                over blocks of big*lanes rows, added pairwise, then
//                (mid 1) whole groups of `lanes` rows into that sum, (mid 2)
//                the last partial group too with zeros in the empty lanes,
//                the lanes folded by halves, the rows left added one by one
//   square_dot   the fixed orders 2 to 5: one sum from zero, fused or not
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace qr_ref {

struct dot_form {
  int lanes, big;
  bool big_fused;
  int mid;
  bool mid_fused, single_fused, odd_last_fused;
};

struct form {
  bool fused;
  bool tkr;
  dot_form dot;
  dot_form square_dot;
};

template <class T>
T madd(bool f, T a, T b, T c) {
  return f ? std::fma(a, b, c) : a * b + c;
}

// ---- the many-core target's quotient and root (double) ---------------------
inline double mant(double x) {
  if (std::isnan(x)) return x;
  if (x == 0.0 || std::isinf(x)) return std::copysign(1.0, x);
  int e = 0;
  return std::frexp(x, &e) * 2.0;
}
inline double expo(double x) {
  if (std::isnan(x)) return x;
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (std::isinf(x)) return std::numeric_limits<double>::infinity();
  return static_cast<double>(std::ilogb(x));
}
// q * 2^s for an integral (or infinite) s, rounded once.
inline double scale2(double q, double s) {
  if (std::isnan(q) || std::isnan(s)) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(s)) {
    if (s > 0) return q == 0.0 ? std::numeric_limits<double>::quiet_NaN() : q * s;
    return std::isinf(q) ? std::numeric_limits<double>::quiet_NaN() : q * 0.0;
  }
  const double f = std::fmax(-4000.0, std::fmin(4000.0, s));
  return std::ldexp(q, static_cast<int>(f));
}
inline double tkr_quot(double a, double b) {
  const double ma = mant(a), mb = mant(b);
  const double r0 = 1.0 / mb;
  // r1 := r0 + r0*(1 - mb*r0), each product fused with the sum it feeds
  const double e = std::fma(-mb, r0, 1.0);
  const double rr = std::fma(r0, e, r0);
  const double q0 = ma * r0;
  const double q1 = std::fma(std::fma(-q0, mb, ma), rr, q0);
  return scale2(q1, expo(a) - expo(b));
}
inline double tkr_sqrt(double s) {
  if (s == 0.0 || s == 1.0) return s;
  if (std::isnan(s) || s < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (std::isinf(s)) return s;
  const bool small = s < 0.5;
  const double sp = small ? std::ldexp(s, 108) : s;
  const double y = 1.0 / std::sqrt(sp);
  double g = sp * y;
  double p = y / 2;
  const double e = std::fma(-g, p, 0.5);
  g = std::fma(g, e, g);
  p = std::fma(p, e, p);
  const double d = std::fma(-g, g, sp);
  const double r = std::fma(d, p, g);
  return small ? std::ldexp(r, -54) : r;
}

template <class T>
T quot(const form& f, T a, T b) {
  if constexpr (std::is_same<T, double>::value) {
    if (f.tkr) return tkr_quot(a, b);
  }
  return a / b;
}
template <class T>
T root(const form& f, T s) {
  if constexpr (std::is_same<T, double>::value) {
    if (f.tkr) return tkr_sqrt(s);
  }
  return std::sqrt(s);
}

template <class T>
T safe_min_over_eps() {
  return std::is_same<T, double>::value ? static_cast<T>(std::ldexp(1.0, -969))
                                        : static_cast<T>(std::ldexp(1.0, -102));
}

template <class T>
T norm(const form& f, const T* x, int64_t r) {
  T scale = 0, ssq = 1;
  for (int64_t l = 0; l < r; ++l) {
    if (x[l] == T(0)) continue;
    const T a = std::fabs(x[l]);
    if (scale < a) {
      const T q = quot(f, scale, a);
      ssq = madd(f.fused, ssq * q, q, T(1));
      scale = a;
    } else {
      const T q = quot(f, a, scale);
      ssq = madd(f.fused, q, q, ssq);
    }
  }
  return scale * root(f, ssq);
}

template <class T>
T beta_of(const form& f, T alpha, T xnorm) {
  const T aa = std::fabs(alpha);
  const T w = aa > xnorm ? aa : xnorm;
  const T z = aa > xnorm ? xnorm : aa;
  T h = w;
  if (!(z == T(0))) {
    const T q = quot(f, z, w);
    h = w * root(f, madd(f.fused, q, q, T(1)));
  }
  return alpha >= T(0) ? -h : h;
}

template <class T>
T dot(const dot_form& d, const T* v, const T* c, int64_t len) {
  int64_t l = 0;
  T sum = 0;
  if (d.lanes > 0) {
    const int W = d.lanes;
    std::vector<T> s(W, T(0));
    if (len >= int64_t(d.big) * W) {
      std::vector<std::vector<T>> acc(d.big, std::vector<T>(W, T(0)));
      for (; l + int64_t(d.big) * W <= len; l += int64_t(d.big) * W)
        for (int b = 0; b < d.big; ++b)
          for (int w = 0; w < W; ++w)
            acc[b][w] = madd(d.big_fused, v[l + b * W + w], c[l + b * W + w], acc[b][w]);
      for (int st = 1; st < d.big; st *= 2)
        for (int b = 0; b + st < d.big; b += 2 * st)
          for (int w = 0; w < W; ++w) acc[b][w] = acc[b][w] + acc[b + st][w];
      s = acc[0];
    }
    if (d.mid > 0) {
      for (; l + W <= len; l += W)
        for (int w = 0; w < W; ++w) s[w] = madd(d.mid_fused, v[l + w], c[l + w], s[w]);
      if (d.mid == 2 && l < len) {
        for (int w = 0; w < W; ++w)
          s[w] = l + w < len ? madd(d.mid_fused, v[l + w], c[l + w], s[w])
                             : madd(d.mid_fused, T(0), T(0), s[w]);
        l = len;
      }
    }
    for (int h = W / 2; h >= 1; h /= 2)
      for (int w = 0; w < h; ++w) s[w] = s[w] + s[w + h];
    sum = s[0];
  }
  for (; l < len; ++l) {
    const bool fl = d.single_fused || (d.odd_last_fused && (len & 1) && l == len - 1);
    sum = madd(fl, v[l], c[l], sum);
  }
  return sum;
}

// The factorisation with the kernels' arguments (sizes by value).
template <class T>
void geqrf(const form& f, int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* work,
           int64_t lwork, int64_t* info) {
  *info = 0;
  const int64_t ws = n > 1 ? n : 1;
  if (lwork == -1) {
    work[0] = T(ws);
    return;
  }
  const bool square = m == n && n <= 5;
  if (square && n <= 0) return;
  if (square && n == 1) {
    tau[0] = 0;
    work[0] = 1;
    return;
  }
  const int64_t k = m < n ? m : n;
  for (int64_t i = 0; i < k; ++i) {
    T* col = a + i * lda + i;
    T* x = col + 1;
    const int64_t r = m - i - 1;
    T t = 0;
    if (r > 0) {
      T xnorm = norm(f, x, r);
      if (!(xnorm == T(0))) {
        T alpha = col[0];
        T beta = beta_of(f, alpha, xnorm);
        const T smin = safe_min_over_eps<T>();
        int knt = 0;
        if (std::fabs(beta) < smin) {
          const T rs = quot(f, T(1), smin);
          do {
            ++knt;
            for (int64_t l = 0; l < r; ++l) x[l] = x[l] * rs;
            beta = beta * rs;
            alpha = alpha * rs;
            col[0] = alpha;
          } while (std::fabs(beta) < smin);
          xnorm = norm(f, x, r);
          beta = beta_of(f, alpha, xnorm);
        }
        t = quot(f, beta - alpha, beta);
        const T d = alpha - beta;
        bool by_reciprocal = false;
        T rcp = 0;
        if (f.tkr && !square) {
          const T r0 = T(1) / d;
          rcp = std::fma(r0, std::fma(-d, r0, T(1)), r0);
          by_reciprocal = !(rcp == T(0)) && !std::isnan(rcp);
        }
        for (int64_t l = 0; l < r; ++l) x[l] = by_reciprocal ? x[l] * rcp : quot(f, x[l], d);
        for (int j = 0; j < knt; ++j) beta = beta * smin;
        col[0] = beta;
      }
    }
    tau[i] = t;
    const int64_t nc = n - i - 1;
    if (nc <= 0) continue;
    const T kept = col[0];
    col[0] = 1;
    for (int64_t j = 0; j < nc; ++j)
      work[j] = dot(square ? f.square_dot : f.dot, col, col + (j + 1) * lda, r + 1);
    for (int64_t j = 0; j < nc; ++j) {
      const T s = work[j] * -t;
      T* c = col + (j + 1) * lda;
      for (int64_t l = 0; l <= r; ++l) c[l] = madd(f.fused, col[l], s, c[l]);
    }
    col[0] = kept;
  }
  if (square) {
    work[0] = T(n);
  } else {
    work[0] = T(ws);
  }
}

}  // namespace qr_ref
