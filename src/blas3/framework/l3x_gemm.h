// The GEMM machinery of the avx2, avx512 and avx512_tkr level-3 kernel
// sets: the slot functions that adapt the descriptors to the target kernels,
// the unpacked-operation slot, the blocked drivers (packed panels in a work
// buffer, or an A the caller packed), the direct driver and the fallback
// entries of its kernel tables.
//
// Everything is a template over a target policy T: the target's constants
// (l3x_targets.h), its element policy `E` (l3_elem.h: real type, element
// width, complex or not, routine names) and `kernels`, the constant table
// of the routines the set calls (l3_target_kernels); a complex policy adds
// `conj_packs` (l3_conj_packs), a target with a second kernel set a nested
// policy `set1`. A target's files instantiate the templates with their own
// policy; the tests instantiate them over tables of recording stand-ins.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/l3_kernel_set.h"
#include "blas3/framework/l3x_targets.h"
#include "blas3/framework/l3x_work.h"
#include "entry/diag.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace l3x {

template <class T> using E_of = typename T::E;
template <class T> using R_of = typename T::E::real;
template <class T> using problem_of = l3_problem<typename T::E>;
template <class T> using set_of = l3_kernel_set<typename T::E>;

template <class E>
static inline bool is_zero(const typename E::real* s) { return l3::is_zero<E>(s); }
template <class E>
static inline bool is_one(const typename E::real* s) { return l3::is_one<E>(s); }

template <class T>
static inline R_of<T>* at(const l3_matrix& d, int64_t i, int64_t j) {
  return static_cast<R_of<T>*>(d.elem_addr(i, j, &d));
}

// The second kernel set of a target policy: its nested `set1`, or void.
// (A set-1 policy derives from its target's, so it inherits the name; it
// is not a second set of itself.)
template <class T, class = void>
struct kset1 {
  using type = void;
};
template <class T>
struct kset1<T, std::void_t<typename T::set1>> {
  using type = typename T::set1;
};
template <class T>
using kset1_t = typename kset1<T>::type;
template <class T>
constexpr bool has_kset1 = !std::is_void_v<kset1_t<T>> && !std::is_same_v<kset1_t<T>, T>;
// The operations a second kernel set serves: its policy's `serves(op)`, or
// all of them. The others keep the first set's slots whatever the record asks.
// Whether the record asks for the second kernel set from the start: the
// policy's `set1_chosen()`, or never (the caller sets set_variant itself).
template <class T, class = void>
struct kset1_chosen {
  static bool now() { return false; }
};
template <class T>
struct kset1_chosen<T, std::void_t<decltype(T::set1_chosen())>> {
  static bool now() { return T::set1_chosen(); }
};
template <class S, class = void>
struct kset1_serves {
  static constexpr bool op(int32_t) { return true; }
};
template <class S>
struct kset1_serves<S, std::void_t<decltype(S::serves(0))>> {
  static constexpr bool op(int32_t o) { return S::serves(o); }
};

// ---- slot functions ------------------------------------------------------------------------------
template <class T>
void cb_scale(l3_matrix* x, const R_of<T>* factor) {
  T::kernels.scale(&x->rows, &x->cols, factor, static_cast<R_of<T>*>(x->base), &x->ld);
}

// The target's pack routine of one side and pack option (l3_pack_*): the
// conjugating options of a complex set come from its conj_packs table; on
// real data C is T and R is N.
template <class T, bool SideA, int32_t Opt>
static constexpr auto* pack_fn() {
  if constexpr (E_of<T>::complex && Opt == l3_pack_c)
    return SideA ? T::conj_packs.pack_a_c : T::conj_packs.pack_b_c;
  else if constexpr (E_of<T>::complex && Opt == l3_pack_r)
    return SideA ? T::conj_packs.pack_a_r : T::conj_packs.pack_b_r;
  else if constexpr (Opt == l3_pack_n || Opt == l3_pack_r)
    return SideA ? T::kernels.pack_a_n : T::kernels.pack_b_n;
  else
    return SideA ? T::kernels.pack_a_t : T::kernels.pack_b_t;
}

// The A packs: the packed panel's depth is the block's columns, its width
// the block's rows. The offset belongs to the triangular packs.
template <class T, int32_t Opt>
void cb_pack_a(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor, const int64_t*) {
  dst->rows = src->cols;
  dst->cols = src->rows;
  auto* fn = pack_fn<T, true, Opt>();
  fn(&dst->rows, &dst->cols, static_cast<const R_of<T>*>(src->base), &src->ld, factor,
     static_cast<R_of<T>*>(dst->base));
}

