// CUNGQR: the M by N single-complex matrix Q with orthonormal columns left
// by a QR factorisation as K reflectors, Q = H(1)*...*H(K) (its first N
// columns). CUNG2R: the same one reflector at a time.
//
// Arguments (by address): M, N, K (0 <= K <= N <= M), A (column-major
// complex pairs, leading dimension LDA; in: reflector i in A(i+1:M, i);
// out: Q), LDA, TAU (K complex), WORK, LWORK (CUNGQR only; -1: workspace
// query), INFO.
// CUNGQR checks nothing (INFO := 0); CUNG2R checks M (-1), N (-2), K (-3),
// LDA (-5) in that order and reports the first failure through XERBLA.
//
// The roads are those of the real DORGQR (small matrices unblocked, a work
// buffer completing a short LWORK). WORK(1) receives (optimal size, 0). When
// CLARFT cannot get its work vector it reports and leaves T as it was; the
// result is then not trustworthy and nothing here can tell.
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_drivers.h"

namespace qvn {

void CUNG2R(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, int64_t* info) {
  orgq::org2r<orgq::complex_elem>("CUNG2R", m, n, k, a, lda, tau, work, info);
}
void CUNGQR(const int64_t* m, const int64_t* n, const int64_t* k, float* a, const int64_t* lda,
            const float* tau, float* work, const int64_t* lwork, int64_t* info) {
  orgq::orgqr<orgq::complex_elem>("CUNGQR", "CUNG2R", m, n, k, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
