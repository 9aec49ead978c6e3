// The blocked driver of the AMD family-10h roads (DGEMM, SGEMM, CGEMM,
// ZGEMM), as one template over the element policy (blas3/framework/l3_elem.h).
//
// Each road has a twin per column (the def road and the reproducible one)
// holding its beta scaling, its unpacked routine, its work-area layout, its
// packers and its kernel; the driver only walks the blocks:
//   C := beta*C first (unless beta is exactly 1), return on alpha 0, small
//   problems and a refused work buffer to the unpacked routine with beta 1,
//   then N blocks, K blocks (B packed once per K block), M blocks (A packed
//   with alpha folded in), the kernel adding each block product to C.
// What differs between precisions is the Shape policy: the blocking routine,
// which problems are too small to pack, and the stride between the packed B
// groups.
//
//   struct Shape {
//     static void blocking(m, n, k, &mb, &nb, &kb, &mr, &nr, &ku);
//     static bool unpacked(int64_t m, int64_t n, int64_t k);
//     static int64_t b_stride(int64_t nr, int64_t k_rounded, int64_t kb);
//   };
// Complex twins add the packers of conjugated operands (pack_a_c, pack_b_c);
// a complex letter other than N and T (either case) asks for them. Offsets
// into the operands count elements (pairs of reals for complex data).
#pragma once

#include <cstdint>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "blas3/framework/level3.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

template <class T>
struct amd_fam10h_twin {
  using pack_a_fn = void (*)(const int64_t*, const int64_t*, const T*, const int64_t*, T*,
                             const int64_t*, const T*);
  using pack_b_fn = void (*)(const int64_t*, const int64_t*, const T*, const int64_t*, T*,
                             const int64_t*, const void*);
  using work_fn = void (*)(const int64_t*, const int64_t*, const int64_t*, void**, T**, T**, T**);
  using kernel_fn = void (*)(const void*, const void*, const int64_t*, const int64_t*,
                             const int64_t*, const void*, const T*, const int64_t*, const T*,
                             const int64_t*, const void*, T*, const int64_t*, T*);
  gemm_beta_sig<T>* beta;
  gemm_sig<T>* unpacked;
  work_fn work;
  pack_a_fn pack_a_n;
  pack_a_fn pack_a_t;
  pack_b_fn pack_b_n;
  pack_b_fn pack_b_t;
  kernel_fn kernel;
  // Complex data: the packers of the letter C (conjugate transpose); the
  // real roads leave them null, where C reads as T.
  pack_a_fn pack_a_c = nullptr;
  pack_b_fn pack_b_c = nullptr;
};

// The packer of the letter: as stored, transposed, or (complex) conjugate
// transposed, which every letter but N and T asks for.
template <class E, class F>
inline F amd_fam10h_packer(const char* letter, F n, F t, F c) {
  const char l = l3::letter(letter);
  if (l == 'N') return n;
  if (E::complex && l != 'T') return c;
  return t;
}

template <class E, class Shape>
void amd_fam10h_driver(const amd_fam10h_twin<typename E::real>& tw,
                       QVN_GEMM_PARAMS(typename E::real)) {
  using T = typename E::real;
  using twin = amd_fam10h_twin<T>;
  const l3::scalar<E> unit = l3::one_scalar<E>();
  const T* one = unit.v;
  const int64_t M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  // Beta first, once; everything after adds to the scaled C.
  if (!l3::is_one<E>(beta)) tw.beta(m, n, beta, c, ldc);
  if (l3::is_zero<E>(alpha)) return;
  if (Shape::unpacked(M, N, K)) {
    tw.unpacked(transa, transb, m, n, k, alpha, a, lda, b, ldb, one, c, ldc);
    return;
  }
  const bool an = l3::letter_is_n(transa), bn = l3::letter_is_n(transb);
  const typename twin::pack_a_fn pack_a_op =
      amd_fam10h_packer<E>(transa, tw.pack_a_n, tw.pack_a_t, tw.pack_a_c);
  const typename twin::pack_b_fn pack_b_op =
      amd_fam10h_packer<E>(transb, tw.pack_b_n, tw.pack_b_t, tw.pack_b_c);
  constexpr int64_t w = E::comps;  // reals per element

  int64_t mb = 0, nb = 0, kb = 0, mr = 0, nr = 0, ku = 0;
  Shape::blocking(m, n, k, &mb, &nb, &kb, &mr, &nr, &ku);
  // Every B group has room for the longest K block of the call.
  const int64_t b_stride = Shape::b_stride(nr, l3::round_up(K, ku), kb);
  void* raw = nullptr;
  T *pa = nullptr, *pb = nullptr, *x_area = nullptr;
  tw.work(&mb, &nb, &kb, &raw, &pa, &pb, &x_area);
  if (alloc_failed(raw, E::gemm_name)) {
    tw.unpacked(transa, transb, m, n, k, alpha, a, lda, b, ldb, one, c, ldc);
    return;
  }

  const int64_t LDA = *lda, LDB = *ldb, LDC = *ldc;
  for (int64_t j0 = 0; j0 < N; j0 += nb) {
    const int64_t nc = l3::min64(N, j0 + nb) - j0;
    for (int64_t k0 = 0; k0 < K; k0 += kb) {
      const int64_t kc = l3::min64(K, k0 + kb) - k0;
      const int64_t kr = l3::round_up(kc, ku);
      const int64_t a_stride = mr * kr;
      pack_b_op(&kc, &nc, b + w * (bn ? k0 + j0 * LDB : j0 + k0 * LDB), ldb, pb, &b_stride, nullptr);
      for (int64_t i0 = 0; i0 < M; i0 += mb) {
        const int64_t mc = l3::min64(M, i0 + mb) - i0;
        pack_a_op(&mc, &kc, a + w * (an ? i0 + k0 * LDA : k0 + i0 * LDA), lda, pa, &a_stride, alpha);
        tw.kernel(nullptr, nullptr, &mc, &nc, &kr, nullptr, pa, &a_stride, pb, &b_stride, nullptr,
                  c + w * (i0 + j0 * LDC), ldc, x_area);
      }
    }
  }
  mem_buffer_free_call(raw);
}

QVN_TARGET_NS_END
