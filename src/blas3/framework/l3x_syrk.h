// The SYRK-type drivers (SYRK, SYR2K, GEMMT) of the avx2, avx512 and
// avx512_tkr kernel sets: C := alpha*op(A)*op(B) + beta*C on one triangle of
// C only, the triangle placed by a diagonal offset (element (r, c) is upper
// when r - c + off <= 0, lower when r - c + off >= 0). The blocked driver
// runs the GEMM nest with balanced row blocks and the diagonal kernels,
// which touch only the part of a block inside the triangle; without a work
// buffer it returns 2 and leaves the product to its caller.
#pragma once

#include <cstdint>

#include "blas3/framework/l3x_trsm.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

// C := beta*C on the triangle of C's flags (0x10 upper, else lower); beta 0
// stores +0.0 without reading. Complex elements take the precision's
// product form: its scale kernel on each column's part of the triangle.
template <class T>
void syrk_scale_tri(l3_matrix* c, const R_of<T>* beta, const int64_t* off) {
  using R = R_of<T>;
  const int64_t m = c->rows, n = c->cols, ld = c->ld, o = off ? *off : 0;
  const bool upper = (c->flags & l3_flag_upper) != 0;
  R* base = static_cast<R*>(c->base);
  for (int64_t j = 0; j < n; ++j) {
    const int64_t t = j - o;
    int64_t r0, r1;
    if (upper) {
      if (t < 0) continue;
      r0 = 0;
      r1 = t < m - 1 ? t + 1 : m;
    } else {
      r0 = t > 0 ? t : 0;
      r1 = m;
    }
    if constexpr (E_of<T>::complex) {
      const int64_t rows = r1 - r0, one_col = 1;
      if (rows > 0) T::kernels.scale(&rows, &one_col, beta, base + (r0 + j * ld) * 2, &ld);
    } else {
      const R be = *beta;
      R* col = base + j * ld;
      for (int64_t i = r0; i < r1; ++i) col[i] = be == R(0) ? R(0) : be * col[i];
    }
  }
}

template <class T, bool Upper>
void syrk_cb_kernel(const R_of<T>*, const l3_matrix* a, const l3_matrix* b, const R_of<T>* beta,
                    l3_matrix* c, const int64_t* off) {
  using R = R_of<T>;
  const int idx = Upper ? 0 : 1;
  auto* fn = is_zero<E_of<T>>(beta) ? T::kernels.syrk_diag_beta0[idx] : T::kernels.syrk_diag[idx];
  fn(&c->rows, &c->cols, &a->rows, static_cast<const R*>(a->base), static_cast<const R*>(b->base),
     static_cast<R*>(c->base), &c->ld, off);
}

// Steps shared by both drivers: 1 when the call is finished (status 0).
// beta_k: the beta of the first depth block (the problem's, or 1 once C
// has been scaled by it).
template <class T>
static inline int32_t syrk_scalars(problem_of<T>* p, const l3_matrix* a, l3_matrix* c,
                                   const int64_t* off, const set_of<T>* s,
                                   l3::scalar<E_of<T>>* beta_k) {
  using E = E_of<T>;
  *beta_k = l3::load_scalar<E>(p->beta);
  if (c->rows < 1 || c->cols < 1) return 1;
  if (!is_zero<E>(p->beta) && !is_one<E>(p->beta)) {
    s->tri_scale(c, p->beta, off);
    *beta_k = l3::one_scalar<E>();
  }
  if (is_zero<E>(p->alpha) || a->cols < 1) {
    if (is_zero<E>(p->beta)) s->tri_scale(c, p->beta, off);
    return 1;
  }
  return 0;
}

