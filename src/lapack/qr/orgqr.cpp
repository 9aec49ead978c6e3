// DORGQR, SORGQR: the M by N matrix Q with orthonormal columns left by a QR
// factorisation as K reflectors, Q = H(1)*...*H(K) (its first N columns).
// DORG2R, SORG2R: the same one reflector at a time.
//
// Arguments (by address): M, N, K (0 <= K <= N <= M), A (column-major,
// leading dimension LDA; in: reflector i in A(i+1:M, i); out: Q), LDA, TAU
// (K scalars), WORK, LWORK (blocked only; -1: workspace query), INFO.
// The blocked routines check nothing (their callers are the library's own);
// INFO := 0. The unblocked ones check M (-1), N (-2), K (-3), LDA (-5) in
// that order and report the first failure through XERBLA under their name.
//
// Blocked road: the trailing columns past the last full block are formed
// unblocked, then each block of NB reflectors, last block first, is applied
// to the columns right of it as one block reflector and its own columns
// formed unblocked. A short LWORK is completed by a work buffer so that the
// tuned block size stays; only when none can be had does the block size
// shrink to what WORK holds. WORK(1) receives the optimal size on return.
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_drivers.h"

namespace qvn {

using orgq::real_elem;

void DORG2R(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, int64_t* info) {
  orgq::org2r<real_elem<double>>("DORG2R", m, n, k, a, lda, tau, work, info);
}
void SORG2R(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, int64_t* info) {
  orgq::org2r<real_elem<float>>("SORG2R", m, n, k, a, lda, tau, work, info);
}
void DORGQR(const int64_t* m, const int64_t* n, const int64_t* k, double* a, const int64_t* lda,
            const double* tau, double* work, const int64_t* lwork, int64_t* info) {
  orgq::orgqr<real_elem<double>>("DORGQR", "DORG2R", m, n, k, a, lda, tau, work, lwork, info);
}
void SORGQR(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, const int64_t* lwork, int64_t* info) {
  orgq::orgqr<real_elem<float>>("SORGQR", "SORG2R", m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
