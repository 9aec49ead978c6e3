// The GEMM front ends of the four precisions, one template over a callee
// policy. Included by the file that instantiates a front end (and by tests,
// which instantiate it with counting stand-ins for every callee).
//
// A front end does no arithmetic: it sends the shapes that need no level-3
// machinery to GEMV (one row or one column of C, and on two processor types
// a series of row GEMVs), to the rank-1 kernels (K = 1), and everything else
// unchanged to the precision's dispatcher. It checks nothing: its callers
// have checked the arguments.
//
// The policy P provides:
//   T             float or double (complex data: interleaved pairs of T)
//   ew            T values per element (1 real, 2 complex)
//   elem_bytes    bytes per element (scratch size of the rank-1 copy)
//   name          "SGEMM", ... (passed to the null test of the scratch buffer)
//   complex_data  the C letter restricts the shortcuts (complex precisions)
//   row_rule      many-core row rule: rows limit (8 or 16) and the leading
//                 dimension whose multiples qualify (256 or 512); 0 for none
//   avx_blocked   the single-precision blocked GEMV series on the avx type
//   gemv, k1, copy, dispatch, alloc, release, alloc_failed, cpu_type,
//   thread_count  the callees
// Every value the front end makes up (a stride of 1, a block length, the
// scalar 1) lives in one of its locals and is passed by address.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_util.h"

namespace qvn {
namespace gemm_front_detail {

using l3::letter;

// CPU-type codes the row rules ask for.
constexpr int32_t cpu_code_avx = 4;
constexpr int32_t cpu_code_many_core = 6;

}  // namespace gemm_front_detail

template <class P>
void gemm_front(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                const int64_t* k, const typename P::T* alpha, const typename P::T* a,
                const int64_t* lda, const typename P::T* b, const int64_t* ldb,
                const typename P::T* beta, typename P::T* c, const int64_t* ldc) {
  using T = typename P::T;
  using gemm_front_detail::letter;
  constexpr int64_t ew = P::ew;
  static const char kN[] = "N";
  static const char kT[] = "T";

  if (*m <= 0 || *n <= 0) return;
  const bool nota = letter(transa) == 'N', notb = letter(transb) == 'N';

  // The rank-1 route: op(A)'s column x (stride inca) and op(B)'s row y
  // (stride incb). A strided column longer than 64 elements is copied to a
  // unit-stride scratch first; without scratch the kernel reads it strided.
  auto rank1 = [&] {
    const int64_t inca = nota ? 1 : *lda;
    const int64_t incb = notb ? *ldb : 1;
    if (inca != 1 && *m > 64) {
      void* buf = P::alloc(static_cast<uint64_t>(*m) * P::elem_bytes, 128);
      if (P::alloc_failed(buf, P::name) == 0) {
        T* x = static_cast<T*>(buf);
        const int64_t one = 1;
        P::copy(m, a, &inca, x, &one);
        P::k1(transa, transb, m, n, alpha, x, &one, b, &incb, beta, c, ldc);
        P::release(buf);
        return;
      }
    }
    P::k1(transa, transb, m, n, alpha, a, &inca, b, &incb, beta, c, ldc);
  };
  auto dispatch = [&] { P::dispatch(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); };

  if constexpr (P::complex_data) {
    // A conjugating letter: only the rank-1 kernels (which conjugate
    // themselves) or the dispatcher.
    if (letter(transa) == 'C' || letter(transb) == 'C') return *k == 1 ? rank1() : dispatch();
  }
  if (*k == 0) return dispatch();  // the variant scales C by beta

  if (*m == 1) {
    // C is one row (stride ldc); op(A) one row of k elements.
    const int64_t incx = nota ? *lda : 1;
    if (notb)
      P::gemv(kT, k, n, alpha, b, ldb, a, &incx, beta, c, ldc);
    else
      P::gemv(kN, n, k, alpha, b, ldb, a, &incx, beta, c, ldc);
    return;
  }

  if constexpr (P::row_rule_rows > 0) {
    // Many-core processors: a few rows of C against a B whose leading
    // dimension is a multiple of the rule's size go row by row through GEMV.
    constexpr int64_t r = P::row_rule_rows, ld = P::row_rule_ld;
    if (notb && *m < r && (*lda < r || *lda % ld == 0) && *ldc < r && *ldb % ld == 0 &&
        P::cpu_type() == gemm_front_detail::cpu_code_many_core) {
      const int64_t incx = nota ? *lda : 1;
      for (int64_t i = 0; i < *m; ++i) {
        const T* xi = nota ? a + i * ew : a + i * *lda * ew;
        P::gemv(kT, k, n, alpha, b, ldb, xi, &incx, beta, c + i * ew, ldc);
      }
      return;
    }
  }

  if constexpr (P::avx_blocked) {
    // avx processors, one thread: a few rows of C against a long B^T go as
    // GEMVs over blocks of 100 steps of K, added in order (beta applied by
    // the first block only).
    if (nota && letter(transb) == 'T' && *n >= 50 && *k >= 130) {
      if (!(*m < 8 && P::cpu_type() == gemm_front_detail::cpu_code_avx &&
            P::thread_count() == 1))
        return dispatch();
      const T one = T(1);
      int64_t kb = 100;
      for (int64_t i = 0; i < *m; ++i)
        P::gemv(kN, n, &kb, alpha, b, ldb, a + i * ew, lda, beta, c + i * ew, ldc);
      for (int64_t k0 = 100; k0 < *k; k0 += 100) {
        kb = k0 + 100 < *k ? 100 : *k - k0;
        for (int64_t i = 0; i < *m; ++i)
          P::gemv(kN, n, &kb, alpha, b + k0 * *ldb * ew, ldb, a + (i + k0 * *lda) * ew, lda, &one,
                  c + i * ew, ldc);
      }
      return;
    }
  }

  if (*n == 1) {
    // C is one column (stride 1); op(B) one column of k elements.
    const int64_t incx = notb ? 1 : *ldb;
    const int64_t one = 1;
    if (nota)
      P::gemv(kN, m, k, alpha, a, lda, b, &incx, beta, c, &one);
    else
      P::gemv(kT, k, m, alpha, a, lda, b, &incx, beta, c, &one);
    return;
  }
  if (*k != 1) return dispatch();
  rank1();
}

}  // namespace qvn
