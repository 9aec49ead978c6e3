// The scalar reference programs of the CTRSV diagonal-block kernels, written
// from the arithmetic each target fixes: the rounding of every complex
// product (plain: four rounded products; F1 and F2: one fused step per part,
// differing in which product of the imaginary part is rounded first), the
// lists of rows each sum runs over, which lane every row joins, how the
// lanes are folded, and the double-precision division by the diagonal.
#include <cmath>
#include <cstdint>
#include <vector>

#include "blas2/trsv/trsv.h"
#include "simd/reference.h"

namespace qvn {
namespace ref {

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ctrsv_ref_impl {
namespace {

using form = ctrsv_form;

struct cx {
  float r, i;
};

cx cadd(cx a, cx b) { return {a.r + b.r, a.i + b.i}; }

enum class pf { plain, f1, f2 };

// t = a*v in the given form; a is the matrix element, already conjugated
// where the operation asks for it.
cx prod(pf f, cx a, cx v) {
  switch (f) {
    case pf::plain:
      return {a.r * v.r - a.i * v.i, a.r * v.i + a.i * v.r};
    case pf::f1:
      return {fused(a.r, v.r, -(a.i * v.i)), fused(a.i, v.r, a.r * v.i)};
    case pf::f2:
    default:
      return {fused(a.r, v.r, -(a.i * v.i)), fused(a.r, v.i, a.i * v.r)};
  }
}
cx msub(pf f, cx s, cx a, cx v) {
  const cx t = prod(f, a, v);
  return {s.r - t.r, s.i - t.i};
}

// s / d in double precision, rounded once per part.
cx cdiv(cx s, cx d) {
  const double dr = d.r, di = d.i, sr = s.r, si = s.i;
  const double den = dr * dr + di * di;
  const double qr = (dr * sr + di * si) / den;
  const double qi = (dr * si - di * sr) / den;
  return {static_cast<float>(qr), static_cast<float>(qi)};
}

struct blk {
  int64_t nb, lda, incx, xoff;
  const float* a;
  float* x;
  bool conj;
  // Rows and columns from 0.
  cx A(int64_t i, int64_t j) const {
    const float* p = a + 2 * (i + j * lda);
    return {p[0], conj ? -p[1] : p[1]};
  }
  const void* Ap(int64_t i, int64_t j) const { return a + 2 * (i + j * lda); }
  float* Xp(int64_t i) const { return x + 2 * (xoff + i * incx); }
  cx X(int64_t i) const { return {Xp(i)[0], Xp(i)[1]}; }
  void setX(int64_t i, cx v) const { Xp(i)[0] = v.r, Xp(i)[1] = v.i; }
};

void finish(const blk& b, int64_t j, cx s, bool unit) {
  b.setX(j, unit ? s : cdiv(s, b.A(j, j)));
}

using list = std::vector<int64_t>;

// Position p of a list on column c, subtracted from s.
cx one(const blk& b, pf f, cx s, int64_t c, const list& L, int64_t p) {
  return msub(f, s, b.A(L[p], c), b.X(L[p]));
}

// ---- the two-lane schemes (plain products) --------------------------------

// Stage 1 (steps of 8 positions, even positions in lane 0 and odd ones in
// lane 1), stage 2 (pairs) and stage 3 (a last position), from `from`.
cx l2(const blk& b, cx s, int64_t c, const list& L, int64_t from) {
  const int64_t n = static_cast<int64_t>(L.size());
  int64_t p = from;
  if (n - p >= 8) {
    cx l0 = s, l1 = {0, 0};
    const int64_t e = p + ((n - p) & ~int64_t(7));
    for (; p < e; p += 2) {
      l0 = one(b, pf::plain, l0, c, L, p);
      l1 = one(b, pf::plain, l1, c, L, p + 1);
    }
    s = cadd(l0, l1);
  }
  if (n - p >= 2) {
    cx l0 = s, l1 = {0, 0};
    const int64_t e = p + ((n - p) & ~int64_t(1));
    for (; p < e; p += 2) {
      l0 = one(b, pf::plain, l0, c, L, p);
      l1 = one(b, pf::plain, l1, c, L, p + 1);
    }
    s = cadd(l0, l1);
  }
  if (p < n) s = one(b, pf::plain, s, c, L, p);
  return s;
}

int64_t peel_of(const void* addr, int64_t count, int64_t need) {
  const uintptr_t ad = reinterpret_cast<uintptr_t>(addr);
  if (count < need || ad % 8 != 0) return -1;
  const int64_t peel = ad % 16 == 0 ? 0 : 1;
  return count < peel + need ? -1 : peel;
}

// L2 with the alignment step on addr.
cx l2a(const blk& b, cx s, int64_t c, const list& L, const void* addr) {
  const int64_t n = static_cast<int64_t>(L.size());
  const int64_t peel = peel_of(addr, n, 8);
  if (peel < 0) {
    for (int64_t p = 0; p < n; ++p) s = one(b, pf::plain, s, c, L, p);
    return s;
  }
  for (int64_t p = 0; p < peel; ++p) s = one(b, pf::plain, s, c, L, p);
  const int64_t e = n - ((n - peel) % 8);
  cx l0 = s, l1 = {0, 0};
  for (int64_t p = peel; p < e; p += 2) {
    l0 = one(b, pf::plain, l0, c, L, p);
    l1 = one(b, pf::plain, l1, c, L, p + 1);
  }
  s = cadd(l0, l1);
  return l2(b, s, c, L, e);
}

// P4 over the shared list of a pair (columns c0, c1); peel < 0 means all
// positions one at a time, else that many single positions first.
void p4(const blk& b, cx& s0, cx& s1, int64_t c0, int64_t c1, const list& L, int64_t peel) {
  const int64_t n = static_cast<int64_t>(L.size());
  if (peel < 0) {
    for (int64_t p = 0; p < n; ++p) {
      s0 = one(b, pf::plain, s0, c0, L, p);
      s1 = one(b, pf::plain, s1, c1, L, p);
    }
    return;
  }
  for (int64_t p = 0; p < peel; ++p) {
    s0 = one(b, pf::plain, s0, c0, L, p);
    s1 = one(b, pf::plain, s1, c1, L, p);
  }
  const int64_t e = n - ((n - peel) % 4);
  cx a0 = s0, a1 = {0, 0}, b0 = s1, b1 = {0, 0};
  for (int64_t p = peel; p < e; p += 2) {
    a0 = one(b, pf::plain, a0, c0, L, p);
    a1 = one(b, pf::plain, a1, c0, L, p + 1);
    b0 = one(b, pf::plain, b0, c1, L, p);
    b1 = one(b, pf::plain, b1, c1, L, p + 1);
  }
  s0 = cadd(a0, a1);
  s1 = cadd(b0, b1);
  for (int64_t p = e; p < n; ++p) {
    s0 = one(b, pf::plain, s0, c0, L, p);
    s1 = one(b, pf::plain, s1, c1, L, p);
  }
}

// ---- the four-lane schemes --------------------------------------------------

// Lane p mod 4 over the first count & ~7 positions, then single positions.
cx l4(const blk& b, pf fv, pf fs, cx s, int64_t c, const list& L) {
  const int64_t n = static_cast<int64_t>(L.size()), e = n & ~int64_t(7);
  if (e > 0) {
    cx l[4] = {s, {0, 0}, {0, 0}, {0, 0}};
    for (int64_t p = 0; p < e; ++p) l[p % 4] = one(b, fv, l[p % 4], c, L, p);
    s = cadd(cadd(l[0], l[2]), cadd(l[1], l[3]));
  }
  for (int64_t p = e; p < n; ++p) s = one(b, fs, s, c, L, p);
  return s;
}

cx s4(const blk& b, pf f, cx s, int64_t c, const list& L) {
  const int64_t n = static_cast<int64_t>(L.size()), g = n / 4;
  if (g > 0) {
    cx a[4] = {s, {0, 0}, {0, 0}, {0, 0}};
    for (int64_t p = 0; p < 4 * g; ++p) a[p % 4] = one(b, f, a[p % 4], c, L, p);
    s = cadd(cadd(cadd(a[0], a[1]), a[2]), a[3]);
  }
  for (int64_t p = 4 * g; p < n; ++p) s = one(b, f, s, c, L, p);
  return s;
}

// ---- the 8-lane sums of the AVX-512 targets -------------------------------

cx fold8(const cx* l) {
  return cadd(cadd(cadd(l[0], l[4]), cadd(l[2], l[6])), cadd(cadd(l[1], l[5]), cadd(l[3], l[7])));
}

// One column's sum over L from +0: lane p mod 8; rows in whole 16-row steps
// with form fstep, the rest (partial vectors) with form fpart. With two
// accumulators the second half of each step goes to the second one, and the
// two are added lane by lane before the fold.
cx zsum(const blk& b, int64_t c, const list& L, pf fstep, pf fpart, bool two) {
  const int64_t n = static_cast<int64_t>(L.size()), e = n & ~int64_t(15);
  cx p1[8] = {}, p2[8] = {};
  for (int64_t p = 0; p < n; ++p) {
    const pf f = p < e ? fstep : fpart;
    cx* acc = (two && p < e && p % 16 >= 8) ? p2 : p1;
    acc[p % 8] = one(b, f, acc[p % 8], c, L, p);
  }
  if (two)
    for (int k = 0; k < 8; ++k) p1[k] = cadd(p1[k], p2[k]);
  return fold8(p1);
}

// Lead factor A(i, j): form F2 on (A, x); lead factor x_i: form F1 on (A, x).
const pf lead_a = pf::f2, lead_x = pf::f1;

// ---- op N -------------------------------------------------------------------

void op_n(const blk& b, form fm, bool upper, bool unit) {
  const int64_t nb = b.nb;
  const bool unit_stride = b.incx == 1;
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = upper ? nb - 1 - c : c;
    if (!unit) b.setX(j, cdiv(b.X(j), b.A(j, j)));
    const cx y = b.X(j);
    const int64_t count = upper ? j : nb - 1 - j;
    // Rows from the diagonal outwards: q-th row away from it.
    for (int64_t q = 0; q < count; ++q) {
      const int64_t i = upper ? j - 1 - q : j + 1 + q;
      pf f = pf::plain;
      if (fm == form::avx2 || fm == form::avx512 || fm == form::avx512_tkr) {
        if (unit_stride)
          f = fm == form::avx2 ? pf::f1 : pf::f2;
        else
          f = q < (count & ~int64_t(3)) ? pf::f2 : pf::f1;
      }
      b.setX(i, msub(f, b.X(i), b.A(i, j), y));
    }
  }
}

// ---- op T and C -------------------------------------------------------------

list rows_up(int64_t from, int64_t to) {  // ascending, inclusive
  list L;
  for (int64_t i = from; i <= to; ++i) L.push_back(i);
  return L;
}
list rows_down(int64_t from, int64_t to) {  // descending, inclusive
  list L;
  for (int64_t i = from; i >= to; --i) L.push_back(i);
  return L;
}

void op_t_unit_stride(const blk& b, form fm, bool upper, bool unit, bool conj) {
  const int64_t nb = b.nb;
  int64_t c = 0;
  for (; c + 1 < nb; c += 2) {
    const int64_t j = upper ? c : nb - 1 - c, jp = upper ? j + 1 : j - 1;
    const list L = upper ? rows_up(0, j - 1) : rows_up(j + 1, nb - 1);
    cx s0 = b.X(j), s1 = b.X(jp);
    pf fcouple = pf::plain;
    switch (fm) {
      case form::def_mc: {
        const int64_t peel = L.empty() ? -1 : peel_of(b.Ap(L[0], jp), L.size(), 4);
        p4(b, s0, s1, j, jp, L, peel);
        break;
      }
      case form::cbwr:
        p4(b, s0, s1, j, jp, L, L.size() < 4 ? -1 : 0);
        break;
      case form::avx:
      case form::avx2: {
        const pf fv = fm == form::avx ? pf::plain : (conj ? pf::f1 : pf::f2);
        const pf fs = fm == form::avx ? pf::plain : pf::f2;
        s0 = l4(b, fv, fs, s0, j, L);
        s1 = l4(b, fv, fs, s1, jp, L);
        fcouple = fm == form::avx ? pf::plain : pf::f1;
        break;
      }
      default: {  // avx512, avx512_tkr
        if (!L.empty()) {
          const pf fstep = conj ? lead_x : lead_a;
          const bool two = fm == form::avx512_tkr;
          s0 = cadd(s0, zsum(b, j, L, fstep, lead_a, two));
          s1 = cadd(s1, zsum(b, jp, L, fstep, lead_a, two));
        }
        fcouple = lead_x;
      }
    }
    finish(b, j, s0, unit);
    s1 = msub(fcouple, s1, b.A(j, jp), b.X(j));
    finish(b, jp, s1, unit);
  }
  if (c < nb) {  // the lone column
    const int64_t j = upper ? nb - 1 : 0;
    const list L = upper ? rows_up(0, nb - 2) : rows_up(1, nb - 1);
    cx s = b.X(j);
    switch (fm) {
      case form::def_mc:
        s = l2a(b, s, j, L, L.empty() ? nullptr : b.Xp(L[0]));
        break;
      case form::cbwr:
        s = l2(b, s, j, L, 0);
        break;
      case form::avx:
        s = l4(b, pf::plain, pf::plain, s, j, L);
        break;
      case form::avx2:
        s = l4(b, pf::f1, pf::f1, s, j, L);
        break;
      default:
        if (!L.empty()) s = cadd(s, zsum(b, j, L, lead_x, lead_x, fm == form::avx512_tkr));
    }
    finish(b, j, s, unit);
  }
}

void op_t_general(const blk& b, form fm, bool upper, bool unit, bool conj) {
  const int64_t nb = b.nb;
  for (int64_t c = 0; c < nb; ++c) {
    const int64_t j = upper ? c : nb - 1 - c;
    // Upper: rows 0..j-1 ascending; lower: from the bottom up to j+1.
    const list L = upper ? rows_up(0, j - 1) : rows_down(nb - 1, j + 1);
    const int64_t n = static_cast<int64_t>(L.size());
    cx s = b.X(j);
    switch (fm) {
      case form::def_mc:
        s = upper ? l2a(b, s, j, L, b.Ap(0, j)) : l2(b, s, j, L, 0);
        break;
      case form::cbwr:
        s = l2(b, s, j, L, 0);
        break;
      case form::avx:
        s = (upper || conj) ? l4(b, pf::plain, pf::plain, s, j, L) : l2(b, s, j, L, 0);
        break;
      case form::avx2:
        s = (upper || conj) ? l4(b, pf::f2, pf::f2, s, j, L) : s4(b, pf::f2, s, j, L);
        break;
      default: {
        if (upper && fm == form::avx512_tkr) {
          // Gathered: 16-row steps into two accumulators, the rest into the
          // first; lead factor A (conjugated for C).
          if (n > 0) s = cadd(zsum(b, j, L, lead_a, lead_a, true), s);
        } else if (!conj) {
          // Four single accumulators, groups of 4 from the far end.
          const int64_t g = n / 4;
          if (g > 0) {
            cx a[4] = {s, {0, 0}, {0, 0}, {0, 0}};
            for (int64_t p = 0; p < 4 * g; ++p) a[p % 4] = one(b, lead_a, a[p % 4], j, L, p);
            s = cadd(cadd(cadd(a[0], a[1]), a[2]), a[3]);
          }
          for (int64_t p = 4 * g; p < n; ++p) s = one(b, lead_a, s, j, L, p);
        } else if (upper) {
          // Two lanes from +0, 8 rows per step (row parity picks the lane),
          // lead factor x_i; then the rest with lead factor conj A.
          const int64_t e = n & ~int64_t(7);
          if (e > 0) {
            cx l[2] = {};
            for (int64_t p = 0; p < e; ++p) l[p % 2] = one(b, lead_x, l[p % 2], j, L, p);
            s = cadd(cadd(l[0], l[1]), s);
          }
          for (int64_t p = e; p < n; ++p) s = one(b, lead_a, s, j, L, p);
        } else {
          // Four lanes from +0 over 8-row steps from the bottom (lane k the
          // k-th row of a quad), lead factor conj A; the many-core kernels
          // take the rows left over before adding the lanes.
          const int64_t e = n & ~int64_t(7);
          cx l[4] = {};
          for (int64_t p = 0; p < e; ++p) l[p % 4] = one(b, lead_a, l[p % 4], j, L, p);
          const cx sum = cadd(cadd(l[0], l[2]), cadd(l[1], l[3]));
          if (fm == form::avx512_tkr) {
            for (int64_t p = e; p < n; ++p) s = one(b, lead_a, s, j, L, p);
            if (n > 0) s = cadd(sum, s);
          } else {
            if (e > 0) s = cadd(sum, s);
            for (int64_t p = e; p < n; ++p) s = one(b, lead_a, s, j, L, p);
          }
        }
      }
    }
    finish(b, j, s, unit);
  }
}

}  // namespace
}  // namespace ctrsv_ref_impl

void ctrsv_diag_ref(ctrsv_form fm, int op, bool upper, bool unit, int64_t nb, const float* a,
                    int64_t lda, float* x, int64_t incx) {
  using namespace ctrsv_ref_impl;
  if (nb <= 0) return;
  blk b{nb, lda, incx, 0, a, x, op == 2};
  if (op == 0) {
    op_n(b, fm, upper, unit);
    return;
  }
  if (upper && incx <= 0) {
    b.xoff = (1 - nb) * incx;
    op_t_general(b, fm, upper, unit, op == 2);
  } else if (incx == 1) {
    op_t_unit_stride(b, fm, upper, unit, op == 2);
  } else {
    op_t_general(b, fm, upper, unit, op == 2);
  }
}

}  // namespace ref
}  // namespace qvn
