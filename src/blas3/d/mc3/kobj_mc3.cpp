// Kernel-object methods of the mc3 target, double precision: blocking,
// work-area sizing and allocation, the packers of row-pair A panels and
// 8-column B panels and the kernel entries. The two rows that hold them are
// in dgemm_variant_mc3.cpp.
#include <cstdarg>
#include <cstdint>

#include "blas3/d/mc3/kobj_mc3.h"
#include "blas3/framework/kernel_table.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

using l3::letter_is_n;
using l3::round_up;
using l3::pad4;

// Units of an object whose row was not loaded count as the mc3 row's: a
// zero unit must never produce a zero block.
inline int64_t unit_or(int64_t v, int64_t fallback) { return v > 0 ? v : fallback; }

// ---- packing A -----------------------------------------------------------

// One row pair of op(A) (rows r0 and r0+1, or r0 alone with a zero partner)
// into its panel: get(i, q) reads op(A)(i, q). With Scale every value is
// multiplied by alpha, also when alpha is 1; without it the copy is exact.
template <bool Scale, class Get>
inline void pack_a_pair(Get get, int64_t r0, int64_t k, double* dst, f64x2 alpha) {
  for (int64_t q = 0; q < k; ++q) {
    f64x2 v = simd::broadcast_pair<f64x2>(get(r0, q), get(r0 + 1, q));
    if (Scale) v = simd::mul(v, alpha);
    simd::storeu(dst + 2 * q, v);
  }
  for (int64_t q = k; q < pad4(k); ++q) simd::storeu(dst + 2 * q, simd::zero<f64x2>());
}

// The odd last row: its partner stays +0.0 whatever alpha is (alpha * 0
// could be NaN or -0.0).
template <bool Scale, class Get>
inline void pack_a_single(Get get, int64_t r0, int64_t k, double* dst, double alpha) {
  for (int64_t q = 0; q < k; ++q) {
    dst[2 * q] = Scale ? get(r0, q) * alpha : get(r0, q);
    dst[2 * q + 1] = 0.0;
  }
  for (int64_t q = k; q < pad4(k); ++q) simd::storeu(dst + 2 * q, simd::zero<f64x2>());
}

template <bool Scale = true, class Get>
inline void pack_a(Get get, int64_t m, int64_t k, double* dst, int64_t stride, double alpha) {
  if (m <= 0 || k <= 0) return;
  const f64x2 va = simd::broadcast<f64x2>(alpha);
  int64_t p = 0;
  for (; 2 * p + 1 < m; ++p) pack_a_pair<Scale>(get, 2 * p, k, dst + p * stride, va);
  if (m & 1) pack_a_single<Scale>(get, 2 * p, k, dst + p * stride, alpha);
}

// ---- packing B -------------------------------------------------------------

// One panel of `width` stored columns (`cols` of them real, the others
// zero): row q holds op(B)(q, j0 .. j0 + width - 1), rows k .. kpad-1 zero.
template <class Get>
inline void pack_b_panel(Get get, int64_t j0, int64_t cols, int64_t width, int64_t k, double* dst) {
  const int64_t kp = pad4(k);
  for (int64_t q = 0; q < k; ++q) {
    double* row = dst + q * width;
    for (int64_t j = 0; j < cols; ++j) row[j] = get(q, j0 + j);
    for (int64_t j = cols; j < width; ++j) row[j] = 0.0;
  }
  for (int64_t q = k; q < kp; ++q)
    for (int64_t j = 0; j < width; j += 2) simd::storeu(dst + q * width + j, simd::zero<f64x2>());
}

template <class Get>
inline void pack_b(Get get, int64_t k, int64_t n, double* dst, int64_t stride) {
  if (k <= 0 || n <= 0) return;
  const int64_t full = n / 8, kp = pad4(k);
  for (int64_t p = 0; p < full; ++p) pack_b_panel(get, 8 * p, 8, 8, k, dst + p * stride);
  int64_t j0 = 8 * full, left = n - j0;
  double* d = dst + full * stride;
  if (left >= 4) {
    pack_b_panel(get, j0, 4, 4, k, d);
    d += 4 * kp, j0 += 4, left -= 4;
  }
  if (left == 3) pack_b_panel(get, j0, 3, 4, k, d);
  else if (left > 0) pack_b_panel(get, j0, left, 2, k, d);
}

