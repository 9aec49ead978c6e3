// Scalar reference programs of the CTRSM members of the def target and the
// reproducible mode, written from their arithmetic rules: the complex
// product with four rounded products and no fusion, the quotient in double
// precision, and for each member the exact grouping of its dot products.
// Plus the problem fixtures and comparisons the CTRSM tests share.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/framework/complex_ref.h"

namespace ctrsm_ref {

using cx = qvn::cxref::cx<float>;
using qvn::cxref::conj;
inline cx mul(cx x, cx y) { return qvn::cxref::mul<qvn::cxref::form::sep>(x, y); }
using qvn::cxref::add;
inline cx sub(cx p, cx q) { return {p.re - q.re, p.im - q.im}; }
const cx zero = {0.0f, 0.0f};

// a / d through double: re = (dr*ar + ai*di) / (dr*dr + di*di),
// im = (dr*ai - ar*di) / (dr*dr + di*di), each rounded to single at the end.
inline cx quot(cx a, cx d) {
  const double ar = a.re, ai = a.im, dr = d.re, di = d.im;
  const double den = dr * dr + di * di;
  return {static_cast<float>((dr * ar + ai * di) / den), static_cast<float>((dr * ai - ar * di) / den)};
}

// Terms of one dot product, numbered from the smallest index.
using terms = std::vector<cx>;

// Paired pass over [a, e): even-numbered terms of the pass into E, odd into
// O; subtracted when sub.
inline void paired(cx& E, cx& O, const terms& t, size_t a, size_t e, bool sb) {
  for (size_t i = a; i < e; ++i) {
    cx& acc = ((i - a) % 2 == 0) ? E : O;
    acc = sb ? sub(acc, t[i]) : add(acc, t[i]);
  }
}
inline cx one_by_one(cx s, const terms& t, size_t a, bool sb) {
  for (size_t i = a; i < t.size(); ++i) s = sb ? sub(s, t[i]) : add(s, t[i]);
  return s;
}

// The reproducible "width 8 then 2" sum started at s (terms added or
// subtracted): a stage over 8*floor(k/8) when k >= 8, a stage over the next
// even count when two or more remain, then the odd last term alone.
inline cx w8_then_2(cx s, const terms& t, bool sb) {
  const size_t k = t.size(), k8 = k / 8 * 8;
  if (k8 > 0) {
    cx E = s, O = zero;
    paired(E, O, t, 0, k8, sb);
    s = add(E, O);
  }
  const size_t r = k - k8;
  if (r >= 2) {
    cx E = s, O = zero;
    paired(E, O, t, k8, k8 + r / 2 * 2, sb);
    s = add(E, O);
  }
  if (r % 2) s = sb ? sub(s, t[k - 1]) : add(s, t[k - 1]);
  return s;
}

// Reproducible pass of width w from zero: pairs over the largest multiple
// of w, fold, rest one by one.
inline cx width_from_zero(const terms& t, size_t w) {
  const size_t e = t.size() / w * w;
  cx E = zero, O = zero;
  paired(E, O, t, 0, e, false);
  return one_by_one(add(E, O), t, e, false);
}

// The def split from zero: peel -1 (address off the 8-byte grid), 0 or 1;
// width w; tail2 adds the second stage of the "8 then 2" sums. Below
// k >= w + peel (or with peel -1) the terms go one by one.
inline cx def_split(const terms& t, int peel, size_t w, bool tail2) {
  const size_t k = t.size();
  if (peel < 0 || k < w + static_cast<size_t>(peel)) return one_by_one(zero, t, 0, false);
  cx E = zero, O = zero;
  size_t a = 0;
  if (peel == 1) E = add(zero, t[a++]);
  const size_t e = a + (k - a) / w * w;
  paired(E, O, t, a, e, false);
  cx F = add(E, O);
  size_t i = e;
  if (tail2 && k - e >= 2) {
    cx E2 = F, O2 = zero;
    const size_t e2 = e + (k - e) / 2 * 2;
    paired(E2, O2, t, e, e2, false);
    F = add(E2, O2);
    i = e2;
  }
  return one_by_one(F, t, i, false);
}

inline int peel_at(const void* p) {
  const uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return u % 8 ? -1 : u % 16 ? 1 : 0;
}

// ---- the unblocked solver -------------------------------------------------------------

inline bool is(char c, char up) { return c == up || c == up + 32; }

// Which grouping the side-left op T/C sums of an unblocked solver take.
enum class ub { cbwr, def, avx4 };

// avx: below 8 terms one by one from t; else partial sums P0 = t, P1..P3 =
// +0 over blocks of 8 (terms 8b..8b+3 into P0..P3, then 8b+4..8b+7), then
// (P0 + P2) + (P1 + P3) and the rest one by one.
inline cx avx4_sub(cx t, const terms& tm) {
  const size_t n = tm.size();
  if (n < 8) return one_by_one(t, tm, 0, true);
  cx P[4] = {t, zero, zero, zero};
  size_t b = 0;
  for (; b + 8 <= n; b += 8) {
    for (size_t l = 0; l < 4; ++l) P[l] = sub(P[l], tm[b + l]);
    for (size_t l = 0; l < 4; ++l) P[l] = sub(P[l], tm[b + 4 + l]);
  }
  return one_by_one(add(add(P[0], P[2]), add(P[1], P[3])), tm, b, true);
}

template <ub Kind>
void unblocked(char side, char uplo, char trans, char diag, int64_t M, int64_t N, cx al,
               const float* a, int64_t lda, float* b, int64_t ldb) {
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), nonunit = is(diag, 'N');
  const bool nt = is(trans, 'N'), cj = !nt && !is(trans, 'T');
  if (M == 0 || N == 0) return;
  auto A = [&](int64_t i, int64_t j) { return cx{a[2 * (i + j * lda)], a[2 * (i + j * lda) + 1]}; };
  auto oA = [&](int64_t i, int64_t j) { return cj ? conj(A(i, j)) : A(i, j); };
  auto P = [&](int64_t i, int64_t j) { return b + 2 * (i + j * ldb); };
  auto G = [&](int64_t i, int64_t j) { return cx{P(i, j)[0], P(i, j)[1]}; };
  auto S = [&](int64_t i, int64_t j, cx v) { P(i, j)[0] = v.re, P(i, j)[1] = v.im; };
  if (al.re == 0.0f && al.im == 0.0f) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) S(i, j, zero);
    return;
  }
  const bool one = al.re == 1.0f && al.im == 0.0f;
  auto scal = [&](int64_t j) {
    for (int64_t i = 0; i < M; ++i) S(i, j, mul(al, G(i, j)));
  };
  if (left && nt) {
    for (int64_t j = 0; j < N; ++j) {
      if (!one) scal(j);
      for (int64_t kk = 0; kk < M; ++kk) {
        const int64_t k = upper ? M - 1 - kk : kk;
        if (nonunit) S(k, j, quot(G(k, j), A(k, k)));
        for (int64_t i = upper ? 0 : k + 1; i < (upper ? k : M); ++i)
          S(i, j, sub(G(i, j), mul(G(k, j), A(i, k))));
      }
    }
  } else if (left) {
    for (int64_t j = 0; j < N; ++j)
      for (int64_t ii = 0; ii < M; ++ii) {
        const int64_t i = upper ? ii : M - 1 - ii;
        cx t = mul(al, G(i, j));
        terms tm;
        const int64_t k0 = upper ? 0 : i + 1, k1 = upper ? i : M;
        for (int64_t k = k0; k < k1; ++k) tm.push_back(mul(oA(k, i), G(k, j)));
        if (Kind == ub::avx4) {
          t = avx4_sub(t, tm);
        } else if (Kind == ub::cbwr) {
          t = w8_then_2(t, tm, true);
        } else {
          const int pe = peel_at(P(k0, j));
          const size_t n = tm.size();
          if (pe < 0 || n < 8 + static_cast<size_t>(pe)) {
            t = one_by_one(t, tm, 0, true);
          } else {
            if (pe == 1) t = sub(t, tm[0]);
            terms rest(tm.begin() + pe, tm.end());
            t = w8_then_2(t, rest, true);
          }
        }
        if (nonunit) t = quot(t, oA(i, i));
        S(i, j, t);
      }
  } else if (nt) {
    for (int64_t jj = 0; jj < N; ++jj) {
      const int64_t j = upper ? jj : N - 1 - jj;
      if (!one) scal(j);
      for (int64_t k = upper ? 0 : j + 1; k < (upper ? j : N); ++k)
        for (int64_t i = 0; i < M; ++i) S(i, j, sub(G(i, j), mul(A(k, j), G(i, k))));
      if (nonunit)
        for (int64_t i = 0; i < M; ++i) S(i, j, quot(G(i, j), A(j, j)));
    }
  } else {
    for (int64_t kk = 0; kk < N; ++kk) {
      const int64_t k = upper ? N - 1 - kk : kk;
      if (nonunit)
        for (int64_t i = 0; i < M; ++i) S(i, k, quot(G(i, k), oA(k, k)));
      for (int64_t j = upper ? 0 : k + 1; j < (upper ? k : N); ++j)
        for (int64_t i = 0; i < M; ++i) S(i, j, sub(G(i, j), mul(oA(j, k), G(i, k))));
      if (!one) scal(k);
    }
  }
}

