// Blocked TRMM of the avx2, avx512 and avx512_tkr kernel sets, every
// precision: the four drivers and the triangular-kernel forwards. B := op(A)*B (side L) or
// B*op(A) (side R) in place: the triangle is cut into chunks; the part of B
// a chunk multiplies is packed (unchanged values: every sweep order below
// writes a row or column of B only after the last chunk that reads it), the
// GEMM kernel adds the full product into rows or columns of B wholly beside
// the chunk and the triangular kernel stores the product into those it
// covers. With a unit diagonal the packed diagonal is overwritten by 1, so
// A's stored diagonal is never used. The triangle packs and the unit
// diagonal fix are those of the TRSM drivers (l3x_trsm.h), with factor 1.
#pragma once

#include <cstdint>

#include "blas3/framework/l3x_trsm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

template <class T, int32_t Shape>
void trmm_cb_kernel(const R_of<T>* alpha, const l3_matrix* a, const l3_matrix* b, const R_of<T>*,
                    l3_matrix* c, const int64_t* d) {
  using R = R_of<T>;
  T::kernels.trmm_kernel[Shape](&c->rows, &c->cols, &a->rows, alpha,
                                static_cast<const R*>(a->base), static_cast<const R*>(b->base),
                                static_cast<R*>(c->base), c->ld, *d);
}

static inline int64_t clamp_h(int64_t x, int64_t h) { return x < 0 ? 0 : x > h ? h : x; }