template <class T, int32_t Opt>
void cb_pack_b(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor, const int64_t*) {
  dst->rows = src->rows;
  dst->cols = src->cols;
  auto* fn = pack_fn<T, false, Opt>();
  fn(&dst->rows, &dst->cols, static_cast<const R_of<T>*>(src->base), &src->ld, factor,
     static_cast<R_of<T>*>(dst->base));
}

// The plain pack slot of an operand's letter: as stored, transposed, or
// (complex data) conjugate-transposed.
template <class T>
static inline typename l3_slots<E_of<T>>::pack_fn cb_pack_a_of(uint32_t flags) {
  if constexpr (E_of<T>::complex)
    if (flags & l3_flag_c) return cb_pack_a<T, l3_pack_c>;
  return (flags & l3_flag_trans_any) ? cb_pack_a<T, l3_pack_t> : cb_pack_a<T, l3_pack_n>;
}
template <class T>
static inline typename l3_slots<E_of<T>>::pack_fn cb_pack_b_of(uint32_t flags) {
  if constexpr (E_of<T>::complex)
    if (flags & l3_flag_c) return cb_pack_b<T, l3_pack_c>;
  return (flags & l3_flag_trans_any) ? cb_pack_b<T, l3_pack_t> : cb_pack_b<T, l3_pack_n>;
}

// One C block from packed A and packed B: beta 0 stores, anything else adds
// (C was scaled before: the micro-kernels never multiply by beta).
template <class T>
void cb_kernel(const R_of<T>* alpha, const l3_matrix* a, const l3_matrix* b,
               const R_of<T>* beta, l3_matrix* c, const int64_t*) {
  auto* fn = is_zero<E_of<T>>(beta) ? T::kernels.kernel_beta0 : T::kernels.kernel;
  fn(&c->rows, &c->cols, &a->rows, alpha, static_cast<const R_of<T>*>(a->base),
     static_cast<const R_of<T>*>(b->base), static_cast<R_of<T>*>(c->base), c->ld);
}

// The unpacked slot: back to a BLAS argument list for the unpacked routine
// of the operation.
template <class T>
int64_t cb_nopack(const problem_of<T>* p, const l3_matrix* a, const l3_matrix* b,
                  const l3_matrix* c) {
  using R = R_of<T>;
  const auto& k = T::kernels;
  const bool tri = p->op == l3_op_trmm || p->op == l3_op_trsm;
  const int64_t m = tri ? b->rows : c->rows;
  const int64_t n = tri ? b->cols : c->cols;
  const int64_t ldc = tri ? 0 : c->ld;
  const int64_t kk = a->cols, lda = a->ld, ldb = b->ld;
  const R* A = static_cast<const R*>(a->base);
  R* B = static_cast<R*>(b->base);
  R* C = tri ? nullptr : static_cast<R*>(c->base);
  switch (p->op) {
    case l3_op_symm:
      k.symm_nopack(p->side_letter, p->uplo_letter, &m, &n, p->alpha, A, &lda, B, &ldb, p->beta,
                    C, &ldc);
      break;
    case l3_op_syrk:
      k.syrk_nopack(p->uplo_letter, p->transa_letter, &m, &kk, p->alpha, A, &lda, p->beta, C,
                    &ldc);
      break;
    case l3_op_syr2k:
      k.syr2k_nopack(p->uplo_letter, p->transa_letter, &m, &kk, p->alpha, A, &lda, B, &ldb,
                     p->beta, C, &ldc);
      break;
    case l3_op_trmm:
      k.trmm_nopack(p->side_letter, p->uplo_letter, p->transa_letter, p->diag_letter, &m, &n,
                    p->alpha, A, &lda, B, &ldb);
      break;
    case l3_op_trsm:
      k.trsm_nopack(p->side_letter, p->uplo_letter, p->transa_letter, p->diag_letter, &m, &n,
                    p->alpha, A, &lda, B, &ldb);
      break;
    case l3_op_gemmt:
      k.gemmt_nopack(p->uplo_letter, p->transa_letter, p->transb_letter, &m, &kk, p->alpha, A,
                     &lda, B, &ldb, p->beta, C, &ldc);
      break;
    default:
      k.gemm_nopack(p->transa_letter, p->transb_letter, &m, &n, &kk, p->alpha, A, &lda, B, &ldb,
                    p->beta, C, &ldc);
      break;
  }
  return 0;
}