// ---- the left case kernels ---------------------------------------------------------------

// op N with the given triangle (tc false), or op T/C (tc true, cj for C).
template <bool Def>
void left_case(bool upper, bool tc, bool cj, bool nonunit, int64_t m, int64_t n, const float* a,
               int64_t lda, float* b, int64_t ldb) {
  auto Ap = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  auto c = [&](int64_t u, int64_t t) {
    const float* p = tc ? Ap(t, u) : Ap(u, t);
    cx v = {p[0], p[1]};
    return cj ? conj(v) : v;
  };
  std::vector<cx> r(m > 0 ? m : 0);
  if (nonunit)
    for (int64_t k = 0; k < m; ++k) r[k] = quot(cx{1.0f, 0.0f}, c(k, k));
  // Substitution from the bottom: op N upper, op T/C lower. The "A" form of
  // the step triangles, ((b - p21) - S), goes with it.
  const bool bottom = tc ? !upper : upper;
  const int64_t q = m / 4, s = m % 4;
  for (int64_t j = 0; j < n; ++j) {
    float* col = b + 2 * j * ldb;
    auto x = [&](int64_t t) { return cx{col[2 * t], col[2 * t + 1]}; };
    // kind 0 group, 1 pair, 2 single; rows in solve order.
    auto step = [&](std::vector<int64_t> u, int kind, int64_t t0, int64_t k) {
      int64_t v = u[0];
      for (int64_t w : u) v = w > v ? w : v;
      const int pe = peel_at(tc ? Ap(t0, v) : col + 2 * t0);
      std::vector<cx> S;
      for (int64_t row : u) {
        terms tm;
        for (int64_t i = 0; i < k; ++i) tm.push_back(mul(c(row, t0 + i), x(t0 + i)));
        cx sum;
        if (!Def)
          sum = kind == 0 ? width_from_zero(tm, 2) : kind == 1 ? width_from_zero(tm, 4) : w8_then_2(zero, tm, false);
        else
          sum = def_split(tm, pe, kind == 0 ? 2 : kind == 1 ? 4 : 8, kind == 2);
        S.push_back(sum);
      }
      std::vector<cx> X;
      auto p = [&](size_t a2, size_t e2) { return mul(c(u[a2], u[e2]), X[e2]); };
      for (size_t i = 0; i < u.size(); ++i) {
        const cx bv = x(u[i]);
        cx val;
        if (i == 0) val = sub(bv, S[0]);
        if (i == 1) {
          if (nonunit && (bottom || kind == 1)) val = sub(sub(bv, p(1, 0)), S[1]);
          else val = sub(bv, add(p(1, 0), S[1]));
        }
        if (i == 2) {
          if (nonunit && bottom) val = sub(sub(bv, p(2, 1)), add(p(2, 0), S[2]));
          else val = sub(bv, add(p(2, 1), add(p(2, 0), S[2])));
        }
        if (i == 3) {
          if (nonunit) val = sub(sub(bv, p(3, 2)), add(p(3, 1), add(p(3, 0), S[3])));
          else val = sub(bv, add(p(3, 2), add(p(3, 1), add(p(3, 0), S[3]))));
        }
        if (nonunit) val = mul(val, r[u[i]]);
        X.push_back(val);
        col[2 * u[i]] = val.re, col[2 * u[i] + 1] = val.im;
      }
    };
    if (bottom) {
      for (int64_t g = 0; g < q; ++g) {
        const int64_t hi = m - 1 - 4 * g;
        step({hi, hi - 1, hi - 2, hi - 3}, 0, hi + 1, m - 1 - hi);
      }
      if (s >= 2) step({s - 1, s - 2}, 1, s, m - s);
      if (s % 2) step({0}, 2, 1, m - 1);
    } else {
      for (int64_t g = 0; g < q; ++g) step({4 * g, 4 * g + 1, 4 * g + 2, 4 * g + 3}, 0, 0, 4 * g);
      if (s >= 2) step({4 * q, 4 * q + 1}, 1, 0, 4 * q);
      if (s % 2) step({m - 1}, 2, 0, m - 1);
    }
  }
}

