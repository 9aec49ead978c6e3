// DGBBRDM / SGBBRDM: the checking fronts of the Householder band reduction.
// The arguments of XDGBBRDM / XSGBBRDM plus LWORK after WORK; MODE is the
// reduction's ORIENT, passed on without a check or a position.
//
// Checks in order, the first failure reported through XERBLA under the
// front's name: -1 VECT, -2 M, -3 N (also a wide matrix), -4 NQ, -5 KL, -6
// KU (also the zero bandwidths the reduction cannot take), -8 LDAB, -10
// LDQ, -12 LDPT, -14 LDC, -16 LWORK below 2*(max(M, N) + KL + KU) unless
// it is -1. An empty matrix returns; LWORK = -1 stores that bound plus one
// in WORK(1); otherwise the reduction runs.
#include <algorithm>

#include "lapack/bidiag/gbbrdm_prec.h"

namespace qvn {
namespace {

template <class T>
void gbbrdm_front(const char* vect, const int64_t* mode, const int64_t* m, const int64_t* n,
                  const int64_t* nq, const int64_t* kl, const int64_t* ku, T* ab,
                  const int64_t* ldab, T* q, const int64_t* ldq, T* pt, const int64_t* ldpt, T* c,
                  const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info,
                  void (*core)(const char*, const int64_t*, const int64_t*, const int64_t*,
                               const int64_t*, const int64_t*, const int64_t*, T*,
                               const int64_t*, T*, const int64_t*, T*, const int64_t*, T*,
                               const int64_t*, T*, int64_t*, int64_t)) {
  using P = gbbrdm::prec<T>;
  const int64_t need = 2 * (std::max(*m, *n) + *kl + *ku);
  *info = gbbrdm::check_args(vect, *m, *n, *nq, *kl, *ku, *ldab, *ldq, *ldpt, *ldc, P::front_name,
                             7, lwork, need);
  if (*info != 0) return;
  if (*m == 0 || *n == 0) return;
  if (*lwork == -1) {
    const int64_t answer = need + 1;
    work[0] = P::lwork(&answer);
    return;
  }
  core(vect, mode, m, n, nq, kl, ku, ab, ldab, q, ldq, pt, ldpt, c, ldc, work, info, 1);
}

}  // namespace

void DGBBRDM(const char* vect, const int64_t* mode, const int64_t* m, const int64_t* n,
             const int64_t* nq, const int64_t* kl, const int64_t* ku, double* ab,
             const int64_t* ldab, double* q, const int64_t* ldq, double* pt, const int64_t* ldpt,
             double* c, const int64_t* ldc, double* work, const int64_t* lwork, int64_t* info,
             int64_t) {
  gbbrdm_front<double>(vect, mode, m, n, nq, kl, ku, ab, ldab, q, ldq, pt, ldpt, c, ldc, work,
                       lwork, info, XDGBBRDM);
}
void SGBBRDM(const char* vect, const int64_t* mode, const int64_t* m, const int64_t* n,
             const int64_t* nq, const int64_t* kl, const int64_t* ku, float* ab,
             const int64_t* ldab, float* q, const int64_t* ldq, float* pt, const int64_t* ldpt,
             float* c, const int64_t* ldc, float* work, const int64_t* lwork, int64_t* info,
             int64_t) {
  gbbrdm_front<float>(vect, mode, m, n, nq, kl, ku, ab, ldab, q, ldq, pt, ldpt, c, ldc, work,
                      lwork, info, XSGBBRDM);
}

}  // namespace qvn
