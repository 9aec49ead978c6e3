// DTRSM of the avx, mc3 and mc targets above the leaf drivers: the two
// recursive level solvers and the variant that prepares them, as templates
// over a callee policy so that one text serves the three targets.
//
// The recursive solvers (policy R):
//   R::leaf_left, R::leaf_right   leaf drivers of the target (QVN_DTRSM_REC_ARGS)
//   R::gemm                       blocked DGEMM driver (QVN_DGEMM_BLOCKED_ARGS)
//   R::set_blocks(mb, nb, kb, obj)
// They do no arithmetic of their own: each diagonal block goes to a child
// (the next level, or the leaf), and the rest of the current panel or row
// block is brought up to date by one DGEMM with alpha -1 and beta 1. B has
// been scaled by the caller, so alpha is always 1.0 here.
//
// The variant (policy V): see dtrsm_road below.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/l3_kobj.h"

// A target file that includes this header gets every template and helper in
// its own per-target namespace, so nothing is shared between objects built
// for different instruction sets; the tests instantiate them in qvn.
#ifdef QVN_CPU_TARGET
#include "runtime/target_ns.h"
#define QVN_ROAD_NS_BEGIN QVN_TARGET_NS_BEGIN
#define QVN_ROAD_NS_END QVN_TARGET_NS_END
#else
#define QVN_ROAD_NS_BEGIN namespace qvn {
#define QVN_ROAD_NS_END }
#endif

QVN_ROAD_NS_BEGIN

// The fifteen-argument form of the recursive DTRSM solvers of the avx, mc3
// and mc targets and of their leaf drivers: the upper, no-transpose and
// T-letter flag bytes (0 or 1) by address, diag, m, n, alpha (always 1.0),
// a, lda, b, ldb, the level worked on, the last level index, the level
// table and the kernel object.
#define QVN_DTRSM_REC_ARGS                                                                   \
  const char *upper, const char *notrans, const char *tletter, const char *diag,             \
      const int64_t *m, const int64_t *n, const double *alpha, const double *a,              \
      const int64_t *lda, double *b, const int64_t *ldb, int64_t level, const int64_t *last, \
      ::qvn::dtrsm_level *table, ::qvn::l3_kobj<double> *obj
#define QVN_DTRSM_REC_FWD \
  upper, notrans, tletter, diag, m, n, alpha, a, lda, b, ldb, level, last, table, obj

namespace dtrxm_road {

inline bool letter_is(const char* p, char up) { return (*p & 0xDF) == up; }
inline int64_t min64(int64_t x, int64_t y) { return x < y ? x : y; }
inline uintptr_t up_to(uintptr_t x, uintptr_t unit) { return (x + unit - 1) & ~(unit - 1); }

// The blocked update C := C - op(X)*op(Y) with the object's own blocking
// recomputed for this shape and the object's strategy.
template <class R>
inline void update(const char* ta, const char* tb, int64_t mm, int64_t nn, int64_t kk,
                   const double* x, const int64_t* ldx, const double* y, const int64_t* ldy,
                   double* c, const int64_t* ldc, l3_kobj<double>* obj) {
  static const double minus_one = -1.0, one = 1.0;
  R::set_blocks(0, 0, 0, obj);
  R::gemm(ta, tb, &mm, &nn, &kk, &minus_one, x, ldx, y, ldy, &one, c, ldc, obj->strategy, obj);
}

}  // namespace dtrxm_road

// op(A)*X = B, A of order m, B m by n, X over B.
template <class R>
void dtrsm_recursive_left(QVN_DTRSM_REC_ARGS) {
  using namespace dtrxm_road;
  (void)alpha;
  const int64_t mm = *m, nn = *n;
  if (mm <= 0 || nn <= 0) return;
  static const double one = 1.0;
  const int64_t lda_ = *lda, ldb_ = *ldb;
  const int64_t w0 = table[level].row_block, w1 = table[level].col_block;
  const bool to_leaf = level == *last || mm <= table[*last].row_block;
  const bool up = *upper != 0, nt = *notrans != 0;
  const char* x = *tletter ? "T" : "C";
  // op(A) lower: the solve runs from the top; op(A) upper: from the bottom.
  const bool top_down = up != nt;
  for (int64_t j = 0; j < nn; j += w1) {
    const int64_t w = min64(w1, nn - j);
    double* bj = b + j * ldb_;
    auto block = [&](int64_t s, int64_t bs) {
      const double* ass = a + s + s * lda_;
      if (to_leaf)
        R::leaf_left(upper, notrans, tletter, diag, &bs, &w, &one, ass, lda, bj + s, ldb, *last,
                     last, table, obj);
      else
        dtrsm_recursive_left<R>(upper, notrans, tletter, diag, &bs, &w, &one, ass, lda, bj + s,
                                ldb, level + 1, last, table, obj);
      const int64_t below = mm - s - bs;
      if (up && nt) {
        if (s > 0) update<R>("N", "N", s, w, bs, a + s * lda_, lda, bj + s, ldb, bj, ldb, obj);
      } else if (up) {
        if (below > 0)
          update<R>(x, "N", below, w, bs, a + s + (s + bs) * lda_, lda, bj + s, ldb, bj + s + bs,
                    ldb, obj);
      } else if (nt) {
        if (below > 0)
          update<R>("N", "N", below, w, bs, a + s + bs + s * lda_, lda, bj + s, ldb, bj + s + bs,
                    ldb, obj);
      } else {
        if (s > 0) update<R>(x, "N", s, w, bs, a + s, lda, bj + s, ldb, bj, ldb, obj);
      }
    };
    if (top_down) {
      for (int64_t s = 0; s < mm; s += w0) block(s, min64(w0, mm - s));
    } else {
      for (int64_t r = mm; r > 0; r -= w0) {
        const int64_t bs = min64(w0, r);
        block(r - bs, bs);
      }
    }
  }
}

