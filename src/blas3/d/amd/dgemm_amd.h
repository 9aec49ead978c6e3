// The two DGEMM paths that the def and reproducible DGEMM hand whole calls to
// on AMD processors: one built around FMA4 (12 by 4 register block, 256-bit,
// one rounding per multiply-add) and one for family-10h parts (4 by 4
// register block, SSE3, unfused).
//
// Their code needs instructions beyond SSE2, so it lives in files of its own
// path (namespaces qvn::fma4 and qvn::fam10h, see cmake/QvnTargets.cmake);
// the public drivers of dgemm.h (qvn::def / qvn::cbwr) forward to these.
// Every piece exists under a _cbwr and a _def name; where the two are the
// same routine the _def name forwards to the _cbwr one. The drivers differ
// only in the twins of the beta, unpacked and GEMV routines they call.
//
// Integers are 64-bit signed and passed by address unless stated otherwise.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

// ---- FMA4 path ------------------------------------------------------------------------
// What the 12 by 4 micro-kernel receives: packed A (32-byte aligned) and
// packed B of one block, C at its top-left element, m a multiple of 12, n a
// multiple of 4, k the block's depth before padding to even (at least 1),
// ldc by value.
struct dgemm_amd_fma4_kernel_args {
  const double* pa;
  const double* pb;
  double* c;
  int64_t m;
  int64_t n;
  int64_t k;
  int64_t ldc;
};

namespace fma4 {
gemm_sig<double> dgemm_amd_fma4_cbwr;
gemm_sig<double> dgemm_amd_fma4_def;

// Fills each of mb, nb, kb that holds 0; always writes mr = 12, nr = 4,
// ku = 2. Serves both drivers.
void dgemm_amd_fma4_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                  int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                  int64_t* nr, int64_t* ku);
// One 128-byte aligned buffer of (mb + nb)*kk*8 + 16896 bytes with the
// packed-A and packed-B areas on 4096-byte boundaries; buffer stays null
// (pa, pb untouched) when any of the three sizes is 0 or the memory is not
// there.
void dgemm_amd_fma4_work_alloc_cbwr(const int64_t* mb, const int64_t* nb, const int64_t* kk,
                                    void** buffer, double** pa, double** pb);
void dgemm_amd_fma4_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kk,
                                   void** buffer, double** pa, double** pb);
// Packed A: strips of 12 rows, each kpad (kbb rounded up to even) groups of
// the 12 values alpha*op(A)(12s + r, k); an odd block ends with a zero
// group. mbb a multiple of 12. a addresses op(A)(i0, l0) as stored.
void dgemm_amd_fma4_pack_a_n_cbwr(const int64_t* mbb, const int64_t* kbb, const double* a,
                                  const int64_t* lda, double* pa, const double* alpha);
void dgemm_amd_fma4_pack_a_n_def(const int64_t* mbb, const int64_t* kbb, const double* a,
                                 const int64_t* lda, double* pa, const double* alpha);
void dgemm_amd_fma4_pack_a_t_cbwr(const int64_t* mbb, const int64_t* kbb, const double* a,
                                  const int64_t* lda, double* pa, const double* alpha);
// Packed B: strips of 4 columns, each kpad groups of the 4 values
// op(B)(k, 4t + c) copied bit for bit; an odd block ends with a zero group.
// nbb a multiple of 4.
void dgemm_amd_fma4_pack_b_n_cbwr(const int64_t* kbb, const int64_t* nbb, const double* b,
                                  const int64_t* ldb, double* pb);
void dgemm_amd_fma4_pack_b_n_def(const int64_t* kbb, const int64_t* nbb, const double* b,
                                 const int64_t* ldb, double* pb);
void dgemm_amd_fma4_pack_b_t_cbwr(const int64_t* kbb, const int64_t* nbb, const double* b,
                                  const int64_t* ldb, double* pb);
void dgemm_amd_fma4_pack_b_t_def(const int64_t* kbb, const int64_t* nbb, const double* b,
                                 const int64_t* ldb, double* pb);
// C block += packed A * packed B, each element c := fma(a, b, c) depth after
// depth (padding depth included). Serves both drivers.
void dgemm_amd_fma4_kernel_cbwr(const dgemm_amd_fma4_kernel_args* args);
}  // namespace fma4

