// DORMQR, SORMQR, DORMLQ, SORMLQ, CUNMQR: C := op(Q)*C or C*op(Q) with Q kept as the
// K reflectors of a QR factorisation (Q = H(1)*...*H(K), reflector i in
// column i of A) or of an LQ factorisation (Q = H(K)*...*H(1), reflector i
// in row i of A). DORM2R, SORM2R, DORML2, SORML2: the same one reflector at a
// time (CUNM2R the complex one), the unit element of each reflector implied,
// so A is never written. The complex routines take TRANS "N" or "C" (Q^H).
//
// Arguments (by address): SIDE ("L" or "R"), TRANS ("N" or "T"), M, N, K, A,
// LDA, TAU (K scalars), C (M by N, leading dimension LDC), LDC, WORK, LWORK
// (blocked only; -1: workspace query), INFO, then the lengths of SIDE and
// TRANS (not read).
// INFO: 0, or minus the position of the first bad argument, checked in the
// order SIDE, TRANS, M, N, K, LDA, LDC, LWORK and reported through XERBLA;
// nothing is then touched.
//
// Blocked road: the triangular factors of all blocks are formed first, into
// the head of the workspace, then the blocks are applied to C in panels of
// at most 256 columns (left) or rows (right), so each panel stays in cache
// while every block passes over it. The block size is never cut to fit the
// caller's workspace: a short LWORK takes a work buffer, and without one
// the unblocked routine runs. WORK(1) receives max(1, NB*(K + NW)).
#include "lapack/qr/org_orm.h"
#include "lapack/qr/org_orm_drivers.h"

namespace qvn {

#define QVN_ORM_DEFS(blocked, unblocked, P, LQ)                                               \
  void blocked(const char* side, const char* trans, const int64_t* m, const int64_t* n,       \
               const int64_t* k, const P::S* a, const int64_t* lda, const P::S* tau, P::S* c, \
               const int64_t* ldc, P::S* work, const int64_t* lwork, int64_t* info, int64_t,  \
               int64_t) {                                                                     \
    orgq::orm<P, LQ>(#blocked, #unblocked, side, trans, m, n, k, a, lda, tau, c, ldc, work,   \
                     lwork, info);                                                            \
  }                                                                                           \
  void unblocked(const char* side, const char* trans, const int64_t* m, const int64_t* n,     \
                 const int64_t* k, const P::S* a, const int64_t* lda, const P::S* tau,        \
                 P::S* c, const int64_t* ldc, P::S* work, int64_t* info, int64_t, int64_t) {  \
    orgq::orm2<P, LQ>(#unblocked, side, trans, m, n, k, a, lda, tau, c, ldc, work, info);     \
  }
QVN_ORM_DEFS(DORMQR, DORM2R, orgq::real_elem<double>, false)
QVN_ORM_DEFS(DORMLQ, DORML2, orgq::real_elem<double>, true)
QVN_ORM_DEFS(SORMQR, SORM2R, orgq::real_elem<float>, false)
QVN_ORM_DEFS(SORMLQ, SORML2, orgq::real_elem<float>, true)
QVN_ORM_DEFS(CUNMQR, CUNM2R, orgq::complex_elem, false)
#undef QVN_ORM_DEFS

}  // namespace qvn