// ---- blocked drivers -------------------------------------------------------------------------------
// The packed road of GEMM (and SYMM, HEMM): C scaled by beta once, then the
// blocks in the nest of the set's loop order. Orders 4 and 32 (row blocks
// and depth blocks in either nesting, then the column blocks): the first
// column block packs A sliver by sliver and runs the kernel on each sliver
// while it is in cache, later column blocks reuse the packed row block.
// Order 128: each row block of A is packed whole, then the column blocks.
template <class T>
int64_t gemm_blocked(problem_of<T>* p, l3_matrix* a_in, l3_matrix* b_in, l3_matrix* c,
                     l3_work* work, const set_of<T>* s) {
  using E = E_of<T>;
  using R = R_of<T>;
  l3_matrix* a = a_in;
  l3_matrix* b = b_in;
  if (p->op == l3_op_symm || p->op == l3_op_hemm) {
    if (p->side != l3_side_left) {
      a = b_in;
      b = a_in;
    } else {
      a_in->flags |= l3_flag_t;
      a_in->elem_addr = l3_elem_addr_t;
    }
  }
  const int64_t m = c->rows, n = c->cols, k = a->cols;
  if (m <= 0 || n <= 0) return 0;
  if (k <= 0) {
    if (!is_one<E>(p->beta)) s->scale(c, p->beta);
    return 0;
  }
  if (!is_zero<E>(p->beta) && !is_one<E>(p->beta)) {
    s->scale(c, p->beta);
    l3::store_scalar<E>(p->beta, l3::one_scalar<E>());
  }
  if (is_zero<E>(p->alpha)) {
    if (is_zero<E>(p->beta)) s->scale(c, p->beta);
    return 0;
  }
  l3_work w;
  if (work) w = *work;
  else block_setup<T>(a, b, &s->params, &w);
  w.alloc(&w);
  // The GEMM name for SYMM too: the buffer is the GEMM nest's.
  if (alloc_failed(w.buffer, E::gemm_name)) {
    s->nopack(p, a_in, b_in, c);
    return 0;
  }
  const auto one = l3::one_scalar<E>();
  const int64_t zero_off = 0;
  const int64_t m_r = s->params.m_r > 0 ? s->params.m_r : 1;
  const int64_t mb = w.mb, nb = w.nb, kb = w.kb;
  // Packs the B block (k0, j0) into the B area.
  auto pack_b_block = [&](int64_t k0, int64_t kb_cur, int64_t j0, int64_t nb_cur) {
    const l3_matrix bsrc = l3_block(*b, k0, j0, kb_cur, nb_cur);
    l3_matrix pb = w.packed_b;
    pb.rows = kb_cur;
    pb.cols = nb_cur;
    const int64_t boff = k0 - j0;
    s->pack_b(&bsrc, &pb, one.v, &boff);
    return pb;
  };
  // One (row block, depth block) pair over all column blocks (orders 4 and 32).
  auto row_depth_block = [&](int64_t i0, int64_t mb_cur, int64_t k0, int64_t kb_cur,
                             const R* beta_k) {
    for (int64_t j0 = 0; j0 < n; j0 += nb) {
      const int64_t nb_cur = n - j0 < nb ? n - j0 : nb;
      l3_matrix pb = pack_b_block(k0, kb_cur, j0, nb_cur);
      if (j0 == 0) {
        for (int64_t i = i0; i < i0 + mb_cur; i += m_r) {
          const int64_t h = i0 + mb_cur - i < m_r ? i0 + mb_cur - i : m_r;
          l3_matrix pa = w.packed_a;
          pa.rows = kb_cur;
          pa.base = pa.elem_addr(0, nb_cur >= n ? 0 : i - i0, &pa);
          pa.cols = h;
          const l3_matrix asrc = l3_block(*a, i, k0, h, kb_cur);
          const int64_t aoff = k0 - i;
          s->pack_a(&asrc, &pa, p->alpha, &aoff);
          l3_matrix cb = l3_block(*c, i, j0, h, nb_cur);
          s->kernel(one.v, &pa, &pb, beta_k, &cb, &zero_off);
        }
      } else {
        l3_matrix pa = w.packed_a;
        pa.rows = kb_cur;
        pa.cols = mb_cur;
        l3_matrix cb = l3_block(*c, i0, j0, mb_cur, nb_cur);
        s->kernel(one.v, &pa, &pb, beta_k, &cb, &zero_off);
      }
    }
  };
  switch (s->params.loop_order) {
    case l3_loop_rows_depth_cols:
      for (int64_t i0 = 0; i0 < m; i0 += mb) {
        const int64_t mb_cur = m - i0 < mb ? m - i0 : mb;
        for (int64_t k0 = 0; k0 < k; k0 += kb)
          row_depth_block(i0, mb_cur, k0, k - k0 < kb ? k - k0 : kb, k0 == 0 ? p->beta : one.v);
      }
      break;
    case l3_loop_depth_rows_cols:
      for (int64_t k0 = 0; k0 < k; k0 += kb)
        for (int64_t i0 = 0; i0 < m; i0 += mb)
          row_depth_block(i0, m - i0 < mb ? m - i0 : mb, k0, k - k0 < kb ? k - k0 : kb,
                          k0 == 0 ? p->beta : one.v);
      break;
    case l3_loop_depth_rows_whole:
      for (int64_t k0 = 0; k0 < k; k0 += kb) {
        const int64_t kb_cur = k - k0 < kb ? k - k0 : kb;
        const R* beta_k = k0 == 0 ? p->beta : one.v;
        for (int64_t i0 = 0; i0 < m; i0 += mb) {
          const int64_t mb_cur = m - i0 < mb ? m - i0 : mb;
          l3_matrix pa = w.packed_a;
          pa.rows = kb_cur;
          pa.cols = mb_cur;
          const l3_matrix asrc = l3_block(*a, i0, k0, mb_cur, kb_cur);
          const int64_t aoff = k0 - i0;
          s->pack_a(&asrc, &pa, p->alpha, &aoff);
          for (int64_t j0 = 0; j0 < n; j0 += nb) {
            const int64_t nb_cur = n - j0 < nb ? n - j0 : nb;
            l3_matrix pb = pack_b_block(k0, kb_cur, j0, nb_cur);
            l3_matrix cb = l3_block(*c, i0, j0, mb_cur, nb_cur);
            s->kernel(one.v, &pa, &pb, beta_k, &cb, &zero_off);
          }
        }
      }
      break;
    default:
      // No nest of that number: C keeps the beta scaling alone.
      break;
  }
  // The driver obtained this buffer itself (into its own copy of a caller's
  // record too), so it gives it back: nothing else holds the pointer.
  w.release(&w);
  return 0;
}

