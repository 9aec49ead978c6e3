// Out-of-place scaled transpose and copy kernels, one set per precision and
// CPU target (double shown; the single set below is its twin). A kernel
// sees its source as m lines of n elements, element (i, j) at
// A[i*lda + j*inca]:
//   dmat_transpose_kernel_<t>  B[j*ldb + i*incb] := alpha * A[i*lda + j*inca]
//   dmat_copy_kernel_<t>       B[i*ldb + j*incb] := alpha * A[i*lda + j*inca]
//   dmat_transpose_rec_<t>         the transpose as pure 64-bit moves, by
//                                  halving the larger side to 4 x 4 leaves
//   dmat_transpose_rec_scaled_<t>  the same recursion, each element times alpha
//   block_copy_<t>(dst, dst_size, src, count)  count bytes, or nothing
//       when a pointer is null, a size is 0 or dst_size < count
// Counts, leading dimensions and strides are unsigned 64-bit values passed
// by value. A and B must not overlap; ldb >= 1. With alpha = 1 a transpose
// moves the bits unchanged on every path; the element-wise copy multiplies
// even then. Every target gives the same bits; they differ only in speed.
// Only the m x n source elements are read and only the destination elements
// are written.
#pragma once

#include <cstdint>

namespace qvn {

using dmat_kernel_fn = void(uint64_t m, uint64_t n, double alpha, const double* a, uint64_t lda,
                            uint64_t inca, double* b, uint64_t ldb, uint64_t incb);
using dmat_rec_fn = void(uint64_t m, uint64_t n, const double* a, uint64_t lda, uint64_t inca,
                         double* b, uint64_t ldb, uint64_t incb);
using block_copy_fn = void(void* dst, uint64_t dst_size, const void* src, uint64_t count);

#define QVN_DMAT_DECLARE(t)                              \
  namespace t {                                          \
  dmat_kernel_fn dmat_transpose_kernel_##t;              \
  dmat_kernel_fn dmat_copy_kernel_##t;                   \
  dmat_rec_fn dmat_transpose_rec_##t;                    \
  dmat_kernel_fn dmat_transpose_rec_scaled_##t;          \
  block_copy_fn block_copy_##t;              \
  }
QVN_DMAT_DECLARE(avx512)
QVN_DMAT_DECLARE(avx512_tkr)
QVN_DMAT_DECLARE(avx2)
QVN_DMAT_DECLARE(avx)
QVN_DMAT_DECLARE(mc3)
QVN_DMAT_DECLARE(mc)
QVN_DMAT_DECLARE(def)
#undef QVN_DMAT_DECLARE

// B := alpha * op(A) for a rows x cols matrix A, row-major (ordering 'R') or
// column-major ('C'); op is the identity for trans 'N' or 'R' and the
// transpose for 'T' or 'C' (real data), letters in either case. Everything by
// value; sizes, leading dimensions and steps are unsigned 64-bit values.
//   dmat_copy_dispatch, dmat_copy_<t>
//       (ordering, trans, rows, cols, alpha, A, lda, B, ldb, two unused
//       letter lengths). The variant returns on an empty matrix, sends a
//       small one (rows <= 16, cols <= 16 or at most 32768 bytes) to its own
//       front and a larger one through dmat_copy_front_entry.
//   dmat_copy_front_<t>, dmat_copy_front_entry, dmat_copy_front_dispatch
//       (ordering, trans, rows, cols, alpha, A, lda, inca, B, ldb, incb).
//       A front calls its target's transpose or copy kernel with (lines,
//       line length) = (rows, cols) for 'R' and (cols, rows) for 'C'; any
//       other letter returns without writing.
// The dispatchers choose by the CPU-type code alone; a code without a member
// prints catalog message 1213 and ends the process with exit code 1.
using dmat_copy_fn = void(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                          const double* a, uint64_t lda, double* b, uint64_t ldb,
                          int32_t ordering_len, int32_t trans_len);
using dmat_copy_front_fn = void(char ordering, char trans, uint64_t rows, uint64_t cols,
                                double alpha, const double* a, uint64_t lda, uint64_t inca,
                                double* b, uint64_t ldb, uint64_t incb);

#define QVN_DMAT_COPY_DECLARE(t)   \
  namespace t {                    \
  dmat_copy_fn dmat_copy_##t;      \
  dmat_copy_front_fn dmat_copy_front_##t; \
  }
QVN_DMAT_COPY_DECLARE(avx512)
QVN_DMAT_COPY_DECLARE(avx512_tkr)
QVN_DMAT_COPY_DECLARE(avx2)
QVN_DMAT_COPY_DECLARE(avx)
QVN_DMAT_COPY_DECLARE(mc3)
QVN_DMAT_COPY_DECLARE(mc)
QVN_DMAT_COPY_DECLARE(def)
#undef QVN_DMAT_COPY_DECLARE

// The single-precision twins: the same contract with float elements and
// alpha (steps and leading dimensions still count elements).
using smat_kernel_fn = void(uint64_t lines, uint64_t length, float alpha, const float* a,
                            uint64_t lda, uint64_t a_step, float* b, uint64_t ldb, uint64_t b_step);
using smat_rec_fn = void(uint64_t m, uint64_t n, const float* src, uint64_t src_step_m,
                         uint64_t src_step_n, float* dst, uint64_t dst_step_n, uint64_t dst_step_m);
using smat_copy_fn = void(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                          const float* a, uint64_t lda, float* b, uint64_t ldb,
                          int32_t ordering_len, int32_t trans_len);
using smat_copy_front_fn = void(char ordering, char trans, uint64_t rows, uint64_t cols,
                                float alpha, const float* a, uint64_t lda, uint64_t a_step,
                                float* b, uint64_t ldb, uint64_t b_step);
#define QVN_SMAT_DECLARE(t)                        \
  namespace t {                                    \
  smat_kernel_fn smat_transpose_##t;               \
  smat_kernel_fn smat_scale_copy_##t;              \
  smat_rec_fn smat_transpose_rec_##t;              \
  smat_kernel_fn smat_transpose_rec_scaled_##t;    \
  smat_copy_fn smat_copy_##t;                      \
  smat_copy_front_fn smat_copy_front_##t;          \
  }
QVN_SMAT_DECLARE(avx512)
QVN_SMAT_DECLARE(avx512_tkr)
QVN_SMAT_DECLARE(avx2)
QVN_SMAT_DECLARE(avx)
QVN_SMAT_DECLARE(mc3)
QVN_SMAT_DECLARE(mc)
QVN_SMAT_DECLARE(def)
#undef QVN_SMAT_DECLARE

smat_copy_fn smat_copy_dispatch;
smat_copy_front_fn smat_copy_front_entry;
smat_copy_front_fn smat_copy_front_dispatch;

dmat_copy_fn dmat_copy_dispatch;
dmat_copy_front_fn dmat_copy_front_entry;
dmat_copy_front_fn dmat_copy_front_dispatch;

// Blocking rules of the transpose kernels (target-independent integer code).
// mc3: the lines per block, from the source lines that start within one
// 4096-byte page (8 pages' worth, 54 when B's lines exceed a page, 8 again
// when lda is a multiple of 4096). lda >= 1.
uint64_t mat_transpose_page_block_height(uint64_t lda, uint64_t ldb);
// Tiled kernels: 16 lines per block when (ldb*lda*8 mod 2^32) exceeds 2^24,
// or equals it with ldb > 128 and m >= 64; 8 otherwise.
uint64_t mat_transpose_tile_block_height(uint64_t m, uint64_t lda, uint64_t ldb);
// Tiled kernels: strips of 2048 columns once lda >= 257, else 512. lda >= 1.
uint64_t mat_transpose_strip_width(uint64_t lda);

// Blocking plan of the single-precision unit-stride transposes: lines of A
// per block, whether each block goes through a small stack buffer (line
// distances within a few elements of a multiple of 32 KiB, whose lines fall
// into the same cache sets), and the column chunk (0: no chunking).
struct smat_transpose_plan {
  uint64_t nb;
  bool buffered;
  uint64_t chunk;
};
// Buffered blocks never hold more lines than this.
inline constexpr uint64_t smat_transpose_buffer_lines = 48;
// The AVX and AVX-512 targets: 16-line blocks while the 32-bit byte product
// 4*lda*ldb is below 2^24, 8 at 2^24, else page-sized blocks rounded down to
// a multiple of 8; chunks of 1024 columns for lda <= 512, else 4096. lda >= 1.
smat_transpose_plan smat_transpose_tile_plan(uint64_t lda, uint64_t ldb);
// mc3: always page-sized blocks, not rounded, no column chunks. lda >= 1.
smat_transpose_plan smat_transpose_page_plan(uint64_t lda, uint64_t ldb);

}  // namespace qvn
