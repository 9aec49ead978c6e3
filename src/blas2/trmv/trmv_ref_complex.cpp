// Reference programs of the CTRMV kernels: each result element built on its
// own from the entry values, in the member's order of roundings and with
// the member's split factor for every fused complex product.
#include <cstring>
#include <vector>

#include "blas2/trmv/trmv_ref.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace trmv_ref_complex_impl {
namespace {

using F = ctrmv_form;

struct cx {
  float re, im;
};
cx operator+(cx a, cx b) { return {a.re + b.re, a.im + b.im}; }
const cx czero = {0.0f, 0.0f};

// The product with u as the split factor: u.im*v.im and u.im*v.re rounded,
// then re = u.re*v.re - t0 and im = u.re*v.im + t1 each fused.
cx split_product(cx u, cx v) {
  const float t0 = u.im * v.im, t1 = u.im * v.re;
  return {fused(u.re, v.re, -t0), fused(u.re, v.im, t1)};
}
// Four rounded products, a rounded difference and a rounded sum.
cx plain_product(cx u, cx v) { return {u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re}; }

enum class where { sweep, block, rem_diag, full_chunk, other_rows, rem_off };

struct prob {
  F f;
  bool upper, notrans, conj, nonunit, unit;
  int64_t n, lda;
  const float* a;
  std::vector<cx> x;

  bool fma_form() const { return f == F::avx512 || f == F::avx512_tkr || f == F::avx2; }
  cx A(int64_t i, int64_t j) const {
    cx v;
    std::memcpy(&v, a + 2 * (i + j * lda), sizeof v);
    if (conj) v.im = -v.im;
    return v;
  }
  uintptr_t Aat(int64_t i, int64_t j) const { return reinterpret_cast<uintptr_t>(a + 2 * (i + j * lda)); }

  // Whether the x value is the split factor of a product at `w` (block
  // products: element A(g+k, g+l)), by the member's tables.
  bool x_splits(where w, int k, int l) const {
    const bool T = !notrans && !conj, C = conj;
    if (f == F::avx2) {
      switch (w) {
        case where::sweep: return true;
        case where::rem_diag: return false;
        case where::block:
          if (notrans) {
            if (k == l) return true;
            if (upper) return !((k == 0 && l == 2) || (k == 0 && l == 3) || (k == 1 && l == 3));
            return !((k == 1 && l == 0) || (k == 3 && l == 0) || (k == 3 && l == 1));
          }
          if (k == l) return false;
          if (upper) return T && !unit && (l == 3);
          return unit ? (k == 1 && l == 0) : ((k == 2 || k == 3) && l == 0);
        // The table of the transposed cases, row by row.
        case where::full_chunk: return C && unit;
        case where::other_rows:
          if (T && upper) return false;
          return true;
        case where::rem_off: return unit;
      }
      return false;
    }
    // avx512 and the many-core member share the block table.
    if (w == where::block) {
      if (notrans) {
        if (k == l) return true;
        if (upper) return (k == 0 && l == 1) || (k == 1 && l == 2) || (k == 2 && l == 3);
        return (k == 2 && l == 0) || (k == 2 && l == 1) || (k == 3 && l == 2);
      }
      if (upper) return T && !unit && (k != 3) && l == 3;
      if (unit) return k == 1 && l == 0;
      return (k == 2 && l == 0) || (k == 3 && l == 0);
    }
    if (w == where::sweep) return !unit;
    if (w == where::rem_diag) return false;
    if (w == where::rem_off) return unit;
    if (f == F::avx512_tkr) return false;
    // avx512 group dots.
    if (unit) return C && w == where::full_chunk;
    if (C) return false;
    return w == where::other_rows && !upper;  // the transpose's rows added one at a time
  }