// The driver of an A the caller packed (whole op(A), times alpha) into the
// work record's packed_a: B is packed column block by column block.
template <class T>
int64_t gemm_blocked_alt(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                         l3_work* work, const set_of<T>* s) {
  using E = E_of<T>;
  const int64_t m = c->rows, n = c->cols, k = a->cols;
  if (m <= 0 || n <= 0) return 0;
  if (k <= 0) {
    if (!is_one<E>(p->beta)) s->scale(c, p->beta);
    return 0;
  }
  if (!is_zero<E>(p->beta) && !is_one<E>(p->beta)) {
    s->scale(c, p->beta);
    l3::store_scalar<E>(p->beta, l3::one_scalar<E>());
  }
  if (is_zero<E>(p->alpha)) {
    if (is_zero<E>(p->beta)) s->scale(c, p->beta);
    return 0;
  }
  // Without a record there is no packed A to use: the unpacked slot
  // computes the product instead.
  if (work == nullptr || alloc_failed(work->buffer, E::gemm_name) || work->packed_a.base == nullptr ||
      work->packed_b.base == nullptr) {
    s->nopack(p, a, b, c);
    return 0;
  }
  const auto one = l3::one_scalar<E>();
  const int64_t zero_off = 0;
  const int64_t nb = work->nb > 0 ? work->nb : 1;
  for (int64_t j0 = 0; j0 < n; j0 += nb) {
    const int64_t nb_cur = n - j0 < nb ? n - j0 : nb;
    work->packed_b.rows = k;
    work->packed_b.cols = nb_cur;
    const l3_matrix bsrc = l3_block(*b, 0, j0, k, nb_cur);
    s->pack_b(&bsrc, &work->packed_b, one.v, &zero_off);
    l3_matrix pa = work->packed_a;
    pa.rows = k;
    pa.cols = m;
    l3_matrix cb = l3_block(*c, 0, j0, m, nb_cur);
    s->kernel(one.v, &pa, &work->packed_b, p->beta, &cb, &zero_off);
  }
  return 0;
}

// ---- direct driver -----------------------------------------------------------------------------------
static inline int64_t split_len(int64_t rest, const split3& s) {
  if (rest >= s.lim) return s.blk;
  if (rest > s.half) return (rest + 1) / 2;
  return rest;
}

// The table index of a transposition letter: N 0, T 1, C 3 (real data:
// the C entries repeat the T kernels).
static inline int32_t direct_code(const char* t) {
  const char l = static_cast<char>(*t & ~0x20);
  return l == 'C' ? 3 : l == 'T' ? 1 : 0;
}

