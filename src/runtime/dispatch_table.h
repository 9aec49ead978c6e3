// Which variants of each dispatched family are built.
//
// One line per family, in this one place:
//
//   #define QVN_DISPATCH_BUILT_<family> (avx512, avx512_tkr, avx2, avx, mc3, mc, cbwr)
//
// 1: the target's own variant <family>_<target> is built and linked.
// 0: not built yet; that target's slot takes <family>_def, and the missing
//    name is never referenced.
// The cbwr column also takes N for a family that has no reproducible variant
// at all: its dispatcher gives mc/def for codes 2/0 and never reads the
// reproducibility mode. (0 there means the reproducible variant exists in
// the design but is not built yet, so def stands in for it.)
// Every family must have its def variant built. The README's "Not built yet"
// section lists the 0 entries of this table.
#pragma once

// Families are added here as their variants land.

// Level-1 families: (avx512, avx512_tkr, avx2, avx, mc3, mc, cbwr).
#define QVN_DISPATCH_BUILT_scopy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dcopy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ccopy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_zcopy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_sswap (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dswap (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cswap (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_sscal (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dscal (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cscal (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_csscal (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_sdot (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cdotc (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cdotu (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_scasum (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_saxpy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_daxpy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_caxpy (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_srot (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_drot (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dnrm2 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_snrm2 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_scnrm2 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_isamax (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_icamax (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_idamax (1, 1, 1, 1, 1, 1, 1)

// Level-2 families.
#define QVN_DISPATCH_BUILT_sgemv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dgemv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cgemv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_zgemv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_sger (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dger (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cgerc (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ssyr2 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_strmv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dtrmv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ctrmv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ssymv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_strsv (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ctrsv (1, 1, 1, 1, 1, 1, 1)
// The tridiagonal-reduction kernels: no reproducible variant.
#define QVN_DISPATCH_BUILT_ssymv_trd (1, 1, 1, 1, 1, 1, N)
#define QVN_DISPATCH_BUILT_ssyr2_trd (1, 1, 1, 1, 1, 1, N)

// Level-3 families.
// sgemm on avx512, avx512_tkr and avx2: the direct driver's three tables
// hold the unpacked SGEMM in every entry until the target's single-precision
// direct kernels exist (blas3/s/<target>/sl3_setup_<target>.h).
#define QVN_DISPATCH_BUILT_sgemm (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_sgemm_k1 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dgemm (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cgemm (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dgemm_k1 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cgemm_k1 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_zgemm (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_zgemm_k1 (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dtrsm (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_dtrmm (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_strsm (1, 1, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_strmm (1, 1, 1, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ctrsm (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ctrmm (0, 0, 0, 1, 1, 1, 1)
// Symmetric and Hermitian level 3.
#define QVN_DISPATCH_BUILT_ssymm (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ssyrk (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_ssyr2k (0, 0, 0, 1, 1, 1, 1)
#define QVN_DISPATCH_BUILT_cherk (0, 0, 0, 1, 1, 1, 1)