  cx mul(where w, cx aval, cx xval, int k = 0, int l = 0) const {
    if (!fma_form()) return plain_product(aval, xval);
    return x_splits(w, k, l) ? split_product(xval, aval) : split_product(aval, xval);
  }
};

// Rows [0, count) of a dot: element of A and x value.
struct dotrows {
  const prob& P;
  int64_t i0, count, col;
  cx q(where w, int64_t k) const { return P.mul(w, P.A(i0 + k, col), P.x[i0 + k]); }
};

cx halve8(const cx* c) { return ((c[0] + c[4]) + (c[2] + c[6])) + ((c[1] + c[5]) + (c[3] + c[7])); }

// W lanes from row `from`: lane o of a pass takes row from + W*t + o; lane 0
// starts at s, the others at +0.
cx lane_sum(const dotrows& D, cx s, int64_t from, int W, int64_t* end) {
  cx l[8] = {czero, czero, czero, czero, czero, czero, czero, czero};
  l[0] = s;
  int64_t k = from;
  for (; k + W <= D.count; k += W)
    for (int o = 0; o < W; ++o) l[o] = l[o] + D.q(where::full_chunk, k + o);
  *end = k;
  return W == 4 ? (l[0] + l[2]) + (l[1] + l[3]) : l[0] + l[1];
}

cx singly(const dotrows& D, where w, cx s, int64_t from, int64_t to) {
  for (int64_t k = from; k < to; ++k) s = s + D.q(w, k);
  return s;
}

// The group dot of column col of the group at g, from its seed s.
cx group_dot(const prob& P, int64_t g, int64_t col, cx s) {
  const int64_t i0 = P.upper ? 0 : g + 4, m = P.upper ? g : P.n - g - 4;
  const dotrows D{P, i0, m, col};
  const uintptr_t ref = P.upper ? P.Aat(0, g) : P.Aat(g + 4, g + 3);
  int64_t e = 0;
  const bool eight = P.f == F::avx512_tkr || (P.f == F::avx512 && (P.unit || P.conj));
  if (eight) {
    if (m >= 8) {
      cx c[8] = {s, czero, czero, czero, czero, czero, czero, czero};
      for (; e + 8 <= m; e += 8)
        for (int o = 0; o < 8; ++o) c[o] = c[o] + D.q(where::full_chunk, e + o);
      s = halve8(c);
    }
    if (e < m) {
      cx c[8] = {s, czero, czero, czero, czero, czero, czero, czero};
      for (int o = 0; e + o < m; ++o) c[o] = c[o] + D.q(where::other_rows, e + o);
      s = halve8(c);
    }
    return s;
  }
  switch (P.f) {
    case F::avx512:  // the strided transpose
    case F::avx2:
    case F::cbwr_path_avx:
      if (m < 4) return singly(D, where::other_rows, s, 0, m);
      s = lane_sum(D, s, 0, 4, &e);
      return singly(D, where::other_rows, s, e, m);
    case F::avx: {
      if (m < 4 || ref % 8 != 0) return singly(D, where::other_rows, s, 0, m);
      const int64_t p = ref % 32 == 0 ? 0 : static_cast<int64_t>((32 - ref % 32) / 8);
      if (m < p + 4) return singly(D, where::other_rows, s, 0, m);
      s = singly(D, where::other_rows, s, 0, p);
      s = lane_sum(D, s, p, 4, &e);
      return singly(D, where::other_rows, s, e, m);
    }
    case F::mc3:
    case F::cbwr:
      if (m < 2) return singly(D, where::other_rows, s, 0, m);
      s = lane_sum(D, s, 0, 2, &e);
      return singly(D, where::other_rows, s, e, m);
    case F::mc:
    case F::def: {
      if (m < 2 || ref % 8 != 0) return singly(D, where::other_rows, s, 0, m);
      const int64_t p = ref % 16 == 0 ? 0 : 1;
      if (m < p + 2) return singly(D, where::other_rows, s, 0, m);
      s = singly(D, where::other_rows, s, 0, p);
      s = lane_sum(D, s, p, 2, &e);
      return singly(D, where::other_rows, s, e, m);
    }
    default: return s;
  }
}

// A remainder column's dot from its diagonal term d.
cx remainder_dot(const prob& P, int64_t j, cx d) {
  const int64_t i0 = P.upper ? 0 : j + 1, m = P.upper ? j : P.n - 1 - j;
  const dotrows D{P, i0, m, j};
  if (m == 0) return d;
  switch (P.f) {
    case F::avx512:
      if (P.unit) {
        cx c[8] = {czero, czero, czero, czero, czero, czero, czero, czero};
        for (int64_t k = 0; k < m; ++k) c[k] = D.q(where::rem_off, k);
        return halve8(c) + d;
      }
      return singly(D, where::rem_off, d, 0, m);
    case F::avx512_tkr: return (m == 1 ? D.q(where::rem_off, 0) : D.q(where::rem_off, 0) + D.q(where::rem_off, 1)) + d;
    case F::mc3:
    case F::cbwr:
      if (m == 1) return d + D.q(where::rem_off, 0);
      return (d + D.q(where::rem_off, 0)) + (czero + D.q(where::rem_off, 1));
    default: return singly(D, where::rem_off, d, 0, m);
  }
}

void run(F f, char uplo, char trans, char diag, int64_t n, const float* a, int64_t lda, float* x, int64_t incx) {
  if (n <= 0) return;
  prob P;
  P.f = f;
  P.upper = uplo == 'U' || uplo == 'u';
  P.notrans = trans == 'N' || trans == 'n';
  P.conj = !P.notrans && !(trans == 'T' || trans == 't');
  P.nonunit = diag == 'N' || diag == 'n';
  P.unit = incx == 1;
  P.n = n, P.lda = lda, P.a = a;
  const int64_t kx = incx > 0 ? 0 : (n - 1) * (-incx);
  auto at = [&](int64_t k) { return x + 2 * (kx + k * incx); };
  P.x.resize(static_cast<size_t>(n));
  for (int64_t k = 0; k < n; ++k) std::memcpy(&P.x[k], at(k), sizeof(cx));
  std::vector<cx> out(static_cast<size_t>(n));
  const int64_t r = n % 4;
  const bool x3_last = (f == F::cbwr || f == F::def) && incx != 1;
  for (int64_t i = 0; i < n; ++i) {
    cx v;
    if (P.notrans) {
      // Where the element starts: its remainder column or its group's
      // triangle row; then the products of the later columns of the sweep.
      const bool in_rem = P.upper ? i < r : i >= n - r;
      int64_t next;
      if (in_rem) {
        v = P.nonunit ? P.mul(where::rem_diag, P.A(i, i), P.x[i]) : P.x[i];
        if (P.upper)
          for (int64_t j = i + 1; j < r; ++j) v = v + P.mul(where::sweep, P.A(i, j), P.x[j]);
        else
          for (int64_t j = i - 1; j >= n - r; --j) v = v + P.mul(where::sweep, P.A(i, j), P.x[j]);
        next = P.upper ? r : n - r - 4;
      } else {
        const int64_t g = P.upper ? r + (i - r) / 4 * 4 : i / 4 * 4;
        const int k = static_cast<int>(i - g);
        auto p = [&](int l) { return P.mul(where::block, P.A(g + k, g + l), P.x[g + l], k, l); };
        const cx t = P.x[i];
        if (P.upper) {
          cx d = P.nonunit ? p(k) : t;
          if (k == 0 && !P.nonunit) {
            v = ((p(1) + p(2)) + p(3)) + t;
          } else {
            v = d;
            for (int l = k + 1; l < 4; ++l) v = v + p(l);
          }
          next = g + 4;
        } else {
          if (k == 3 && (P.nonunit || x3_last)) {
            v = ((p(2) + p(1)) + p(0)) + (P.nonunit ? p(3) : t);
          } else {
            v = P.nonunit ? p(k) : t;
            for (int l = k - 1; l >= 0; --l) v = v + p(l);
          }
          next = g - 4;
        }
      }
      if (P.upper)
        for (int64_t g = next; g < n; g += 4)
          for (int l = 0; l < 4; ++l) v = v + P.mul(where::sweep, P.A(i, g + l), P.x[g + l]);
      else
        for (int64_t g = next; g >= 0; g -= 4)
          for (int l = 3; l >= 0; --l) v = v + P.mul(where::sweep, P.A(i, g + l), P.x[g + l]);
    } else if (P.upper ? i >= r : i < n - r) {
      const int64_t g = P.upper ? r + (i - r) / 4 * 4 : i / 4 * 4;
      const int k = static_cast<int>(i - g);
      // The seed: the diagonal term, then the triangle's other rows of the
      // column moving away from the diagonal.
      auto q = [&](int l) { return P.mul(where::block, P.A(g + l, g + k), P.x[g + l], l, k); };
      cx s = P.nonunit ? q(k) : P.x[i];
      if (P.upper)
        for (int l = k - 1; l >= 0; --l) s = s + q(l);
      else
        for (int l = k + 1; l < 4; ++l) s = s + q(l);
      v = group_dot(P, g, i, s);
    } else {
      v = remainder_dot(P, i, P.nonunit ? P.mul(where::rem_diag, P.A(i, i), P.x[i]) : P.x[i]);
    }
    out[i] = v;
  }
  for (int64_t k = 0; k < n; ++k) std::memcpy(at(k), &out[k], sizeof(cx));
}

}  // namespace
}  // namespace trmv_ref_complex_impl

void ctrmv_unblocked(ctrmv_form form, char uplo, char trans, char diag, int64_t n, const float* a,
                     int64_t lda, float* x, int64_t incx) {
  trmv_ref_complex_impl::run(form, uplo, trans, diag, n, a, lda, x, incx);
}

}  // namespace ref
}  // namespace qvn
