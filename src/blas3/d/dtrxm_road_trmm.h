// DTRMM of the avx, mc3 and mc targets above their kernels: the variants
// that choose between the in-register, recursive, blocked and unblocked
// roads, as templates over a callee policy.
//
// Policy V of dtrmm_road (avx and mc3):
//   V::kind                                        dtrmm_road_kind::avx or ::mc3
//   V::beta(m, n, alpha, b, ldb)
//   V::small (trmm_small_fn), V::unblocked (dtrxm11_sig)
//   V::rec_left, V::rec_right (QVN_DTRMM_REC_ARGS)
//   V::right_small[2][2] (trmm_right_small_fn, [upper][transposed]; mc3 only)
//   V::kobj_clear, V::kobj_init, V::set_blocks (mc3 only)
//   V::alloc, V::free, V::free_call, V::alloc_failed
// Policy M of dtrmm_road_mc additionally has
//   V::left_split[2][2] (trmm_left_split_fn), V::right_diag[2][2]
//   (trmm_right_diag_fn), V::params_row(index, obj) and V::gemm (the
//   blocked driver), and no recursions.
#pragma once

#include <cstdint>

#include "blas3/d/dtrxm.h"
#include "blas3/d/dtrxm_road_trsm.h"
#include "blas3/framework/l3_kobj.h"

QVN_ROAD_NS_BEGIN

// The fourteen-argument form of the recursive DTRMM routines of the avx and
// mc3 targets: the three flag bytes, diag, m, n, alpha (applied), a, lda, b,
// ldb, the level worked on, the last level index and the level table.
#define QVN_DTRMM_REC_ARGS                                                                   \
  const char *upper, const char *notrans, const char *tletter, const char *diag,             \
      const int64_t *m, const int64_t *n, const double *alpha, const double *a,              \
      const int64_t *lda, double *b, const int64_t *ldb, int64_t level, const int64_t *last, \
      ::qvn::dtrmm_level *table

// The in-register DTRMM of small triangles: the caller's letters, m, n and
// alpha by address, lda by value, a, ldb by value, b.
using trmm_small_fn = void(const char* side, const char* uplo, const char* transa,
                           const char* diag, const int64_t* m, const int64_t* n,
                           const double* alpha, int64_t lda, const double* a, int64_t ldb,
                           double* b);
// The right-side small kernels (n at most 8): B := alpha*B*op(A).
using trmm_right_small_fn = void(const char* diag, const int64_t* m, const int64_t* n,
                                 const double* alpha, const double* a, const int64_t* lda,
                                 double* b, const int64_t* ldb);
// The left splitters of the mc target: B := op(A)*B with alpha already
// applied, over the kernel object's areas A, B and C.
using trmm_left_split_fn = void(const char* diag, const int64_t* m, const int64_t* n,
                                const double* a, const int64_t* lda, double* b,
                                const int64_t* ldb, double* area_a, double* area_b,
                                double* area_c);
// The right-side diagonal-block routines of the mc target: the m by w block
// of B at b becomes alpha times its product with op of the w by w diagonal
// block at a.
using trmm_right_diag_fn = void(const char* diag, const int64_t* m, const int64_t* w,
                                const double* alpha, const double* a, const int64_t* lda,
                                double* b, const int64_t* ldb, l3_kobj<double>* obj);

enum class dtrmm_road_kind { avx, mc3 };

namespace dtrxm_road {

// The buffer of dtrmm_avx and where its two areas start.
constexpr int64_t trmm_avx_buffer_bytes = 6184960;
inline void trmm_avx_areas(void* buf, double** first, double** second) {
  const uintptr_t f = up_to(reinterpret_cast<uintptr_t>(buf), 4096);
  *first = reinterpret_cast<double*>(f);
  *second = reinterpret_cast<double*>(up_to(up_to(f + 5120000, 4096) + 1024000, 4096));
}

// The start level of a three-record table: side left, the first record whose
// row block is at most m; side right, the first whose column block is below n.
inline int64_t trmm_start(const dtrmm_level* t, bool left, int64_t m, int64_t n) {
  for (int64_t i = 0; i < 3; ++i)
    if (left ? t[i].row_block <= m : t[i].col_block < n) return i;
  return 0;
}

}  // namespace dtrxm_road