// ---- kernel entry ------------------------------------------------------------------

template <bool Alt>
void kernel_entry(QVN_GEMM_PARAMS(double), double* work, int32_t mode) {
  const int64_t m2 = *m >= 0 ? *m & ~int64_t{1} : 0;
  const int64_t rest = *m - m2;
  // Ordered: a NaN beta reads C.
  const int32_t beta_class = *beta == 0.0 ? l3::beta_zero : l3::beta_any;
  const int32_t aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (*ldc & 1) == 0;
  // [B form][beta class][C aligned]
  using table = kernel_table<dgemm_pair_kernel_mc3, 2, 2, 2>;
  static constexpr table row0 = {{
      {{dgemm_kernel_rawb_ua_mc3, dgemm_kernel_rawb_mc3},
       {dgemm_kernel_rawb_beta0_mc3, dgemm_kernel_rawb_beta0_mc3}},
      {{dgemm_kernel_packb_ua_mc3, dgemm_kernel_packb_mc3},
       {dgemm_kernel_packb_beta0_mc3, dgemm_kernel_packb_beta0_mc3}}}};
  static constexpr table row1 = {{
      {{dgemm_kernel_rawb_ua_alt_mc3, dgemm_kernel_rawb_alt_mc3},
       {dgemm_kernel_rawb_beta0_alt_mc3, dgemm_kernel_rawb_beta0_alt_mc3}},
      {{dgemm_kernel_packb_ua_alt_mc3, dgemm_kernel_packb_alt_mc3},
       {dgemm_kernel_packb_beta0_alt_mc3, dgemm_kernel_packb_beta0_alt_mc3}}}};
  dgemm_pair_kernel_mc3* const pick =
      l3::kernel_at(Alt ? row1 : row0, l3::b_form_of(mode), beta_class, aligned);
  if (m2 > 0) pick(transa, transb, &m2, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work);
  if (rest > 0)
    dgemm_kernel_tail_mc3(transa, transb, &rest, n, k, alpha, a + (m2 / 2) * *lda, lda, b,
                          ldb, beta, c + m2, ldc, mode);
}

}  // namespace

// ---- blocking ----------------------------------------------------------------------

void dl3_ko_blocking_mc3(const int64_t*, const int64_t* n, const int64_t* k, l3_kobj<double>* obj) {
  const int64_t mr = unit_or(obj->mr, 2), nr = unit_or(obj->nr, 8), kr = unit_or(obj->kr, 4);
  if (obj->kb == 0) obj->kb = l3::k_block(*k, kr);
  if (obj->mb == 0) {
    // A large last-level cache keeps a taller A block resident; a table
    // without levels (other vendors, virtual machines) counts as large.
    int64_t t[5];
    cpu_cache_sizes_get(t);
    obj->mb = round_up(t[0] != 0 && t[3] <= 4194304 ? 384 : 640, mr);
  }
  if (obj->nb == 0) {
    int64_t nb = *n > nr ? *n : nr;
    if (nb > 5000) nb = 5000;
    obj->nb = round_up(nb, nr);
  }
}

// ---- block clip ---------------------------------------------------------------------

int32_t dl3_ko_block_clip_mc3(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                              const int64_t* k, l3_kobj<double>* obj) {
  // 512 bytes behind every area: room for the kernels' read-ahead.
  return ko_block_clip<d_elem, 512>(request, clip, m, n, k, obj);
}

// ---- work allocation -----------------------------------------------------------------

int32_t dl3_ko_work_alloc_mc3(int32_t request, void** buffer, l3_kobj<double>* obj) {
  // Every request, areas A and B alone included.
  return l3::work_place(request, buffer, obj, true);
}

// ---- packers ----------------------------------------------------------------------------

void dl3_ko_pack_a_n_mc3(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda,
                         double* dst, const int64_t* stride, const double* alpha) {
  const int64_t ld = *lda;
  pack_a([a, ld](int64_t i, int64_t q) { return a[i + q * ld]; }, *m, *k, dst, *stride, *alpha);
}