// X*op(A) = B, A of order n, B m by n, X over B.
template <class R>
void dtrsm_recursive_right(QVN_DTRSM_REC_ARGS) {
  using namespace dtrxm_road;
  (void)alpha;
  const int64_t mm = *m, nn = *n;
  if (mm <= 0 || nn <= 0) return;
  static const double one = 1.0;
  const int64_t lda_ = *lda, ldb_ = *ldb;
  const int64_t w1 = table[level].col_block;
  const int64_t h = table[level].row_block == -1 ? mm : table[level].row_block;
  const bool to_leaf = level == *last || nn <= table[*last].col_block;
  const bool up = *upper != 0, nt = *notrans != 0;
  const char* x = *tletter ? "T" : "C";
  // op(A) upper: the solve runs from the left; op(A) lower: from the right.
  const bool left_to_right = up == nt;
  auto block = [&](int64_t s, int64_t bs) {
    const double* ass = a + s + s * lda_;
    const int64_t after = nn - s - bs;
    for (int64_t i = 0; i < mm; i += h) {
      const int64_t r = min64(h, mm - i);
      double* bi = b + i;
      if (to_leaf)
        R::leaf_right(upper, notrans, tletter, diag, &r, &bs, &one, ass, lda, bi + s * ldb_, ldb,
                      *last, last, table, obj);
      else
        dtrsm_recursive_right<R>(upper, notrans, tletter, diag, &r, &bs, &one, ass, lda,
                                 bi + s * ldb_, ldb, level + 1, last, table, obj);
      if (up && nt) {
        if (after > 0)
          update<R>("N", "N", r, after, bs, bi + s * ldb_, ldb, a + s + (s + bs) * lda_, lda,
                    bi + (s + bs) * ldb_, ldb, obj);
      } else if (up) {
        if (s > 0) update<R>("N", x, r, s, bs, bi + s * ldb_, ldb, a + s * lda_, lda, bi, ldb, obj);
      } else if (nt) {
        if (s > 0) update<R>("N", "N", r, s, bs, bi + s * ldb_, ldb, a + s, lda, bi, ldb, obj);
      } else {
        if (after > 0)
          update<R>("N", x, r, after, bs, bi + s * ldb_, ldb, a + s + bs + s * lda_, lda,
                    bi + (s + bs) * ldb_, ldb, obj);
      }
    }
  };
  if (left_to_right) {
    for (int64_t s = 0; s < nn; s += w1) block(s, min64(w1, nn - s));
  } else {
    for (int64_t r = nn; r > 0; r -= w1) {
      const int64_t bs = min64(w1, r);
      block(r - bs, bs);
    }
  }
}

// ---- the variant --------------------------------------------------------------------------
// Which front end a policy stands for; the three differ only in their work
// areas, their block values and the strategy they store.
enum class dtrsm_road_kind { avx, mc3, mc };

// Policy V of dtrsm_road:
//   V::kind                                  dtrsm_road_kind
//   V::beta(m, n, alpha, b, ldb)              the target's beta routine
//   V::unblocked(11 arguments)                the target's unblocked solver
//   V::rec_left, V::rec_right                 recursive solvers (QVN_DTRSM_REC_ARGS)
//   V::kobj_clear(obj), V::kobj_init(obj), V::set_blocks(mb, nb, kb, obj)
//   V::alloc(bytes, alignment), V::free(p), V::free_call(p), V::alloc_failed(p, name)
//   V::sse41_allowed()                        (mc: the row height of side-right tables)
namespace dtrxm_road {

// Row and column blocks of records 0 and 1.
struct trsm_blocks {
  int64_t r0, c0, r1, c1;
};

template <dtrsm_road_kind K>
inline trsm_blocks trsm_block_values(bool left, int64_t m, int64_t n, bool sse41) {
  if (K == dtrsm_road_kind::avx) {
    if (left) {
      if (m < 256) return {256, 512, 256, 512};
      if (m < 4096) return {128, 512, 128, 512};
      return {512, 512, 128, 512};
    }
    if (n < 256) return {512, 256, 512, 256};
    if (n < 512) return {512, 128, 512, 128};
    if (n < 2048 || (n < 4096 && m < 200)) return {512, 128, 512, 32};
    return {512, 512, 512, 128};
  }
  if (K == dtrsm_road_kind::mc3) {
    if (left) return {128, 1000, 32, 1000};
    return {512, n < 2000 ? 128 : 256, 512, 32};
  }
  if (left) return m < 500 ? trsm_blocks{128, 512, 32, 512} : trsm_blocks{128, 1000, 32, 1000};
  const int64_t rows = sse41 ? 1000 : 512;
  return {rows, n < 2000 ? 128 : 256, rows, 32};
}

// Bytes of the one avx buffer for a last triangle block tb: the packed
// triangle (tb by q, q = tb/2 + 2 rounded up to 8) and 1024 bytes per row of
// panel, plus alignment slack.
inline int64_t trsm_avx_tri_cols(int64_t tb) { return ((tb / 2 + 2) + 7) & ~int64_t{7}; }
inline int64_t trsm_avx_buffer_bytes(int64_t tb) {
  return 1024 * tb + 8 * tb * trsm_avx_tri_cols(tb) + 16384;
}

}  // namespace dtrxm_road