// ---- the right case kernels --------------------------------------------------------------

// op N (tc false) or op T/C (tc true; cj for C).
template <bool Def>
void right_case(bool upper, bool tc, bool cj, bool nonunit, int64_t m, int64_t n, const float* a,
                int64_t lda, float* b, int64_t ldb) {
  auto Ap = [&](int64_t i, int64_t j) { return a + 2 * (i + j * lda); };
  // coefficient of x(., k) in the equation of column j
  auto c = [&](int64_t j, int64_t k) {
    const float* p = tc ? Ap(j, k) : Ap(k, j);
    cx v = {p[0], p[1]};
    return cj ? conj(v) : v;
  };
  std::vector<cx> r(n > 0 ? n : 0);
  if (nonunit)
    for (int64_t j = 0; j < n; ++j) r[j] = quot(cx{1.0f, 0.0f}, c(j, j));
  // Sweep direction: op N upper and op T/C lower go from the first column.
  const bool fwd = tc ? !upper : upper;
  const int64_t q = m / 4, s = m % 4;
  for (int64_t i = 0; i < m; ++i) {
    const bool group = fwd ? i < 4 * q : i >= s;
    for (int64_t jj = 0; jj < n; ++jj) {
      const int64_t j = fwd ? jj : n - 1 - jj;
      const int64_t k0 = fwd ? 0 : j + 1, k1 = fwd ? j : n;
      terms tm;
      for (int64_t k = k0; k < k1; ++k) {
        float* x = b + 2 * (i + k * ldb);
        tm.push_back(mul(cx{x[0], x[1]}, c(j, k)));
      }
      cx S;
      const int pe = tc || tm.empty() ? 0 : peel_at(Ap(k0, j));
      if (group) {
        S = (Def && !tc) ? def_split(tm, pe, 2, false) : width_from_zero(tm, 2);
      } else if (tc && n >= 3 && n <= 5) {
        S = tm.empty() ? zero : one_by_one(tm[0], tm, 1, false);
      } else if (!tc && n <= 5) {
        S = one_by_one(zero, tm, 0, false);
      } else if (nonunit) {
        S = (Def && !tc) ? def_split(tm, pe, 4, false) : width_from_zero(tm, 4);
      } else {
        S = (Def && !tc) ? def_split(tm, pe, 8, true) : w8_then_2(zero, tm, false);
      }
      float* y = b + 2 * (i + j * ldb);
      cx v = sub(cx{y[0], y[1]}, S);
      if (nonunit) v = mul(v, r[j]);
      y[0] = v.re, y[1] = v.im;
    }
  }
}

