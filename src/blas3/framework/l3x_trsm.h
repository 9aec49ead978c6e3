// Blocked TRSM of the avx2, avx512 and avx512_tkr kernel sets, every
// precision: the slot functions for the triangle (diagonal fix, triangle
// packs, kernel forwards), the four blocked drivers and the set-up's TRSM
// slots. Element offsets count elements of the precision (pairs of reals
// in the complex ones).
//
// The triangle is cut into blocks of kb rows (side L) or columns (side R).
// For each block the panels of op(A) are packed negated, their diagonals
// replaced by 1 (unit) or the reciprocal of the diagonal entry; the
// triangular kernel solves the part of B inside the block and stores the
// solution both into B and into the packed operand that carries it, and the
// GEMM kernel subtracts the solved block from the rest of B. Upper and
// lower always mean the triangle of op(A).
//
// A non-unit triangle with a subnormal diagonal entry goes whole to the
// target's safe path (which divides instead of multiplying by reciprocals
// that overflow); a missing work buffer sends the call to the unpacked slot.
#pragma once

#include <cstdint>
#include <cstring>

#include "blas3/framework/l3x_gemm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

static inline int64_t pow2_below(int64_t n) {
  int64_t g = 1;
  while (g * 2 <= n) g *= 2;
  return g;
}
// Height of the next sliver of a panel with `left` lines and full height h.
static inline int64_t sliver_height(int64_t left, int64_t h) {
  return left >= h ? h : pow2_below(left);
}

// ---- diagonal fix ---------------------------------------------------------------------------------
// One packed diagonal entry: 1 (unit), or the reciprocal of the entry of
// op(A) from its negated packed value, -1/e. The complex reciprocal is the
// precision's own form (its policy's `diag_recip`, which rewrites the pair
// in place).
template <class T, bool Unit>
static inline void diag_entry(R_of<T>* e) {
  using R = R_of<T>;
  if constexpr (Unit) {
    l3::store_scalar<E_of<T>>(e, l3::one_scalar<E_of<T>>());
  } else if constexpr (E_of<T>::complex) {
    T::diag_recip(e);
  } else {
    *e = R(-1) / *e;
  }
}

template <class T, bool Left, bool Unit>
void trsm_diag_fix(l3_matrix* pk, const int64_t* offset) {
  using R = R_of<T>;
  constexpr int64_t h = Left ? T::m_r : T::n_r, ec = E_of<T>::comps;
  const int64_t k = pk->rows;
  int64_t c = pk->cols, d = *offset;
  R* base = static_cast<R*>(pk->base);
  if (d <= -c) return;
  if (d <= -h) {
    const int64_t s = (-d / h) * h;
    d += s;
    c -= s;
    base += k * s * ec;
  }
  int64_t p = d;
  while (c > 0) {
    const int64_t g = sliver_height(c, h);
    if (p >= 0) {
      const int64_t lim = k - p < g ? k - p : g;
      for (int64_t j = 0; j < lim; ++j) diag_entry<T, Unit>(base + ((p + j) * g + j) * ec);
    }
    p += g;
    if (p >= k) return;
    base += k * g * ec;
    c -= g;
  }
}

// ---- triangle packs ---------------------------------------------------------------------------------
// Source geometry of a triangle pack: the pack routine of the stored form
// (conjugating for a conjugate-transposed complex triangle), and how far
// one line and one position lie apart in the source, in reals.
template <class T, bool Left>
struct tri_src {
  typename l3_kernel_sigs<R_of<T>>::pack* fn;
  int64_t line, pos;
  tri_src(const l3_matrix* s) {
    const bool stored_n = (s->flags & l3_flag_n) != 0;
    bool conj = false;
    if constexpr (E_of<T>::complex) conj = (s->flags & l3_flag_c) != 0;
    constexpr int64_t ec = E_of<T>::comps;
    if (Left) {
      fn = stored_n ? T::kernels.pack_a_n : T::kernels.pack_a_t;
      if constexpr (E_of<T>::complex)
        if (conj) fn = T::conj_packs.pack_a_c;
      line = (stored_n ? 1 : s->ld) * ec;
      pos = (stored_n ? s->ld : 1) * ec;
    } else {
      fn = stored_n ? T::kernels.pack_b_n : T::kernels.pack_b_t;
      if constexpr (E_of<T>::complex)
        if (conj) fn = T::conj_packs.pack_b_c;
      line = (stored_n ? s->ld : 1) * ec;
      pos = (stored_n ? 1 : s->ld) * ec;
    }
    (void)conj;
  }
};

