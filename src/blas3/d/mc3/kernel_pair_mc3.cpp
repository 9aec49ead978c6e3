// The row-pair micro-kernels of the mc3 kernel object: one 2 x 8 register
// block of eight two-lane accumulators in diagonal form (the A pair and its
// swapped copy times each B pair), generated for the sixteen members from
// one template over: B packed or read in place, beta zero (store only) or
// not, C aligned or not, and row 0 or row 1 of the object.
//
// Every element of C gets its products summed in increasing K order from
// +0.0, each product and sum rounded once; then C + sum (or the sum alone).
// Nothing is read past the end of a packed panel or sliver.
#include "blas3/d/mc3/kobj_mc3.h"
#include <type_traits>

#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

using l3::letter_is_n;

// Copies one panel of op(B) (cols real columns of `width`) into the work
// area in the packed layout, zero rows up to kpad.
inline void copy_panel(const double* b, int64_t ldb, bool n_form, int64_t cols, int64_t width,
                       int64_t k, int64_t kp, double* w) {
  for (int64_t q = 0; q < k; ++q) {
    double* row = w + q * width;
    for (int64_t j = 0; j < cols; ++j) row[j] = n_form ? b[q + j * ldb] : b[j + q * ldb];
    for (int64_t j = cols; j < width; ++j) row[j] = 0.0;
  }
  for (int64_t q = k; q < kp; ++q)
    for (int64_t j = 0; j < width; ++j) w[q * width + j] = 0.0;
}

// acc + x*b with the sum kept in acc's own register: left to itself the
// register allocator spills sums over the unrolled steps or lets them wander
// between registers, paying a copy for most of them. b is a 16-byte aligned
// pair (the packed panel or the work area).
QVN_SIMD_INLINE void mul_add(f64x2& acc, __m128d x, const double* b) { simd::add_mul_mem(acc, f64x2{x}, b); }

// One K step of a W-column register block. Row 1's members issue the odd
// accumulators before the even ones; the additions into each accumulator
// keep their order, so both rows give the same bits. Each B pair is read
// from memory by the multiply that uses it.
template <int W, bool Alt>
QVN_SIMD_INLINE void step(const double* a, const double* brow, f64x2* acc) {
  const f64x2 av = simd::load<f64x2>(a);
  const f64x2 as = simd::swap_pairs(av);
  if (!Alt) {
    for (int c = 0; c < W / 2; ++c) {
      mul_add(acc[2 * c], av.v, brow + 2 * c);
      mul_add(acc[2 * c + 1], as.v, brow + 2 * c);
    }
  } else {
    for (int c = 0; c < W / 2; ++c) mul_add(acc[2 * c + 1], as.v, brow + 2 * c);
    for (int c = 0; c < W / 2; ++c) mul_add(acc[2 * c], av.v, brow + 2 * c);
  }
}

template <bool Beta0, bool Aligned>
QVN_SIMD_INLINE void update(double* c, f64x2 v) {
  if (!Beta0) v = simd::add(v, Aligned ? simd::load<f64x2>(c) : simd::loadu<f64x2>(c));
  simd::storeu(c, v);
}

// All row pairs against one packed panel of width W (8, 4 or 2), of which
// `cols` columns are stored.
template <int W, bool Beta0, bool Aligned, bool Alt>
void panel(int64_t m, int64_t k4, const double* a, int64_t a_stride, const double* bp, double* c,
           int64_t ldc, int64_t cols) {
  for (int64_t i0 = 0; i0 + 2 <= m; i0 += 2, a += a_stride, c += 2) {
    for (int64_t j = 0; j < cols; ++j) _mm_prefetch(reinterpret_cast<const char*>(c + j * ldc + 2), _MM_HINT_T0);
    f64x2 acc[W];
    for (int t = 0; t < W; ++t) acc[t] = simd::zero<f64x2>();
    int64_t q = 0;
    for (; q + 8 <= k4; q += 8) {
      for (int s = 0; s < 8; ++s) step<W, Alt>(a + 2 * (q + s), bp + W * (q + s), acc);
    }
    for (; q < k4; ++q) step<W, Alt>(a + 2 * q, bp + W * q, acc);
    // Diagonal form back to columns: column 2c is (lane 0 of acc 2c, lane
    // 0 of acc 2c+1), column 2c+1 is (lane 1 of acc 2c+1, lane 1 of acc 2c).
    for (int cc = 0; cc < W / 2; ++cc) {
      const __m128d e = acc[2 * cc].v, o = acc[2 * cc + 1].v;
      if (2 * cc < cols) update<Beta0, Aligned>(c + (2 * cc) * ldc, f64x2{_mm_unpacklo_pd(e, o)});
      if (2 * cc + 1 < cols) update<Beta0, Aligned>(c + (2 * cc + 1) * ldc, f64x2{_mm_unpackhi_pd(o, e)});
    }
  }
}

