// The routines of the avx target's double-precision kernel-object slots:
// blocking, work-area sizing and placing, packing, the kernel entry. The
// row that holds them is in dgemm_variant_avx.cpp.
#include <cstdarg>
#include <immintrin.h>

#include <type_traits>

#include "blas3/d/avx/dgemm_avx_kernels.h"
#include "blas3/framework/kernel_table.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace dl3_ko_impl {
namespace {

using l3::max64;
using l3::min64;
using l3::round_up;

// up(x, s): x rounded up to a multiple of 2^s, on addresses.
inline uintptr_t up(uintptr_t x, int64_t s) { return l3::align_up(x, s); }
inline uint64_t slack(int64_t s) { return l3::align_slack(s); }

// The packed-B area starts this far past a page, the packed-A area this
// far: the two then fall on different cache sets from the kernel's point of
// view, while every full panel keeps its 32-byte alignment.
constexpr uintptr_t b_phase = 768, a_phase = 1664;

}  // namespace
}  // namespace dl3_ko_impl

// ---- blocking --------------------------------------------------------------------
// The blocks come from the problem alone: K blocks of 128 to 256 (a K under
// 256 whole, a K under 512 halved), N blocks of up to 256 columns (16 when
// K < 32: short products are bound by the C traffic), M blocks of up to 5000
// rows. No cache size enters, so a processor that reports none gets the same
// positive blocks as any other.
void dl3_ko_blocking_avx(const int64_t* pm, const int64_t* pn, const int64_t* pk,
                         l3_kobj<double>* o) {
  using namespace dl3_ko_impl;
  const int64_t m = *pm, n = *pn, k = *pk;
  if (o->kb == 0) o->kb = l3::k_block(k, o->kr);
  if (o->nb == 0) {
    const int64_t w = max64(n, o->nr), cap = k < 32 ? 16 : 256;
    o->nb = round_up(min64(w, cap), o->nr);
  }
  o->mb = round_up(min64(max64(m, o->mr), 5000), o->mr);
}

// ---- work areas ----------------------------------------------------------------------

int32_t dl3_ko_block_clip_avx(int32_t request, int32_t clip, const int64_t* pm, const int64_t* pn,
                              const int64_t* pk, l3_kobj<double>* o) {
  using namespace dl3_ko_impl;
  // 512 bytes behind every area: room for the read-ahead of any kernel that
  // shares these areas.
  return ko_block_clip<d_elem, 512>(request, clip, pm, pn, pk, o);
}

int32_t dl3_ko_work_alloc_avx(int32_t request, void** buffer, l3_kobj<double>* o) {
  using namespace dl3_ko_impl;
  *buffer = nullptr;
  const uint64_t ab = static_cast<uint64_t>(o->a_bytes), bb = static_cast<uint64_t>(o->b_bytes),
                 kb = static_cast<uint64_t>(o->kern_bytes);
  const int64_t as = o->a_align_log2, bs = o->b_align_log2, ks = o->kern_align_log2;
  uint64_t size;
  switch (request) {
    case work_a_b_kern: size = bb + ab + kb + slack(bs) + slack(as) + slack(ks) + 2432; break;
    case work_a: size = ab + slack(as) + a_phase; break;
    case work_b: size = bb + slack(bs) + b_phase; break;
    case work_b_kern: size = kb + bb + slack(ks) + slack(bs) + b_phase; break;
    case work_a_kern: size = ab + kb + slack(as) + slack(ks) + a_phase; break;
    case work_kern: size = kb + slack(ks); break;
    default: return 1;  // 103 included: no driver asks for A and B alone
  }
  void* p = mem_buffer_alloc(size, 128);
  const uintptr_t base = reinterpret_cast<uintptr_t>(p);
  auto at = [](uintptr_t x) { return reinterpret_cast<double*>(x); };
  switch (request) {
    case work_a_b_kern: {
      const uintptr_t bp = up(base, bs) + b_phase;
      const uintptr_t ap = up(bp + bb, as) + a_phase;
      o->b_pack = at(bp), o->a_pack = at(ap), o->kern_buf = at(up(ap + ab, ks));
      break;
    }
    case work_a: o->a_pack = at(up(base, as) + a_phase); break;
    case work_b: o->b_pack = at(up(base, bs) + b_phase); break;
    case work_b_kern: {
      const uintptr_t kp = up(base, ks);
      o->kern_buf = at(kp);
      o->b_pack = at(up(kp + kb + slack(ks), bs) + b_phase);
      break;
    }
    case work_a_kern: {
      const uintptr_t ap = up(base, as) + a_phase;
      o->a_pack = at(ap), o->kern_buf = at(up(ap + ab, ks));
      break;
    }
    default: o->kern_buf = at(up(base, ks)); break;
  }
  // Touch the packed-A pages once, so that the first packing pass does not
  // pay for the page faults inside its timed loop.
  if (request == work_a_b_kern && p != nullptr && o->a_bytes >= 4096) {
    volatile char* a = reinterpret_cast<volatile char*>(o->a_pack);
    const int64_t pages = o->a_bytes / 4096;
    int64_t q = 0;
    for (; q + 1 < pages; q += 2) a[q * 4096] = 0, a[(q + 1) * 4096] = 0;
    if (q < pages) a[q * 4096] = 0;
  }
  *buffer = p;
  return 0;
}

