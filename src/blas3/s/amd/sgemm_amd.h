// The two SGEMM paths that the def and reproducible SGEMM hand whole calls to
// on AMD processors: one for family-10h parts (8 by 4 register block of SSE
// accumulators, SSE3 load-and-duplicate of B, nothing fused) and one built
// around FMA4 (24 by 4 register block of 256-bit accumulators, one rounding
// per multiply-add).
//
// Their code needs instructions beyond SSE2, so it lives in files of its own
// path (namespaces qvn::fam10h and qvn::fma4, see cmake/QvnTargets.cmake);
// the names the classic drivers call (qvn::def, qvn::cbwr) only forward to
// it. Where a routine exists under a _cbwr and a _def name and both are the
// same routine, the _def name forwards to the _cbwr one.
//
// Every driver scales C by beta once, first, and returns when alpha is 0;
// alpha then reaches the product only through the packed A (one rounded
// product alpha*a per value), and C receives one rounded addition per K
// block.
//
// Integers are 64-bit signed and passed by address unless stated otherwise;
// letters are read by their first character with bit 0x20 cleared ("N": as
// stored, any other letter: transposed).
#pragma once

#include <atomic>
#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

using sgemm_beta_sig = gemm_beta_sig<float>;

namespace def {
// The def target's unpacked SGEMM, without work memory (its own module).
gemm_sig<float> sgemm_nopack_def;
// The family-10h path of the def road.
gemm_sig<float> sgemm_amd_fam10h_def;
// Its unpacked product: the def unpacked SGEMM under the path's name.
gemm_sig<float> sgemm_amd_fam10h_direct_def;
// C := beta*C: a zero beta (either sign) stores +0.0 without reading C, any
// other beta (a NaN included) multiplies each element once. Vector steps
// start on a 16-byte boundary of the column; the values do not depend on it.
sgemm_beta_sig sgemm_amd_fam10h_beta_def;
// The FMA4 path; its beta step is the routine above.
gemm_sig<float> sgemm_amd_fma4_def;
sgemm_beta_sig sgemm_amd_fma4_beta_def;
}  // namespace def

namespace cbwr {
// The reproducible unpacked SGEMM (its own module).
gemm_sig<float> sgemm_nopack_cbwr;
gemm_sig<float> sgemm_amd_fam10h_cbwr;
gemm_sig<float> sgemm_amd_fam10h_direct_cbwr;
// The same values as the def copy; its vector steps start at row 0.
sgemm_beta_sig sgemm_amd_fam10h_beta_cbwr;
}  // namespace cbwr

// The unpacked SGEMM routines of the def and reproducible roads, as the AMD
// paths reach them: the def road's small problems and buffer failures go
// through the first, the reproducible road's through the second. They hold
// def::sgemm_nopack_def and cbwr::sgemm_nopack_cbwr; tests set their own.
extern std::atomic<gemm_sig<float>*> sgemm_amd_unpacked_def;
extern std::atomic<gemm_sig<float>*> sgemm_amd_unpacked_cbwr;

// ---- family-10h path ----------------------------------------------------------------------
namespace fam10h {
gemm_sig<float> sgemm_amd_fam10h_cbwr;
gemm_sig<float> sgemm_amd_fam10h_def;

// Always writes mr = 8, nr = 4, ku = 4; fills each of mb, nb, kb that holds
// 0: mb = M rounded up to 8, at most 256; nb = N, at least 4, at most 512;
// kb the K block of the kernel objects with unit 4. Serves both drivers.
void sgemm_amd_fam10h_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                    int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                    int64_t* nr, int64_t* ku);
// One 128-byte aligned buffer of (4mb + 8nb + 64)kb + 21760 bytes: packed A
// at its first 4096-byte boundary, the kernel's broadcast area 128 bytes
// past the end of packed A rounded up to 128, packed B at the first
// 4096-byte boundary at least 64kb + 640 bytes past that rounded end. raw
// null (the areas untouched): no memory.
void sgemm_amd_fam10h_work_alloc_cbwr(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                      void** raw, float** a_area, float** b_area,
                                      float** x_area);
