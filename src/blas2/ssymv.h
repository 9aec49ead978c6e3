// SSYMV: y := alpha*A*x + beta*y for a symmetric single-precision matrix A
// of which only the triangle named by uplo is read. One variant per CPU
// target, the kernels behind them and the scalar reference programs that fix
// each member's order of rounding.
//
// The variants take the SSYMV arguments by address (uplo, n, alpha, a, lda,
// x, incx, beta, y, incy) and then the length of the uplo string by value,
// which none of them reads. Only the first byte of uplo is read.
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

#define QVN_SSYMV_ARGS                                                                      \
  const char *uplo, const int64_t *n, const float *alpha, const float *a,                   \
      const int64_t *lda, const float *x, const int64_t *incx, const float *beta, float *y, \
      const int64_t *incy, int32_t uplo_len

using ssymv_fn = void (*)(QVN_SSYMV_ARGS);

// The in-place fallbacks of the buffered variants: uplo by address, the rest
// by value; the callers pass the order for both m and n.
#define QVN_SSYMV_UNBUF_ARGS                                                            \
  const char *uplo, int64_t m, int64_t n, float alpha, const float *a, int64_t lda,     \
      const float *x, int64_t incx, float beta, float *y, int64_t incy
using ssymv_unbuf_fn = void (*)(QVN_SSYMV_UNBUF_ARGS);

// Contiguous-vector kernels of the sixteen-lane targets: (m, n, alpha, a,
// lda, x, y[, k0]); every caller passes m = n and k0 = 0.
using ssymv_k16_upper_fn = void (*)(int64_t m, int64_t n, float alpha, const float* a,
                                    int64_t lda, const float* x, float* y, int64_t k0);
using ssymv_k16_lower_fn = void (*)(int64_t m, int64_t n, float alpha, const float* a,
                                    int64_t lda, const float* x, float* y);

// The dispatcher's slot (the variant chosen on the first call of SSYMV).
extern std::atomic<ssymv_fn> ssymv_slot;

namespace avx512 {
void ssymv_avx512(QVN_SSYMV_ARGS);
void ssymv_unbuffered_avx512(QVN_SSYMV_UNBUF_ARGS);
void ssymv_upper_beta0_avx512(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                              const float* x, float* y, int64_t k0);
void ssymv_upper_avx512(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                        const float* x, float* y, int64_t k0);
void ssymv_lower_avx512(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                        const float* x, float* y);
}  // namespace avx512

namespace avx512_tkr {
void ssymv_avx512_tkr(QVN_SSYMV_ARGS);
void ssymv_unbuffered_avx512_tkr(QVN_SSYMV_UNBUF_ARGS);
void ssymv_upper_beta0_avx512_tkr(int64_t m, int64_t n, float alpha, const float* a,
                                  int64_t lda, const float* x, float* y, int64_t k0);
void ssymv_upper_avx512_tkr(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                            const float* x, float* y, int64_t k0);
void ssymv_lower_avx512_tkr(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                            const float* x, float* y);
}  // namespace avx512_tkr

namespace avx2 {
void ssymv_avx2(QVN_SSYMV_ARGS);
void ssymv_unbuffered_avx2(QVN_SSYMV_UNBUF_ARGS);
// Diagonal blocks: (b, b, alpha, D, lda, x, y, off[, off]); off-diagonal
// blocks: (m, cols, alpha, B, lda, x, y, r, c). x and y are the whole
// contiguous vectors; the offsets say where the block lies in them.
void ssymv_lower_diag_avx2(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                           const float* x, float* y, int64_t off);
void ssymv_lower_diag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                                 const float* x, float* y, int64_t off);
void ssymv_upper_diag_avx2(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                           const float* x, float* y, int64_t roff, int64_t coff);
void ssymv_upper_diag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* a, int64_t lda,
                                 const float* x, float* y, int64_t roff, int64_t coff);
void ssymv_lower_offdiag_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                              const float* x, float* y, int64_t r, int64_t c);
void ssymv_lower_offdiag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* b,
                                    int64_t lda, const float* x, float* y, int64_t r, int64_t c);
void ssymv_upper_offdiag_avx2(int64_t m, int64_t n, float alpha, const float* b, int64_t lda,
                              const float* x, float* y, int64_t r, int64_t c);
void ssymv_upper_offdiag_beta0_avx2(int64_t m, int64_t n, float alpha, const float* b,
                                    int64_t lda, const float* x, float* y, int64_t r, int64_t c);
}  // namespace avx2

namespace avx {
void ssymv_avx(QVN_SSYMV_ARGS);
void ssymv_cbwr_path_avx(QVN_SSYMV_ARGS);
}
namespace mc3 {
void ssymv_mc3(QVN_SSYMV_ARGS);
void ssymv_cbwr_path_mc3(QVN_SSYMV_ARGS);
}
namespace mc {
void ssymv_mc(QVN_SSYMV_ARGS);
}
namespace def {
void ssymv_def(QVN_SSYMV_ARGS);
}
namespace cbwr {
void ssymv_cbwr(QVN_SSYMV_ARGS);
}

// ---- reference programs (baseline code) -------------------------------------
namespace ref {

// Lane sums of the sixteen-lane targets: the halving tree of avx512, the
// even/odd tree of the many-core target.
enum class k16_sum { halving, manycore };

// The sixteen-lane variants as a whole (buffers, beta step, every road):
// four_col says whether orders of 6000 and more take the four-column scheme
// (avx512) or the kernels (many-core).
void ssymv_k16(k16_sum sum, bool four_col, QVN_SSYMV_ARGS);
// The contiguous kernels: upper writing (beta0) or accumulating, lower
// accumulating.
void ssymv_k16_upper(k16_sum sum, bool beta0, int64_t n, float alpha, const float* a,
                     int64_t lda, const float* x, float* y);
void ssymv_k16_lower(k16_sum sum, int64_t n, float alpha, const float* a, int64_t lda,
                     const float* x, float* y);

// The four-column family of the SSE and AVX targets: lanes 4 or 8, aligned
// (peeling by the address of y) or reproducible.
void ssymv_sweep(int lanes, bool aligned, QVN_SSYMV_ARGS);

// The AVX2 variant (its buffered roads) and its block kernels: a diagonal
// block of order n at offset off, writing (beta0) or accumulating; an
// off-diagonal m x cn block at rows r and columns c, whose first group of
// columns writes the row half (write_rows) or whose column half is written
// (write_cols).
void ssymv_avx2(QVN_SSYMV_ARGS);
void ssymv_diag_avx2(bool upper, bool beta0, int64_t n, float alpha, const float* a, int64_t lda,
                     const float* x, float* y, int64_t off);
void ssymv_offdiag_avx2(bool write_rows, bool write_cols, int64_t m, int64_t cn, float alpha,
                        const float* b, int64_t lda, const float* x, float* y, int64_t r,
                        int64_t c);

}  // namespace ref
}  // namespace qvn