// Upper-left form (and right-lower): lines wholly before the block in full,
// then each sliver from its diagonal position to the end of the block.
template <class T, bool Left>
void trsm_pack_from_diag(const l3_matrix* s, l3_matrix* dst, const R_of<T>* f,
                         const int64_t* offset) {
  using R = R_of<T>;
  constexpr int64_t h = Left ? T::m_r : T::n_r, ec = E_of<T>::comps;
  const int64_t k = Left ? s->cols : s->rows;
  int64_t n = Left ? s->rows : s->cols;
  dst->rows = k;
  dst->cols = n;
  int64_t d = *offset;
  const tri_src<T, Left> g(s);
  const R* src = static_cast<const R*>(s->base);
  R* out = static_cast<R*>(dst->base);
  if (d <= -h) {
    int64_t q = (-d / h) * h;
    if (q > n) q = n;
    g.fn(&k, &q, src, &s->ld, f, out);
    d += q;
    n -= q;
    out += k * q * ec;
    src += q * g.line;
  }
  const int64_t t = k - d > 0 ? (k - d + h - 1) / h * h : 0;
  int64_t left = n < t ? n : t;
  if (left <= 0 || d >= k) return;
  src += d * g.pos;
  while (left > 0) {
    const int64_t w = sliver_height(left, h);
    const int64_t depth = k - d;
    g.fn(&depth, &w, src, &s->ld, f, out + d * w * ec);
    d += w;
    if (d >= k) return;
    out += k * w * ec;
    src += w * (g.line + g.pos);
    left -= w;
  }
}

// Lower-left form (and right-upper): lines wholly before the block are
// skipped, lines wholly after it packed in full, each triangle sliver from
// position 0 up to its diagonal.
template <class T, bool Left>
void trsm_pack_to_diag(const l3_matrix* s, l3_matrix* dst, const R_of<T>* f,
                       const int64_t* offset) {
  using R = R_of<T>;
  constexpr int64_t h = Left ? T::m_r : T::n_r, ec = E_of<T>::comps;
  const int64_t k = Left ? s->cols : s->rows;
  int64_t n = Left ? s->rows : s->cols;
  dst->rows = k;
  dst->cols = n;
  int64_t d = *offset;
  const tri_src<T, Left> g(s);
  const R* src = static_cast<const R*>(s->base);
  R* out = static_cast<R*>(dst->base);
  if (d <= -h) {
    int64_t q = (-d / h) * h;
    if (q > n) q = n;
    d += q;
    n -= q;
    out += k * q * ec;
    src += q * g.line;
  }
  const int64_t t = k - d > 0 ? (k - d + h - 1) / h * h : 0;
  if (n - t > 0) {
    const int64_t rest = n - t;
    g.fn(&k, &rest, src + t * g.line, &s->ld, f, out + k * t * ec);
    n = t;
  }
  if (n <= 0 || d >= k) return;
  while (n > 0) {
    const int64_t w = sliver_height(n, h);
    // Never past the block's last position: a sliver that straddles the end
    // of the block (its order not a multiple of h) stops there.
    const int64_t depth = d + w < k ? d + w : k;
    g.fn(&depth, &w, src, &s->ld, f, out);
    if (d + w >= k) return;
    out += k * w * ec;
    src += w * g.line;
    n -= w;
    d += w;
  }
}

// ---- kernel forward ---------------------------------------------------------------------------------
template <class T, int32_t Shape>
void trsm_cb_kernel(const R_of<T>* alpha, const l3_matrix* a, const l3_matrix* b, const R_of<T>*,
                    l3_matrix* c, const int64_t* s) {
  using R = R_of<T>;
  T::kernels.trsm_kernel[Shape](&c->rows, &c->cols, &a->rows, alpha, static_cast<R*>(a->base),
                                static_cast<R*>(b->base), static_cast<R*>(c->base), c->ld, *s);
}