// ---- packing ---------------------------------------------------------------------------
// Packed A: panels of 8 rows, then 4, 2, 1 as m has those bits; a panel of w
// rows keeps step q of its row r at q*w + r, each value alpha*a rounded
// once. Packed B the same along columns with 4, 2, 1, copied bit for bit.
// Consecutive panels are adjacent whatever the stride argument says.

namespace {

template <bool Trans>
void pack_a(int64_t m, int64_t k, const double* src, int64_t ld, double* dst, double alpha) {
  using namespace dl3_ko_impl;
  if (m <= 0 || k <= 0) return;
  auto at = [&](int64_t i, int64_t q) { return Trans ? src + q + i * ld : src + i + q * ld; };
  const __m256d va = _mm256_set1_pd(alpha);
  int64_t i = 0;
  auto panel = [&](auto w_tag) {
    constexpr int w = decltype(w_tag)::value;
    if constexpr (!Trans && w >= 4) {
      for (int64_t q = 0; q < k; ++q)
        for (int h = 0; h < w; h += 4)
          _mm256_storeu_pd(dst + q * w + h, _mm256_mul_pd(_mm256_loadu_pd(at(i + h, q)), va));
    } else {
      for (int64_t q = 0; q < k; ++q)
        for (int r = 0; r < w; ++r) dst[q * w + r] = alpha * *at(i + r, q);
    }
    dst += w * k, i += w;
  };
  while (i + 8 <= m) panel(std::integral_constant<int, 8>{});
  if (m & 4) panel(std::integral_constant<int, 4>{});
  if (m & 2) panel(std::integral_constant<int, 2>{});
  if (m & 1) panel(std::integral_constant<int, 1>{});
}

template <bool Trans>
void pack_b(int64_t k, int64_t n, const double* src, int64_t ld, double* dst) {
  using namespace dl3_ko_impl;
  if (n <= 0 || k <= 0) return;
  auto at = [&](int64_t q, int64_t j) { return Trans ? src + j + q * ld : src + q + j * ld; };
  int64_t j = 0;
  for (; j + 4 <= n; j += 4, dst += 4 * k) {
    for (int64_t q = 0; q < k; ++q) {
      if constexpr (Trans) {
        _mm256_storeu_pd(dst + 4 * q, _mm256_loadu_pd(at(q, j)));
      } else {
        for (int c = 0; c < 4; ++c) dst[4 * q + c] = *at(q, j + c);
      }
    }
  }
  if (n & 2) {
    for (int64_t q = 0; q < k; ++q) dst[2 * q] = *at(q, j), dst[2 * q + 1] = *at(q, j + 1);
    dst += 2 * k, j += 2;
  }
  if (n & 1) {
    if (!Trans) __builtin_memcpy(dst, at(0, j), static_cast<size_t>(k) * sizeof(double));
    else for (int64_t q = 0; q < k; ++q) dst[q] = *at(q, j);
  }
}

}  // namespace

void dl3_ko_pack_a_n_avx(const int64_t* m, const int64_t* k, const double* src, const int64_t* ld,
                         double* dst, const int64_t*, const double* alpha) {
  using namespace dl3_ko_impl;
  pack_a<false>(*m, *k, src, *ld, dst, *alpha);
}
void dl3_ko_pack_a_t_avx(const int64_t* m, const int64_t* k, const double* src, const int64_t* ld,
                         double* dst, const int64_t*, const double* alpha) {
  using namespace dl3_ko_impl;
  pack_a<true>(*m, *k, src, *ld, dst, *alpha);
}
void dl3_ko_pack_b_n_avx(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
                         double* dst, const int64_t*, const double*) {
  using namespace dl3_ko_impl;
  pack_b<false>(*k, *n, src, *ld, dst);
}
void dl3_ko_pack_b_t_avx(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
                         double* dst, const int64_t*, const double*) {
  using namespace dl3_ko_impl;
  pack_b<true>(*k, *n, src, *ld, dst);
}

// The mixed real-and-complex packers fill positions 10 and 11 of the row.
// No operation of the library combines a real operand with a complex one,
// and no kernel reads such planes, so they serve no operation code.
int32_t dl3_ko_pack_a_mixed_avx(int32_t, const char*, ...) { return 1; }
int32_t dl3_ko_pack_b_mixed_avx(int32_t, const char*, ...) { return 1; }

// ---- kernel entry ---------------------------------------------------------------------------
// A beta of zero (either sign) overwrites the C block; anything else, a NaN
// included, adds into it (the caller has scaled C already). The depth only
// selects the prefetch pattern of C.
void dl3_ko_kernel_avx(const char*, const char*, const int64_t* m, const int64_t* n,
                       const int64_t* k, const double* alpha, const double* a, const int64_t*,
                       const double* b, const int64_t*, const double* beta, double* c,
                       const int64_t* ldc, double*, int32_t) {
  using namespace dl3_ko_impl;
  // [B packed][beta class (any, zero)][depth below 64, from 64 on]
  static constexpr kernel_table<dgemm_inner_sig, 1, 2, 2> kernels = {{{
      {dgemm_kernel_avx, dgemm_kernel_k64_avx},
      {dgemm_kernel_beta0_avx, dgemm_kernel_k64_beta0_avx}}}};
  const int32_t beta_class = *beta == 0.0 ? l3::beta_zero : l3::beta_any;
  l3::kernel_at(kernels, 0, beta_class, *k >= 64)(m, n, k, alpha, a, b, c, *ldc);
}

QVN_TARGET_NS_END
