// The LU factorisation with partial pivoting, A = P*L*U, in single complex,
// double and single precision: the entries the wrappers and the solvers call,
// the recursive blocked factorisation, the unblocked Crout leaves, the row
// interchanges and the process-wide progress hook.
//
// Fortran calling convention: every argument by address, 64-bit integers,
// single-complex data as the address of their first float (real part first).
// Pivots are 1-based 64-bit row numbers: row i was interchanged with row
// IPIV(i), applied in increasing i.
#pragma once

#include <cstdint>

namespace qvn {

// ---- progress hook ---------------------------------------------------------------
// The callback: (thread, step, routine name, name length); non-zero asks the
// running factorisation to stop.
using lu_progress_fn = int32_t (*)(const int32_t* thread, const int32_t* step, const char* name,
                                   int64_t name_len);
// Stores the callback when the slot is empty; the first one stays.
void progress_callback_set(lu_progress_fn callback);
// The callback's answer, or 0 while no callback is installed.
int32_t progress_notify(const int32_t* thread, const int32_t* step, const char* name,
                        int64_t name_len);

// ---- entries ----------------------------------------------------------------------
// (M, N, A, LDA, IPIV, INFO). INFO: 0; k > 0 when U(k,k) is exactly zero (the
// factors are complete); -1002 when the progress hook stopped the run. No
// argument is checked: M, N >= 0 and LDA >= max(1, M) are the callers' duty.
#define QVN_GETRF_ENTRY(name, T) \
  void name(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, int64_t* ipiv, \
            int64_t* info)
// Offload-aware fronts: an offload session for M, N >= 8192 when enabled,
// otherwise (or when no session can begin) the plain front. They record the
// calling thread's offload status.
QVN_GETRF_ENTRY(cgetrf_offload, float);
QVN_GETRF_ENTRY(dgetrf_offload, double);
QVN_GETRF_ENTRY(sgetrf_offload, float);
// Plain fronts: max(M, N) <= 16 to the small-matrix kernels, the rest to the
// recursive factorisation.
QVN_GETRF_ENTRY(cgetrf_front, float);
QVN_GETRF_ENTRY(dgetrf_front, double);
QVN_GETRF_ENTRY(sgetrf_front, float);
// The small-matrix kernel of this processor, chosen on the first call.
QVN_GETRF_ENTRY(cgetrf_small_dispatch, float);
QVN_GETRF_ENTRY(dgetrf_small_dispatch, double);
QVN_GETRF_ENTRY(sgetrf_small_dispatch, float);
#undef QVN_GETRF_ENTRY

// Recursive fronts: the recursive factorisation from the top of the matrix
// (M >= 0, N >= 1); return its stop flag and set INFO = -1002 when it is 1.
int64_t cgetrf_recursive_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info);
int64_t dgetrf_recursive_front(const int64_t* m, const int64_t* n, double* a,
                               const int64_t* lda, int64_t* ipiv, int64_t* info);
int64_t sgetrf_recursive_front(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info);
// INFO = 0, then the recursive front; returns the INFO it leaves.
int64_t cgetrf_recursive_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info);
int64_t dgetrf_recursive_entry(const int64_t* m, const int64_t* n, double* a,
                               const int64_t* lda, int64_t* ipiv, int64_t* info);
int64_t sgetrf_recursive_entry(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                               int64_t* ipiv, int64_t* info);

// ---- recursive blocked factorisation ------------------------------------------------
// (M, N >= 1, A, LDA, IPIV, INFO = 0 on entry, THREAD, OFFSET): THREAD's low
// 32 bits are reported as the thread number; OFFSET is the number of columns
// of the whole matrix left of this call's first one. Pivots and INFO count
// from this call's first row and column. Returns 1 when the progress hook
// asked to stop (the work left is skipped), else 0. DGETRF is right-looking
// with the tuning query's panel width; SGETRF and CGETRF are left-looking
// with a fixed ladder of widths and leaves of at most 16 columns.
#define QVN_GETRF_REC(name, T) \
  int64_t name(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, int64_t* ipiv, \
               int64_t* info, const int64_t* thread, const int64_t* offset)
QVN_GETRF_REC(CGETRF, float);
QVN_GETRF_REC(DGETRF, double);
QVN_GETRF_REC(SGETRF, float);
#undef QVN_GETRF_REC

// ---- unblocked leaves -----------------------------------------------------------------
// Crout order: each trailing element gets all its updates in one
// matrix-vector product. INFO is set to 0, then to the first zero pivot.
void CGETF2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info);
void DGETF2(const int64_t* m, const int64_t* n, double* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info);
void SGETF2(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
            int64_t* info);

// ---- row interchanges -------------------------------------------------------------------
// For i = K1 .. K2 (INCX > 0) or K2 .. K1 (INCX < 0), row i of the N columns
// is interchanged with row IPIV(K1 + (i - K1)*INCX) (INCX > 0) or
// IPIV(K1 + (K1 - i)*INCX). A pivot outside 1 .. LDA is reported through
// XERBLA with position 6 and ends the call. N <= 0, INCX = 0 or an empty
// range do nothing.
#define QVN_LASWP(name, T) \
  void name(const int64_t* n, T* a, const int64_t* lda, const int64_t* k1, const int64_t* k2, \
            const int64_t* ipiv, const int64_t* incx)
QVN_LASWP(CLASWP, float);
QVN_LASWP(DLASWP, double);
QVN_LASWP(SLASWP, float);
QVN_LASWP(claswp_entry, float);
QVN_LASWP(dlaswp_entry, double);
QVN_LASWP(slaswp_entry, float);
#undef QVN_LASWP

}  // namespace qvn
