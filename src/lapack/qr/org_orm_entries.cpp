// Internal entries of the routines that form and apply Q: each forwards
// every argument unchanged.
#include "lapack/qr/org_orm.h"

namespace qvn {

#define QVN_ORG_ENTRY(entry, callee, T)                                                      \
  void entry(const int64_t* m, const int64_t* n, const int64_t* k, T* a, const int64_t* lda, \
             const T* tau, T* work, const int64_t* lwork, int64_t* info) {                    \
    callee(m, n, k, a, lda, tau, work, lwork, info);                                          \
  }
QVN_ORG_ENTRY(dorgqr_entry, DORGQR, double)
QVN_ORG_ENTRY(sorgqr_entry, SORGQR, float)
QVN_ORG_ENTRY(dorglq_entry, DORGLQ, double)
QVN_ORG_ENTRY(sorglq_entry, SORGLQ, float)
QVN_ORG_ENTRY(sorgql_entry, SORGQL, float)
#undef QVN_ORG_ENTRY

#define QVN_ORM_ENTRY(entry, callee, T)                                                        \
  void entry(const char* side, const char* trans, const int64_t* m, const int64_t* n,         \
             const int64_t* k, const T* a, const int64_t* lda, const T* tau, T* c,            \
             const int64_t* ldc, T* work, const int64_t* lwork, int64_t* info, int64_t ls,    \
             int64_t lt) {                                                                    \
    callee(side, trans, m, n, k, a, lda, tau, c, ldc, work, lwork, info, ls, lt);            \
  }
QVN_ORM_ENTRY(dormqr_entry, DORMQR, double)
QVN_ORM_ENTRY(dormlq_entry, DORMLQ, double)
QVN_ORM_ENTRY(sormqr_entry, SORMQR, float)
QVN_ORM_ENTRY(sormlq_entry, SORMLQ, float)
#undef QVN_ORM_ENTRY

}  // namespace qvn