void sgemm_amd_fam10h_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                     void** raw, float** a_area, float** b_area, float** x_area);
// The whole 8-row panels of an m by k block of A (as stored): panel p at
// packed + p*ldp, column j at 8j, element r holding alpha*A(8p + r, j);
// columns k up to the next multiple of 4 zero. Rows past the last multiple
// of 8 are left alone. packed 16-byte aligned, ldp a multiple of 4.
void sgemm_amd_fam10h_pack_a_panels_cbwr(const int64_t* m, const int64_t* k, const float* a,
                                         const int64_t* lda, float* packed, const int64_t* ldp,
                                         const float* alpha);
void sgemm_amd_fam10h_pack_a_panels_def(const int64_t* m, const int64_t* k, const float* a,
                                        const int64_t* lda, float* packed, const int64_t* ldp,
                                        const float* alpha);
// Packed A: ceil(mc/8) slivers a_stride floats apart, depth d at 8d holding
// alpha*op(A)(8s + r, d) for r = 0..7, +0 for rows past mc and for depths
// kc up to the next multiple of 4. a addresses op(A)(i0, k0) as stored.
void sgemm_amd_fam10h_pack_a_n_cbwr(const int64_t* mc, const int64_t* kc, const float* a,
                                    const int64_t* lda, float* pa, const int64_t* a_stride,
                                    const float* alpha);
void sgemm_amd_fam10h_pack_a_n_def(const int64_t* mc, const int64_t* kc, const float* a,
                                   const int64_t* lda, float* pa, const int64_t* a_stride,
                                   const float* alpha);
void sgemm_amd_fam10h_pack_a_t_cbwr(const int64_t* mc, const int64_t* kc, const float* a,
                                    const int64_t* lda, float* pa, const int64_t* a_stride,
                                    const float* alpha);
void sgemm_amd_fam10h_pack_a_t_def(const int64_t* mc, const int64_t* kc, const float* a,
                                   const int64_t* lda, float* pa, const int64_t* a_stride,
                                   const float* alpha);
// Packed B: floor(nc/4) groups b_stride floats apart, depth d at 8d holding
// b0 b0 b1 b1 b2 b2 b3 b3 (op(B)(d, 4g + c) twice each); then for w = nc
// mod 4 one narrow group of w values per depth; depths kc up to the next
// multiple of 4 zero. Bit copies; the seventh argument is not read.
void sgemm_amd_fam10h_pack_b_n_cbwr(const int64_t* kc, const int64_t* nc, const float* b,
                                    const int64_t* ldb, float* pb, const int64_t* b_stride,
                                    const void* unused);
void sgemm_amd_fam10h_pack_b_n_def(const int64_t* kc, const int64_t* nc, const float* b,
                                   const int64_t* ldb, float* pb, const int64_t* b_stride,
                                   const void* unused);
void sgemm_amd_fam10h_pack_b_t_cbwr(const int64_t* kc, const int64_t* nc, const float* b,
                                    const int64_t* ldb, float* pb, const int64_t* b_stride,
                                    const void* unused);
void sgemm_amd_fam10h_pack_b_t_def(const int64_t* kc, const int64_t* nc, const float* b,
                                   const int64_t* ldb, float* pb, const int64_t* b_stride,
                                   const void* unused);
// C(0:m-1, 0:n-1) += packed A * packed B over k (a multiple of 4) depths:
// per element one running sum from +0, a rounded product and a rounded add
// per depth in ascending order, then the sum added to C once. x_area:
// 16-byte aligned, at least 16*(n mod 4)*k bytes (the narrow group's values
// in four lanes each). The four null slots are not read.
void sgemm_amd_fam10h_kernel_cbwr(const void* ta, const void* tb, const int64_t* m,
                                  const int64_t* n, const int64_t* k, const void* alpha,
                                  const float* pa, const int64_t* a_stride, const float* pb,
                                  const int64_t* b_stride, const void* beta, float* c,
                                  const int64_t* ldc, float* x_area);
