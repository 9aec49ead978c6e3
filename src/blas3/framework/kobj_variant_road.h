// The road of one GEMM call on the mc3 and mc targets, and their small-K
// selector, as templates over the element policy (blas3/framework/l3_elem.h)
// and the routines the call is handed to. Both targets take the same
// decisions in the same order; they differ only in their callees (small-K
// kernels, beta pass, object fill, unpacked kernel, blocked driver) and in
// the strategy function. Written once here, the
// routing can be checked with stand-ins and each target instantiates it
// with its own callees.
//
// The road of one call: the small products that the unrolled small-K
// kernels serve (m, n <= 10, 1 <= k <= 10, beta exactly one) go there first,
// with the caller's beta; everything else clears and fills a kernel object,
// scales C by beta once (any beta but 1, a NaN and 0 included, so every
// later step adds into C), stops when alpha is 0 (A and B are not read),
// sends shapes below the object's register units to the unpacked kernel
// and runs the blocked driver otherwise. The unpacked kernel, the strategy
// function and the driver get the address of the local beta, never the
// caller's.
//
// Policy P (static members):
//   small_k[10]        the small-K kernels for k = 1 .. 10 (index k - 1): the
//                      thirteen GEMM arguments and the two letter lengths
//   beta(m, n, beta, c, ldc)
//   clear(obj), init(obj)
//   nopack(13 GEMM arguments)
//   strategy(13 GEMM arguments, obj)  (a target whose strategy is fixed
//                      wraps its argument-less function)
//   blocked(13 GEMM arguments, strategy, obj)
//
// Pure control code with no vector instructions: an instance is named
// after its policy type, which lives in the instantiating target's
// namespace, so objects of different targets never share a symbol.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_kobj.h"

namespace qvn {

// A small-K kernel: the thirteen GEMM arguments and the lengths of the two
// letters (both 1).
template <class T>
using gemm_small_k_sig = void(QVN_GEMM_PARAMS(T), int64_t transa_len, int64_t transb_len);
using dgemm_small_k_sig = gemm_small_k_sig<double>;

template <class E, class P>
void gemm_small_k_select(QVN_GEMM_PARAMS(typename E::real)) {
  const int64_t kk = *k;
  // Only 1 .. 10 have a kernel; any other depth would reach a kernel
  // unrolled for another depth, which reads columns of A that need not exist.
  if (kk > 10 || kk < 1) return;
  P::small_k[kk - 1](transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
}

template <class E, class P>
void gemm_kobj_road(QVN_GEMM_PARAMS(typename E::real)) {
  using R = typename E::real;
  if (*m <= 0 || *n <= 0) return;
  if (*m <= 10 && *n <= 10 && *k >= 1 && *k <= 10 && l3::is_one<E>(beta)) {
    gemm_small_k_select<E, P>(QVN_GEMM_FWD);
    return;
  }
  l3_kobj<R> obj{};
  P::clear(&obj);
  P::init(&obj);
  l3::scalar<E> local_beta = l3::load_scalar<E>(beta);
  if (!l3::is_one<E>(local_beta.v)) {
    P::beta(m, n, beta, c, ldc);
    local_beta = l3::one_scalar<E>();
  }
  if (l3::is_zero<E>(alpha)) return;  // C already holds beta*C
  if (*m < obj.mr || *n < obj.nr || *k < obj.kr) {
    P::nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, local_beta.v, c, ldc);
    return;
  }
  obj.blocking(m, n, k, &obj);
  const int32_t s =
      P::strategy(transa, transb, m, n, k, alpha, a, lda, b, ldb, local_beta.v, c, ldc, &obj);
  P::blocked(transa, transb, m, n, k, alpha, a, lda, b, ldb, local_beta.v, c, ldc, s, &obj);
}

// The double-precision spellings.
template <class P>
void dgemm_small_k_select(QVN_DGEMM_ARGS) {
  gemm_small_k_select<d_elem, P>(QVN_GEMM_FWD);
}
template <class P>
void dgemm_kobj_road(QVN_DGEMM_ARGS) {
  gemm_kobj_road<d_elem, P>(QVN_GEMM_FWD);
}

}  // namespace qvn