// ---- drivers ----------------------------------------------------------------------------------------
static inline bool is_subnormal(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return (u & 0x7FF0000000000000ull) == 0 && (u & 0x000FFFFFFFFFFFFFull) != 0;
}
static inline bool is_subnormal(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return (u & 0x7F800000u) == 0 && (u & 0x007FFFFFu) != 0;
}
static inline int64_t clamp64(int64_t x, int64_t lo, int64_t hi) {
  return x < lo ? lo : x > hi ? hi : x;
}

// Prologue of the four drivers: 0 to go on with an allocated work record
// and alpha 1, 1 when the call is finished.
template <class T>
int32_t trsm_prologue(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_work* work,
                      const set_of<T>* s, l3_work* w) {
  const int64_t m = b->rows, n = b->cols;
  if (m <= 0 || n <= 0) return 1;
  using E = E_of<T>;
  if (!(a->flags & l3_flag_unit)) {
    // A diagonal entry with a subnormal part.
    const R_of<T>* ad = static_cast<const R_of<T>*>(a->base);
    bool sub = false;
    for (int64_t i = 0; i < a->rows; ++i)
      for (int r = 0; r < E::comps; ++r) sub |= is_subnormal(ad[i * (a->ld + 1) * E::comps + r]);
    if (sub) {
      T::kernels.trsm_safe(p->side_letter, p->uplo_letter, p->transa_letter, p->diag_letter, &m,
                           &n, p->alpha, ad, &a->ld, static_cast<R_of<T>*>(b->base), &b->ld);
      return 1;
    }
  }
  if (work) *w = *work;
  else if (p->side == l3_side_left) trsm_block_setup<T>(p->side, a, b, &s->params, w);
  else trsm_block_setup<T>(p->side, b, a, &s->params, w);
  w->alloc(w);
  if (alloc_failed(w->buffer, l3_op_name<E>(l3_op_trsm))) {
    s->nopack(p, a, b, nullptr);
    return 1;
  }
  if (!is_one<E>(p->alpha)) {
    s->scale(b, p->alpha);
    if (is_zero<E>(p->alpha)) {
      w->release(w);
      return 1;
    }
    l3::store_scalar<E>(p->alpha, l3::one_scalar<E>());
  }
  return 0;
}

static inline l3_matrix packed_at(const l3_matrix& pk, int64_t depth, int64_t pos, int64_t cols) {
  l3_matrix r = pk;
  r.rows = depth;
  r.base = r.elem_addr(0, pos, &r);
  r.cols = cols;
  return r;
}

