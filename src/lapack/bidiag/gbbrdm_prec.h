// The element policy of the Householder band reduction: the QR family's
// real-precision policy plus the few routines and names the reduction adds.
// Baseline code only.
#pragma once

#include <cstdint>

#include "lapack/qr/qr.h"
#include "lapack/qr/qr_real.h"
#include "lapack/svd/band.h"

namespace qvn {
namespace gbbrdm {

template <class T>
struct prec;

template <>
struct prec<double> : qr::real_prec<double> {
  static constexpr const char* front_name = "DGBBRDM";
  static constexpr const char* core_name = "XDGBBRDM";
  static void needs_scaling(int64_t n, const T* w, const T* thr, int64_t* flag) {
    dvector_needs_scaling(&n, w, thr, flag);
  }
  static void larfg_from_norm2(int64_t n, T* alpha, T* x, int64_t inc, T* norm2, T* tau,
                               const int64_t* flag) {
    dlarfg_from_norm2(&n, alpha, x, &inc, norm2, tau, flag);
  }
  static void lacpy(const char* u, int64_t m, int64_t n, const T* a, int64_t lda, T* b,
                    int64_t ldb) {
    dlacpy_entry(u, &m, &n, a, &lda, b, &ldb, 1);
  }
  static void laset(const char* u, int64_t m, int64_t n, T alpha, T beta, T* a, int64_t lda) {
    dlaset_entry(u, &m, &n, &alpha, &beta, a, &lda, 1);
  }
  static void form_block(int64_t kind, int64_t first, int64_t r, int64_t s, int64_t w,
                         const T* tau, T* v, int64_t ldv, T* w1, int64_t ldw, T* w2) {
    xdgbbrdm_form_block(&kind, &first, &r, &s, &w, tau, v, &ldv, w1, &ldw, w2);
  }
  static void house_left(int64_t len, int64_t ncols, T* a, int64_t lda, T* tau, T* work) {
    xdgbbrdm_house_left(&len, &ncols, a, &lda, tau, work);
  }
  static void house_right(int64_t nrows, int64_t len, T* a, int64_t lda, T* tau, T* work) {
    xdgbbrdm_house_right(&nrows, &len, a, &lda, tau, work);
  }
  static void apply_blocked(const char* side, int64_t orient, int64_t m, int64_t k, int64_t l1,
                            int64_t kb, T* a, int64_t lda, const T* tau, int64_t nq, T* q,
                            int64_t ldq, T* w1, int64_t ldw, T* w2, int64_t ldw2) {
    xdgbbrdm_apply_blocked(side, &orient, &m, &k, &l1, &kb, a, &lda, tau, &nq, q, &ldq, w1, &ldw,
                           w2, &ldw2, 1);
  }
};

template <>
struct prec<float> : qr::real_prec<float> {
  static constexpr const char* front_name = "SGBBRDM";
  static constexpr const char* core_name = "XSGBBRDM";
  static void needs_scaling(int64_t n, const T* w, const T* thr, int64_t* flag) {
    svector_needs_scaling(&n, w, thr, flag);
  }
  static void larfg_from_norm2(int64_t n, T* alpha, T* x, int64_t inc, T* norm2, T* tau,
                               const int64_t* flag) {
    slarfg_from_norm2(&n, alpha, x, &inc, norm2, tau, flag);
  }
  static void lacpy(const char* u, int64_t m, int64_t n, const T* a, int64_t lda, T* b,
                    int64_t ldb) {
    slacpy_entry(u, &m, &n, a, &lda, b, &ldb, 1);
  }
  static void laset(const char* u, int64_t m, int64_t n, T alpha, T beta, T* a, int64_t lda) {
    slaset_entry(u, &m, &n, &alpha, &beta, a, &lda, 1);
  }
  static void form_block(int64_t kind, int64_t first, int64_t r, int64_t s, int64_t w,
                         const T* tau, T* v, int64_t ldv, T* w1, int64_t ldw, T* w2) {
    xsgbbrdm_form_block(&kind, &first, &r, &s, &w, tau, v, &ldv, w1, &ldw, w2);
  }
  static void house_left(int64_t len, int64_t ncols, T* a, int64_t lda, T* tau, T* work) {
    xsgbbrdm_house_left(&len, &ncols, a, &lda, tau, work);
  }
  static void house_right(int64_t nrows, int64_t len, T* a, int64_t lda, T* tau, T* work) {
    xsgbbrdm_house_right(&nrows, &len, a, &lda, tau, work);
  }
  static void apply_blocked(const char* side, int64_t orient, int64_t m, int64_t k, int64_t l1,
                            int64_t kb, T* a, int64_t lda, const T* tau, int64_t nq, T* q,
                            int64_t ldq, T* w1, int64_t ldw, T* w2, int64_t ldw2) {
    xsgbbrdm_apply_blocked(side, &orient, &m, &k, &l1, &kb, a, &lda, tau, &nq, q, &ldq, w1, &ldw,
                           w2, &ldw2, 1);
  }
};

// The argument checks of the front and the reduction (the classic ones
// plus the shapes the reduction cannot take); the first failure is
// reported through XERBLA under name (len characters). LWORK is checked
// against lwork_min unless null or -1. Returns INFO.
int64_t check_args(const char* vect, int64_t m, int64_t n, int64_t nq, int64_t kl, int64_t ku,
                   int64_t ldab, int64_t ldq, int64_t ldpt, int64_t ldc, const char* name,
                   int64_t len, const int64_t* lwork, int64_t lwork_min);

}  // namespace gbbrdm
}  // namespace qvn
