// Scalar reference programs of the small-matrix CGETRS kernels, one per
// arithmetic form, written from the rounding rules (not from the kernels):
// every complex value is two floats, every + and - one rounding per part.
//
//   products   plain: four rounded products, rounded difference and sum;
//              fused_a: cross products rounded, the element's real part
//              exact in a fused step; fused_x: the same with the value's
//              real part exact
//   division   y*conj(u)/|u|^2 in double (exact products), rounded to float
//   rows       the transposed solves combine a row's terms per member:
//              sse (def, mc, mc3), avx, avx2, avx512, tkr (avx512_tkr)
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace csolve_ref {

enum class member { sse, avx, avx2, avx512, tkr };

struct c {
  float r, i;
};
inline c minus(c a, c b) { return {a.r - b.r, a.i - b.i}; }
inline c plus(c a, c b) { return {a.r + b.r, a.i + b.i}; }
const c z0{0.0f, 0.0f};

enum class form { plain, fused_a, fused_x };

inline c product(form f, c a, c x) {
  if (f == form::plain) {
    const float p1 = a.r * x.r, p2 = a.i * x.i, p3 = a.r * x.i, p4 = a.i * x.r;
    return {p1 - p2, p3 + p4};
  }
  if (f == form::fused_a) {
    const float c1 = a.i * x.i, c2 = a.i * x.r;
    return {std::fma(a.r, x.r, -c1), std::fma(a.r, x.i, c2)};
  }
  const float c1 = x.i * a.i, c2 = x.i * a.r;
  return {std::fma(x.r, a.r, -c1), std::fma(x.r, a.i, c2)};
}

inline c quotient(c y, c u) {
  const double yr = y.r, yi = y.i, ur = u.r, ui = u.i;
  const double d = ur * ur + ui * ui;
  const double nr = ur * yr + ui * yi, ni = ur * yi - ui * yr;
  return {static_cast<float>(nr / d), static_cast<float>(ni / d)};
}

inline bool fused(member m) { return m == member::avx2 || m == member::avx512 || m == member::tkr; }

// v minus the terms of one row of the transposed solves, elements e[j]
// (conjugated already for "C") times final values x[j], j ascending.
inline c row(member m, bool conj, bool looped, c v, const std::vector<c>& e,
             const std::vector<c>& x) {
  const int n = static_cast<int>(e.size());
  const bool wide = m == member::avx512 || m == member::tkr;
  form f = fused(m) ? form::fused_a : form::plain;
  if (fused(m) && (looped || (wide && conj && n >= 5))) f = form::fused_x;
  std::vector<c> t(n);
  for (int j = 0; j < n; ++j) t[j] = product(f, e[j], x[j]);
  auto T = [&](int j) { return t[j]; };
  auto Q = [&](int j) { return minus(z0, t[j]); };
  auto S4 = [&] { return plus(plus(Q(0), Q(2)), plus(Q(1), Q(3))); };
  auto S8 = [&](const c* l) {
    return plus(plus(plus(l[0], l[4]), plus(l[2], l[6])), plus(plus(l[1], l[5]), plus(l[3], l[7])));
  };
  c acc = v;
  if (!looped) {
    if (n <= 3) {
      for (int j = 0; j < n; ++j) acc = minus(acc, T(j));
      return acc;
    }
    const bool table = m == member::sse || (m == member::avx && !conj);
    if (table) {
      if (n == 4) return plus(plus(minus(minus(z0, T(0)), T(2)), minus(minus(z0, T(1)), T(3))), v);
      if (n == 5) return minus(plus(minus(minus(v, T(0)), T(2)), minus(minus(z0, T(1)), T(3))), T(4));
      return plus(plus(minus(minus(minus(z0, T(0)), T(2)), T(4)),
                       minus(minus(minus(z0, T(1)), T(3)), T(5))),
                  v);
    }
    if (m == member::avx) {
      if (n == 4) return plus(S4(), v);
      if (n == 5) return minus(plus(plus(minus(v, T(0)), Q(2)), plus(Q(1), Q(3))), T(4));
      return plus(v, plus(plus(plus(Q(0), Q(2)), Q(4)), plus(plus(Q(1), Q(3)), Q(5))));
    }
    if (m == member::avx2) {
      if (!conj) {
        for (int j = 0; j < n; ++j) acc = minus(acc, T(j));
        return acc;
      }
      if (n == 4) return plus(v, S4());
      acc = minus(plus(plus(minus(v, T(0)), Q(2)), plus(Q(1), Q(3))), T(4));
      return n == 6 ? minus(acc, T(5)) : acc;
    }
    // avx512 and tkr
    if (!conj) {
      if (n == 6 && m == member::avx512) return minus(minus(plus(S4(), v), T(4)), T(5));
      if (n == 6) return plus(S4(), minus(minus(v, T(4)), T(5)));
      for (int j = 0; j < n; ++j) acc = minus(acc, T(j));
      return acc;
    }
    if (n == 4) return plus(S4(), v);
    c l[8] = {z0, z0, z0, z0, z0, z0, z0, z0};
    for (int j = 0; j < n; ++j) l[j] = Q(j);
    return plus(S8(l), v);
  }
  // looped road
  if (m == member::sse) {
    int used = 0;
    if (n >= 8) {
      c E = acc, O = z0;
      for (; used + 1 < n / 8 * 8; used += 2) {
        E = minus(E, T(used));
        O = minus(O, T(used + 1));
      }
      acc = plus(E, O);
    }
    const int r = n - used;
    if (r >= 2) {
      c E = acc, O = z0;
      for (int k = 0; k < r / 2; ++k, used += 2) {
        E = minus(E, T(used));
        O = minus(O, T(used + 1));
      }
      acc = plus(E, O);
    }
    if (used < n) acc = minus(acc, T(n - 1));
    return acc;
  }
  if (m == member::avx || m == member::avx2) {
    if (n < 8) {
      for (int j = 0; j < n; ++j) acc = minus(acc, T(j));
      return acc;
    }
    c P[4] = {v, z0, z0, z0}, Qs[4] = {z0, z0, z0, z0};
    int g = 0;
    for (; g + 8 <= n; g += 8)
      for (int r = 0; r < 4; ++r) {
        if (!conj) {
          P[r] = minus(minus(P[r], T(g + r)), T(g + 4 + r));
        } else {
          P[r] = minus(P[r], T(g + r));
          Qs[r] = minus(Qs[r], T(g + 4 + r));
        }
      }
    if (conj)
      for (int r = 0; r < 4; ++r) P[r] = plus(P[r], Qs[r]);
    acc = plus(plus(P[0], P[2]), plus(P[1], P[3]));
    for (int j = g; j < n; ++j) acc = minus(acc, T(j));
    return acc;
  }
  // Eight lanes; passes of sixteen while sixteen or more remain, into two
  // sets where the member keeps two, then groups of eight (the last masked).
  c A[8] = {z0, z0, z0, z0, z0, z0, z0, z0}, B[8] = {z0, z0, z0, z0, z0, z0, z0, z0};
  const bool two = n >= 16 && (conj || m == member::tkr);
  int g = 0;
  for (; n - g >= 16; g += 16)
    for (int l = 0; l < 8; ++l) {
      A[l] = minus(A[l], T(g + l));
      if (two) {
        B[l] = minus(B[l], T(g + 8 + l));
      } else {
        A[l] = minus(A[l], T(g + 8 + l));
      }
    }
  if (two && m == member::avx512)
    for (int l = 0; l < 8; ++l) A[l] = plus(A[l], B[l]);
  for (; g < n; g += 8)
    for (int l = 0; l < 8 && g + l < n; ++l) A[l] = minus(A[l], T(g + l));
  if (two && m == member::tkr)
    for (int l = 0; l < 8; ++l) A[l] = plus(A[l], B[l]);
  return plus(S8(A), v);
}

inline void swap_rows(float* b, int64_t ldb, int64_t nrhs, int64_t i, int64_t p) {
  for (int64_t j = 0; j < nrhs; ++j) {
    float t[2];
    std::memcpy(t, b + 2 * (i - 1 + j * ldb), 8);
    std::memcpy(b + 2 * (i - 1 + j * ldb), b + 2 * (p - 1 + j * ldb), 8);
    std::memcpy(b + 2 * (p - 1 + j * ldb), t, 8);
  }
}

// The whole solve in place in b (n >= 1, nrhs >= 1).
inline void solve(member m, char trans, int64_t n, int64_t nrhs, const float* a, int64_t lda,
                  const int64_t* ipiv, float* b, int64_t ldb) {
  auto A = [&](int64_t i, int64_t k, bool cj) {
    const float* p = a + 2 * (i - 1 + (k - 1) * lda);
    return c{p[0], cj ? -p[1] : p[1]};
  };
  const bool looped = n >= 8;
  if (trans == 'N') {
    for (int64_t i = 1; i <= n; ++i)
      if (ipiv[i - 1] != i) swap_rows(b, ldb, nrhs, i, ipiv[i - 1]);
    const form f = fused(m) ? form::fused_a : form::plain;
    for (int64_t j = 0; j < nrhs; ++j) {
      std::vector<c> x(n + 1);
      for (int64_t i = 1; i <= n; ++i) x[i] = {b[2 * (i - 1 + j * ldb)], b[2 * (i - 1 + j * ldb) + 1]};
      for (int64_t i = 2; i <= n; ++i)
        for (int64_t k = 1; k < i; ++k) x[i] = minus(x[i], product(f, A(i, k, false), x[k]));
      for (int64_t i = n; i >= 1; --i) {
        for (int64_t k = n; k > i; --k) x[i] = minus(x[i], product(f, A(i, k, false), x[k]));
        x[i] = quotient(x[i], A(i, i, false));
      }
      for (int64_t i = 1; i <= n; ++i) {
        b[2 * (i - 1 + j * ldb)] = x[i].r;
        b[2 * (i - 1 + j * ldb) + 1] = x[i].i;
      }
    }
    return;
  }
  const bool cj = trans == 'C';
  for (int64_t j = 0; j < nrhs; ++j) {
    std::vector<c> x(n + 1);
    for (int64_t i = 1; i <= n; ++i) x[i] = {b[2 * (i - 1 + j * ldb)], b[2 * (i - 1 + j * ldb) + 1]};
    for (int64_t i = 1; i <= n; ++i) {
      std::vector<c> e, v;
      for (int64_t k = 1; k < i; ++k) {
        e.push_back(A(k, i, cj));
        v.push_back(x[k]);
      }
      x[i] = quotient(row(m, cj, looped, x[i], e, v), A(i, i, cj));
    }
    for (int64_t i = n - 1; i >= 1; --i) {
      std::vector<c> e, v;
      for (int64_t k = i + 1; k <= n; ++k) {
        e.push_back(A(k, i, cj));
        v.push_back(x[k]);
      }
      x[i] = row(m, cj, looped, x[i], e, v);
    }
    for (int64_t i = 1; i <= n; ++i) {
      b[2 * (i - 1 + j * ldb)] = x[i].r;
      b[2 * (i - 1 + j * ldb) + 1] = x[i].i;
    }
  }
  for (int64_t i = n; i >= 1; --i)
    if (ipiv[i - 1] != i) swap_rows(b, ldb, nrhs, i, ipiv[i - 1]);
}

}  // namespace csolve_ref
