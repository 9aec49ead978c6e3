/* qvn_custom_lumora: sequential BLAS, LAPACK and vector math.
 *
 * The 27 public entries: 12 CBLAS routines (C interface, values by value,
 * layout and transposition codes below), 14 LAPACK routines with the Fortran
 * convention (every argument by address, column-major arrays, no hidden
 * string lengths) and vsMul. Integers are 32-bit.
 */
#ifndef QVN_CUSTOM_LUMORA_H
#define QVN_CUSTOM_LUMORA_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(QVN_BUILDING_LIBRARY)
#define QVN_API __declspec(dllimport)
#elif defined(_WIN32)
#define QVN_API __declspec(dllexport)
#else
#define QVN_API __attribute__((visibility("default")))
#endif

typedef enum { CblasRowMajor = 101, CblasColMajor = 102 } CBLAS_LAYOUT;
typedef enum { CblasNoTrans = 111, CblasTrans = 112, CblasConjTrans = 113 } CBLAS_TRANSPOSE;

/* ---- BLAS level 1 ------------------------------------------------------- */
QVN_API void cblas_scopy(const int n, const float* x, const int incx, float* y, const int incy);
QVN_API void cblas_ccopy(const int n, const void* x, const int incx, void* y, const int incy);
QVN_API float cblas_sdot(const int n, const float* x, const int incx, const float* y, const int incy);
QVN_API void cblas_cdotc_sub(const int n, const void* x, const int incx, const void* y,
                             const int incy, void* dotc);
QVN_API void cblas_cdotu_sub(const int n, const void* x, const int incx, const void* y,
                             const int incy, void* dotu);
QVN_API void cblas_sscal(const int n, const float alpha, float* x, const int incx);
QVN_API void cblas_dscal(const int n, const double alpha, double* x, const int incx);
QVN_API void cblas_cscal(const int n, const void* alpha, void* x, const int incx);

/* ---- BLAS level 3 ------------------------------------------------------- */
QVN_API void cblas_sgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const float alpha, const float* a, const int lda, const float* b,
                         const int ldb, const float beta, float* c, const int ldc);
QVN_API void cblas_dgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const double alpha, const double* a, const int lda, const double* b,
                         const int ldb, const double beta, double* c, const int ldc);
QVN_API void cblas_cgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc);
QVN_API void cblas_zgemm(const CBLAS_LAYOUT layout, const CBLAS_TRANSPOSE transa,
                         const CBLAS_TRANSPOSE transb, const int m, const int n, const int k,
                         const void* alpha, const void* a, const int lda, const void* b,
                         const int ldb, const void* beta, void* c, const int ldc);

/* ---- LAPACK (Fortran convention) ----------------------------------------- */
QVN_API void sgetrf_(const int* m, const int* n, float* a, const int* lda, int* ipiv, int* info);
QVN_API void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
QVN_API void cgetrf_(const int* m, const int* n, void* a, const int* lda, int* ipiv, int* info);
QVN_API void sgetri_(const int* n, float* a, const int* lda, const int* ipiv, float* work,
                     const int* lwork, int* info);
QVN_API void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
                     const int* lwork, int* info);
QVN_API void cgetri_(const int* n, void* a, const int* lda, const int* ipiv, void* work,
                     const int* lwork, int* info);
QVN_API void sgesv_(const int* n, const int* nrhs, float* a, const int* lda, int* ipiv, float* b,
                    const int* ldb, int* info);
QVN_API void cgesv_(const int* n, const int* nrhs, void* a, const int* lda, int* ipiv, void* b,
                    const int* ldb, int* info);
QVN_API void sposv_(const char* uplo, const int* n, const int* nrhs, float* a, const int* lda,
                    float* b, const int* ldb, int* info);
QVN_API void cposv_(const char* uplo, const int* n, const int* nrhs, void* a, const int* lda,
                    void* b, const int* ldb, int* info);
QVN_API void sgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, float* a,
                     const int* lda, float* s, float* u, const int* ldu, float* vt,
                     const int* ldvt, float* work, const int* lwork, int* info);
QVN_API void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
                     const int* lda, double* s, double* u, const int* ldu, double* vt,
                     const int* ldvt, double* work, const int* lwork, int* info);
QVN_API void ssyev_(const char* jobz, const char* uplo, const int* n, float* a, const int* lda,
                    float* w, float* work, const int* lwork, int* info);
QVN_API void cgeev_(const char* jobvl, const char* jobvr, const int* n, void* a, const int* lda,
                    void* w, void* vl, const int* ldvl, void* vr, const int* ldvr, void* work,
                    const int* lwork, float* rwork, int* info);

/* ---- vector math ---------------------------------------------------------- */
/* r[i] = a[i] * b[i] for i < n. */
QVN_API void vsMul(const int n, const float* a, const float* b, float* r);

#ifdef __cplusplus
}
#endif

#endif /* QVN_CUSTOM_LUMORA_H */
