// Reference program of the in-register STRMM for triangles of order 1 to
// 10 (strmm_small_avx512, and the admissible reading of strmm_small_avx2).
//
// Coefficients, formed once: c = alpha*op(A) entry rounded once (the entry
// itself when alpha is exactly 1); on a unit diagonal with alpha != 1 the
// diagonal coefficient is alpha. With a unit diagonal and alpha exactly 1
// (the unit family) the off-diagonal entries are used as read and the old
// value of the line itself is the diagonal summand, with no product.
// Side L: new row i of column j sums c(i, k)*B(k, j); side R: new column j
// of row r sums c(k, j)*B(r, k); k over the triangle of op(A).
//
// The association of each sum is a written form over the summands ranked
// by increasing k (rank 0 the smallest k), evaluated as it stands:
//   "p>q>r"  the rounded product of rank p, then q and r fused on;
//   "B>q"    the old value (unit family), then q fused on;
//   "[X+Y]"  X and Y formed apart, then one rounded addition;
//   "(X)>q"  q fused onto the finished X.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "blas3/s/wide/ref_avx_common.h"

namespace qvn_test {
namespace sref {

struct sum_form {
  const float* c;  // coefficient of rank r
  const float* x;  // old B value of rank r
  float b;         // the old value of the line itself
  const char* s;
  float operand() {
    if (*s == '[') {
      ++s;
      const float x1 = operand();
      ++s;  // '+'
      const float y1 = operand();
      ++s;  // ']'
      return x1 + y1;
    }
    float v;
    if (*s == '(') {
      ++s;
      v = operand();
      ++s;  // ')'
    } else if (*s == 'B') {
      ++s;
      v = b;
    } else {
      const int r = *s++ - '0';
      v = c[r] * x[r];
    }
    while (*s == '>') {
      ++s;
      const int r = *s++ - '0';
      v = fma(c[r], x[r], v);
    }
    return v;
  }
};

// The avx512 forms. General family: by the number of summands s (the same
// on both sides and triangles). Unit family: by s and by where the old value
// stands, at rank 0 (side L upper, side R lower) or at rank s-1 (side L
// lower, side R upper). Written over ranks, not over row or column
// numbers.
inline std::string avx512_small_form(bool unit, bool b_first, int s) {
  static const char* const general[] = {"[[5>3+6>4]+2>1>0]", "[[6>4+7>5]+[2>0+3>1]]",
                                        "[([3>0+4>2])>1+[7>5+8>6]]",
                                        "[[[8>6+9>7]+[4>2+5>3]]+1>0]"};
  static const char* const unit_first[] = {"[5>3>1+B>6>4>2]", "[[B>6>4+7>5]+3>2>1]",
                                           "[[B>7>5+8>6]+[3>1+4>2]]",
                                           "[([4>2+5>3])>1+[B>8>6+9>7]]"};
  static const char* const unit_last[] = {"[4>2>0+B>5>3>1]", "[[B>5>3+6>4]+2>1>0]",
                                          "[[B>6>4+7>5]+[2>0+3>1]]",
                                          "[([3>0+4>2])>1+[B>7>5+8>6]]"};
  if (s >= 7) return (unit ? (b_first ? unit_first : unit_last) : general)[s - 7];
  std::string f;
  if (!unit) {  // 1>0>2>3>...: the second-smallest first, the smallest fused
    if (s == 1) return "0";
    f = "1>0";
    for (int r = 2; r < s; ++r) f += ">" + std::to_string(r);
    return f;
  }
  if (!b_first && s == 5) return "[B+1>0>2>3]";
  f = "B";  // the nearest summands first
  for (int r = 1; r < s; ++r) f += ">" + std::to_string(b_first ? r : s - 1 - r);
  return f;
}

// The avx512 side-L rows whose form depends on how their column is
// processed (single columns of the threshold plans of orders 4 and 5, the
// second body of the order-3 unit pairs); null when none applies.
inline const char* avx512_small_left_exception(bool op_lower, bool unit, int64_t order, int64_t row,
                                               int64_t j, int64_t n) {
  if (order == 3 && unit && op_lower && row == 2 && j % 2 == 1) return "B>0>1";
  if (order != 4 && order != 5) return nullptr;
  const int64_t t = order == 4 ? (unit ? 14 : 12) : (unit ? 12 : 11), r = n % 16;
  const bool single = n < t || (n >= 16 && j >= n - r && r < t);
  if (!single) return nullptr;
  const int64_t s = op_lower ? row + 1 : order - row;  // summands of the row
  if (!unit && s == 4 && (op_lower || order == 5)) return "[2>0+3>1]";
  if (!unit && s == 4) return "[2>1+3>0]";  // order 4, op(A) upper, row 0
  if (unit && order == 5 && s == 5) return op_lower ? "[B>2>0+3>1]" : "[B>3>1+4>2]";
  return nullptr;
}

// One admissible reading of the avx2 routine, whose association is left to
// the implementation: summands in increasing k, the first a rounded product
// (the old value first on the unit family), the rest fused.
inline std::string sequential_small_form(bool unit, bool b_first, int s) {
  std::string f = unit ? "B" : "0";
  for (int r = 0; r < s; ++r) {
    if (unit ? (b_first ? r == 0 : r == s - 1) : r == 0) continue;
    f += ">" + std::to_string(r);
  }
  return f;
}

struct small_case {
  bool left, upper, trans, unit_diag;  // letters decoded; upper/trans of the stored A
};

// avx512: the forms above; avx2 = true: sequential_small_form.
inline void strmm_small_ref(bool avx512, const small_case& sc, int64_t m, int64_t n, float alpha,
                            const float* a, int64_t lda, float* b, int64_t ldb) {
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) b[i + j * ldb] = 0.0f;
    return;
  }
  const int64_t order = sc.left ? m : n, lines = sc.left ? n : m;
  if (order < 1 || order > 10 || lines < 1) return;
  const bool op_lower = sc.trans ? sc.upper : !sc.upper;
  const bool unit = sc.unit_diag && alpha == 1.0f;
  auto opa = [&](int64_t r, int64_t s) { return sc.trans ? a[s + r * lda] : a[r + s * lda]; };
  // Coefficient of old line k in new line i.
  auto coef = [&](int64_t i, int64_t k) {
    const float e = sc.left ? opa(i, k) : opa(k, i);
    if (unit) return e;
    if (i == k && sc.unit_diag) return alpha;
    return alpha == 1.0f ? e : alpha * e;
  };
  // The old value of the line at B and its first summand is at rank 0 when
  // the triangle's terms of line i start at k = i.
  const bool b_first = sc.left ? !op_lower : op_lower;
  for (int64_t o = 0; o < lines; ++o) {
    std::vector<float> old(static_cast<size_t>(order));
    auto at = [&](int64_t l) -> float& { return sc.left ? b[l + o * ldb] : b[o + l * ldb]; };
    for (int64_t l = 0; l < order; ++l) old[l] = at(l);
    for (int64_t i = 0; i < order; ++i) {
      const int64_t k0 = b_first ? i : 0, k1 = b_first ? order - 1 : i, s = k1 - k0 + 1;
      if (unit && s == 1) continue;  // the line with no off-diagonal term
      float c[10], x[10];
      for (int64_t r = 0; r < s; ++r) c[r] = coef(i, k0 + r), x[r] = old[k0 + r];
      std::string f = avx512 ? avx512_small_form(unit, b_first, static_cast<int>(s))
                             : sequential_small_form(unit, b_first, static_cast<int>(s));
      if (avx512 && sc.left)
        if (const char* e = avx512_small_left_exception(op_lower, unit, order, i, o, lines)) f = e;
      if (order == 1) f = "0";  // one plain product
      sum_form sf{c, x, old[i], f.c_str()};
      at(i) = sf.operand();
    }
  }
}

}  // namespace sref
}  // namespace qvn_test
