// Scalar reference programs of the CTRMM case kernels of the def target and
// the reproducible mode, written element by element from the documented
// order of operations: each result element is formed on its own from a copy
// of B taken before the call, so the references also pin down that the
// kernels never read a value they have already overwritten.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "blas3/framework/complex_ref.h"

namespace ctrmm_ref {

using cx = qvn::cxref::cx<float>;
inline cx mul(cx x, cx y) { return qvn::cxref::mul<qvn::cxref::form::sep>(x, y); }
using qvn::cxref::add;
inline cx cj(cx x) { return qvn::cxref::conj(x); }
inline cx at(const float* p, int64_t i, int64_t j, int64_t ld) {
  return {p[2 * (i + j * ld)], p[2 * (i + j * ld) + 1]};
}
inline void put(float* p, int64_t i, int64_t j, int64_t ld, cx v) {
  p[2 * (i + j * ld)] = v.re, p[2 * (i + j * ld) + 1] = v.im;
}

enum { N = 0, T = 1, C = 2 };

// The copy of B the references read from: columns 0..n-1 of ldb (at least
// m) elements.
inline std::vector<float> snapshot(const float* b, int64_t m, int64_t n, int64_t ldb) {
  std::vector<float> s(static_cast<size_t>(2 * (ldb * (n - 1) + m)));
  std::memcpy(s.data(), b, s.size() * sizeof(float));
  return s;
}

// Right side: B := alpha*B*op(A), A n by n.
inline void right_case(int op, bool upper, bool nonunit, int64_t m, int64_t n, const float* alpha,
                       const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const std::vector<float> s0v = snapshot(b, m, n, ldb);
  const float* B0 = s0v.data();
  const cx al{alpha[0], alpha[1]};
  // op(A) is lower for (N, lower) and (T or C, upper).
  const bool op_lower = (op == N && !upper) || (op != N && upper);
  auto c = [&](int64_t l, int64_t j) {
    if (op == N) return at(a, l, j, lda);
    if (op == T) return at(a, j, l, lda);
    return cj(at(a, j, l, lda));
  };
  const bool term_by_term = op == N || (op == C && !nonunit);
  for (int64_t i = 0; i < m; ++i) {
    const bool grouped = i < 4 * (m / 4);
    for (int64_t j = 0; j < n; ++j) {
      std::vector<int64_t> L;
      if (op_lower)
        for (int64_t l = j + 1; l < n; ++l) L.push_back(l);
      else
        for (int64_t l = j - 1; l >= 0; --l) L.push_back(l);
      const int64_t R = static_cast<int64_t>(L.size());
      const cx bij = at(B0, i, j, ldb);
      const cx s0 = nonunit ? mul(bij, c(j, j)) : bij;
      cx s;
      if (term_by_term) {
        float sr = s0.re, si = s0.im;
        for (int64_t l : L) {
          const cx bb = at(B0, i, l, ldb), cc = c(l, j);
          sr = sr + bb.re * cc.re;
          sr = sr - bb.im * cc.im;
          if (grouped) {
            si = si + bb.re * cc.im;
            si = si + bb.im * cc.re;
          } else {
            si = si + bb.im * cc.re;
            si = si + bb.re * cc.im;
          }
        }
        s = {sr, si};
      } else {
        auto p = [&](int64_t t) { return mul(at(B0, i, L[t], ldb), c(L[t], j)); };
        cx u = s0;
        int64_t t = 0;
        if (!grouped && R >= 8) {
          cx v{0.0f, 0.0f};
          const int64_t oct = 8 * (R / 8);
          for (; t < oct; t += 2) {
            u = add(u, p(t));
            v = add(v, p(t + 1));
          }
          u = add(u, v);
        }
        if (R - t >= 2) {
          cx v{0.0f, 0.0f};
          for (; t + 1 < R; t += 2) {
            u = add(u, p(t));
            v = add(v, p(t + 1));
          }
          u = add(u, v);
        }
        if (t < R) u = add(u, p(R - 1));
        s = u;
      }
      put(b, i, j, ldb, mul(al, s));
    }
  }
}

// Left side, op N or T: B := alpha*op(A)*B, A m by m. def: the pairing of
// grouped rows follows the alignment of the documented reference address,
// taken in b_place (where the kernel's B lies; b itself when null).
inline void left_nt_case(int op, bool def, bool upper, bool nonunit, int64_t m, int64_t n,
                         const float* alpha, const float* a, int64_t lda, float* b, int64_t ldb,
                         const float* b_place = nullptr) {
  if (!b_place) b_place = b;
  if (m <= 0 || n <= 0) return;
  const std::vector<float> s0v = snapshot(b, m, n, ldb);
  const float* B0 = s0v.data();
  const cx al{alpha[0], alpha[1]};
  const bool op_upper = (op == N && upper) || (op == T && !upper);
  const int64_t f = 4 * (m / 4), q0 = m - f;
  auto e = [&](int64_t r, int64_t k) { return op == N ? at(a, r, k, lda) : at(a, k, r, lda); };
  const cx zero{0.0f, 0.0f};
  for (int64_t j = 0; j < n; ++j) {
    auto p = [&](int64_t r, int64_t k) { return mul(e(r, k), at(B0, k, j, ldb)); };
    for (int64_t r = 0; r < m; ++r) {
      const cx x = nonunit ? mul(at(a, r, r, lda), at(B0, r, j, ldb)) : at(B0, r, j, ldb);
      const bool grouped = op_upper ? r < f : r >= q0;
      cx X;
      if (grouped) {
        const int64_t i = op_upper ? 4 * (r / 4) : q0 + 4 * ((r - q0) / 4);
        const int64_t q = r - i;
        cx Tt = zero;
        if (op_upper) {
          if (q == 0) Tt = add(add(p(r, i + 1), p(r, i + 2)), p(r, i + 3));
          if (q == 1) Tt = add(p(r, i + 2), p(r, i + 3));
          if (q == 2) Tt = p(r, i + 3);
        } else {
          if (q == 3) Tt = add(add(p(r, i + 2), p(r, i + 1)), p(r, i));
          if (q == 2) Tt = add(p(r, i + 1), p(r, i));
          if (q == 1) Tt = p(r, i);
        }
        std::vector<int64_t> V;
        if (op == N && upper)
          for (int64_t k = i + 4; k < m; ++k) V.push_back(k);
        if (op == N && !upper)
          for (int64_t k = i - 1; k >= 0; --k) V.push_back(k);
        if (op == T && upper)
          for (int64_t k = 0; k < i; ++k) V.push_back(k);
        if (op == T && !upper)
          for (int64_t k = i + 4; k < m; ++k) V.push_back(k);
        const int64_t R = static_cast<int64_t>(V.size());
        // 0: step 5; 1: 8 mod 16 with R >= 3; 2: one running sum.
        int form = 0;
        if (def && R >= 2 && (op == T || upper)) {
          const float* ref = op == N ? b_place + 2 * ((i + 4) + j * ldb)
                             : upper ? a + 2 * (0 + i * lda)
                                     : a + 2 * ((i + 4) + (i + 3) * lda);
          const uintptr_t mod = reinterpret_cast<uintptr_t>(ref) % 16;
          form = mod == 0 ? 0 : (mod == 8 && R >= 3) ? 1 : 2;
        }
        cx s;
        if (R == 0) {
          s = Tt;
        } else if (R == 1) {
          s = add(Tt, p(r, V[0]));
        } else if (form == 0) {
          cx u = Tt, w = zero;
          for (int64_t t = 0; t < 2 * (R / 2); t += 2) {
            u = add(u, p(r, V[t]));
            w = add(w, p(r, V[t + 1]));
          }
          s = add(u, w);
          if (R % 2) s = add(s, p(r, V[R - 1]));
        } else if (form == 1) {
          cx u = add(Tt, p(r, V[0])), w = zero;
          int64_t t = 1;
          for (; t + 1 <= R - 1; t += 2) {
            u = add(u, p(r, V[t]));
            w = add(w, p(r, V[t + 1]));
          }
          s = add(u, w);
          if ((R - 1) % 2) s = add(s, p(r, V[R - 1]));
        } else {
          s = Tt;
          for (int64_t t = 0; t < R; ++t) s = add(s, p(r, V[t]));
        }
        X = add(x, s);
      } else if (op_upper) {
        X = x;
        if (r + 1 < m) X = add(X, p(r, r + 1));
        if (r + 2 < m) X = add(X, p(r, r + 2));
      } else {
        if (r == 2) X = add(x, add(p(r, 0), p(r, 1)));
        else if (r == 1) X = add(x, p(r, 0));
        else X = add(x, zero);
      }
      put(b, r, j, ldb, mul(al, X));
    }
  }
}

// Left side, op C: B := alpha*A^H*B.
inline void left_c_case(bool upper, bool nonunit, int64_t m, int64_t n, const float* alpha,
                        const float* a, int64_t lda, float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  const std::vector<float> s0v = snapshot(b, m, n, ldb);
  const float* B0 = s0v.data();
  const cx al{alpha[0], alpha[1]};
  const int64_t f = 4 * (m / 4), q0 = m - f;
  const bool pairs = n >= 2 && ldb != 0;
  for (int64_t j = 0; j < n; ++j) {
    const bool two = pairs && j < 2 * (n / 2);
    auto Bk = [&](int64_t k) { return at(B0, k, j, ldb); };
    auto cterm = [&](int64_t k, int64_t t) { return mul(cj(at(a, k, t, lda)), Bk(k)); };
    for (int64_t r = 0; r < m; ++r) {
      // A^H is lower for A upper: groups aligned at the bottom.
      const bool grouped = upper ? r >= q0 : r < f;
      cx out;
      if (grouped) {
        const int64_t i = upper ? q0 + 4 * ((r - q0) / 4) : 4 * (r / 4);
        const int64_t q = r - i;
        float Sr = 0.0f, Si = 0.0f;
        std::vector<int64_t> ks;
        if (upper)
          for (int64_t k = r - 1; k >= 0; --k) ks.push_back(k);
        else
          for (int64_t k = r + 1; k < m; ++k) ks.push_back(k);
        for (int64_t k : ks) {
          const cx aa = at(a, k, r, lda), bb = Bk(k);
          if (two && !nonunit && upper && q == 3 && k < i) {
            Sr = Sr + (aa.re * bb.re + aa.im * bb.im);
          } else {
            Sr = Sr + aa.re * bb.re;
            Sr = Sr + aa.im * bb.im;
          }
          Si = Si + aa.re * bb.im;
          Si = Si - aa.im * bb.re;
        }
        cx D;
        if (!nonunit) {
          D = mul(al, Bk(r));
        } else {
          const cx d = cj(at(a, r, r, lda));
          D = (q == (upper ? 1 : 2)) ? mul(d, mul(al, Bk(r))) : mul(mul(al, d), Bk(r));
        }
        out = add(D, mul(al, cx{Sr, Si}));
      } else {
        const int64_t t = r;
        const cx x = nonunit ? mul(cj(at(a, t, t, lda)), Bk(t)) : Bk(t);
        cx X;
        if (upper) {
          if (t == 0) X = x;
          else if (t == 1) X = add(x, cterm(0, t));
          else if (!two) X = add(x, add(cterm(1, t), cterm(0, t)));
          else {
            const cx a12 = at(a, 1, 2, lda), b1 = Bk(1), c0 = cterm(0, t), c1 = cterm(1, t);
            X.re = (c1.re + c0.re) + x.re;
            X.im = ((a12.re * b1.im + c0.im) - a12.im * b1.re) + x.im;
          }
        } else if (t == m - 1) {
          X = x;
        } else {
          const cx aa = at(a, t + 1, t, lda), bb = Bk(t + 1);
          if (!two) {
            X.re = (x.re + aa.re * bb.re) + aa.im * bb.im;
            X.im = (x.im + aa.re * bb.im) - aa.im * bb.re;
          } else {
            X.re = cterm(t + 1, t).re + x.re;
            X.im = (aa.re * bb.im + x.im) - aa.im * bb.re;
          }
          if (t + 2 <= m - 1) X = add(X, cterm(t + 2, t));
        }
        out = mul(al, X);
      }
      put(b, r, j, ldb, out);
    }
  }
}

}  // namespace ctrmm_ref