void dl3_ko_pack_a_t_mc3(const int64_t* m, const int64_t* k, const double* a, const int64_t* lda,
                         double* dst, const int64_t* stride, const double* alpha) {
  const int64_t ld = *lda;
  pack_a([a, ld](int64_t i, int64_t q) { return a[q + i * ld]; }, *m, *k, dst, *stride, *alpha);
}

void dl3_ko_pack_b_n_mc3(const int64_t* k, const int64_t* n, const double* b, const int64_t* ldb,
                         double* dst, const int64_t* stride, const double*) {
  const int64_t ld = *ldb;
  pack_b([b, ld](int64_t q, int64_t j) { return b[q + j * ld]; }, *k, *n, dst, *stride);
}

void dl3_ko_pack_b_t_mc3(const int64_t* k, const int64_t* n, const double* b, const int64_t* ldb,
                         double* dst, const int64_t* stride, const double*) {
  const int64_t ld = *ldb;
  pack_b([b, ld](int64_t q, int64_t j) { return b[j + q * ld]; }, *k, *n, dst, *stride);
}

// ---- mixed-operand packers ----------------------------------------------------------------

int32_t dl3_ko_pack_a_mixed_mc3(int32_t op, const char* letter, ...) {
  if (op != l3::pack_op_real_with_complex) return 1;
  va_list ap;
  va_start(ap, letter);
  for (int i = 0; i < 3; ++i) (void)va_arg(ap, const void*);
  const int64_t m = *va_arg(ap, const int64_t*), k = *va_arg(ap, const int64_t*);
  const double* a = va_arg(ap, const double*);
  const int64_t ld = *va_arg(ap, const int64_t*);
  double* dst = *va_arg(ap, double**);
  const int64_t stride = *va_arg(ap, const int64_t*);
  va_end(ap);
  // A bit-exact copy: no alpha here.
  if (letter_is_n(letter))
    pack_a<false>([a, ld](int64_t i, int64_t q) { return a[i + q * ld]; }, m, k, dst, stride, 1.0);
  else
    pack_a<false>([a, ld](int64_t i, int64_t q) { return a[q + i * ld]; }, m, k, dst, stride, 1.0);
  return 0;
}

int32_t dl3_ko_pack_b_mixed_mc3(int32_t op, const char* letter, ...) {
  if (op != l3::pack_op_real_with_complex) return 1;
  va_list ap;
  va_start(ap, letter);
  for (int i = 0; i < 3; ++i) (void)va_arg(ap, const void*);
  const int64_t k = *va_arg(ap, const int64_t*), n = *va_arg(ap, const int64_t*);
  const double* b = va_arg(ap, const double*);
  const int64_t ld = *va_arg(ap, const int64_t*);
  double** planes = va_arg(ap, double**);
  const int64_t stride = *va_arg(ap, const int64_t*);
  const double* alpha = va_arg(ap, const double*);
  va_end(ap);
  const char l = l3::letter(letter);
  const bool conj = l != 'N' && l != 'T';
  const double ar = alpha[0], ai = alpha[1];
  const bool unit = ar == 1.0 && ai == 0.0;
  // ld counts 8-byte units; element (q, j) of op(B) as (re, im).
  auto elem = [b, ld, l](int64_t q, int64_t j) {
    return l == 'N' ? b + 2 * q + ld * j : b + 2 * j + ld * q;
  };
  auto re = [=](int64_t q, int64_t j) {
    const double* e = elem(q, j);
    if (unit) return e[0];
    return conj ? e[0] * ar + e[1] * ai : e[0] * ar - e[1] * ai;
  };
  auto im = [=](int64_t q, int64_t j) {
    const double* e = elem(q, j);
    if (unit) return conj ? -e[1] : e[1];
    return conj ? e[0] * ai - e[1] * ar : e[0] * ai + e[1] * ar;
  };
  pack_b(re, k, n, planes[0], stride);
  pack_b(im, k, n, planes[1], stride);
  return 0;
}

// ---- kernel entries and rows ------------------------------------------------------------------

void dl3_ko_kernel_mc3(QVN_GEMM_PARAMS(double), double* work, int32_t mode) {
  kernel_entry<false>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, mode);
}

void dl3_ko_kernel_alt_mc3(QVN_GEMM_PARAMS(double), double* work,
                           int32_t mode) {
  kernel_entry<true>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work, mode);
}

QVN_TARGET_NS_END
