// The blocked GEMM driver over the kernel object, as one template over the
// element policy (blas3/framework/l3_elem.h).
//
// The drivers of every target and precision are one algorithm; they differ
// only in the element type and in the beta scaling routine, the unpacked
// routine and the strategy function they call by name. A target defines its
// driver in its own namespace:
//
//   #include "blas3/framework/blocked_driver.h"
//   QVN_TARGET_NS_BEGIN
//   int32_t dgemm_blocked_mc3(QVN_DGEMM_BLOCKED_ARGS) {
//     return gemm_blocked<d_elem, dgemm_beta_mc3, dgemm_nopack_mc3, return_two>(
//         QVN_GEMM_BLOCKED_FWD);
//   }
//   QVN_TARGET_NS_END
//
// The strategy function is either one of the fourteen arguments
// (dgemm_strategy_avx, dgemm_strategy_mc) or one of none (return_two).
//
// Everything target-specific (blocks, area layout, panel formats, the
// micro-kernels) is behind the object's slots; the driver owns the loop
// nest, which operand is packed how often, the beta of each K block, the
// small-problem and no-memory fallbacks and the buffer's lifetime.
//
// Beta first: C is scaled once before any product where the strategy says
// so, and the kernel then adds; where the strategy lets the first K block
// take beta 0 or 1 itself, only the first K block of each outer block gets
// it and every later one 1.0. Alpha is folded into the packed A (the pack
// routines of A receive it), so the kernel's alpha is 1.0, or null where the
// caller packed A, or the caller's alpha under strategy 64.
//
// Sound behaviour beyond the letter of the design:
// - A block of 0 or less (a blocking rule fed by a processor that reports no
//   cache sizes) is raised to the register unit before the areas are sized.
// - K <= 0 is an empty product: C := beta*C, like alpha == 0.
// - With no work buffer, the strategies whose operand comes packed from the
//   caller (8, 16, 32, 64) still compute the product: the other operand is
//   packed one register sliver at a time into a small area on the stack and
//   the object's own kernel runs in mode 2 (every target's kernel reads B
//   packed; the in-place mode 3 needs the missing work area). Only when even
//   that area is too small for the K block is 1 returned.
// - Strategies 128 and 256 pack the first block sliver by sliver at the
//   sliver's place in the whole block (row offset times the K length). That
//   place is right for formats that do not pad K (kr == 1: panels laid end
//   to end); for padded formats the first block is packed whole instead,
//   so its panels lie where the packer and the kernel agree they do.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/l3_util.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

// Bytes of the stack area of the no-buffer path of strategies 8, 16, 32
// and 64 (64 KiB): one packed sliver and a kernel work area for K blocks of
// up to 256 on every double-precision row.
constexpr int64_t gemm_blocked_stack_bytes = 65536;
constexpr int64_t dgemm_blocked_stack_doubles = gemm_blocked_stack_bytes / 8;

namespace blocked_detail {

using l3::letter_is_n;
using l3::min64;
using l3::round_up;

// The packer of an operand's letter: as stored, transposed, or (complex
// data) conjugate transposed; for real data C reads as T.
template <class E>
typename l3_kobj_slots<typename E::real>::pack_fn pack_a_for(const char* letter,
                                                             l3_kobj<typename E::real>* obj) {
  switch (l3::op_of(letter, E::complex)) {
    case l3::op_n: return obj->pack_a_n;
    case l3::op_c: return obj->pack_a_c;
    default: return obj->pack_a_t;
  }
}
template <class E>
typename l3_kobj_slots<typename E::real>::pack_fn pack_b_for(const char* letter,
                                                             l3_kobj<typename E::real>* obj) {
  switch (l3::op_of(letter, E::complex)) {
    case l3::op_n: return obj->pack_b_n;
    case l3::op_c: return obj->pack_b_c;
    default: return obj->pack_b_t;
  }
}

template <class E, auto Strategy>
int32_t choose_strategy(QVN_GEMM_BLOCKED_PARAMS(typename E::real)) {
  (void)strategy;
  if constexpr (std::is_invocable_r_v<int32_t, decltype(Strategy)>) {
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)beta, (void)c, (void)ldc, (void)obj;
    return Strategy();
  } else {
    return Strategy(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, obj);
  }
}