// Side L: Upper sweeps the triangle from the bottom (back substitution),
// lower from the top.
template <class T, bool Upper>
int64_t trsm_blocked_left(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix*,
                          l3_work* work, const set_of<T>* s) {
  l3_work w;
  if (trsm_prologue<T>(p, a, b, work, s, &w)) return 0;
  const auto one_s = l3::one_scalar<E_of<T>>(), minus_one_s = l3::minus_one_scalar<E_of<T>>();
  const R_of<T>* one = one_s.v;
  const R_of<T>* minus_one = minus_one_s.v;
  const int64_t m = b->rows, n = b->cols, mr = s->params.m_r > 0 ? s->params.m_r : 1;
  const int64_t kb = w.kb, mb = w.mb, nb = w.nb;
  const int64_t nb1 = n < nb ? n : nb;
  const bool one_col_block = nb1 == n;
  auto pack_b_block = [&](int64_t k0, int64_t k1, int64_t j0, int64_t j1) {
    const l3_matrix src = l3_block(*b, k0, j0, k1 - k0, j1 - j0);
    l3_matrix pb = w.packed_b;
    s->pack_b(&src, &pb, one, nullptr);
  };
  auto block = [&](int64_t k0, int64_t k1) {
    const int64_t depth = k1 - k0;
    l3_matrix pb = w.packed_b;
    pb.rows = depth;
    pb.cols = nb1;
    // One row group [g0, g1).
    auto group = [&](int64_t g0, int64_t g1, bool first) {
      if (!first) pack_b_block(k0, k1, 0, nb1);
      auto micro = [&](int64_t r0, int64_t r1) {
        const int64_t p0 = one_col_block ? 0 : r0 - g0;
        const l3_matrix panel = l3_block(*a, r0, k0, r1 - r0, depth);
        const int64_t d = r0 - k0;
        l3_matrix pa = packed_at(w.packed_a, depth, p0, r1 - r0);
        s->pack_a(&panel, &pa, minus_one, &d);
        s->diag_fix(&pa, &d);
        if (Upper) {
          const int64_t in = clamp64(r1 - k0, 0, r1 - r0), out = (r1 - r0) - in;
          if (in > 0) {
            l3_matrix pai = packed_at(w.packed_a, depth, p0 + out, in);
            l3_matrix c = l3_block(*b, r1 - in, 0, in, nb1);
            const int64_t sv = k1 - r1 > 0 ? k1 - r1 : 0;
            s->tri_kernel(one, &pai, &pb, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pao = packed_at(w.packed_a, depth, p0, out);
            l3_matrix c = l3_block(*b, r0, 0, out, nb1);
            s->kernel(one, &pao, &pb, one, &c, nullptr);
          }
        } else {
          const int64_t in = clamp64(k1 - r0, 0, r1 - r0), out = (r1 - r0) - in;
          if (in > 0) {
            l3_matrix pai = packed_at(w.packed_a, depth, p0, in);
            l3_matrix c = l3_block(*b, r0, 0, in, nb1);
            const int64_t sv = r0 - k0 > 0 ? r0 - k0 : 0;
            s->tri_kernel(one, &pai, &pb, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pao = packed_at(w.packed_a, depth, p0 + in, out);
            l3_matrix c = l3_block(*b, r0 + in, 0, out, nb1);
            s->kernel(one, &pao, &pb, one, &c, nullptr);
          }
        }
      };
      if (Upper) {
        int64_t r1 = g1;
        int64_t first_h = first ? (k1 % mr ? k1 % mr : mr) : mr;
        while (r1 > g0) {
          int64_t r0 = r1 - first_h;
          if (r0 < g0) r0 = g0;
          micro(r0, r1);
          r1 = r0;
          first_h = mr;
        }
      } else {
        for (int64_t r0 = g0; r0 < g1; r0 += mr) micro(r0, r0 + mr < g1 ? r0 + mr : g1);
      }
      for (int64_t j0 = nb1; j0 < n; j0 += nb) {
        const int64_t j1 = j0 + nb < n ? j0 + nb : n;
        l3_matrix pbj = w.packed_b;
        pbj.rows = depth;
        pbj.cols = j1 - j0;
        if (!first) pack_b_block(k0, k1, j0, j1);
        if (Upper) {
          const int64_t in = clamp64(g1 - k0, 0, g1 - g0), out = (g1 - g0) - in;
          if (in > 0) {
            l3_matrix pai = packed_at(w.packed_a, depth, out, in);
            l3_matrix c = l3_block(*b, g1 - in, j0, in, j1 - j0);
            const int64_t sv = k1 - g1 > 0 ? k1 - g1 : 0;
            s->tri_kernel(one, &pai, &pbj, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pao = packed_at(w.packed_a, depth, 0, out);
            l3_matrix c = l3_block(*b, g0, j0, out, j1 - j0);
            s->kernel(one, &pao, &pbj, one, &c, nullptr);
          }
        } else {
          const int64_t in = clamp64(k1 - g0, 0, g1 - g0), out = (g1 - g0) - in;
          if (in > 0) {
            l3_matrix pai = packed_at(w.packed_a, depth, 0, in);
            l3_matrix c = l3_block(*b, g0, j0, in, j1 - j0);
            const int64_t sv = g0 - k0 > 0 ? g0 - k0 : 0;
            s->tri_kernel(one, &pai, &pbj, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pao = packed_at(w.packed_a, depth, in, out);
            l3_matrix c = l3_block(*b, g0 + in, j0, out, j1 - j0);
            s->kernel(one, &pao, &pbj, one, &c, nullptr);
          }
        }
      }
    };
    if (Upper) {
      int64_t g1 = k1;
      int64_t first_rows = k1 % mb ? k1 % mb : mb;
      bool first = true;
      while (g1 > 0) {
        const int64_t g0 = g1 - first_rows > 0 ? g1 - first_rows : 0;
        group(g0, g1, first);
        g1 = g0;
        first_rows = mb;
        first = false;
      }
    } else {
      for (int64_t g0 = k0; g0 < m; g0 += mb) group(g0, g0 + mb < m ? g0 + mb : m, g0 == k0);
    }
  };
  if (Upper) {
    int64_t k1 = m;
    int64_t first = m % kb ? m % kb : kb;
    while (k1 > 0) {
      const int64_t k0 = k1 - first > 0 ? k1 - first : 0;
      block(k0, k1);
      k1 = k0;
      first = kb;
    }
  } else {
    for (int64_t k0 = 0; k0 < m; k0 += kb) block(k0, k0 + kb < m ? k0 + kb : m);
  }
  // The buffer was obtained into the driver's own record (a caller's
  // record is copied), so the driver gives it back in either case.
  w.release(&w);
  return 0;
}

// Side R: Upper sweeps the columns from the left, lower from the right.
template <class T, bool Upper>
int64_t trsm_blocked_right(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix*,
                           l3_work* work, const set_of<T>* s) {
  l3_work w;
  if (trsm_prologue<T>(p, a, b, work, s, &w)) return 0;
  const auto one_s = l3::one_scalar<E_of<T>>(), minus_one_s = l3::minus_one_scalar<E_of<T>>();
  const R_of<T>* one = one_s.v;
  const R_of<T>* minus_one = minus_one_s.v;
  const int64_t m = b->rows, n = b->cols;
  const int64_t kb = w.kb, mb = w.mb, nb = w.nb;
  auto block = [&](int64_t k0, int64_t k1) {
    const int64_t depth = k1 - k0;
    for (int64_t i0 = 0; i0 < m; i0 += mb) {
      const int64_t i1 = i0 + mb < m ? i0 + mb : m;
      l3_matrix pa = packed_at(w.packed_a, depth, 0, i1 - i0);
      auto col = [&](int64_t j0, int64_t j1) {
        const l3_matrix blk = l3_block(*a, k0, j0, depth, j1 - j0);
        const int64_t d = j0 - k0;
        l3_matrix pb = w.packed_b;
        s->pack_b(&blk, &pb, minus_one, &d);
        s->diag_fix(&pb, &d);
        if (Upper) {
          const int64_t in = clamp64(k1 - j0, 0, j1 - j0), out = (j1 - j0) - in;
          if (in > 0) {
            l3_matrix pbi = packed_at(w.packed_b, depth, 0, in);
            l3_matrix c = l3_block(*b, i0, j0, i1 - i0, in);
            const int64_t sv = j0 - k0 > 0 ? j0 - k0 : 0;
            s->tri_kernel(one, &pa, &pbi, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pbo = packed_at(w.packed_b, depth, in, out);
            l3_matrix c = l3_block(*b, i0, j0 + in, i1 - i0, out);
            s->kernel(one, &pa, &pbo, one, &c, nullptr);
          }
        } else {
          const int64_t in = clamp64(j1 - k0, 0, j1 - j0), out = (j1 - j0) - in;
          if (in > 0) {
            l3_matrix pbi = packed_at(w.packed_b, depth, out, in);
            l3_matrix c = l3_block(*b, i0, j1 - in, i1 - i0, in);
            const int64_t sv = k1 - j1 > 0 ? k1 - j1 : 0;
            s->tri_kernel(one, &pa, &pbi, one, &c, &sv);
          }
          if (out > 0) {
            l3_matrix pbo = packed_at(w.packed_b, depth, 0, out);
            l3_matrix c = l3_block(*b, i0, j0, i1 - i0, out);
            s->kernel(one, &pa, &pbo, one, &c, nullptr);
          }
        }
      };
      if (Upper) {
        for (int64_t j0 = k0; j0 < n; j0 += nb) col(j0, j0 + nb < n ? j0 + nb : n);
      } else {
        int64_t j1 = k1;
        int64_t first = k1 % nb ? k1 % nb : nb;
        while (j1 > 0) {
          const int64_t j0 = j1 - first > 0 ? j1 - first : 0;
          col(j0, j1);
          j1 = j0;
          first = nb;
        }
      }
    }
  };
  if (Upper) {
    for (int64_t k0 = 0; k0 < n; k0 += kb) block(k0, k0 + kb < n ? k0 + kb : n);
  } else {
    int64_t k1 = n;
    int64_t first = n % kb ? n % kb : kb;
    while (k1 > 0) {
      const int64_t k0 = k1 - first > 0 ? k1 - first : 0;
      block(k0, k1);
      k1 = k0;
      first = kb;
    }
  }
  w.release(&w);
  return 0;
}

}  // namespace l3x
QVN_TARGET_NS_END