void sgemm_amd_fam10h_kernel_def(const void* ta, const void* tb, const int64_t* m,
                                 const int64_t* n, const int64_t* k, const void* alpha,
                                 const float* pa, const int64_t* a_stride, const float* pb,
                                 const int64_t* b_stride, const void* beta, float* c,
                                 const int64_t* ldc, float* x_area);
}  // namespace fam10h

// ---- FMA4 path --------------------------------------------------------------------------
namespace fma4 {
gemm_sig<float> sgemm_amd_fma4_def;

// Fills each of mb, nb, kb that holds 0: kb = max(K, 128) below 256, K/2
// from 257 to 511, else 256; mb = M rounded up to 24, at most 10000;
// nb = max(N, 4), at most 512.
void sgemm_amd_fma4_blocking_def(const int64_t* m, const int64_t* n, const int64_t* k,
                                 int64_t* mb, int64_t* nb, int64_t* kb);
// raw := null; with all three sizes non-zero one 128-byte aligned buffer of
// (4mb + 8nb)kb + 16896 bytes, packed A at its first 4096-byte boundary and
// packed B at the first 4096-byte boundary past mb*kb floats of A.
void sgemm_amd_fma4_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                   void** raw, float** a_area, float** b_area);
// Packed A of an mc by kc block, each value scale*op(A) rounded once: row
// panels of 24, then one each of 16, 8, 4, 2, 1 for the bits of mc mod 24;
// the panel of height h at row i starts at float i*kc and holds kc groups
// of h values. No padding. a addresses op(A)(i0, k0) as stored.
void sl3_pack_a_n_amd_fma4_def(const int64_t* kc, const int64_t* mc, const float* a,
                               const int64_t* lda, const float* scale, float* pa);
void sl3_pack_a_t_amd_fma4_def(const int64_t* kc, const int64_t* mc, const float* a,
                               const int64_t* lda, const float* scale, float* pa);
// Packed B of a kc by nc block, each value scale*op(B): column panels of 4,
// then one each of 2, 1 for the bits of nc mod 4; the panel of width w at
// column j starts at float j*kc and holds kc groups of w values.
void sl3_pack_b_n_amd_fma4_def(const int64_t* kc, const int64_t* nc, const float* b,
                               const int64_t* ldb, const float* scale, float* pb);
void sl3_pack_b_t_amd_fma4_def(const int64_t* kc, const int64_t* nc, const float* b,
                               const int64_t* ldb, const float* scale, float* pb);
// One calling shape per operand: A with alpha as the scale, B with 1.0.
void sgemm_amd_fma4_pack_a_n_def(const int64_t* mc, const int64_t* kc, const float* a,
                                 const int64_t* lda, float* pa, const float* alpha);
void sgemm_amd_fma4_pack_a_t_def(const int64_t* mc, const int64_t* kc, const float* a,
                                 const int64_t* lda, float* pa, const float* alpha);
void sgemm_amd_fma4_pack_b_n_def(const int64_t* kc, const int64_t* nc, const float* b,
                                 const int64_t* ldb, float* pb);
void sgemm_amd_fma4_pack_b_t_def(const int64_t* kc, const int64_t* nc, const float* b,
                                 const int64_t* ldb, float* pb);
// C block (mc by nc at c) += packed A * packed B: per tile (an A panel
// against a B panel) accumulators from 0 take acc := fma(a, b, acc) in
// ascending k, in two partial sums (even and odd steps of each step of 4,
// joined by one rounded add before the last kc mod 4 steps) in the tiles
// 8x4, 8x1, 4x4, 4x1, 2x4, 2x1 and 1x1, in one elsewhere; then one rounded
// add into C. ldc by value.
void sgemm_amd_fma4_kernel_def(const int64_t* mc, const int64_t* nc, const int64_t* kc,
                               const float* pa, const float* pb, float* c, int64_t ldc);
}  // namespace fma4

}  // namespace qvn
