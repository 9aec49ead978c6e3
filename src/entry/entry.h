// The entry layer between the exported C and Fortran-style entries and the
// internal routines: the verbose call report and version record, the 32-bit
// wrappers that widen interface integers to the library's 64-bit ones, the
// GEMM argument checks, and the argument checks and pivot scratch of the
// LAPACK wrappers.
#pragma once

#include <atomic>
#include <cstdint>

namespace qvn {

// ---- verbose call report and version record ------------------------------------------
struct version_record {
  int32_t major;
  int32_t minor;
  int32_t update;
  const char* status;
  const char* build;
  const char* processor;
  const char* platform;
};
// Fills the record; a null address is ignored.
void version_get(version_record* v);

// Interface codes of the verbose header. Every wrapper of this library is a
// plain C-convention function and passes verbose_iface_cdecl.
enum : int32_t {
  verbose_iface_none = 0,
  verbose_iface_lp64 = 1,
  verbose_iface_ilp64 = 2,
  verbose_iface_stdcall = -2,
  verbose_iface_cdecl = -1,
};

// Prints the header once per process, then "QVN_VERBOSE <call> <details>".
void verbose_print_call(int32_t iface, const char* call, double seconds);
// Appends formatted text at pos within a buffer whose free space (terminator
// not counted) is *remaining; a piece that does not fit is cut and uses up the
// rest of the buffer. Returns the new position.
char* verbose_append(char* pos, int32_t* remaining, const char* format, ...);

// One-line forwarders the wrappers call through.
double verbose_seconds();
void verbose_print_thunk(int32_t iface, const char* call, double seconds);
std::atomic<int32_t>* verbose_mode_thunk();
void* mem_buffer_alloc_call(uint64_t size, int32_t alignment);

// Each wrapper's cache of the verbose flag's address. It starts at a constant
// -1 ("not read yet") so that a wrapper called with verbose mode off costs a
// load and a test, and resolves the flag once for itself.
struct verbose_slot {
  std::atomic<const std::atomic<int32_t>*> flag;
};
extern const std::atomic<int32_t> verbose_flag_unread;
#define QVN_VERBOSE_SLOT_INIT \
  { &::qvn::verbose_flag_unread }
// The flag through the slot: -1 until resolved, then 0 or 1.
int32_t verbose_slot_read(verbose_slot* s);
// Resolves the slot and returns the flag (0 or 1).
int32_t verbose_slot_resolve(verbose_slot* s);

// ---- BLAS 32-bit wrappers ---------------------------------------------------------------
// Integers by address, 32-bit; complex data and scalars as addresses of
// interleaved (real, imaginary) pairs.
void scopy_lp64_wrapper(const int32_t* n, const float* x, const int32_t* incx, float* y,
                        const int32_t* incy);
void ccopy_lp64_wrapper(const int32_t* n, const void* x, const int32_t* incx, void* y,
                        const int32_t* incy);
float sdot_lp64_wrapper(const int32_t* n, const float* x, const int32_t* incx, const float* y,
                        const int32_t* incy);
void cdotc_lp64_wrapper(void* result, const int32_t* n, const void* x, const int32_t* incx,
                        const void* y, const int32_t* incy);
void cdotu_lp64_wrapper(void* result, const int32_t* n, const void* x, const int32_t* incx,
                        const void* y, const int32_t* incy);
void sscal_lp64_wrapper(const int32_t* n, const float* alpha, float* x, const int32_t* incx);
void dscal_lp64_wrapper(const int32_t* n, const double* alpha, double* x, const int32_t* incx);
void cscal_lp64_wrapper(const int32_t* n, const void* alpha, void* x, const int32_t* incx);

// GEMM argument checks in the Fortran order: 0 when the arguments are good,
// 1 after reporting the first bad one under "SGEMM " (etc.) through the
// default error handler. The letter lengths are accepted and not read.
int32_t sgemm_check_args(const char* transa, const char* transb, const int32_t* m,
                         const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                         const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                         const void* c, const int32_t* ldc, int64_t la, int64_t lb);
int32_t dgemm_check_args(const char* transa, const char* transb, const int32_t* m,
                         const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                         const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                         const void* c, const int32_t* ldc, int64_t la, int64_t lb);
int32_t cgemm_check_args(const char* transa, const char* transb, const int32_t* m,
                         const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                         const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                         const void* c, const int32_t* ldc, int64_t la, int64_t lb);
int32_t zgemm_check_args(const char* transa, const char* transb, const int32_t* m,
                         const int32_t* n, const int32_t* k, const void* alpha, const void* a,
                         const int32_t* lda, const void* b, const int32_t* ldb, const void* beta,
                         const void* c, const int32_t* ldc, int64_t la, int64_t lb);

// A GEMM front end with 64-bit integers (SGEMM, DGEMM, CGEMM, ZGEMM): data
// and scalars by address (complex ones as interleaved pairs), then the two
// letter lengths, both 1.
using gemm_front_fn = void (*)(const char* transa, const char* transb, const int64_t* m,
                               const int64_t* n, const int64_t* k, const void* alpha,
                               const void* a, const int64_t* lda, const void* b,
                               const int64_t* ldb, const void* beta, void* c,
                               const int64_t* ldc, int64_t la, int64_t lb);

// The GEMM wrappers' bodies, with the front end to call as their first
// argument. The wrappers proper (sgemm_lp64_wrapper, ...) are these with the
// library's front ends bound, and exist once the front ends do.
#define QVN_GEMM_WRAPPER_ARGS                                                                 \
  const char *transa, const char *transb, const int32_t *m, const int32_t *n,                 \
      const int32_t *k, const void *alpha, const void *a, const int32_t *lda, const void *b, \
      const int32_t *ldb, const void *beta, void *c, const int32_t *ldc
void sgemm_lp64_wrapper_to(gemm_front_fn front, QVN_GEMM_WRAPPER_ARGS);
void dgemm_lp64_wrapper_to(gemm_front_fn front, QVN_GEMM_WRAPPER_ARGS);
void cgemm_lp64_wrapper_to(gemm_front_fn front, QVN_GEMM_WRAPPER_ARGS);
void zgemm_lp64_wrapper_to(gemm_front_fn front, QVN_GEMM_WRAPPER_ARGS);
// The wrappers proper built so far.
void dgemm_lp64_wrapper(QVN_GEMM_WRAPPER_ARGS);
#undef QVN_GEMM_WRAPPER_ARGS

// The CBLAS GEMM entries' bodies: argument checks in the CBLAS order
// (reported through cblas_xerbla under "cblas_sgemm", ...), the row-major
// problem turned into its column-major twin, then the wrapper with `front`.
// Real scalars arrive by value in the exports and are passed here by address.
#define QVN_CBLAS_GEMM_ARGS                                                                  \
  int32_t layout, int32_t transa, int32_t transb, int32_t m, int32_t n, int32_t k,           \
      const void *alpha, const void *a, int32_t lda, const void *b, int32_t ldb,             \
      const void *beta, void *c, int32_t ldc
void cblas_sgemm_to(gemm_front_fn front, QVN_CBLAS_GEMM_ARGS);
void cblas_dgemm_to(gemm_front_fn front, QVN_CBLAS_GEMM_ARGS);
void cblas_cgemm_to(gemm_front_fn front, QVN_CBLAS_GEMM_ARGS);
void cblas_zgemm_to(gemm_front_fn front, QVN_CBLAS_GEMM_ARGS);
#undef QVN_CBLAS_GEMM_ARGS

// ---- LAPACK wrappers: argument checks and pivot scratch ------------------------------------
// Each check first sets *info to 0; on the first bad argument it sets *info to
// minus its position, reports the position under the routine's name through
// the default error handler and returns 1. Letters compare without case.
int32_t cgeev_check_args(const char* jobvl, const char* jobvr, const int32_t* n, const void* a,
                         const int32_t* lda, const void* w, const void* vl, const int32_t* ldvl,
                         const void* vr, const int32_t* ldvr, const void* work,
                         const int32_t* lwork, const void* rwork, int32_t* info);
int32_t cgetrf_check_args(const int32_t* m, const int32_t* n, const void* a, const int32_t* lda,
                          const int32_t* ipiv, int32_t* info);
int32_t dgetrf_check_args(const int32_t* m, const int32_t* n, const void* a, const int32_t* lda,
                          const int32_t* ipiv, int32_t* info);
int32_t sgetrf_check_args(const int32_t* m, const int32_t* n, const void* a, const int32_t* lda,
                          const int32_t* ipiv, int32_t* info);
int32_t dgesvd_check_args(const char* jobu, const char* jobvt, const int32_t* m, const int32_t* n,
                          const void* a, const int32_t* lda, const void* s, const void* u,
                          const int32_t* ldu, const void* vt, const int32_t* ldvt,
                          const void* work, const int32_t* lwork, int32_t* info);
int32_t sgesvd_check_args(const char* jobu, const char* jobvt, const int32_t* m, const int32_t* n,
                          const void* a, const int32_t* lda, const void* s, const void* u,
                          const int32_t* ldu, const void* vt, const int32_t* ldvt,
                          const void* work, const int32_t* lwork, int32_t* info);

// The 64-bit pivot array a LAPACK wrapper hands its driver: the record's own
// 16 entries for small counts, otherwise a work buffer aligned to 128 bytes.
struct pivot_scratch {
  int64_t local[16];
  int64_t* pivots;  // null when the buffer could not be had
  int64_t count;
};
// Provides max(1, count) entries; on failure reports the work-memory status
// under `name` (length name_len), sets *info to -1023 and returns null.
int64_t* pivot_scratch_get(pivot_scratch* s, int64_t count, const char* name, int64_t name_len,
                           int32_t* info);
void pivot_scratch_release(pivot_scratch* s);
// Pivots between the caller's 32-bit array and the driver's 64-bit one (the
// narrowing keeps the low half of each entry).
void pivots_widen(int64_t* dst, const int32_t* src, int64_t count);
void pivots_narrow(int32_t* dst, const int64_t* src, int64_t count);
// The low half of a driver's INFO, as the caller's 32-bit INFO receives it.
int32_t info_narrow(int64_t info);

// A solve driver with 64-bit integers (SGESV, CGESV): (n, nrhs, a, lda, ipiv,
// b, ldb, info).
using gesv_driver_fn = void (*)(const int64_t* n, const int64_t* nrhs, void* a,
                                const int64_t* lda, int64_t* ipiv, void* b, const int64_t* ldb,
                                int64_t* info);
// The body of the GESV wrappers with the driver to call; name is "SGESV" or
// "CGESV". The caller's pivots are written only when the driver got past its
// argument test (INFO >= 0): a rejected call leaves them as they were.
void gesv_lp64_wrapper_to(gesv_driver_fn driver, const char* name, const int32_t* n,
                          const int32_t* nrhs, void* a, const int32_t* lda, int32_t* ipiv,
                          void* b, const int32_t* ldb, int32_t* info);

// The progress hook of the LU factorisations: (thread, step, routine name,
// name length); a non-zero result asks the factorisation to stop.
using progress_fn = int32_t (*)(const int32_t* thread, const int32_t* step, const char* name,
                                int64_t name_len);
// The library's own callback: never asks for a stop.
int32_t progress_default(const int32_t* thread, const int32_t* step, const char* name,
                         int64_t name_len);
// Fills the process-wide progress slot when it is empty.
using progress_set_fn = void (*)(progress_fn callback);

// An LU factorisation with 64-bit integers (the front and offload-aware
// routines of CGETRF, DGETRF, SGETRF): (m, n, a, lda, ipiv, info), ipiv of
// min(m, n) entries.
using getrf_driver_fn = void (*)(const int64_t* m, const int64_t* n, void* a,
                                 const int64_t* lda, int64_t* ipiv, int64_t* info);
// The body of the GETRF wrappers; name is "CGETRF", "DGETRF" or "SGETRF".
// Installs the default error handler and `progress_default` through
// `progress_set`, checks the arguments, and hands the problem to `front`, or
// to `offload` when m and n are both 8192 or more. The caller's pivots are
// written only when INFO >= 0, as for GESV.
void getrf_lp64_wrapper_to(getrf_driver_fn front, getrf_driver_fn offload,
                           progress_set_fn progress_set, const char* name, const int32_t* m,
                           const int32_t* n, void* a, const int32_t* lda, int32_t* ipiv,
                           int32_t* info);

// An inversion from LU factors with 64-bit integers (CGETRI, DGETRI, SGETRI):
// (n, a, lda, ipiv, work, lwork, info); ipiv is read only, and null for a
// workspace query (lwork = -1).
using getri_driver_fn = void (*)(const int64_t* n, void* a, const int64_t* lda,
                                 const int64_t* ipiv, void* work, const int64_t* lwork,
                                 int64_t* info);
// The body of the GETRI wrappers; name is "CGETRI", "DGETRI" or "SGETRI".
// The caller's pivots are widened into a scratch and never written.
void getri_lp64_wrapper_to(getri_driver_fn driver, const char* name, const int32_t* n, void* a,
                           const int32_t* lda, const int32_t* ipiv, void* work,
                           const int32_t* lwork, int32_t* info);

// A positive definite solve with 64-bit integers (CPOSV, SPOSV): (uplo, n,
// nrhs, a, lda, b, ldb, info, length of uplo).
using posv_driver_fn = void (*)(const char* uplo, const int64_t* n, const int64_t* nrhs, void* a,
                                const int64_t* lda, void* b, const int64_t* ldb, int64_t* info,
                                int64_t uplo_len);
// The body of the POSV wrappers; name is "CPOSV" or "SPOSV".
void posv_lp64_wrapper_to(posv_driver_fn driver, const char* name, const char* uplo,
                          const int32_t* n, const int32_t* nrhs, void* a, const int32_t* lda,
                          void* b, const int32_t* ldb, int32_t* info);

// A singular value decomposition with 64-bit integers (DGESVD, SGESVD):
// (jobu, jobvt, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, info, two
// letter lengths).
using gesvd_driver_fn = void (*)(const char* jobu, const char* jobvt, const int64_t* m,
                                 const int64_t* n, void* a, const int64_t* lda, void* s, void* u,
                                 const int64_t* ldu, void* vt, const int64_t* ldvt, void* work,
                                 const int64_t* lwork, int64_t* info, int64_t jobu_len,
                                 int64_t jobvt_len);
// The body of the GESVD wrappers; name is "DGESVD" or "SGESVD". Checks the
// arguments before the driver sees them.
void gesvd_lp64_wrapper_to(gesvd_driver_fn driver, const char* name, const char* jobu,
                           const char* jobvt, const int32_t* m, const int32_t* n, void* a,
                           const int32_t* lda, void* s, void* u, const int32_t* ldu, void* vt,
                           const int32_t* ldvt, void* work, const int32_t* lwork, int32_t* info);

// The symmetric eigensolver with 64-bit integers (SSYEV): (jobz, uplo, n, a,
// lda, w, work, lwork, info, two letter lengths).
using syev_driver_fn = void (*)(const char* jobz, const char* uplo, const int64_t* n, void* a,
                                const int64_t* lda, void* w, void* work, const int64_t* lwork,
                                int64_t* info, int64_t jobz_len, int64_t uplo_len);
void ssyev_lp64_wrapper_to(syev_driver_fn driver, const char* jobz, const char* uplo,
                           const int32_t* n, void* a, const int32_t* lda, void* w, void* work,
                           const int32_t* lwork, int32_t* info);

// The nonsymmetric complex eigensolver with 64-bit integers (CGEEV): (jobvl,
// jobvr, n, a, lda, w, vl, ldvl, vr, ldvr, work, lwork, rwork, info, two
// letter lengths).
using geev_driver_fn = void (*)(const char* jobvl, const char* jobvr, const int64_t* n, void* a,
                                const int64_t* lda, void* w, void* vl, const int64_t* ldvl,
                                void* vr, const int64_t* ldvr, void* work, const int64_t* lwork,
                                void* rwork, int64_t* info, int64_t jobvl_len,
                                int64_t jobvr_len);
// Checks the arguments before the driver sees them.
void cgeev_lp64_wrapper_to(geev_driver_fn driver, const char* jobvl, const char* jobvr,
                           const int32_t* n, void* a, const int32_t* lda, void* w, void* vl,
                           const int32_t* ldvl, void* vr, const int32_t* ldvr, void* work,
                           const int32_t* lwork, void* rwork, int32_t* info);

}  // namespace qvn