template <class T>
int64_t gemm_direct(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c, l3_work*,
                    const set_of<T>*) {
  using E = E_of<T>;
  using R = R_of<T>;
  const int32_t ca = direct_code(p->transa_letter), cb = direct_code(p->transb_letter);
  const int64_t m = c->rows, n = c->cols, k = a->cols;
  const int64_t lda = a->ld, ldb = b->ld, ldc = c->ld;
  R* C = static_cast<R*>(c->base);
  if (m <= 0 || n <= 0) return 0;
  if (k <= 0 || is_zero<E>(p->alpha)) {
    if (is_one<E>(p->beta)) return 0;
    if constexpr (E::complex) {
      // The complex product is the precision's own form: its scale kernel.
      T::kernels.scale(&m, &n, p->beta, C, &ldc);
    } else {
      const bool zero = is_zero<E>(p->beta);
      const R be = p->beta[0];
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < m; ++i) {
          R& e = C[i + j * ldc];
          e = zero ? R(0) : be * e;
        }
    }
    return 0;
  }
  const int32_t idx = 4 * ca + cb;
  const int32_t first_class = is_zero<E>(p->beta)  ? l3::beta_zero
                              : is_one<E>(p->beta) ? l3::beta_one
                                                   : l3::beta_any;
  auto* first = T::kernels.direct.k[idx][first_class][0];
  auto* later = T::kernels.direct.k[idx][l3::beta_one][0];
  const bool at = ca != 0, bt = cb != 0;
  const direct_splits& sp = T::direct[at][bt];
  const R* A = static_cast<const R*>(a->base);
  const R* B = static_cast<const R*>(b->base);
  for (int64_t k0 = 0; k0 < k;) {
    const int64_t kb = split_len(k - k0, sp.depth);
    for (int64_t i0 = 0; i0 < m;) {
      const int64_t mb = split_len(m - i0, sp.row);
      for (int64_t j0 = 0; j0 < n;) {
        const int64_t nb = split_len(n - j0, sp.col);
        const R* ab = A + (at ? k0 + i0 * lda : i0 + k0 * lda) * E::comps;
        const R* bb = B + (bt ? j0 + k0 * ldb : k0 + j0 * ldb) * E::comps;
        (k0 == 0 ? first : later)(mb, nb, kb, p->alpha, ab, lda, bb, ldb, p->beta,
                                  C + (i0 + j0 * ldc) * E::comps, ldc);
        j0 += nb;
      }
      i0 += mb;
    }
    k0 += kb;
  }
  return 0;
}

// Stand-in entries of a direct-kernel table until the target's direct
// kernels exist: the unpacked GEMM on the block, with the pair's letters
// and the table's beta (the beta-one entry adds, the beta-zero entry stores).
template <class R>
struct gemm_sig_of;
template <class R>
struct gemm_sig_of<gemm_sig<R>*> {
  using real = R;
};

template <auto Nopack, char TA, char TB, int32_t Beta>
void direct_via_nopack(int64_t m, int64_t n, int64_t k,
                       const typename gemm_sig_of<decltype(Nopack)>::real* alpha,
                       const typename gemm_sig_of<decltype(Nopack)>::real* a, int64_t lda,
                       const typename gemm_sig_of<decltype(Nopack)>::real* b, int64_t ldb,
                       const typename gemm_sig_of<decltype(Nopack)>::real* beta,
                       typename gemm_sig_of<decltype(Nopack)>::real* c, int64_t ldc) {
  using R = typename gemm_sig_of<decltype(Nopack)>::real;
  static constexpr char ta[2] = {TA, 0}, tb[2] = {TB, 0};
  // 0 or 1 (plus 0i): the reals beyond the first are zero either way.
  const R fixed[2] = {Beta == l3::beta_zero ? R(0) : R(1), R(0)};
  Nopack(ta, tb, &m, &n, &k, alpha, a, &lda, b, &ldb, Beta == l3::beta_any ? beta : fixed, c,
         &ldc);
}

template <auto Nopack>
using direct_tables_of =
    kernel_table<typename l3_kernel_sigs<typename gemm_sig_of<decltype(Nopack)>::real>::direct,
                 l3_direct_pairs, 3>;

template <auto Nopack, char TA, char TB>
static constexpr void direct_fallback_row(direct_tables_of<Nopack>& t, int idx) {
  t.k[idx][l3::beta_any][0] = direct_via_nopack<Nopack, TA, TB, l3::beta_any>;
  t.k[idx][l3::beta_zero][0] = direct_via_nopack<Nopack, TA, TB, l3::beta_zero>;
  t.k[idx][l3::beta_one][0] = direct_via_nopack<Nopack, TA, TB, l3::beta_one>;
}