template <class T>
int64_t syrk_blocked(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                     const int64_t* off_p, l3_work* work, const set_of<T>* s) {
  using E = E_of<T>;
  l3::scalar<E> beta_k;
  if (syrk_scalars<T>(p, a, c, off_p, s, &beta_k)) return 0;
  const int64_t m = c->rows, n = c->cols, k = a->cols, off = off_p ? *off_p : 0;
  l3_work own;
  l3_work* w = work;
  if (!w) {
    block_setup<T>(a, b, &s->params, &own);
    w = &own;
  }
  w->alloc(w);
  if (alloc_failed(w->buffer, s->name)) {
    l3::store_scalar<E>(p->beta, beta_k);
    return 2;
  }
  const auto one_s = l3::one_scalar<E>();
  const R_of<T>* one = one_s.v;
  const int64_t mr = s->params.m_r > 0 ? s->params.m_r : 1;
  const int64_t mb = w->mb > 0 ? w->mb : 1, nb = w->nb > 0 ? w->nb : 1, kb = w->kb > 0 ? w->kb : 1;
  for (int64_t k0 = 0; k0 < k; k0 += kb) {
    const int64_t kc = kb < k - k0 ? kb : k - k0;
    int64_t mc;
    for (int64_t i0 = 0; i0 < m; i0 += mc) {
      const int64_t rest = m - i0;
      if (rest <= mb) {
        mc = rest;
      } else {
        const int64_t q = rest / mb + 1;
        mc = up_to(rest / q, mr);
        if (mc >= rest) mc = rest;
      }
      w->packed_a.rows = kc;
      w->packed_a.cols = mc;
      for (int64_t j0 = 0; j0 < n; j0 += nb) {
        const int64_t nc = nb < n - j0 ? nb : n - j0;
        w->packed_b.rows = kc;
        w->packed_b.cols = nc;
        const l3_matrix bsrc = l3_block(*b, k0, j0, kc, nc);
        const int64_t boff = k0 - j0;
        s->pack_b(&bsrc, &w->packed_b, one, &boff);
        if (j0 == 0) {
          for (int64_t i = i0; i < i0 + mc; i += mr) {
            const int64_t h = mr < i0 + mc - i ? mr : i0 + mc - i;
            l3_matrix pa = packed_at(w->packed_a, kc, nc >= n ? 0 : i - i0, h);
            const l3_matrix asrc = l3_block(*a, i, k0, h, kc);
            const int64_t aoff = k0 - i;
            s->pack_a(&asrc, &pa, p->alpha, &aoff);
            l3_matrix cb = l3_block(*c, i, j0, h, nc);
            const int64_t coff = off + i - j0;
            s->kernel(one, &pa, &w->packed_b, beta_k.v, &cb, &coff);
          }
        } else {
          l3_matrix pa = packed_at(w->packed_a, kc, 0, mc);
          l3_matrix cb = l3_block(*c, i0, j0, mc, nc);
          const int64_t coff = off + i0 - j0;
          s->kernel(one, &pa, &w->packed_b, beta_k.v, &cb, &coff);
        }
      }
    }
    if (is_zero<E>(beta_k.v)) beta_k = l3::one_scalar<E>();
  }
  w->release(w);
  return 0;
}

// The caller packed the whole op(A) (K x M, times alpha) into the record's
// packed_a; B is packed column block by column block, the depth unblocked.
template <class T>
int64_t syrk_blocked_alt(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                         const int64_t* off_p, l3_work* work, const set_of<T>* s) {
  using E = E_of<T>;
  l3::scalar<E> beta_k;
  if (syrk_scalars<T>(p, a, c, off_p, s, &beta_k)) return 0;
  if (work == nullptr || alloc_failed(work->buffer, s->name)) {
    l3::store_scalar<E>(p->beta, beta_k);
    return 2;
  }
  const auto one_s = l3::one_scalar<E>();
  const R_of<T>* one = one_s.v;
  const int64_t m = c->rows, n = c->cols, k = a->cols, off = off_p ? *off_p : 0;
  const int64_t nb = work->nb > 0 ? work->nb : 1;
  work->packed_a.rows = k;
  work->packed_a.cols = m;
  for (int64_t j0 = 0; j0 < n; j0 += nb) {
    const int64_t nc = nb < n - j0 ? nb : n - j0;
    work->packed_b.rows = k;
    work->packed_b.cols = nc;
    const l3_matrix bsrc = l3_block(*b, 0, j0, k, nc);
    const int64_t boff = -j0;
    s->pack_b(&bsrc, &work->packed_b, one, &boff);
    l3_matrix pa = packed_at(work->packed_a, k, 0, m);
    l3_matrix cb = l3_block(*c, 0, j0, m, nc);
    const int64_t coff = off - j0;
    s->kernel(one, &pa, &work->packed_b, beta_k.v, &cb, &coff);
  }
  return 0;
}

}  // namespace l3x
QVN_TARGET_NS_END