// ---- fixtures ---------------------------------------------------------------------------

// Full-width mantissas with spread exponents and both signs, so that other
// orders of the sums round differently.
inline void fill_wide(float* v, int64_t len, uint32_t seed, int emin = -4, int emax = 4) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(emin, emax);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

// A triangular matrix (both triangles filled, so a read of the wrong one
// shows) whose diagonal dominates, so that the solves stay well scaled.
inline void fill_triangle(float* a, int64_t order, int64_t lda, uint32_t seed) {
  fill_wide(a, 2 * lda * order, seed, -3, 0);
  for (int64_t k = 0; k < order; ++k) {
    a[2 * (k + k * lda)] = (k % 2 ? -1.0f : 1.0f) * (2.0f + 0.37f * static_cast<float>(k % 5));
    a[2 * (k + k * lda) + 1] = 0.75f - 0.11f * static_cast<float>(k % 7);
  }
}

inline bool same_bits(const float* x, const float* y, int64_t len) {
  return std::memcmp(x, y, static_cast<size_t>(len) * sizeof(float)) == 0;
}

// Float storage whose first element lies `shift` floats past a 64-byte
// boundary.
struct placed {
  std::vector<float> raw;
  float* p;
  placed(int64_t len, int64_t shift) : raw(static_cast<size_t>(len + 16 + shift)) {
    uintptr_t u = reinterpret_cast<uintptr_t>(raw.data());
    const uintptr_t up = (u + 63) / 64 * 64;
    p = reinterpret_cast<float*>(up) + shift;
  }
};