// The three direct tables with every entry the unpacked GEMM: index
// 4*code(op(A)) + code(op(B)), the code-2 indices null. On real data C is
// served as T; a complex unpacked GEMM (Complex) gets its C letters.
template <auto Nopack, bool Complex = false>
static constexpr direct_tables_of<Nopack> direct_fallback_tables() {
  constexpr char c = Complex ? 'C' : 'T';
  direct_tables_of<Nopack> t{};
  direct_fallback_row<Nopack, 'N', 'N'>(t, 0);
  direct_fallback_row<Nopack, 'N', 'T'>(t, 1);
  direct_fallback_row<Nopack, 'N', c>(t, 3);
  direct_fallback_row<Nopack, 'T', 'N'>(t, 4);
  direct_fallback_row<Nopack, 'T', 'T'>(t, 5);
  direct_fallback_row<Nopack, 'T', c>(t, 7);
  direct_fallback_row<Nopack, c, 'N'>(t, 12);
  direct_fallback_row<Nopack, c, 'T'>(t, 13);
  direct_fallback_row<Nopack, c, c>(t, 15);
  return t;
}

// ---- parameter records, blocking callbacks, set-ups ------------------------------------------------
template <class T>
int32_t blocking(l3_params* p, const l3_matrix*, const l3_matrix*, const l3_matrix*);

template <class T>
void params_init(l3_params* p) {
  p->k_unroll = 0;
  p->mode = 0;
  p->loop_order = 0;
  p->work_kind = 0;
  p->set_variant = 0;
  p->m_r = T::m_r;
  p->n_r = T::n_r;
  p->k_r = 1;
  p->blocking = blocking<T>;
  // A target that chooses its second kernel set at run time (its policy's
  // set1_chosen) marks the record and blocks it for that set at once.
  if constexpr (has_kset1<T>)
    if (kset1_chosen<T>::now()) {
      p->set_variant = l3_set_second;
      blocking<T>(p, nullptr, nullptr, nullptr);
    }
}

template <class T>
int32_t blocking(l3_params* p, const l3_matrix* a, const l3_matrix* b, const l3_matrix* c) {
  // A record that asks for the target's second kernel set gets its block.
  if constexpr (has_kset1<T>)
    if (p->set_variant != l3_set_default) return blocking<kset1_t<T>>(p, a, b, c);
  (void)a, (void)b, (void)c;
  int32_t same = 1;
  int64_t mr = T::m_r, nr = T::n_r;
  if (p->mode == l3_mode_direct) {
    mr = T::m_r_direct;
    nr = T::n_r_direct;
    p->k_unroll = l3_k_unroll_direct;
  }
  if (p->m_r != mr) p->m_r = mr, same = 0;
  if (p->n_r != nr) p->n_r = nr, same = 0;
  if (p->k_r != 1) p->k_r = 1, same = 0;
  // A cache line of elements.
  const int64_t unit = 64 / E_of<T>::width;
  p->m_r_padded = up_to(p->m_r, unit);
  p->n_r_padded = up_to(p->n_r, unit);
  p->k_r_padded = up_to(p->k_r, unit);
  if (p->mode == 0) p->mode = l3_mode_blocked;
  if (p->k_unroll == 0) p->k_unroll = l3_k_unroll_default;
  if (p->loop_order == 0) p->loop_order = l3_loop_rows_depth_cols;
  return same;
}

// GEMM slots (and the GEMM part of the SYRK-type operations and of codes
// with no slots of their own).
template <class T>
static inline void setup_gemm_slots(const problem_of<T>* p, const l3_matrix* a,
                                    const l3_matrix* b, set_of<T>* s) {
  s->diag_fix = nullptr;
  s->tri_kernel = nullptr;
  if (p->op == l3_op_gemm) {
    s->name = E_of<T>::gemm_name;
    if (s->params.mode == l3_mode_direct) {
      s->driver = gemm_direct<T>;
      s->pack_a = nullptr;
      return;
    }
  }
  s->pack_a = cb_pack_a_of<T>(a->flags);
  s->pack_b = cb_pack_b_of<T>(b->flags);
  s->driver = s->params.mode == l3_mode_packed_a ? gemm_blocked_alt<T> : gemm_blocked<T>;
}

// Operations whose blocked drivers this set does not carry run whole
// through the unpacked slot.
template <class T>
int64_t nopack_driver(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c, l3_work*,
                      const set_of<T>* s) {
  return s->nopack(p, a, b, c);
}