template <class V>
void dtrmm_road(QVN_DTRXM_ARGS) {
  using namespace dtrxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  constexpr bool avx = V::kind == dtrmm_road_kind::avx;
  const int64_t mm = *m, nn = *n;
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0) {
    V::beta(m, n, alpha, b, ldb);
    return;
  }
  const char upper_f = letter_is(uplo, 'U'), notrans_f = letter_is(transa, 'N'),
             tletter_f = letter_is(transa, 'T');
  const bool left = letter_is(side, 'L');
  if (left ? mm <= (avx ? 10 : 8) : (avx && nn <= 10)) {
    V::small(side, uplo, transa, diag, m, n, alpha, *lda, a, *ldb, b);
    return;
  }
  void* buf = nullptr;
  double* first = nullptr;
  double* second = nullptr;
  l3_kobj<double> obj;
  if constexpr (avx) {
    buf = V::alloc(static_cast<uint64_t>(trmm_avx_buffer_bytes), 128);
    if (V::alloc_failed(buf, "DTRMM")) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    trmm_avx_areas(buf, &first, &second);
  } else {
    V::kobj_clear(&obj);
    V::kobj_init(&obj);
    V::set_blocks(640, 1000, 128, &obj);
    obj.block_clip(work_a_b_kern, clip_as_chosen, &obj.mb, &obj.nb, &obj.kb, &obj);
    obj.work_alloc(work_a_b_kern, &buf, &obj);
    if (buf == nullptr) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    first = obj.a_pack;
    second = obj.kern_buf;
  }

  static const double one = 1.0;
  dtrmm_level table[3] = {};
  const int64_t last = 2;
  if (left) {
    if (*alpha != 1.0) V::beta(m, n, alpha, b, ldb);
    const int64_t rows[3] = {256, 128, 64};
    for (int i = 0; i < 3; ++i)
      table[i] = {rows[i], 1000, notrans_f ? 0 : 1, first, second};
    V::rec_left(&upper_f, &notrans_f, &tletter_f, diag, m, n, &one, a, lda, b, ldb,
                trmm_start(table, true, mm, nn), &last, table);
  } else if (!avx && nn <= 8) {
    if constexpr (!avx) V::right_small[upper_f != 0][notrans_f == 0](diag, m, n, alpha, a, lda, b, ldb);
  } else {
    const int64_t cols[3] = {256, 64, 16};
    for (int i = 0; i < 3; ++i) table[i] = {-1, cols[i], notrans_f ? 1 : 0, nullptr, nullptr};
    V::rec_right(&upper_f, &notrans_f, &tletter_f, diag, m, n, alpha, a, lda, b, ldb,
                 trmm_start(table, false, mm, nn), &last, table);
  }
  if constexpr (avx)
    V::free(buf);
  else
    V::free_call(buf);
}

