// The symmetric matrix-vector product and rank-2 update kernels of the
// single-precision tridiagonal reduction, one member per CPU target, with
// the scalar reference programs that fix each member's order of rounding.
//
// They differ from SSYMV and SSYR2 in being made for their one caller: x and
// y are contiguous (the increments are accepted and not read), the number of
// columns swept is an argument of its own (callers pass the order), and each
// member asks for the reproducibility mode itself, since their dispatchers
// have no reproducible column.
//
// ssymv_trd_<t>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy, len):
//   y := beta*y + alpha*A*x over the last k (upper) or first k (lower)
//   columns of the triangle uplo names ("U"/"u" upper, anything else lower).
// ssyr2_trd_<t>(uplo, m, n, alpha, x, incx, y, incy, a, lda, len):
//   A := alpha*x*y^T + alpha*y*x^T + A on the named triangle, n columns.
// Everything by address but the uplo length, which is passed by value and
// never read. n < 1 or k (m) < 1 returns before anything is touched.
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

#define QVN_SSYMV_TRD_ARGS                                                                  \
  const char *uplo, const int64_t *n, const int64_t *k, const float *alpha, const float *a, \
      const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y, \
      const int64_t *incy, int64_t uplo_len
#define QVN_SSYR2_TRD_ARGS                                                                    \
  const char *uplo, const int64_t *m, const int64_t *n, const float *alpha, const float *x,   \
      const int64_t *incx, const float *y, const int64_t *incy, float *a, const int64_t *lda, \
      int64_t uplo_len

using ssymv_trd_fn = void (*)(QVN_SSYMV_TRD_ARGS);
using ssyr2_trd_fn = void (*)(QVN_SSYR2_TRD_ARGS);

// Besides each member, its reproducible road, callable directly (the tests
// reach it without setting the mode): the column sweep of the product, the
// column-by-column road of the update.
#define QVN_TRD_MEMBERS(t)                          \
  namespace t {                                     \
  void ssymv_trd_##t(QVN_SSYMV_TRD_ARGS);           \
  void ssymv_trd_sweep_##t(QVN_SSYMV_TRD_ARGS);     \
  void ssyr2_trd_##t(QVN_SSYR2_TRD_ARGS);           \
  void ssyr2_trd_cbwr_path_##t(QVN_SSYR2_TRD_ARGS); \
  }

QVN_TRD_MEMBERS(avx512)
QVN_TRD_MEMBERS(avx512_tkr)
QVN_TRD_MEMBERS(avx2)
QVN_TRD_MEMBERS(avx)
QVN_TRD_MEMBERS(mc3)
QVN_TRD_MEMBERS(mc)
QVN_TRD_MEMBERS(def)

#undef QVN_TRD_MEMBERS

// The update's road with the reproducibility mode off on the targets that
// pair columns (the other targets take their reproducible road in both
// modes).
// Likewise the product's four-column road.
#define QVN_TRD_OFF_ROADS(t)                      \
  namespace t {                                   \
  void ssyr2_trd_pairs_##t(QVN_SSYR2_TRD_ARGS);   \
  void ssymv_trd_fourcol_##t(QVN_SSYMV_TRD_ARGS); \
  }
QVN_TRD_OFF_ROADS(avx2)
QVN_TRD_OFF_ROADS(avx)
QVN_TRD_OFF_ROADS(mc3)
QVN_TRD_OFF_ROADS(mc)
#undef QVN_TRD_OFF_ROADS

// The dispatchers' slots (the member chosen on the first call).
extern std::atomic<ssymv_trd_fn> ssymv_trd_slot;
extern std::atomic<ssyr2_trd_fn> ssyr2_trd_slot;

namespace ref {

// Accumulation schemes of the column sweep's dot products.
enum class trd_sum {
  four_lane,    // 4 lanes, 8-row steps, unfused, (R0 + R2) + (R1 + R3), single rows
  eight_lane,   // 8 lanes, 16-row steps, unfused, fold8, single rows
  eight_fused,  // 8 lanes fused, 16-row steps, one seeded 8-row step, unfused single rows
  tkr16,        // 16 lanes fused, 32-row steps, masked leftover into P, fold16b
  wide16,       // 16 lanes fused, 32-row steps, P + Q then masked leftover, fold16a
};

// The column sweep, element by element, in the rounding of scheme `s`
// (fused updates of y for the fused schemes).
void ssymv_trd_sweep_ref(trd_sum s, char uplo, int64_t n, int64_t k, float alpha, const float *a,
                         int64_t lda, const float *x, float beta, float *y);

// The four-column road of the product (mode off on mc, mc3: four_lane;
// avx: eight_lane; avx2: eight_fused) for alignment class cls (0..3, or -1
// for the mixed class).
void ssymv_trd_fourcol_ref(trd_sum s, int cls, char uplo, int64_t n, int64_t k, float alpha,
                           const float *a, int64_t lda, const float *x, float beta, float *y);

// The rank-2 update with every element in the x-first grouping, fused or not.
void ssyr2_trd_xfirst_ref(bool fused, char uplo, int64_t m, int64_t n, float alpha, const float *x,
                          const float *y, float *a, int64_t lda);

// The road of the update with the reproducibility mode off, for the members
// that pair columns (width 4: mc, mc3; width 8: avx, avx2): every element in
// the grouping its piece gives it, for alignment class cls (0..3, or -1 for
// the mixed class) as the member derives it from lda and the addresses.
void ssyr2_trd_pairs_ref(bool fused, int width, int cls, char uplo, int64_t m, int64_t n,
                         float alpha, const float *x, const float *y, float *a, int64_t lda);

}  // namespace ref
}  // namespace qvn