// No work buffer under a strategy whose operand the caller packed: pack the
// other operand one register sliver at a time into a stack area and run the
// kernel over it in mode 2. `first_beta` is the beta of the first (only) K
// block. Kept out of line so that the main path does not carry the area.
template <class E, bool GivenALoopsK = false>
__attribute__((noinline)) int32_t given_without_buffer(
    int32_t code, QVN_GEMM_PARAMS(typename E::real), l3_kobj<typename E::real>* obj,
    const l3::scalar<E>& first_beta) {
  using R = typename E::real;
  // Elements of the area, and of 128 bytes and 4 KiB.
  constexpr int64_t area_elems = gemm_blocked_stack_bytes / E::width;
  constexpr int64_t line_elems = 128 / E::width, page_elems = 4096 / E::width;
  static constexpr l3::scalar<E> one = l3::one_scalar<E>();
  const int64_t M = *m, N = *n, K = *k;
  const int64_t mr = obj->mr > 0 ? obj->mr : 1, nr = obj->nr > 0 ? obj->nr : 1;
  const int64_t kr = obj->kr > 0 ? obj->kr : 1;
  const int64_t kc = code == strategy_given_ab ? K : min64(K, obj->kb);
  const int64_t kc_r = round_up(kc, kr);
  // The kernel work area as the object's block clip sizes it, with the same
  // 4 KiB of slack the targets reserve.
  const int64_t kern_elems =
      (obj->kern_area_factor > 0 ? obj->kern_area_factor : 0) * nr * kc_r + page_elems;
  int64_t sliver = 0;
  if (code == strategy_n_given_a || code == strategy_n_given_a_raw_b) sliver = nr * kc_r;
  if (code == strategy_m_given_b) sliver = mr * kc_r;
  sliver = round_up(sliver, line_elems);  // the kernel area on a 128-byte boundary
  if constexpr (GivenALoopsK) {
    if (code == strategy_n_given_a) {
      // The whole depth in chunks that fit the stack area (a multiple of
      // the K unit, so every chunk starts on a K step of the caller's
      // slivers); the first chunk takes the first block's beta.
      const int64_t per_step = nr * (1 + (obj->kern_area_factor > 0 ? obj->kern_area_factor : 0));
      int64_t chunk = (area_elems - page_elems - line_elems) / per_step / kr * kr;
      chunk = min64(chunk, round_up(obj->kb, kr));
      if (chunk < kr) return 1;
      alignas(128) R area[area_elems * E::comps];
      auto pack_b = pack_b_for<E>(transb, obj);
      const bool bn = letter_is_n(transb);
      const int64_t LDC = *ldc;
      for (int64_t p = 0; p < K; p += chunk) {
        const int64_t kcp = min64(K - p, chunk), kcp_r = round_up(kcp, kr);
        const int64_t stride = nr * kcp_r;
        R* const kern = area + round_up(stride, line_elems) * E::comps;
        const R* bbeta = p == 0 ? first_beta.v : one.v;
        const R* ap = a + p * mr * E::comps;
        for (int64_t j = 0; j < N; j += nr) {
          const int64_t ns = min64(N - j, nr);
          pack_b(&kcp, &ns, l3::op_at<E>(b, bn, p, j, *ldb), ldb, area, &stride, nullptr);
          obj->kernel(transa, transb, m, &ns, &kcp_r, nullptr, ap, lda, area, &stride, bbeta,
                      c + j * LDC * E::comps, ldc, kern, kernel_b_packed);
        }
      }
      return 0;
    }
  }
  if (sliver + kern_elems > area_elems) return 1;

  alignas(128) R area[area_elems * E::comps];
  R* const panel = area;
  R* const kern = area + sliver * E::comps;
  const bool an = letter_is_n(transa), bn = letter_is_n(transb);
  const int64_t LDC = *ldc;

  switch (code) {
    case strategy_n_given_a:
    case strategy_n_given_a_raw_b: {
      // C was scaled where beta is neither 0 nor 1 (8) or not 1 (16).
      const R* bbeta = code == strategy_n_given_a ? first_beta.v : one.v;
      const int64_t stride = nr * kc_r;
      auto pack_b = pack_b_for<E>(transb, obj);
      for (int64_t j = 0; j < N; j += nr) {
        const int64_t ns = min64(N - j, nr);
        pack_b(&kc, &ns, l3::op_at<E>(b, bn, 0, j, *ldb), ldb, panel, &stride, nullptr);
        obj->kernel(transa, transb, m, &ns, &kc_r, nullptr, a, lda, panel, &stride, bbeta,
                    c + j * LDC * E::comps, ldc, kern, kernel_b_packed);
      }
      return 0;
    }
    case strategy_m_given_b: {
      const int64_t stride = mr * kc_r;
      auto pack_a = pack_a_for<E>(transa, obj);
      for (int64_t i = 0; i < M; i += mr) {
        const int64_t ms = min64(M - i, mr);
        pack_a(&ms, &kc, l3::op_at<E>(a, an, i, 0, *lda), lda, panel, &stride, alpha);
        obj->kernel(transa, transb, &ms, n, &kc_r, nullptr, panel, &stride, b, ldb, one.v,
                    c + i * E::comps, ldc, kern, kernel_b_packed);
      }
      return 0;
    }
    default:  // strategy_given_ab: both operands packed, only the work area is missing
      obj->kernel(transa, transb, m, n, &kc_r, alpha, a, lda, b, ldb, beta, c, ldc, kern,
                  kernel_b_packed);
      return 0;
  }
}

}  // namespace blocked_detail