// Prologue: 0 to go on with a work record holding a buffer and alpha 1.
template <class T>
int32_t trmm_prologue(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_work* work,
                      const set_of<T>* s, l3_work* w) {
  const int64_t m = b->rows, n = b->cols;
  if (m < 1 || n < 1) return 1;
  if (work) {
    *w = *work;
  } else if (p->side == l3_side_left) {
    block_setup<T>(a, b, &s->params, w);
    const int64_t mr = s->params.m_r > 0 ? s->params.m_r : 1;
    // A narrow B: the chunk height follows N.
    w->kb = up_to(n < T::trmm_n_limit ? n : w->kb, mr);
  } else {
    block_setup<T>(b, a, &s->params, w);
    w->kb = up_to(w->kb, s->params.n_r > 0 ? s->params.n_r : 1);
  }
  w->alloc(w);
  using E = E_of<T>;
  if (alloc_failed(w->buffer, l3_op_name<E>(l3_op_trmm))) {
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

template <class T, bool Upper>
int64_t trmm_blocked_left(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix*, l3_work* work,
                          const set_of<T>* s) {
  l3_work w;
  if (trmm_prologue<T>(p, a, b, work, s, &w)) return 0;
  const auto one_s = l3::one_scalar<E_of<T>>();
  const R_of<T>* one = one_s.v;
  const bool unit = (a->flags & l3_flag_unit) != 0;
  const int64_t m = b->rows, n = b->cols, mr = s->params.m_r > 0 ? s->params.m_r : 1;
  const int64_t kb = w.kb > 0 ? w.kb : 1, mb = w.mb > 0 ? w.mb : 1, nb = w.nb > 0 ? w.nb : 1;
  const int64_t w0 = nb < n ? nb : n;
  auto pack_b_block = [&](int64_t c0, int64_t c1, int64_t j0, int64_t j1) {
    const l3_matrix src = l3_block(*b, c0, j0, c1 - c0, j1 - j0);
    l3_matrix pb = w.packed_b;
    s->pack_b(&src, &pb, one, nullptr);
    return pb;
  };
  auto sliver = [&](int64_t c0, int64_t c1, int64_t r0, int64_t s0, int64_t h,
                    const l3_matrix& pb) {
    const int64_t kc = c1 - c0, d = s0 - c0;
    const l3_matrix src = l3_block(*a, s0, c0, h, kc);
    l3_matrix pa = packed_at(w.packed_a, kc, s0 - r0, h);
    s->pack_a(&src, &pa, one, &d);
    if (unit) s->diag_fix(&pa, &d);
    const int64_t dz = d > 0 ? d : 0;
    if (Upper) {
      const int64_t f = clamp_h(-d, h);
      if (f > 0) {
        l3_matrix pf = packed_at(w.packed_a, kc, s0 - r0, f);
        l3_matrix c = l3_block(*b, s0, 0, f, w0);
        s->kernel(one, &pf, &pb, one, &c, nullptr);
      }
      if (h - f > 0) {
        l3_matrix pt = packed_at(w.packed_a, kc, s0 - r0 + f, h - f);
        l3_matrix c = l3_block(*b, s0 + f, 0, h - f, w0);
        s->tri_kernel(one, &pt, &pb, one, &c, &dz);
      }
    } else {
      const int64_t f = clamp_h(s0 + h - c1, h), t = h - f;
      if (t > 0) {
        l3_matrix pt = packed_at(w.packed_a, kc, s0 - r0, t);
        l3_matrix c = l3_block(*b, s0, 0, t, w0);
        s->tri_kernel(one, &pt, &pb, one, &c, &dz);
      }
      if (f > 0) {
        l3_matrix pf = packed_at(w.packed_a, kc, s0 - r0 + t, f);
        l3_matrix c = l3_block(*b, s0 + t, 0, f, w0);
        s->kernel(one, &pf, &pb, one, &c, nullptr);
      }
    }
  };
  auto row_block = [&](int64_t c0, int64_t c1, int64_t r0, int64_t r1) {
    const int64_t kc = c1 - c0, mc = r1 - r0;
    const l3_matrix pb = pack_b_block(c0, c1, 0, w0);
    if (Upper) {
      for (int64_t s0 = r0; s0 < r1; s0 += mr) sliver(c0, c1, r0, s0, r1 - s0 < mr ? r1 - s0 : mr, pb);
    } else {
      int64_t s1 = r1, h = mc % mr ? mc % mr : mr;
      while (s1 > r0) {
        const int64_t s0 = s1 - h > r0 ? s1 - h : r0;
        sliver(c0, c1, r0, s0, s1 - s0, pb);
        s1 = s0;
        h = mr;
      }
    }
    for (int64_t j = w0; j < n; j += nb) {
      const int64_t wd = nb < n - j ? nb : n - j;
      const l3_matrix pbj = pack_b_block(c0, c1, j, j + wd);
      const int64_t dz = r0 - c0 > 0 ? r0 - c0 : 0;
      if (Upper) {
        const int64_t f = clamp_h(c0 - r0, mc);
        if (f > 0) {
          l3_matrix pf = packed_at(w.packed_a, kc, 0, f);
          l3_matrix c = l3_block(*b, r0, j, f, wd);
          s->kernel(one, &pf, &pbj, one, &c, nullptr);
        }
        if (mc - f > 0) {
          l3_matrix pt = packed_at(w.packed_a, kc, f, mc - f);
          l3_matrix c = l3_block(*b, r0 + f, j, mc - f, wd);
          s->tri_kernel(one, &pt, &pbj, one, &c, &dz);
        }
      } else {
        const int64_t f = clamp_h(r1 - c1, mc), t = mc - f;
        if (t > 0) {
          l3_matrix pt = packed_at(w.packed_a, kc, 0, t);
          l3_matrix c = l3_block(*b, r0, j, t, wd);
          s->tri_kernel(one, &pt, &pbj, one, &c, &dz);
        }
        if (f > 0) {
          l3_matrix pf = packed_at(w.packed_a, kc, t, f);
          l3_matrix c = l3_block(*b, r0 + t, j, f, wd);
          s->kernel(one, &pf, &pbj, one, &c, nullptr);
        }
      }
    }
  };
  if (Upper) {
    for (int64_t c0 = 0; c0 < m; c0 += kb) {
      const int64_t c1 = c0 + kb < m ? c0 + kb : m;
      for (int64_t r0 = 0; r0 < c1; r0 += mb) row_block(c0, c1, r0, r0 + mb < c1 ? r0 + mb : c1);
    }
  } else {
    int64_t c1 = m, kc = m % kb ? m % kb : kb;
    while (c1 > 0) {
      const int64_t c0 = c1 - kc > 0 ? c1 - kc : 0;
      int64_t r1 = m, h = (m - c0) % mb ? (m - c0) % mb : mb;
      while (r1 > c0) {
        const int64_t r0 = r1 - h > c0 ? r1 - h : c0;
        row_block(c0, c1, r0, r1);
        r1 = r0;
        h = mb;
      }
      c1 = c0;
      kc = kb;
    }
  }
  // The buffer went into the driver's own record in either case.
  w.release(&w);
  return 0;
}

template <class T, bool Upper>
int64_t trmm_blocked_right(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix*,
                           l3_work* work, const set_of<T>* s) {
  l3_work w;
  if (trmm_prologue<T>(p, a, b, work, s, &w)) return 0;
  const auto one_s = l3::one_scalar<E_of<T>>();
  const R_of<T>* one = one_s.v;
  const bool unit = (a->flags & l3_flag_unit) != 0;
  const int64_t m = b->rows, n = b->cols;
  const int64_t kb = w.kb > 0 ? w.kb : 1, mb = w.mb > 0 ? w.mb : 1, nb = w.nb > 0 ? w.nb : 1;
  auto col_block = [&](int64_t c0, int64_t c1, int64_t r0, int64_t rows, const l3_matrix& pa,
                       int64_t v, int64_t wd) {
    const int64_t kc = c1 - c0, d = v - c0, dz = d > 0 ? d : 0;
    const l3_matrix src = l3_block(*a, c0, v, kc, wd);
    l3_matrix pb = w.packed_b;
    s->pack_b(&src, &pb, one, &d);
    if (unit) s->diag_fix(&pb, &d);
    if (Upper) {
      const int64_t f = clamp_h(v + wd - c1, wd), t = wd - f;
      if (f > 0) {
        l3_matrix pf = packed_at(w.packed_b, kc, t, f);
        l3_matrix c = l3_block(*b, r0, v + t, rows, f);
        s->kernel(one, &pa, &pf, one, &c, nullptr);
      }
      if (t > 0) {
        l3_matrix pt = packed_at(w.packed_b, kc, 0, t);
        l3_matrix c = l3_block(*b, r0, v, rows, t);
        s->tri_kernel(one, &pa, &pt, one, &c, &dz);
      }
    } else {
      const int64_t f = clamp_h(c0 - v, wd);
      if (f > 0) {
        l3_matrix pf = packed_at(w.packed_b, kc, 0, f);
        l3_matrix c = l3_block(*b, r0, v, rows, f);
        s->kernel(one, &pa, &pf, one, &c, nullptr);
      }
      if (wd - f > 0) {
        l3_matrix pt = packed_at(w.packed_b, kc, f, wd - f);
        l3_matrix c = l3_block(*b, r0, v + f, rows, wd - f);
        s->tri_kernel(one, &pa, &pt, one, &c, &dz);
      }
    }
  };
  auto chunk = [&](int64_t c0, int64_t c1) {
    for (int64_t r0 = 0; r0 < m; r0 += mb) {
      const int64_t rows = mb < m - r0 ? mb : m - r0;
      const l3_matrix src = l3_block(*b, r0, c0, rows, c1 - c0);
      l3_matrix pa = w.packed_a;
      s->pack_a(&src, &pa, one, nullptr);
      if (Upper) {
        int64_t v1 = n, wd = (n - c0) % nb ? (n - c0) % nb : nb;
        while (v1 > c0) {
          const int64_t v = v1 - wd > c0 ? v1 - wd : c0;
          col_block(c0, c1, r0, rows, pa, v, v1 - v);
          v1 = v;
          wd = nb;
        }
      } else {
        for (int64_t v = 0; v < c1; v += nb) col_block(c0, c1, r0, rows, pa, v, nb < c1 - v ? nb : c1 - v);
      }
    }
  };
  if (Upper) {
    int64_t c1 = n, kc = n % kb ? n % kb : kb;
    while (c1 > 0) {
      const int64_t c0 = c1 - kc > 0 ? c1 - kc : 0;
      chunk(c0, c1);
      c1 = c0;
      kc = kb;
    }
  } else {
    for (int64_t c0 = 0; c0 < n; c0 += kb) chunk(c0, c0 + kb < n ? c0 + kb : n);
  }
  w.release(&w);
  return 0;
}

}  // namespace l3x
QVN_TARGET_NS_END
