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
//                      thirteen GEMM arguments, followed in the real
//                      precisions by the two letter lengths; an empty entry
//                      sends that depth down the object road
//   small_k_min_mn     optional: smallest M and N of the small-K road (1)
//   beta_zero_to_kernels  optional: true keeps a zero beta for the kernels
//                      instead of zero-filling C first (alpha 0 then
//                      zero-fills C); false when absent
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
#include <type_traits>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_kobj.h"

namespace qvn {

// A small-K kernel: the thirteen GEMM arguments and the lengths of the two
// letters (both 1).
template <class T>
using gemm_small_k_sig = void(QVN_GEMM_PARAMS(T), int64_t transa_len, int64_t transb_len);
using dgemm_small_k_sig = gemm_small_k_sig<double>;

namespace road_detail {

// Optional members of a road policy; a policy without them keeps the
// real-precision road.
//   small_k_min_mn          the smallest M and N of the small-K road (1)
//   beta_zero_to_kernels    true: a zero beta is not a scaling step but
//                           travels on to the kernels, which then write C
//                           without reading it (false)
template <class P, class = void>
struct small_k_min_mn { static constexpr int64_t value = 1; };
template <class P>
struct small_k_min_mn<P, std::void_t<decltype(P::small_k_min_mn)>> {
  static constexpr int64_t value = P::small_k_min_mn;
};
template <class P, class = void>
struct beta_zero_to_kernels { static constexpr bool value = false; };
template <class P>
struct beta_zero_to_kernels<P, std::void_t<decltype(P::beta_zero_to_kernels)>> {
  static constexpr bool value = P::beta_zero_to_kernels;
};

// The small-K kernel of depth kk, or null where the table has none (a
// depth outside 1 .. 10, or an entry left empty).
template <class P>
auto small_k_at(int64_t kk) -> std::remove_const_t<std::remove_reference_t<decltype(P::small_k[0])>> {
  if (kk > 10 || kk < 1) return nullptr;
  return P::small_k[kk - 1];
}

// A small-K kernel takes the thirteen GEMM arguments, in the real
// precisions followed by the two letter lengths.
template <class T, class Fn>
void small_k_call(Fn* fn, QVN_GEMM_PARAMS(T)) {
  if constexpr (std::is_same_v<Fn, gemm_sig<T>>)
    fn(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
  else
    fn(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
}

}  // namespace road_detail

template <class E, class P>
void gemm_small_k_select(QVN_GEMM_PARAMS(typename E::real)) {
  // Only 1 .. 10 have a kernel; any other depth would reach a kernel
  // unrolled for another depth, which reads columns of A that need not exist.
  auto fn = road_detail::small_k_at<P>(*k);
  if (fn == nullptr) return;
  road_detail::small_k_call<typename E::real>(fn, QVN_GEMM_FWD);
}

template <class E, class P>
void gemm_kobj_road(QVN_GEMM_PARAMS(typename E::real)) {
  using R = typename E::real;
  constexpr int64_t small_min = road_detail::small_k_min_mn<P>::value;
  constexpr bool zero_travels = road_detail::beta_zero_to_kernels<P>::value;
  if (*m <= 0 || *n <= 0) return;
  // A depth whose table entry is empty (a kernel family not built for this
  // target) takes the object road, which gives the same product.
  if (*m <= 10 && *n <= 10 && *m >= small_min && *n >= small_min && *k >= 1 && *k <= 10 &&
      l3::is_one<E>(beta) && road_detail::small_k_at<P>(*k) != nullptr) {
    gemm_small_k_select<E, P>(QVN_GEMM_FWD);
    return;
  }
  l3_kobj<R> obj{};
  P::clear(&obj);
  P::init(&obj);
  l3::scalar<E> local_beta = l3::load_scalar<E>(beta);
  const bool keep = zero_travels && l3::is_zero<E>(local_beta.v);
  if (!l3::is_one<E>(local_beta.v) && !keep) {
    P::beta(m, n, beta, c, ldc);
    local_beta = l3::one_scalar<E>();
  }
  if (keep) local_beta = l3::zero_scalar<E>();  // the kernels see +0.0 only
  if (l3::is_zero<E>(alpha)) {
    // C holds beta*C, except a zero beta left to the kernels: zero it here.
    if (keep) P::beta(m, n, local_beta.v, c, ldc);
    return;
  }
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