// ---- family-10h path --------------------------------------------------------------------
namespace fam10h {
gemm_sig<double> dgemm_amd_fam10h_cbwr;
gemm_sig<double> dgemm_amd_fam10h_def;

// Fills each of mb, nb, kb that holds 0; always writes mr = nr = kr = 4.
void dgemm_amd_fam10h_blocking_cbwr(const int64_t* m, const int64_t* n, const int64_t* k,
                                    int64_t* mb, int64_t* nb, int64_t* kb, int64_t* mr,
                                    int64_t* nr, int64_t* kr);
// Sets raw and workspace to null, then takes one 128-byte aligned block laid
// out for the sizes given (the areas a size of 0 does not need are left
// out, and their outputs untouched). raw null: no memory.
void dgemm_amd_fam10h_work_alloc_cbwr(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                      void** raw, double** pa, double** pb, double** work);
void dgemm_amd_fam10h_work_alloc_def(const int64_t* mb, const int64_t* nb, const int64_t* kb,
                                     void** raw, double** pa, double** pb, double** work);
// Packed A: ceil(mc/4) panels ldpa doubles apart, element (r, d) at 4d + r
// holding alpha*op(A)(4q + r, d), +0 for missing rows and for depths kc up
// to the next multiple of 4. The N packs always multiply; the T packs copy
// when alpha is exactly 1. pa 16-byte aligned, ldpa even.
void dgemm_amd_fam10h_pack_a_n_cbwr(const int64_t* mc, const int64_t* kc, const double* a,
                                    const int64_t* lda, double* pa, const int64_t* ldpa,
                                    const double* alpha);
void dgemm_amd_fam10h_pack_a_n_def(const int64_t* mc, const int64_t* kc, const double* a,
                                   const int64_t* lda, double* pa, const int64_t* ldpa,
                                   const double* alpha);
void dgemm_amd_fam10h_pack_a_t_cbwr(const int64_t* mc, const int64_t* kc, const double* a,
                                    const int64_t* lda, double* pa, const int64_t* ldpa,
                                    const double* alpha);
void dgemm_amd_fam10h_pack_a_t_def(const int64_t* mc, const int64_t* kc, const double* a,
                                   const int64_t* lda, double* pa, const int64_t* ldpa,
                                   const double* alpha);
// Packed B: floor(nc/4) panels of 4 columns ldpb doubles apart (element
// (d, c) at 4d + c), then one narrow panel of w = nc mod 4 columns (element
// at w*d + c); depths kc up to the next multiple of 4 hold +0. Bit copies.
// The seventh argument is not read.
void dgemm_amd_fam10h_pack_b_n_cbwr(const int64_t* kc, const int64_t* nc, const double* b,
                                    const int64_t* ldb, double* pb, const int64_t* ldpb,
                                    const void* unused);
void dgemm_amd_fam10h_pack_b_n_def(const int64_t* kc, const int64_t* nc, const double* b,
                                   const int64_t* ldb, double* pb, const int64_t* ldpb,
                                   const void* unused);
void dgemm_amd_fam10h_pack_b_t_cbwr(const int64_t* kc, const int64_t* nc, const double* b,
                                    const int64_t* ldb, double* pb, const int64_t* ldpb,
                                    const void* unused);
void dgemm_amd_fam10h_pack_b_t_def(const int64_t* kc, const int64_t* nc, const double* b,
                                   const int64_t* ldb, double* pb, const int64_t* ldpb,
                                   const void* unused);
// C(0:m-1, 0:n-1) += packed A * packed B over kp (a multiple of 4) depths:
// per element one running sum from +0, a rounded product and a rounded add
// per depth, then the sum added to C once. work: 16-byte aligned, at least
// 16*(n mod 4)*kp bytes. The four null slots are not read.
void dgemm_amd_fam10h_kernel_cbwr(const void* ta, const void* tb, const int64_t* m,
                                  const int64_t* n, const int64_t* kp, const void* alpha,
                                  const double* pa, const int64_t* ldpa, const double* pb,
                                  const int64_t* ldpb, const void* beta, double* c,
                                  const int64_t* ldc, double* work);
void dgemm_amd_fam10h_kernel_def(const void* ta, const void* tb, const int64_t* m,
                                 const int64_t* n, const int64_t* kp, const void* alpha,
                                 const double* pa, const int64_t* ldpa, const double* pb,
                                 const int64_t* ldpb, const void* beta, double* c,
                                 const int64_t* ldc, double* work);
}  // namespace fam10h

}  // namespace qvn
