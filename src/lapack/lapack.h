// The LAPACK layer's module header: the tuning query and its parameter
// functions, the machine parameters and scalar helpers, the interface
// conversions and last-non-zero scans, the matrix norms, the complex
// elementary reflector and the internal entries other LAPACK code calls.
//
// Fortran calling convention throughout: every argument by address, 64-bit
// integers, hidden string lengths last (int64_t, never read unless stated).
// Single-complex data pass as the address of their first float (real part
// first).
#pragma once

#include <cstdint>

namespace qvn {

// ---- tuning query ----------------------------------------------------------------
// Block sizes, crossovers and algorithm switches by routine name, sizes and the
// processor facts. Reads seven bytes of NAME and one of OPTS.
int64_t ILAENV(const int64_t* ispec, const char* name, const char* opts, const int64_t* n1,
               const int64_t* n2, const int64_t* n3, const int64_t* n4, int64_t name_len,
               int64_t opts_len);

// The processor facts the query depends on; ILAENV reads them from the
// runtime, tests pass them in.
struct tuning_facts {
  int32_t cpu_type;  // CPU-type code (0 def, 2 mc, 3 mc3, 4 avx, 5 avx2, 6 avx512_tkr, 7 avx512)
  int32_t repro;     // 1 when the reproducibility mode is not OFF
  int32_t cores;     // cores per package
};
// ILAENV with the facts given (facts->repro is only read by the rules it
// changes). ILAENV is this with the running processor's facts.
int64_t ilaenv_with(const tuning_facts* facts, const int64_t* ispec, const char* name,
                    const char* opts, const int64_t* n1, const int64_t* n2, const int64_t* n3,
                    const int64_t* n4, int64_t name_len, int64_t opts_len);

// Multishift Hessenberg-QR parameters (ISPEC 12 to 16); reads ISPEC, ILO, IHI.
int64_t IPARMQ(const int64_t* ispec, const char* name, const char* opts, const int64_t* n,
               const int64_t* ilo, const int64_t* ihi, const int64_t* lwork, int64_t name_len,
               int64_t opts_len);
// Block size of the triangular inversions (n3 = threads).
int64_t trtri_block_size_query(const int64_t* ispec, const char* name, const char* opts,
                               const int64_t* n, const int64_t* threads, const int64_t* n3,
                               const int64_t* n4, int64_t name_len, int64_t opts_len);
// Same with an explicit CPU-type code (tests).
int64_t trtri_block_size_for(int32_t cpu_type, int64_t ispec, char first, int64_t n,
                             int64_t threads);
// Block size of the reduction of a symmetric-definite generalized problem.
int64_t sygst_block_size_query(const int64_t* ispec, const char* name, const char* opts,
                               const int64_t* n1, const int64_t* n2, const int64_t* n3,
                               const int64_t* n4, int64_t name_len, int64_t opts_len);
int64_t sygst_block_size_for(int32_t cpu_type, int64_t ispec, char first, char opt,
                             int64_t n1, int64_t n2, int64_t n3);

// Tuning trees of the tall-skinny QR: parameter 0 row-block factor, 1 column
// block, 3 whether to take the tall-skinny path; kind 1 double, 0 single.
int64_t tuning_tree_lookup(int64_t kind, int64_t tree, int64_t param, int64_t m, int64_t n);
int64_t geqr_tuning_lookup(const int64_t* kind, const int64_t* tree, const int64_t* param,
                           const int64_t* m, const int64_t* n);
// The same walk for a given CPU-type code and thread count (tests).
int64_t tuning_tree_lookup_for(int32_t cpu_type, int64_t threads, int64_t kind, int64_t tree,
                               int64_t param, int64_t m, int64_t n);
// The leaves' decision functions, each taking the pair {m, n}.
int64_t tune_tsqr_use_d_avx2_t18(const int64_t* mn);
int64_t tune_tsqr_use_s_avx2_t18(const int64_t* mn);
int64_t tune_tsqr_use_d_avx2_t44(const int64_t* mn);
int64_t tune_tsqr_use_s_avx2_t44(const int64_t* mn);
int64_t tune_tsqr_use_d_avx512_tkr(const int64_t* mn);
int64_t tune_tsqr_use_s_avx512_tkr(const int64_t* mn);
int64_t tune_tsqr_mb_d_avx2(const int64_t* mn);
int64_t tune_tsqr_nb_d_avx2(const int64_t* mn);
int64_t tune_tsqr_mb_s_avx2(const int64_t* mn);
int64_t tune_tsqr_nb_s_avx2(const int64_t* mn);
int64_t tune_tsqr_mb_d_avx512_tkr(const int64_t* mn);
int64_t tune_tsqr_nb_d_avx512_tkr(const int64_t* mn);
int64_t tune_tsqr_mb_s_avx512_tkr(const int64_t* mn);
int64_t tune_tsqr_nb_s_avx512_tkr(const int64_t* mn);
int64_t tune_tree0_p2_avx(const int64_t* mn);
int64_t tune_tree0_p2_avx512(const int64_t* mn);
int64_t tune_tree0_p2_avx512_tkr(const int64_t* mn);

// ---- machine parameters and scalar routines -------------------------------------------
float SLAMCH(const char* cmach, int64_t len = 1);
double DLAMCH(const char* cmach, int64_t len = 1);
void SLABAD(float* small, float* large);
int64_t SLAISNAN(const float* a, const float* b);
int64_t SISNAN(const float* x);
float ssign_value(const float* a, const float* b);
double dsign_value(const double* a, const double* b);
int32_t double_to_int_trunc(const double* x);
float SLAPY2(const float* x, const float* y);
void SLASSQ(const int64_t* n, const float* x, const int64_t* incx, float* scale, float* sumsq);
float snrm2_generic(const int64_t* n, const float* x, const int64_t* incx);

// ---- complex division and square root -----------------------------------------------------
// P + iQ = (A + iB) / (C + iD) in single precision, scaled against overflow
// and underflow; SLADIV1 (|D| <= |C|, negates *A) and SLADIV2 are its steps.
void SLADIV(const float* a, const float* b, const float* c, const float* d, float* p, float* q);
void SLADIV1(float* a, const float* b, const float* c, const float* d, float* p, float* q);
float SLADIV2(const float* a, const float* b, const float* c, const float* d, const float* r,
              const float* t);
// QUOT = X / Y, single-complex (two floats each).
void CLADIV(float* quot, const float* x, const float* y);
// The principal square root of X + iY in double precision (both parts
// always written), and of a single-complex IN through it.
void csqrt_core(double* re, double* im, double x, double y);
void csqrt_single(float* out, const float* in);

// ---- interface conversions and last-non-zero scans --------------------------------------
// DST(0 .. len-1) = S1(0 .. l1-1) // S2(0 .. l2-1), cut off or blank-filled.
int32_t fortran_str_concat(char* dst, const char* s1, const char* s2, int32_t len, int32_t l1,
                           int32_t l2);
// A workspace size as stored in WORK(1): never reads back below n.
float lwork_to_float(const int64_t* n);
double lwork_to_double(const int64_t* n);
// Offset of part p of nitems split over nparts; *count its size.
int64_t partition_range(const int64_t* p, const int64_t* nparts, const int64_t* nitems,
                        int64_t* count);
int64_t ILASLC(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda);
int64_t ILASLR(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda);
int64_t ILACLC(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda);
int64_t ILACLR(const int64_t* m, const int64_t* n, const float* a, const int64_t* lda);
void CLACGV(const int64_t* n, float* x, const int64_t* incx);

// ---- matrix norms -------------------------------------------------------------------------
using dlange_fn = double(const char* norm, const int64_t* m, const int64_t* n, const double* a,
                         const int64_t* lda, double* work, int64_t norm_len);
using slange_fn = float(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                        const int64_t* lda, float* work, int64_t norm_len);
using clange_fn = float(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                        const int64_t* lda, float* work, int64_t norm_len);
using slansy_fn = float(const char* norm, const char* uplo, const int64_t* n, const float* a,
                        const int64_t* lda, float* work, int64_t norm_len, int64_t uplo_len);

// Dispatchers: the variant of this processor, chosen on the first call.
dlange_fn DLANGE;
slange_fn SLANGE;
clange_fn CLANGE;
slansy_fn SLANSY;

// The per-target variants, each in its target's namespace, called directly
// only by tests.
namespace avx512 {
dlange_fn dlange_avx512;
slange_fn slange_avx512;
clange_fn clange_avx512;
slansy_fn slansy_avx512;
}  // namespace avx512
namespace avx512_tkr {
dlange_fn dlange_avx512_tkr;
slange_fn slange_avx512_tkr;
clange_fn clange_avx512_tkr;
slansy_fn slansy_avx512_tkr;
}  // namespace avx512_tkr
namespace avx2 {
dlange_fn dlange_avx2;
slange_fn slange_avx2;
clange_fn clange_avx2;
slansy_fn slansy_avx2;
}  // namespace avx2
namespace avx {
dlange_fn dlange_avx;
slange_fn slange_avx;
clange_fn clange_avx;
slansy_fn slansy_avx;
}  // namespace avx
namespace mc3 {
dlange_fn dlange_mc3;
slange_fn slange_mc3;
clange_fn clange_mc3;
slansy_fn slansy_mc3;
}  // namespace mc3
namespace mc {
dlange_fn dlange_mc;
slange_fn slange_mc;
clange_fn clange_mc;
slansy_fn slansy_mc;
}  // namespace mc
namespace def {
dlange_fn dlange_def;
slange_fn slange_def;
clange_fn clange_def;
slansy_fn slansy_def;
}  // namespace def

// ---- complex elementary reflector -----------------------------------------------------------
// C := H*C (SIDE "L") or C*H with H = I - tau*v*v^H, trimmed to the part that
// can change. WORK holds N (left) or M (right) complex elements.
void CLARF(const char* side, const int64_t* m, const int64_t* n, const float* v,
           const int64_t* incv, const float* tau, float* c, const int64_t* ldc, float* work);

// ---- internal entries ------------------------------------------------------------------------
double dlange_entry(const char* norm, const int64_t* m, const int64_t* n, const double* a,
                    const int64_t* lda, double* work);
float slange_entry(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                   const int64_t* lda, float* work);
float clange_entry(const char* norm, const int64_t* m, const int64_t* n, const float* a,
                   const int64_t* lda, float* work);
float slansy_entry(const char* norm, const char* uplo, const int64_t* n, const float* a,
                   const int64_t* lda, float* work);
// The first checks of a solve with given factors (xGETRS, xPOTRS): the
// option letter (option_ok), N, NRHS, LDA, then LDB at position ldb_pos.
// When one fails, INFO = minus its position, reported once through XERBLA
// under name; returns true then.
bool solve_args_rejected(const char* name, bool option_ok, const int64_t* n, const int64_t* nrhs,
                         const int64_t* lda, const int64_t* ldb, int64_t ldb_pos, int64_t* info);
// Triangular solve and product with a matrix right-hand side: nothing is
// done (B untouched, alpha not read) when M <= 0 or N <= 0.
void dtrsm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                 const int64_t* lda, double* b, const int64_t* ldb);
void dtrmm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const double* alpha, const double* a,
                 const int64_t* lda, double* b, const int64_t* ldb);