// The blocked DTRSM pieces (l3x_trsm.h; a file that instantiates the
// set-up includes that header too).
template <class T, bool Upper>
int64_t trsm_blocked_left(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                          l3_work* work, const set_of<T>* s);
template <class T, bool Upper>
int64_t trsm_blocked_right(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                           l3_work* work, const set_of<T>* s);
template <class T, bool Left, bool Unit>
void trsm_diag_fix(l3_matrix* pk, const int64_t* offset);
template <class T, bool Left>
void trsm_pack_from_diag(const l3_matrix* s, l3_matrix* dst, const R_of<T>* f,
                         const int64_t* offset);
template <class T, bool Left>
void trsm_pack_to_diag(const l3_matrix* s, l3_matrix* dst, const R_of<T>* f,
                         const int64_t* offset);
template <class T, int32_t Shape>
void trsm_cb_kernel(const R_of<T>* alpha, const l3_matrix* a, const l3_matrix* b, const R_of<T>*,
                    l3_matrix* c, const int64_t* s);

template <class T, bool Upper>
int64_t trmm_blocked_left(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                          l3_work* work, const set_of<T>* s);
template <class T, bool Upper>
int64_t trmm_blocked_right(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                           l3_work* work, const set_of<T>* s);
template <class T, int32_t Shape>
void trmm_cb_kernel(const R_of<T>* alpha, const l3_matrix* a, const l3_matrix* b, const R_of<T>*,
                    l3_matrix* c, const int64_t* d);

// op(A) upper: stored N and upper, or transposed (or an unknown letter)
// and lower.
static inline bool op_upper(uint32_t flags) {
  return (flags & l3_flag_n) ? (flags & l3_flag_upper) != 0 : (flags & l3_flag_lower) != 0;
}

// TRSM and TRMM: the driver, triangle pack, diagonal fix and triangular
// kernel of the side and the triangle of op(A); the other operand's plain
// pack. TRMM fixes the diagonal only when it is unit.
template <class T>
static inline void setup_tri_slots(const problem_of<T>* p, const l3_matrix* a, const l3_matrix*,
                                   set_of<T>* s) {
  s->name = l3_op_name<E_of<T>>(p->op);
  s->pack_a = nullptr;
  s->pack_b = nullptr;
  s->diag_fix = nullptr;
  s->tri_kernel = nullptr;
  s->driver = nopack_driver<T>;
  const bool up = op_upper(a->flags), unit = (a->flags & l3_flag_unit) != 0;
  if (p->op == l3_op_trmm) {
    if (p->side == l3_side_left) {
      s->pack_b = cb_pack_b<T, l3_pack_n>;
      s->diag_fix = unit ? trsm_diag_fix<T, true, true> : nullptr;
      s->driver = up ? trmm_blocked_left<T, true> : trmm_blocked_left<T, false>;
      s->pack_a = up ? trsm_pack_from_diag<T, true> : trsm_pack_to_diag<T, true>;
      s->tri_kernel =
          up ? trmm_cb_kernel<T, l3_tri_left_upper> : trmm_cb_kernel<T, l3_tri_left_lower>;
    } else {
      s->pack_a = cb_pack_a<T, l3_pack_n>;
      s->diag_fix = unit ? trsm_diag_fix<T, false, true> : nullptr;
      s->driver = up ? trmm_blocked_right<T, true> : trmm_blocked_right<T, false>;
      s->pack_b = up ? trsm_pack_to_diag<T, false> : trsm_pack_from_diag<T, false>;
      s->tri_kernel =
          up ? trmm_cb_kernel<T, l3_tri_right_upper> : trmm_cb_kernel<T, l3_tri_right_lower>;
    }
    return;
  }
  if (p->side == l3_side_left) {
    s->pack_b = cb_pack_b<T, l3_pack_n>;
    s->diag_fix = unit ? trsm_diag_fix<T, true, true> : trsm_diag_fix<T, true, false>;
    s->driver = up ? trsm_blocked_left<T, true> : trsm_blocked_left<T, false>;
    s->pack_a = up ? trsm_pack_from_diag<T, true> : trsm_pack_to_diag<T, true>;
    s->tri_kernel = up ? trsm_cb_kernel<T, l3_tri_left_upper> : trsm_cb_kernel<T, l3_tri_left_lower>;
  } else {
    s->pack_a = cb_pack_a<T, l3_pack_n>;
    s->diag_fix = unit ? trsm_diag_fix<T, false, true> : trsm_diag_fix<T, false, false>;
    s->driver = up ? trsm_blocked_right<T, true> : trsm_blocked_right<T, false>;
    s->pack_b = up ? trsm_pack_to_diag<T, false> : trsm_pack_from_diag<T, false>;
    s->tri_kernel =
        up ? trsm_cb_kernel<T, l3_tri_right_upper> : trsm_cb_kernel<T, l3_tri_right_lower>;
  }
}