template <bool PackedB, bool Beta0, bool Aligned, bool Alt>
void pair_kernel(const char* transb, const int64_t* m_, const int64_t* n_, const int64_t* k_,
                 const double* a, const int64_t* a_stride_, const double* b, const int64_t* ldb_,
                 double* c, const int64_t* ldc_, double* work) {
  const int64_t m = *m_, n = *n_, a_stride = *a_stride_, ldb = *ldb_, ldc = *ldc_;
  if (n <= 0 || m < 2) return;
  const int64_t k = *k_;
  const int64_t k4 = PackedB ? k : (k + 3) & ~int64_t{3};
  const bool n_form = PackedB ? true : letter_is_n(transb);
  // Where the next panel starts and how wide it is.
  auto run = [&](auto width_tag, const double* src, int64_t cols) {
    constexpr int W = decltype(width_tag)::value;
    const double* bp = src;
    if (!PackedB) {
      copy_panel(src, ldb, n_form, cols, W, k, k4, work);
      bp = work;
    }
    panel<W, Beta0, Aligned, Alt>(m, k4, a, a_stride, bp, c, ldc, cols);
  };
  const int64_t full = n / 8;
  const int64_t step_cols = n_form ? ldb : 1;  // in-place B: one column further
  for (int64_t p = 0; p < full; ++p) {
    run(std::integral_constant<int, 8>{}, PackedB ? b + p * ldb : b + 8 * p * step_cols, 8);
    c += 8 * ldc;
  }
  int64_t left = n - 8 * full;
  const double* bn = PackedB ? b + full * ldb : b + 8 * full * step_cols;
  if (left >= 4) {
    run(std::integral_constant<int, 4>{}, bn, 4);
    c += 4 * ldc, left -= 4;
    bn += PackedB ? 4 * k4 : 4 * step_cols;
  }
  if (left == 3) run(std::integral_constant<int, 4>{}, bn, 3);
  else if (left > 0) run(std::integral_constant<int, 2>{}, bn, left);
}

}  // namespace

// lda is the packed A's sliver stride.
#define QVN_MC3_PAIR_MEMBER(name, packed, beta0, aligned, alt)                          \
  void name(QVN_GEMM_PARAMS(double), double* work) {                                    \
    (void)transa, (void)alpha, (void)beta;                                              \
    pair_kernel<packed, beta0, aligned, alt>(transb, m, n, k, a, lda, b, ldb, c, ldc, work); \
  }
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_mc3, true, false, true, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_ua_mc3, true, false, false, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_beta0_mc3, true, true, false, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_mc3, false, false, true, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_ua_mc3, false, false, false, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_beta0_mc3, false, true, false, false)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_alt_mc3, true, false, true, true)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_ua_alt_mc3, true, false, false, true)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_packb_beta0_alt_mc3, true, true, false, true)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_alt_mc3, false, false, true, true)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_ua_alt_mc3, false, false, false, true)
QVN_MC3_PAIR_MEMBER(dgemm_kernel_rawb_beta0_alt_mc3, false, true, false, true)
#undef QVN_MC3_PAIR_MEMBER

dgemm_pair_kernel_mc3& dgemm_kernel_packb_beta0_ua_mc3 = dgemm_kernel_packb_beta0_mc3;
dgemm_pair_kernel_mc3& dgemm_kernel_rawb_beta0_ua_mc3 = dgemm_kernel_rawb_beta0_mc3;
dgemm_pair_kernel_mc3& dgemm_kernel_packb_beta0_ua_alt_mc3 = dgemm_kernel_packb_beta0_alt_mc3;
dgemm_pair_kernel_mc3& dgemm_kernel_rawb_beta0_ua_alt_mc3 = dgemm_kernel_rawb_beta0_alt_mc3;

QVN_TARGET_NS_END