void strsm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb);
void strmm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb);
// Single complex: alpha, A and B as the address of their first float.
void ctrsm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb);
void ctrmm_entry(const char* side, const char* uplo, const char* transa, const char* diag,
                 const int64_t* m, const int64_t* n, const float* alpha, const float* a,
                 const int64_t* lda, float* b, const int64_t* ldb);
// N <= 0: nothing (csscal), 0 (scasum).
void csscal_entry(const int64_t* n, const float* alpha, float* x, const int64_t* incx);
float scasum_entry(const int64_t* n, const float* x, const int64_t* incx);
// N <= 0 or INCX <= 0: 0; N = 1: 1 without reading X.
int64_t isamax_entry(const int64_t* n, const float* x, const int64_t* incx);
int64_t icamax_entry(const int64_t* n, const float* x, const int64_t* incx);
int64_t idamax_entry(const int64_t* n, const double* x, const int64_t* incx);

// Symmetric and Hermitian level-3 products (alpha, beta real; CHERK's A and
// C single-complex). Nothing is done when C is empty or, for beta exactly
// one, when the product adds nothing: SSYMM alpha = 0; SSYRK and CHERK
// alpha = 0 or K <= 0. A NaN scalar always reaches the dispatcher.
void ssymm_entry(const char* side, const char* uplo, const int64_t* m, const int64_t* n,
                 const float* alpha, const float* a, const int64_t* lda, const float* b,
                 const int64_t* ldb, const float* beta, float* c, const int64_t* ldc,
                 int64_t side_len = 1, int64_t uplo_len = 1);
void ssyrk_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                 const float* alpha, const float* a, const int64_t* lda, const float* beta,
                 float* c, const int64_t* ldc, int64_t uplo_len = 1, int64_t trans_len = 1);
void cherk_entry(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                 const float* alpha, const float* a, const int64_t* lda, const float* beta,
                 float* c, const int64_t* ldc, int64_t uplo_len = 1, int64_t trans_len = 1);
// The blocked application of K stored plane-rotation sweeps (see
// lapack/rotations/multi_sweep.h for the store and the workspace).
void dlasr_multi_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const double* rot,
                       const int64_t* ldrot, double* a, const int64_t* lda, double* work,
                       const int64_t* lwork, int64_t* info);
void slasr_multi_entry(const char* side, const char* pivot, const char* direct, const int64_t* m,
                       const int64_t* n, const int64_t* k, const float* rot, const int64_t* ldrot,
                       float* a, const int64_t* lda, float* work, const int64_t* lwork,
                       int64_t* info);

}  // namespace qvn