// max |op(A) X - alpha B0| (left) or |X op(A) - alpha B0| (right) over the
// elements, in long double, relative to max |alpha B0| + |op(A)||X|.
inline long double residual(char side, char uplo, char trans, char diag, int64_t M, int64_t N,
                            cx al, const float* a, int64_t lda, const float* b0, const float* x,
                            int64_t ldb) {
  const bool left = is(side, 'L'), upper = is(uplo, 'U'), nonunit = is(diag, 'N');
  const bool nt = is(trans, 'N'), cj = !nt && !is(trans, 'T');
  const int64_t T = left ? M : N;
  auto opA = [&](int64_t i, int64_t j, long double& re, long double& im) {
    const int64_t r = nt ? i : j, c = nt ? j : i;
    const bool in = upper ? r <= c : r >= c;
    if (!in) { re = im = 0; return; }
    if (r == c && !nonunit) { re = 1; im = 0; return; }
    re = a[2 * (r + c * lda)];
    im = a[2 * (r + c * lda) + 1];
    if (cj) im = -im;
  };
  long double worst = 0;
  for (int64_t j = 0; j < N; ++j)
    for (int64_t i = 0; i < M; ++i) {
      long double sr = 0, si = 0, mag = 0;
      for (int64_t k = 0; k < T; ++k) {
        long double ar, ai;
        const float* xv;
        if (left) opA(i, k, ar, ai), xv = x + 2 * (k + j * ldb);
        else opA(k, j, ar, ai), xv = x + 2 * (i + k * ldb);
        sr += ar * xv[0] - ai * xv[1];
        si += ar * xv[1] + ai * xv[0];
        mag += (std::fabs(ar) + std::fabs(ai)) * (std::fabs(xv[0]) + std::fabs(xv[1]));
      }
      const float* bv = b0 + 2 * (i + j * ldb);
      const long double br = (long double)al.re * bv[0] - (long double)al.im * bv[1];
      const long double bi = (long double)al.re * bv[1] + (long double)al.im * bv[0];
      const long double d = std::fabs(sr - br) + std::fabs(si - bi);
      const long double scale = mag + std::fabs(br) + std::fabs(bi);
      if (scale > 0 && d / scale > worst) worst = d / scale;
    }
  return worst;
}

}  // namespace ctrsm_ref