// GivenALoopsK: under strategy 8 a depth beyond one K block is not cut off
// but run block by block over the caller's packed A (whose slivers hold the
// whole depth, one K step after another), the first block with the first
// block's beta and every later one adding; so is the no-buffer road of
// strategy 8. A driver whose callers' packed A follows that layout opts in.
template <class E, gemm_beta_sig<typename E::real>* Beta, gemm_sig<typename E::real>* Nopack,
          auto Strategy, bool GivenALoopsK = false>
int32_t gemm_blocked(QVN_GEMM_BLOCKED_PARAMS(typename E::real)) {
  using namespace blocked_detail;
  using R = typename E::real;
  using S = l3::scalar<E>;
  static constexpr S one = l3::one_scalar<E>();
  const int64_t M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return 0;

  if (obj->mb == 0 || obj->nb == 0 || obj->kb == 0) obj->blocking(m, n, k, obj);
  const int64_t mr = obj->mr > 0 ? obj->mr : 1, nr = obj->nr > 0 ? obj->nr : 1;
  const int64_t kr = obj->kr > 0 ? obj->kr : 1;
  // A zero block would stall every loop below; the register unit is the
  // smallest block any packer and kernel serve. Written back so that the
  // block clip sizes the areas for the blocks actually used.
  if (obj->mb <= 0) obj->mb = mr;
  if (obj->nb <= 0) obj->nb = nr;
  if (obj->kb <= 0) obj->kb = kr;

  const int32_t code = strategy != 0 ? strategy
                                     : choose_strategy<E, Strategy>(QVN_GEMM_BLOCKED_FWD);
  int32_t request;
  switch (code) {
    case strategy_nkm_pack_ab:
    case strategy_mkn_pack_ab:
    case strategy_nkm_slivers_b: request = work_a_b_kern; break;
    case strategy_nkm_pack_a:
    case strategy_m_given_b: request = work_a_kern; break;
    case strategy_n_given_a: request = work_b_kern; break;
    case strategy_n_given_a_raw_b:
    case strategy_given_ab: request = work_kern; break;
    default: return 1;
  }

  // Beta and alpha. Ordered compares: a NaN is neither 0 nor 1, -0.0 is 0.
  S first_beta = l3::load_scalar<E>(beta);
  if (code != strategy_given_ab) {
    const bool first_block_takes_beta = code == strategy_nkm_pack_ab ||
                                        code == strategy_n_given_a ||
                                        code == strategy_mkn_pack_ab;
    if (first_block_takes_beta
            ? !l3::is_one<E>(first_beta.v) && !l3::is_zero<E>(first_beta.v)
            : !l3::is_one<E>(first_beta.v)) {
      Beta(m, n, beta, c, ldc);
      first_beta = one;
    }
    // The kernels see +0.0 only.
    if (l3::is_zero<E>(first_beta.v)) first_beta = l3::zero_scalar<E>();
    // An empty product (alpha 0, or no K at all) leaves beta*C; where C has
    // not been scaled yet, the first block's beta 0 becomes a zero fill.
    if (l3::is_zero<E>(alpha) || K <= 0) {
      if (l3::is_zero<E>(first_beta.v)) Beta(m, n, first_beta.v, c, ldc);
      return 0;
    }
  }

  // Below the object's minimums the unpacked routine is faster; it gets the
  // beta the first K block would have had (1.0 once C is scaled).
  const bool tests_minimum = code == strategy_nkm_pack_ab || code == strategy_nkm_pack_a ||
                             code == strategy_mkn_pack_ab || code == strategy_nkm_slivers_b;
  if (tests_minimum && (M < obj->min_m || N < obj->min_n || K < obj->min_k)) {
    Nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, first_beta.v, c, ldc);
    return 0;
  }

  obj->block_clip(request, clip_to_problem, m, n, k, obj);
  void* buffer = nullptr;
  obj->work_alloc(request, &buffer, obj);
  if (alloc_failed(buffer, E::gemm_name)) {
    if (tests_minimum) {
      Nopack(transa, transb, m, n, k, alpha, a, lda, b, ldb, first_beta.v, c, ldc);
      return 0;
    }
    return given_without_buffer<E, GivenALoopsK>(code, QVN_GEMM_FWD, obj, first_beta);
  }

  const int64_t mb = obj->mb, nb = obj->nb, kb = obj->kb;
  const bool an = letter_is_n(transa), bn = letter_is_n(transb);
  auto pack_a = pack_a_for<E>(transa, obj);
  auto pack_b = pack_b_for<E>(transb, obj);
  auto kernel = obj->kernel;
  R* const a_pack = obj->a_pack;
  R* const b_pack = obj->b_pack;
  R* const kern_buf = obj->kern_buf;
  const int64_t* const a_stride = &obj->a_stride;
  const int64_t* const b_stride = &obj->b_stride;
  const int64_t LDC = *ldc;
  // op(A)(i, p) and op(B)(p, j) of the caller's column-major operands.
  auto opa = [&](int64_t i, int64_t p) { return l3::op_at<E>(a, an, i, p, *lda); };
  auto opb = [&](int64_t p, int64_t j) { return l3::op_at<E>(b, bn, p, j, *ldb); };
  auto cat = [&](int64_t i, int64_t j) { return c + (i + j * LDC) * E::comps; };
  // Packed slivers are counted in elements.
  auto at = [](R* area, int64_t elems) { return area + elems * E::comps; };

  switch (code) {
    case strategy_nkm_pack_ab:
      // B packed once per (N, K) block and reused by every M block.
      for (int64_t j = 0; j < N; j += nb) {
        const int64_t nc = min64(N - j, nb);
        S block_beta = first_beta;
        for (int64_t p = 0; p < K; p += kb) {
          const int64_t kc = min64(K - p, kb), kc_r = round_up(kc, kr);
          pack_b(&kc, &nc, opb(p, j), ldb, b_pack, b_stride, nullptr);
          for (int64_t i = 0; i < M; i += mb) {
            const int64_t mc = min64(M - i, mb);
            pack_a(&mc, &kc, opa(i, p), lda, a_pack, a_stride, alpha);
            kernel(transa, transb, &mc, &nc, &kc_r, one.v, a_pack, a_stride, b_pack, b_stride,
                   block_beta.v, cat(i, j), ldc, kern_buf, kernel_b_packed);
          }
          block_beta = one;
        }
      }
      break;

    case strategy_nkm_pack_a:
      // C is scaled; the kernel reads B in place at the true depth.
      for (int64_t j = 0; j < N; j += nb) {
        const int64_t nc = min64(N - j, nb);
        for (int64_t p = 0; p < K; p += kb) {
          const int64_t kc = min64(K - p, kb);
          for (int64_t i = 0; i < M; i += mb) {
            const int64_t mc = min64(M - i, mb);
            pack_a(&mc, &kc, opa(i, p), lda, a_pack, a_stride, alpha);
            kernel(transa, transb, &mc, &nc, &kc, one.v, a_pack, a_stride, opb(p, j), ldb, one.v,
                   cat(i, j), ldc, kern_buf, kernel_b_in_place);
          }
        }
      }
      break;

    case strategy_n_given_a: {
      if constexpr (GivenALoopsK) {
        // The caller's A is the whole M by K panel, packed with alpha; K
        // steps start on the K unit, so block p starts p*mr elements into
        // every sliver.
        const int64_t ks = round_up(kb, kr), mr_a = obj->mr > 0 ? obj->mr : 1;
        for (int64_t j = 0; j < N; j += nb) {
          const int64_t nc = min64(N - j, nb);
          S block_beta = first_beta;
          for (int64_t p = 0; p < K; p += ks) {
            const int64_t kc = min64(K - p, ks), kc_r = round_up(kc, kr);
            pack_b(&kc, &nc, opb(p, j), ldb, b_pack, b_stride, nullptr);
            kernel(transa, transb, m, &nc, &kc_r, nullptr, a + p * mr_a * E::comps, lda, b_pack,
                   b_stride, block_beta.v, cat(0, j), ldc, kern_buf, kernel_b_packed);
            block_beta = one;
          }
        }
        break;
      }
      // The caller's A is the whole M by kc block, packed with alpha.
      const int64_t kc = min64(K, kb), kc_r = round_up(kc, kr);
      for (int64_t j = 0; j < N; j += nb) {
        const int64_t nc = min64(N - j, nb);
        pack_b(&kc, &nc, opb(0, j), ldb, b_pack, b_stride, nullptr);
        kernel(transa, transb, m, &nc, &kc_r, nullptr, a, lda, b_pack, b_stride, first_beta.v,
               cat(0, j), ldc, kern_buf, kernel_b_packed);
      }
      break;
    }

    case strategy_n_given_a_raw_b: {
      const int64_t kc = min64(K, kb);
      for (int64_t j = 0; j < N; j += nb) {
        const int64_t nc = min64(N - j, nb);
        kernel(transa, transb, m, &nc, &kc, nullptr, a, lda, opb(0, j), ldb, one.v, cat(0, j), ldc,
               kern_buf, kernel_b_in_place);
      }
      break;
    }

    case strategy_m_given_b: {
      // The caller's B is the whole kc by N panel.
      const int64_t kc = min64(K, kb), kc_r = round_up(kc, kr);
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mc = min64(M - i, mb);
        pack_a(&mc, &kc, opa(i, 0), lda, a_pack, a_stride, alpha);
        kernel(transa, transb, &mc, n, &kc_r, nullptr, a_pack, a_stride, b, ldb, one.v, cat(i, 0),
               ldc, kern_buf, kernel_b_packed);
      }
      break;
    }

    case strategy_given_ab: {
      // Both operands come packed; alpha and beta are the kernel's business.
      const int64_t k_r = round_up(K, kr);
      kernel(transa, transb, m, n, &k_r, alpha, a, lda, b, ldb, beta, c, ldc, kern_buf,
             kernel_b_packed);
      break;
    }

    case strategy_mkn_pack_ab:
      // A packed once per (M, K) block, sliver by sliver interleaved with the
      // kernel calls of the first N block, then reused by the later N blocks.
      for (int64_t i = 0; i < M; i += mb) {
        const int64_t mc = min64(M - i, mb);
        S block_beta = first_beta;
        for (int64_t p = 0; p < K; p += kb) {
          const int64_t kc = min64(K - p, kb), kc_r = round_up(kc, kr);
          const int64_t n_first = min64(N, nb);
          pack_b(&kc, &n_first, opb(p, 0), ldb, b_pack, b_stride, nullptr);
          const bool single_n = N == n_first;
          if (single_n || kr == 1) {
            for (int64_t ii = i; ii < i + mc; ii += mr) {
              const int64_t ms = min64(i + mc - ii, mr);
              R* const dst = single_n ? a_pack : at(a_pack, (ii - i) * kc);
              pack_a(&ms, &kc, opa(ii, p), lda, dst, a_stride, alpha);
              kernel(transa, transb, &ms, &n_first, &kc_r, one.v, dst, a_stride, b_pack, b_stride,
                     block_beta.v, cat(ii, 0), ldc, kern_buf, kernel_b_packed);
            }
          } else {
            pack_a(&mc, &kc, opa(i, p), lda, a_pack, a_stride, alpha);
            kernel(transa, transb, &mc, &n_first, &kc_r, one.v, a_pack, a_stride, b_pack, b_stride,
                   block_beta.v, cat(i, 0), ldc, kern_buf, kernel_b_packed);
          }
          for (int64_t j = n_first; j < N; j += nb) {
            const int64_t nc = min64(N - j, nb);
            pack_b(&kc, &nc, opb(p, j), ldb, b_pack, b_stride, nullptr);
            kernel(transa, transb, &mc, &nc, &kc_r, one.v, a_pack, a_stride, b_pack, b_stride,
                   block_beta.v, cat(i, j), ldc, kern_buf, kernel_b_packed);
          }
          block_beta = one;
        }
      }
      break;

    default:  // strategy_nkm_slivers_b: the mirror image of 128, C scaled
      for (int64_t j = 0; j < N; j += nb) {
        const int64_t nc = min64(N - j, nb);
        for (int64_t p = 0; p < K; p += kb) {
          const int64_t kc = min64(K - p, kb), kc_r = round_up(kc, kr);
          const int64_t m_first = min64(M, mb);
          pack_a(&m_first, &kc, opa(0, p), lda, a_pack, a_stride, alpha);
          const bool single_m = M == m_first;
          if (single_m || kr == 1) {
            for (int64_t jj = 0; jj < nc; jj += nr) {
              const int64_t ns = min64(nc - jj, nr);
              R* const dst = single_m ? b_pack : at(b_pack, jj * kc);
              pack_b(&kc, &ns, opb(p, j + jj), ldb, dst, b_stride, nullptr);
              kernel(transa, transb, &m_first, &ns, &kc_r, one.v, a_pack, a_stride, dst, b_stride,
                     one.v, cat(0, j + jj), ldc, kern_buf, kernel_b_packed);
            }
          } else {
            pack_b(&kc, &nc, opb(p, j), ldb, b_pack, b_stride, nullptr);
            kernel(transa, transb, &m_first, &nc, &kc_r, one.v, a_pack, a_stride, b_pack, b_stride,
                   one.v, cat(0, j), ldc, kern_buf, kernel_b_packed);
          }
          for (int64_t i = m_first; i < M; i += mb) {
            const int64_t mc = min64(M - i, mb);
            pack_a(&mc, &kc, opa(i, p), lda, a_pack, a_stride, alpha);
            kernel(transa, transb, &mc, &nc, &kc_r, one.v, a_pack, a_stride, b_pack, b_stride,
                   one.v, cat(i, j), ldc, kern_buf, kernel_b_packed);
          }
        }
      }
      break;
  }

  if (buffer) mem_buffer_free_call(buffer);
  return 0;
}

// The double-precision spelling: the drivers of the avx, mc3 and mc rows.
template <gemm_beta_sig<double>* Beta, gemm_sig<double>* Nopack, auto Strategy>
int32_t dgemm_blocked(QVN_DGEMM_BLOCKED_ARGS) {
  return gemm_blocked<d_elem, Beta, Nopack, Strategy>(QVN_GEMM_BLOCKED_FWD);
}

QVN_TARGET_NS_END
