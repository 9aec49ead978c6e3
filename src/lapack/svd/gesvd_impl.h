// The SVD drivers' shared state and the element policies of their two
// precisions: what the frame (gesvd.cpp) derives once and the paths for tall
// (gesvd_tall.cpp) and wide (gesvd_wide.cpp) matrices use. Baseline code
// only (no target flags).
//
// The policies take integers by value and forward addresses, so that the
// paths read like the published algorithm: positions in WORK are 1-based
// (w(p) is WORK(p)) and at(x, ld, i, j) is element (i, j), 1-based, of the
// matrix stored from x with leading dimension ld.
#pragma once

#include <cstdint>

#include "lapack/lapack.h"
#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "lapack/qr/qr_real.h"
#include "lapack/svd/gesvd.h"
#include "lapack/svd/svd.h"

namespace qvn {
namespace gesvd {

template <class T>
struct prec;

#define QVN_GESVD_PREC_BODY(T, D, S, L)                                                        \
  static T lwork(int64_t n) { return lwork_to_##L(&n); }                                      \
  static T lamch(const char* c) { return D##LAMCH(c, 1); }                                     \
  static T lange_max(int64_t m, int64_t n, const T* a, int64_t lda) {                          \
    T dummy[1];                                                                                \
    return S##lange_entry("M", &m, &n, a, &lda, dummy);                                       \
  }                                                                                            \
  static void gebrd(int64_t m, int64_t n, T* a, int64_t lda, T* d, T* e, T* tq, T* tp, T* w,  \
                    int64_t lw) {                                                              \
    int64_t info = 0;                                                                          \
    D##GEBRD(&m, &n, a, &lda, d, e, tq, tp, w, &lw, &info);                                    \
  }                                                                                            \
  static void orgbr(const char* v, int64_t m, int64_t n, int64_t k, T* a, int64_t lda,        \
                    const T* tau, T* w, int64_t lw) {                                          \
    int64_t info = 0;                                                                          \
    D##ORGBR(v, &m, &n, &k, a, &lda, tau, w, &lw, &info, 1);                                   \
  }                                                                                            \
  static void ormbr(const char* v, const char* side, const char* tr, int64_t m, int64_t n,    \
                    int64_t k, const T* a, int64_t lda, const T* tau, T* c, int64_t ldc, T* w, \
                    int64_t lw) {                                                              \
    int64_t info = 0;                                                                          \
    D##ORMBR(v, side, tr, &m, &n, &k, a, &lda, tau, c, &ldc, w, &lw, &info, 1, 1, 1);          \
  }                                                                                            \
  static void bdsqr(const char* uplo, int64_t n, int64_t ncvt, int64_t nru, int64_t ncc, T* d, \
                    T* e, T* vt, int64_t ldvt, T* u, int64_t ldu, T* c, int64_t ldc, T* w,     \
                    int64_t* info) {                                                           \
    D##BDSQR(uplo, &n, &ncvt, &nru, &ncc, d, e, vt, &ldvt, u, &ldu, c, &ldc, w, info, 1);      \
  }                                                                                            \
  static void lascl(T cfrom, T cto, int64_t m, int64_t n, T* a, int64_t lda) {                \
    const int64_t zero = 0;                                                                    \
    int64_t info = 0;                                                                          \
    D##LASCL("G", &zero, &zero, &cfrom, &cto, &m, &n, a, &lda, &info, 1);                     \
  }                                                                                            \
  static void lacpy(const char* uplo, int64_t m, int64_t n, const T* a, int64_t lda, T* b,    \
                    int64_t ldb) {                                                             \
    S##lacpy_entry(uplo, &m, &n, a, &lda, b, &ldb, 1);                                         \
  }                                                                                            \
  static void zero_part(const char* uplo, int64_t m, int64_t n, T* a, int64_t lda) {          \
    const T zero = T(0);                                                                       \
    S##laset_entry(uplo, &m, &n, &zero, &zero, a, &lda, 1);                                    \
  }                                                                                            \
  static void orgqr(int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* w,   \
                    int64_t lw) {                                                              \
    int64_t info = 0;                                                                          \
    S##orgqr_entry(&m, &n, &k, a, &lda, tau, w, &lw, &info);                                   \
  }                                                                                            \
  static void gelqf(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* w, int64_t lw) {      \
    int64_t info = 0;                                                                          \
    S##gelqf_entry(&m, &n, a, &lda, tau, w, &lw, &info);                                       \
  }                                                                                            \
  static void orglq(int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau, T* w,   \
                    int64_t lw) {                                                              \
    int64_t info = 0;                                                                          \
    S##orglq_entry(&m, &n, &k, a, &lda, tau, w, &lw, &info);                                   \
  }                                                                                            \
  static void geqrf(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* w, int64_t lw) {      \
    int64_t info = 0;                                                                          \
    S##geqrf_offload_front(&m, &n, a, &lda, tau, w, &lw, &info);                               \
  }                                                                                            \
  static void geqr_tls(int64_t m, int64_t n, T* a, int64_t lda, T* tau, T* w, int64_t lw,     \
                       int64_t release, int64_t tsqr) {                                        \
    int64_t info = 0;                                                                          \
    S##gesvd_geqr_tls(&m, &n, a, &lda, tau, w, &lw, &info, &release, &tsqr);                   \
  }                                                                                            \
  static void gemqr_tls(int64_t m, int64_t n, int64_t k, const T* a, int64_t lda,             \
                        const T* tau, T* c, int64_t ldc, T* w, int64_t lw) {                  \
    int64_t info = 0;                                                                          \
    S##gesvd_gemqr_tls("L", "N", &m, &n, &k, a, &lda, tau, c, &ldc, w, &lw, &info, 1, 1);     \
  }                                                                                            \
  static void orgqr_tls(int64_t m, int64_t n, int64_t k, T* a, int64_t lda, const T* tau,     \
                        T* w, int64_t lw) {                                                    \
    int64_t info = 0;                                                                          \
    S##gesvd_orgqr_tls(&m, &n, &k, a, &lda, tau, w, &lw, &info);                               \
  }                                                                                            \
  static void bidiag2(const char* ju, const char* jv, int64_t m, int64_t n, int64_t kd, T* a, \
                      int64_t lda, T* s, T* e, T* tq, T* tp, T* u, int64_t ldu, T* vt,        \
                      int64_t ldvt, T* w, int64_t lw) {                                        \
    int64_t info = 0;                                                                          \
    S##gesvd_2stage_bidiag(ju, jv, &m, &n, &kd, a, &lda, s, e, tq, tp, u, &ldu, vt, &ldvt, w, \
                           &lw, &info, 1, 1);                                                  \
  }                                                                                            \
  static void gemm(int64_t m, int64_t n, int64_t k, const T* a, int64_t lda, const T* b,     \
                   int64_t ldb, T* c, int64_t ldc) {                                           \
    const T one = T(1), zero = T(0);                                                           \
    qr::real_prec<T>::gemm("N", "N", &m, &n, &k, &one, a, &lda, b, &ldb, &zero, c, &ldc);      \
  }

template <>
struct prec<double> {
  static constexpr const char* name = "DGESVD";
  // Two-stage thresholds on min(M, N): both letters "N" with M < N, with
  // M >= N; both letters "A" (and two or more threads).
  static constexpr int64_t two_stage_nn_wide = 3000;
  static constexpr int64_t two_stage_nn_tall = 2501;
  static constexpr int64_t two_stage_aa = 5000;
  QVN_GESVD_PREC_BODY(double, D, d, double)
};

template <>
struct prec<float> {
  static constexpr const char* name = "SGESVD";
  static constexpr int64_t two_stage_nn_wide = 3500;
  static constexpr int64_t two_stage_nn_tall = 2501;
  static constexpr int64_t two_stage_aa = 4000;
  QVN_GESVD_PREC_BODY(float, S, s, float)
};

#undef QVN_GESVD_PREC_BODY

// What the frame hands to the paths.
template <class T>
struct state {
  const char* jobu;
  const char* jobvt;
  int64_t m, n, lda, ldu, ldvt, lwork;
  T* a;
  T* s;
  T* u;
  T* vt;
  T* work;
  int64_t* info;
  // job letters
  bool wntua, wntus, wntuo, wntun, wntva, wntvs, wntvo, wntvn;
  bool wntuas, wntvas;  // "A" or "S"
  int64_t minmn;
  int64_t crossover;
  bool two_stage;
  int64_t kd, ws2;
  int64_t wrkbl;  // block workspace W of the chosen path (LWORK + 1 when small)
  bool scaled;
  bool tsqr;  // the tall-skinny QR may run (full optimal workspace)
  int64_t ie;  // where the superdiagonal lies for the common exit
  T dummy[1];  // scratch for arguments the callee does not use

  T* w(int64_t p) { return work + (p - 1); }
};

template <class T>
T* at(T* x, int64_t ld, int64_t i, int64_t j) {
  return x + (i - 1) + (j - 1) * ld;
}

// The computational paths: M >= N and M < N. Each sets st.ie.
template <class T>
void tall_paths(state<T>& st);
template <class T>
void wide_paths(state<T>& st);

}  // namespace gesvd
}  // namespace qvn