// The mc variant: the left splitters on side left, a blocked sweep over
// 128-column diagonal blocks on side right (alpha folded into the packed
// copy of B's block).
template <class V>
void dtrmm_road_mc(QVN_DTRXM_ARGS) {
  using namespace dtrxm_road;
  (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
  l3_kobj<double> obj;
  V::kobj_clear(&obj);
  const int64_t mm = *m, nn = *n;
  // Only negative n ends the call in the routine's first form; an empty B
  // would still request a buffer and reach the kernels, so every empty
  // problem returns here.
  if (nn <= 0 || mm <= 0) return;
  if (*alpha == 0.0) {
    V::beta(m, n, alpha, b, ldb);
    return;
  }
  const int upper_f = letter_is(uplo, 'U'), notrans_f = letter_is(transa, 'N');
  const bool left = letter_is(side, 'L');
  void* buf = nullptr;
  if (left) {
    if (mm <= 8) {
      V::small(side, uplo, transa, diag, m, n, alpha, *lda, a, *ldb, b);
      return;
    }
    V::kobj_init(&obj);
    V::set_blocks(512, 1000, 128, &obj);
    obj.block_clip(work_a_b_kern, clip_as_chosen, &obj.mb, &obj.nb, &obj.kb, &obj);
    obj.work_alloc(work_a_b_kern, &buf, &obj);
    if (V::alloc_failed(buf, "DTRMM")) {
      V::unblocked(QVN_DTRXM11_FWD);
      return;
    }
    if (*alpha != 1.0) V::beta(m, n, alpha, b, ldb);
    V::left_split[upper_f][!notrans_f](diag, m, n, a, lda, b, ldb, obj.a_pack, obj.b_pack,
                                       obj.kern_buf);
    V::free_call(buf);
    return;
  }

  V::params_row(0, &obj);
  V::set_blocks(512, 0, 128, &obj);
  const int64_t clip_m = 512, clip_n = 0, clip_k = 128;
  obj.block_clip(work_a, clip_to_problem, &clip_m, &clip_n, &clip_k, &obj);
  obj.work_alloc(work_a, &buf, &obj);
  if (V::alloc_failed(buf, "DTRMM")) {
    V::unblocked(QVN_DTRXM11_FWD);
    return;
  }
  if (nn <= 8) {
    V::right_small[upper_f][!notrans_f](diag, m, n, alpha, a, lda, b, ldb);
    V::free_call(buf);
    return;
  }

  // Blocks from the right when the contribution of a block goes to the
  // columns on its right (upper with A, lower with A^T), else from the left;
  // receiving columns are always whole 128-column chunks.
  static const double one = 1.0;
  static const int64_t chunk = 128;
  const int64_t lda_ = *lda, ldb_ = *ldb;
  const bool from_right = upper_f == notrans_f;
  const char* second = notrans_f ? "N" : "T";
  trmm_right_diag_fn* const diag_block = V::right_diag[upper_f][!notrans_f];
  const int64_t nblocks = (nn + 127) / 128;
  for (int64_t q = 0; q < nblocks; ++q) {
    int64_t j0, w;
    if (from_right) {
      const int64_t end = nn - q * 128;
      w = min64(128, end);
      j0 = end - w;
    } else {
      j0 = q * 128;
      w = min64(128, nn - j0);
    }
    // Receiving columns: [j0 + w, n) from the right, [0, j0) from the left.
    const int64_t recv = from_right ? nn - j0 - w : j0;
    if (recv > 0) {
      for (int64_t i0 = 0; i0 < mm; i0 += 512) {
        const int64_t r = min64(512, mm - i0);
        obj.pack_a_n(&r, &w, b + i0 + j0 * ldb_, ldb, obj.a_pack, &obj.a_stride, alpha);
        for (int64_t t = 0; t < recv / chunk; ++t) {
          const int64_t c0 = from_right ? nn - (t + 1) * chunk : t * chunk;
          const double* aop = notrans_f ? a + j0 + c0 * lda_ : a + c0 + j0 * lda_;
          V::set_blocks(0, 0, 0, &obj);
          V::gemm("N", second, &r, &chunk, &w, alpha, obj.a_pack, &obj.a_stride, aop, lda, &one,
                  b + i0 + c0 * ldb_, ldb, strategy_n_given_a, &obj);
        }
      }
    }
    diag_block(diag, m, &w, alpha, a + j0 + j0 * lda_, lda, b + j0 * ldb_, ldb, &obj);
  }
  V::free_call(buf);
}

QVN_ROAD_NS_END