template <class T, bool Upper>
void symm_pack_a(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor,
                 const int64_t* offset);
template <class T, bool Upper>
void symm_pack_b(const l3_matrix* src, l3_matrix* dst, const R_of<T>* factor,
                 const int64_t* offset);

// SYMM (and HEMM): the blocked GEMM driver with the symmetric operand's
// pack reading the stored triangle (l3x_symm.h), the other operand's plain
// pack.
template <class T>
static inline void setup_symm_slots(const problem_of<T>* p, const l3_matrix* a, const l3_matrix*,
                                    set_of<T>* s) {
  s->name = l3_op_name<E_of<T>>(p->op);
  s->diag_fix = nullptr;
  s->tri_kernel = nullptr;
  s->driver = gemm_blocked<T>;
  const bool upper = (a->flags & l3_flag_upper) != 0;
  if (p->side == l3_side_left) {
    s->pack_a = upper ? symm_pack_a<T, true> : symm_pack_a<T, false>;
    s->pack_b = cb_pack_b<T, l3_pack_n>;
  } else {
    s->pack_a = cb_pack_a<T, l3_pack_n>;
    s->pack_b = upper ? symm_pack_b<T, true> : symm_pack_b<T, false>;
  }
}

template <class T>
void syrk_scale_tri(l3_matrix* c, const R_of<T>* beta, const int64_t* off);
template <class T, bool Upper>
void syrk_cb_kernel(const R_of<T>*, const l3_matrix* a, const l3_matrix* b, const R_of<T>* beta,
                    l3_matrix* c, const int64_t* off);
template <class T>
int64_t syrk_blocked(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                     const int64_t* off_p, l3_work* work, const set_of<T>* s);
template <class T>
int64_t syrk_blocked_alt(problem_of<T>* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                         const int64_t* off_p, l3_work* work, const set_of<T>* s);

// SYRK-type operations (HERK and HER2K too in the complex precisions):
// their own driver in syrk_driver (the GEMM driver stays in driver), the
// diagonal-block kernel of the problem's triangle and the triangle scaling
// (l3x_syrk.h).
template <class T>
static inline void setup_syrk_slots(const problem_of<T>* p, const l3_matrix*, const l3_matrix*,
                                    set_of<T>* s) {
  s->name = l3_op_name<E_of<T>>(p->op);
  s->tri_scale = syrk_scale_tri<T>;
  s->syrk_driver = s->params.mode == l3_mode_packed_a ? syrk_blocked_alt<T> : syrk_blocked<T>;
  s->kernel = p->uplo == l3_uplo_upper ? syrk_cb_kernel<T, true> : syrk_cb_kernel<T, false>;
}

// Fills the kernel set for the problem's operation. The template may be the
// set's own params. A template that asks for the target's second kernel
// set gets that set's slots (its policy's instances of the same functions).
template <class T>
void setup(const problem_of<T>* p, const l3_matrix* a, const l3_matrix* b, const l3_matrix* c,
           const l3_params* tmpl, set_of<T>* s) {
  if constexpr (has_kset1<T>)
    if (tmpl->set_variant != l3_set_default && kset1_serves<kset1_t<T>>::op(p->op))
      return setup<kset1_t<T>>(p, a, b, c, tmpl, s);
  const l3_params t = *tmpl;
  s->params = t;
  s->scale = cb_scale<T>;
  t.blocking(&s->params, a, b, c);
  s->min_m = T::min_m;
  s->min_n = T::min_n;
  s->size3 = T::size3;
  s->nopack = cb_nopack<T>;
  if (p->op == l3_op_trsm || p->op == l3_op_trmm) {
    setup_tri_slots<T>(p, a, b, s);
  } else if (l3_is_symm_type_of<E_of<T>>(p->op)) {
    setup_symm_slots<T>(p, a, b, s);
  } else {
    setup_gemm_slots<T>(p, a, b, s);
  }
  if (l3_is_syrk_type_of<E_of<T>>(p->op)) setup_syrk_slots<T>(p, a, b, s);
  else s->kernel = cb_kernel<T>;
}

}  // namespace l3x
QVN_TARGET_NS_END
