// The classic blocked GEMM driver, one template over the element policy
// (blas3/framework/l3_elem.h) for the def and reproducible variants of a
// precision (files compiled for the def or cbwr target), e.g. dgemm_def and
// dgemm_cbwr, sgemm_def and sgemm_cbwr. Twin supplies the element policy
// (`elem`) and the callees that differ between variants and precisions: the
// plan (`blocks`: block sizes and buffer request of one call; `areas`: the
// three areas of the buffer), beta routine, packers (_n, _t and _c: a real
// twin names its _t packers again as _c), kernels, unpacked kernel, the
// matrix-vector product and the AMD drivers; and optionally `scheme`, how
// the precision orders its work (below; double's is classic_scale_first).
//
// Order of the floating-point work, for fixed m, n, k, under the scale-first
// scheme: C is scaled by beta once; then the rows 0..m_main-1 of the columns
// 0..n_main-1 get one kernel sum per K block, in ascending blocks; the last
// m - m_main rows get the unpacked kernel's update per K block; the last
// n - n_main columns get one GEMV over all of K. Under the beta-in-kernel
// scheme the first K block is the tail of K (k mod kb values, or kb), whose
// kernel (chosen by beta) and unpacked update meet C with the caller's beta;
// the later blocks, from k = 0 upward, add with beta 1, and the GEMV columns
// take the caller's beta. Blocking depends on m, n and k only.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/l3_util.h"
#include "blas3/framework/classic_plan.h"
#include "blas3/framework/l3_elem.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN
namespace classic {

// Double precision's order: beta applied to C once before any product, K
// blocks ascending, unpacked kernel for any of m, n, k below 2.
struct classic_scale_first {
  static constexpr bool beta_in_kernel = false;
  static constexpr int64_t small = 2;
};

template <class T, class = void>
struct scheme_of {
  using type = classic_scale_first;
};
template <class T>
struct scheme_of<T, std::void_t<typename T::scheme>> {
  using type = typename T::scheme;
};

// The sizes below which the whole call goes to the unpacked kernel: one
// `small` for m, n and k, or (when the scheme names them) small_m, small_n
// and small_k apart.
template <class S, class = void>
struct small_of {
  static constexpr int64_t m = S::small, n = S::small, k = S::small;
};
template <class S>
struct small_of<S, std::void_t<decltype(S::small_m)>> {
  static constexpr int64_t m = S::small_m, n = S::small_n, k = S::small_k;
};

// Whether the twin builds the kernels' beta record itself
// (Twin::beta_record(beta, out): complex beta records); else 16 bytes of
// copies of the (real) beta.
template <class T, class = void>
struct has_beta_record : std::false_type {};
template <class T>
struct has_beta_record<T, std::void_t<decltype(&T::beta_record)>> : std::true_type {};

// Whether the twin decides the AMD hand-over itself (Twin::amd(route, the
// thirteen arguments) -> true when it handed the call over).
template <class T, class = void>
struct has_amd : std::false_type {};
template <class T>
struct has_amd<T, std::void_t<decltype(&T::amd)>> : std::true_type {};

template <class Twin>
void driver(const char* transa, const char* transb, const int64_t* m_p, const int64_t* n_p,
            const int64_t* k_p, const typename Twin::elem::real* alpha,
            const typename Twin::elem::real* a, const int64_t* lda_p,
            const typename Twin::elem::real* b, const int64_t* ldb_p,
            const typename Twin::elem::real* beta, typename Twin::elem::real* c,
            const int64_t* ldc_p) {
  using E = typename Twin::elem;
  using R = typename E::real;
  using S = typename scheme_of<Twin>::type;
  constexpr int64_t w = E::comps;  // reals per element
  const int64_t m = *m_p, n = *n_p, k = *k_p, lda = *lda_p, ldb = *ldb_p, ldc = *ldc_p;
  if (m <= 0 || n <= 0) return;

  // On AMD processors of the def target the whole call, beta included,
  // goes to the driver built for that processor.
  const int32_t route = classic_amd_route();
  if constexpr (has_amd<Twin>::value) {
    if (route != classic_route_own &&
        Twin::amd(route, transa, transb, m_p, n_p, k_p, alpha, a, lda_p, b, ldb_p, beta, c, ldc_p))
      return;
  } else {
    if (route == classic_route_fam10h)
      return Twin::fam10h(transa, transb, m_p, n_p, k_p, alpha, a, lda_p, b, ldb_p, beta, c, ldc_p);
    if (route == classic_route_fma4)
      return Twin::fma4(transa, transb, m_p, n_p, k_p, alpha, a, lda_p, b, ldb_p, beta, c, ldc_p);
  }

  const l3::scalar<E> one = l3::one_scalar<E>();
  // The beta every routine that meets C first is handed: the caller's when
  // the kernels combine it, else 1 once C has been scaled.
  const R* beta_first = one.v;
  if constexpr (S::beta_in_kernel) {
    if (l3::is_zero<E>(alpha)) {
      if (l3::is_zero<E>(beta))
        Twin::zero(m_p, n_p, c, ldc_p);
      else if (!l3::is_one<E>(beta))
        Twin::beta(m_p, n_p, beta, c, ldc_p);
      return;
    }
    beta_first = beta;
  } else {
    if (!l3::is_one<E>(beta)) Twin::beta(m_p, n_p, beta, c, ldc_p);
    if (l3::is_zero<E>(alpha)) return;
  }
  if (m < small_of<S>::m || n < small_of<S>::n || k < small_of<S>::k)
    return Twin::nopack(transa, transb, m_p, n_p, k_p, alpha, a, lda_p, b, ldb_p, beta_first, c, ldc_p);

  const bool an = l3::letter_is_n(transa), bn = l3::letter_is_n(transb);
  // The packers of the letters: as stored, transposed, or (complex data)
  // conjugate transposed; for real data C reads as T.
  const l3::op_code opa_code = l3::op_of(transa, E::complex);
  const l3::op_code opb_code = l3::op_of(transb, E::complex);
  const auto pack_a = opa_code == l3::op_n   ? Twin::pack_a_n
                      : opa_code == l3::op_c ? Twin::pack_a_c
                                             : Twin::pack_a_t;
  const auto pack_b = opb_code == l3::op_n   ? Twin::pack_b_n
                      : opb_code == l3::op_c ? Twin::pack_b_c
                                             : Twin::pack_b_t;
  const classic_blocks bl = Twin::blocks(m, n, k);
  void* buf = mem_buffer_alloc(static_cast<uint64_t>(bl.bytes), 128);
  // No buffer is no error: the unpacked kernel computes the whole product.
  if (alloc_failed(buf, E::gemm_name))
    return Twin::nopack(transa, transb, m_p, n_p, k_p, alpha, a, lda_p, b, ldb_p, beta_first, c, ldc_p);
  const auto ar = Twin::areas(buf, bl);

  const int64_t zero = 0, unit = 1, mr = m - bl.m_main;
  // Copies of beta filling 16 bytes, for the kernels that combine it; a
  // complex beta as 16 bytes of its real part, then 16 of its imaginary part,
  // unless the twin builds its kernels' record itself.
  constexpr int n_copies = static_cast<int>(16 / sizeof(R));
  alignas(16) R beta_v[n_copies * w];
  if constexpr (has_beta_record<Twin>::value)
    Twin::beta_record(beta, beta_v);
  else
    for (int part = 0; part < w; ++part)
      for (int q = 0; q < n_copies; ++q) beta_v[part * n_copies + q] = beta[part];
  // Element addresses of op(A)(i, p) and op(B)(p, j) in the stored arrays.
  auto opa = [&](int64_t i, int64_t p) { return l3::op_at<E>(a, an, i, p, lda); };
  auto opb = [&](int64_t p, int64_t j) { return l3::op_at<E>(b, bn, p, j, ldb); };
  auto cat = [&](int64_t i, int64_t j) { return c + (i + j * ldc) * w; };

  // The kernels are handed the full K block length (bl.kb) as their sixth
  // argument; none reads it.
  for (int64_t j0 = 0; j0 < bl.n_main; j0 += bl.nb) {
    const int64_t nbj = (j0 + bl.nb < bl.n_main ? j0 + bl.nb : bl.n_main) - j0;
    // One K block: one B panel serves every A block of it.
    auto k_block = [&](int64_t p0, int64_t kbl, bool first) {
      const int64_t kbl4 = (kbl + 3) & ~int64_t{3};
      pack_b(&kbl, &nbj, opb(p0, j0), ldb_p, ar.b, &zero);
      const R* beta_k = one.v;
      std::decay_t<decltype(Twin::kernel)> kern;
      if constexpr (S::beta_in_kernel) {
        if (first) beta_k = beta;
        kern = first ? Twin::first_kernel(beta) : Twin::kernel;
      } else {
        kern = kbl4 == 128 ? Twin::kernel128 : Twin::kernel;
      }
      for (int64_t i0 = 0; i0 < bl.m_main; i0 += bl.mb) {
        const int64_t mbl = (i0 + bl.mb < bl.m_main ? i0 + bl.mb : bl.m_main) - i0;
        pack_a(&mbl, &kbl, opa(i0, p0), lda_p, ar.a, alpha);
        kern(&mbl, &nbj, &kbl4, ar.a, ar.b, &bl.kb, cat(i0, j0), ldc_p, ar.work, beta_v);
      }
      if (mr > 0)
        Twin::nopack(transa, transb, &mr, &nbj, &kbl, alpha, opa(bl.m_main, p0), lda_p, opb(p0, j0), ldb_p,
                     beta_k, cat(bl.m_main, j0), ldc_p);
    };
    if constexpr (S::beta_in_kernel) {
      // The tail of K first, then the whole blocks from 0 upward.
      const int64_t kb1 = k % bl.kb != 0 ? k % bl.kb : bl.kb;
      k_block(k - kb1, kb1, true);
      for (int64_t p0 = 0; p0 < k - kb1; p0 += bl.kb) k_block(p0, bl.kb, false);
    } else {
      for (int64_t p0 = 0; p0 < k; p0 += bl.kb) k_block(p0, (p0 + bl.kb < k ? p0 + bl.kb : k) - p0, p0 == 0);
    }
  }
  // The last columns: one matrix-vector product each, all rows. GEMV cannot
  // conjugate its vector, so a conjugated B hands them all to the unpacked
  // kernel in one call.
  if constexpr (E::complex) {
    if (opb_code == l3::op_c && bl.n_main < n) {
      const int64_t nr = n - bl.n_main;
      Twin::nopack(transa, transb, m_p, &nr, k_p, alpha, a, lda_p, opb(0, bl.n_main), ldb_p, beta_first,
                   cat(0, bl.n_main), ldc_p);
      mem_buffer_free(buf);
      return;
    }
  }
  for (int64_t j = bl.n_main; j < n; ++j) {
    const int64_t r = an ? m : k, s = an ? k : m;
    Twin::gemv(transa, &r, &s, alpha, a, lda_p, bn ? b + j * ldb * w : b + j * w,
               bn ? &unit : ldb_p, beta_first, cat(0, j), &unit);
  }
  mem_buffer_free(buf);
}

}  // namespace classic
QVN_TARGET_NS_END
