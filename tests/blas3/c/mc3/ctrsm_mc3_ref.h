// Scalar reference programs of the mc3 CTRSM case kernels, written from
// their arithmetic rules: the complex product with four rounded products
// and no fusion, the quotient in double precision, the reciprocals of the
// column sweeps, and each kernel's order of subtraction.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../ctrsm_test_ref.h"

namespace ctrsm_mc3_ref {

using ctrsm_ref::cx;
using ctrsm_ref::conj;
using ctrsm_ref::mul;
using ctrsm_ref::quot;
using ctrsm_ref::sub;
using ctrsm_ref::add;

enum class side { left, right };
enum class tri { upper, lower };
enum class opk { n, t, c };

struct kernel_case {
  side sd;
  tri up;
  opk op;
};

inline char op_letter(opk o) { return o == opk::n ? 'N' : o == opk::t ? 'T' : 'C'; }

inline bool is_one(cx al) { return al.re == 1.0f && al.im == 0.0f; }

// (1*ar + 0*ai)/d, (0*ar - 1*ai)/d in double, rounded once.
inline cx recip_by_quotient(cx a) {
  const double ar = a.re, ai = a.im, d = ar * ar + ai * ai;
  return {static_cast<float>((ar * 1.0 + ai * 0.0) / d), static_cast<float>((ar * 0.0 - ai * 1.0) / d)};
}
// (cr/s, -ci/s) in double, rounded once.
inline cx recip_direct(cx c) {
  const double cr = c.re, ci = c.im, s = cr * cr + ci * ci;
  return {static_cast<float>(cr / s), static_cast<float>(-ci / s)};
}

struct mat {
  const float* a;
  int64_t lda;
  cx at(int64_t i, int64_t j) const { return {a[2 * (i + j * lda)], a[2 * (i + j * lda) + 1]}; }
};
struct bmat {
  float* b;
  int64_t ldb;
  cx at(int64_t i, int64_t j) const { return {b[2 * (i + j * ldb)], b[2 * (i + j * ldb) + 1]}; }
  void set(int64_t i, int64_t j, cx v) const { b[2 * (i + j * ldb)] = v.re, b[2 * (i + j * ldb) + 1] = v.im; }
};

// ---- right side: X op(A) = alpha B ------------------------------------------------

inline void right(tri up, opk op, bool unit, cx al, int64_t m, int64_t n, const float* a,
                  int64_t lda, float* b, int64_t ldb) {
  const mat A{a, lda};
  const bmat B{b, ldb};
  const bool one = is_one(al);
  if (n <= 0) return;
  // Element of op(A): row r, column c.
  auto opA = [&](int64_t r, int64_t c) {
    if (op == opk::n) return A.at(r, c);
    return op == opk::t ? A.at(c, r) : conj(A.at(c, r));
  };
  const bool upper = up == tri::upper;
  if (n <= 8) {
    // Columns solved first to last for op(A) upper (upper N, lower T/C),
    // else last to first; each subtracts the solved columns in the order
    // they were solved.
    const bool fwd = upper == (op == opk::n);
    for (int64_t i = 0; i < m; ++i) {
      std::vector<cx> t(n), x(n);
      for (int64_t j = 0; j < n; ++j) t[j] = one ? B.at(i, j) : mul(al, B.at(i, j));
      std::vector<int64_t> order;
      for (int64_t s = 0; s < n; ++s) order.push_back(fwd ? s : n - 1 - s);
      for (int64_t s = 0; s < n; ++s) {
        const int64_t j = order[s];
        cx v = t[j];
        std::vector<int64_t> ls(order.begin(), order.begin() + s);
        // The odd last row of a unit, alpha-one forward solve of order 4 .. 8
        // takes column n-2 first in its last column.
        if (fwd && unit && one && n >= 4 && m % 2 == 1 && i == m - 1 && s == n - 1) {
          ls.clear();
          ls.push_back(n - 2);
          for (int64_t l = 0; l < n - 2; ++l) ls.push_back(l);
        }
        for (int64_t l : ls) v = sub(v, mul(x[l], opA(l, j)));
        if (!unit) v = quot(v, opA(j, j));
        x[j] = v;
      }
      for (int64_t j = 0; j < n; ++j) B.set(i, j, x[j]);
    }
    return;
  }
  if (!upper && op != opk::t) {
    ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>('R', 'L', op_letter(op), unit ? 'U' : 'N', m, n, al,
                                              a, lda, b, ldb);
    return;
  }
  auto scale = [&](int64_t j, cx f) {
    for (int64_t i = 0; i < m; ++i) B.set(i, j, mul(f, B.at(i, j)));
  };
  if (upper && op == opk::n) {
    for (int64_t j = 0; j < n; ++j) {
      if (!one) scale(j, al);
      for (int64_t k = 0; k < j; ++k)
        for (int64_t i = 0; i < m; ++i) B.set(i, j, sub(B.at(i, j), mul(B.at(i, k), A.at(k, j))));
      if (!unit) scale(j, recip_by_quotient(A.at(j, j)));
    }
  } else if (upper) {
    for (int64_t j = n - 1; j >= 0; --j) {
      if (!unit) scale(j, recip_direct(opA(j, j)));
      for (int64_t k = 0; k < j; ++k)
        for (int64_t i = 0; i < m; ++i) B.set(i, k, sub(B.at(i, k), mul(B.at(i, j), opA(j, k))));
      if (!one) scale(j, al);
    }
  } else {
    for (int64_t j = 0; j < n; ++j) {
      if (!unit) scale(j, recip_by_quotient(A.at(j, j)));
      for (int64_t k = j + 1; k < n; ++k)
        for (int64_t i = 0; i < m; ++i) B.set(i, k, sub(B.at(i, k), mul(A.at(k, j), B.at(i, j))));
      if (!one) scale(j, al);
    }
  }
}

// ---- left side: op(A) X = B ---------------------------------------------------------

inline void left(tri up, opk op, bool unit, int64_t m, int64_t n, const float* a, int64_t lda,
                 float* b, int64_t ldb) {
  if (m <= 0 || n <= 0) return;
  if (m > 8) {
    ctrsm_ref::unblocked<ctrsm_ref::ub::cbwr>('L', up == tri::upper ? 'U' : 'L', op_letter(op),
                                              unit ? 'U' : 'N', m, n, cx{1.0f, 0.0f}, a, lda, b, ldb);
    return;
  }
  const mat A{a, lda};
  const bmat B{b, ldb};
  const bool upper = up == tri::upper;
  auto opA = [&](int64_t i, int64_t k) {
    if (op == opk::n) return A.at(i, k);
    return op == opk::t ? A.at(k, i) : conj(A.at(k, i));
  };
  // Solve order: from the top for lower N and upper T/C.
  const bool down = upper != (op == opk::n);
  std::vector<int64_t> s(m);
  for (int64_t t = 0; t < m; ++t) s[t] = down ? t : m - 1 - t;
  const int64_t pairs = m / 2, nb = n / 4 * 4;
  for (int64_t c = 0; c < n; ++c) {
    const bool block = c < nb;
    std::vector<cx> x(m);
    for (int64_t i = 0; i < m; ++i) x[i] = B.at(i, c);
    auto divide = [&](int64_t r) {
      if (!unit) x[r] = quot(x[r], opA(r, r));
    };
    if (op == opk::n) {
      for (int64_t p = 0; p < pairs; ++p) {
        const int64_t r1 = s[2 * p], r2 = s[2 * p + 1];
        divide(r1);
        x[r2] = sub(x[r2], mul(opA(r2, r1), x[r1]));
        divide(r2);
        for (int64_t q = 2 * p + 2; q < m; ++q) {
          const int64_t k = s[q];
          // Unit upper, four-column phase: row r2's product first, except on
          // row r2 - 1 when rows 0 .. r2 - 1 are odd in number.
          const bool lone = r2 % 2 == 1 && k == r2 - 1;
          if (block && upper && unit && !lone)
            x[k] = sub(sub(x[k], mul(A.at(k, r2), x[r2])), mul(A.at(k, r1), x[r1]));
          else
            x[k] = sub(sub(x[k], mul(A.at(k, r1), x[r1])), mul(A.at(k, r2), x[r2]));
        }
      }
      if (m % 2) divide(s[m - 1]);
    } else {
      const bool chain = !block && (pairs == 3 || pairs == 4);
      // x[i] minus the products with the rows in `rows`, ascending index.
      auto gather = [&](int64_t i, std::vector<int64_t> rows, bool one_chain) {
        std::sort(rows.begin(), rows.end());
        if (rows.empty()) return x[i];
        cx e = x[i], o = ctrsm_ref::zero;
        for (size_t q = 0; q < rows.size(); ++q) {
          const cx p = mul(opA(i, rows[q]), x[rows[q]]);
          if (one_chain || q % 2 == 0) e = sub(e, p);
          else o = sub(o, p);
        }
        return one_chain ? e : add(e, o);
      };
      for (int64_t p = 0; p < pairs; ++p) {
        const int64_t r1 = s[2 * p], r2 = s[2 * p + 1];
        const std::vector<int64_t> before(s.begin(), s.begin() + 2 * p);
        const cx y1 = gather(r1, before, chain);
        cx y2 = gather(r2, before, chain);
        x[r1] = y1;
        divide(r1);
        x[r2] = sub(y2, mul(opA(r2, r1), x[r1]));
        divide(r2);
      }
      if (m % 2) {
        const int64_t r = s[m - 1];
        x[r] = gather(r, std::vector<int64_t>(s.begin(), s.end() - 1), false);
        divide(r);
      }
    }
    for (int64_t i = 0; i < m; ++i) B.set(i, c, x[i]);
  }
}

}  // namespace ctrsm_mc3_ref