template <class V>
void dtrsm_road(QVN_DTRXM_ARGS) {
  using namespace dtrxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  constexpr dtrsm_road_kind kind = V::kind;
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0) {
    V::beta(m, n, alpha, b, ldb);
    return;
  }
  const char upper_f = letter_is(uplo, 'U'), notrans_f = letter_is(transa, 'N'),
             tletter_f = letter_is(transa, 'T');
  const bool left = letter_is(side, 'L');
  // The SSE4.1 rule only sets the row height of the mc target's right tables.
  const bool sse41 = kind == dtrsm_road_kind::mc && !left && V::sse41_allowed();
  const trsm_blocks bv = trsm_block_values<kind>(left, mm, nn, sse41);

  l3_kobj<double> obj;
  double* tri = nullptr;
  double* panel = nullptr;
  void* buf = nullptr;
  void* buf2 = nullptr;
  if (kind == dtrsm_road_kind::avx) {
    const int64_t tb = left ? bv.r1 : bv.c1;
    buf = V::alloc(static_cast<uint64_t>(trsm_avx_buffer_bytes(tb)), 128);
    if (V::alloc_failed(buf, "DTRSM")) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    const uintptr_t t = up_to(reinterpret_cast<uintptr_t>(buf), 4096);
    tri = reinterpret_cast<double*>(t);
    panel = reinterpret_cast<double*>(
        up_to(t + static_cast<uintptr_t>(8 * tb * trsm_avx_tri_cols(tb)), 4096));
    V::kobj_clear(&obj);
    V::kobj_init(&obj);
  } else if (kind == dtrsm_road_kind::mc3) {
    V::kobj_clear(&obj);
    V::kobj_init(&obj);
    V::set_blocks(512, 1000, 256, &obj);
    obj.block_clip(work_a_b_kern, clip_as_chosen, &obj.mb, &obj.nb, &obj.kb, &obj);
    obj.work_alloc(work_a_b_kern, &buf, &obj);
    if (V::alloc_failed(buf, "DTRSM")) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    tri = obj.a_pack;
    panel = obj.b_pack;
  } else {
    V::kobj_clear(&obj);
    V::kobj_init(&obj);
    buf = V::alloc(8448, 128);
    if (V::alloc_failed(buf, "DTRSM")) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    buf2 = V::alloc(8000000, 128);
    if (V::alloc_failed(buf2, "DTRSM")) {
      V::free(buf);
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    tri = static_cast<double*>(buf);
    panel = static_cast<double*>(buf2);
  }

  if (*alpha != 1.0) V::beta(m, n, alpha, b, ldb);

  dtrsm_level table[2] = {};
  const int64_t rows[2] = {bv.r0, bv.r1}, cols[2] = {bv.c0, bv.c1};
  const int64_t view = left ? !notrans_f : notrans_f;
  for (int i = 0; i < 2; ++i) {
    table[i].row_block = rows[i];
    table[i].col_block = cols[i];
    table[i].trans_view = view;
    table[i].tri_area = tri;
    table[i].panel_area = panel;
    if (!left && kind != dtrsm_road_kind::avx) table[i].panel_stride = 1024;
  }
  const int64_t last = 1;
  int64_t start = 0;
  for (int64_t i = 0; i < 2; ++i) {
    if (left ? table[i].row_block <= mm : table[i].col_block < nn) {
      start = i;
      break;
    }
  }
  if (kind != dtrsm_road_kind::avx) obj.strategy = strategy_nkm_pack_a;

  static const double one = 1.0;
  if (left)
    V::rec_left(&upper_f, &notrans_f, &tletter_f, diag, m, n, &one, a, lda, b, ldb, start, &last,
                table, &obj);
  else
    V::rec_right(&upper_f, &notrans_f, &tletter_f, diag, m, n, &one, a, lda, b, ldb, start, &last,
                 table, &obj);

  if (kind == dtrsm_road_kind::mc3) {
    V::free_call(buf);
  } else {
    V::free(buf);
    if (buf2) V::free(buf2);
  }
}

QVN_ROAD_NS_END
