// The packing slots of the two single-complex mc rows.
//
// A: slivers of 4 rows, the four rows of one K step adjacent, K steps one
// after another; every element alpha*x (alpha*conj(x) for op C: the sign
// of x's imaginary part flipped first, which is exact, then the same
// product), each part two rounded products and one rounded sum or
// difference. Missing rows and the depth padding to the K unit are zeros.
// B: slivers of 2 columns, element (k, c) at 2k + c, copied (imaginary sign
// flipped for op C); an odd last column is one column wide in row 0 and
// two wide with a zero second column in row 1; padding zeros.
#include <cstring>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/l3_util.h"
#include "runtime/target_ns.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f32x4;

enum class op { n, t, c };

// alpha*x on two complex elements (re, im, re, im).
QVN_SIMD_INLINE f32x4 scale2(f32x4 x, f32x4 ar, f32x4 ai) {
  return simd::addsub(simd::mul(x, ar), simd::mul(simd::swap_pairs(x), ai));
}

// Element (r, q) of op(X) at src (complex elements, leading dimension ld).
template <op Op>
QVN_SIMD_INLINE const float* at(const float* src, int64_t ld, int64_t r, int64_t q) {
  return src + 2 * (Op == op::n ? r + q * ld : q + r * ld);
}

template <op Op, int64_t Ku>
void pack_a(const int64_t* rows, const int64_t* depth, const float* src, const int64_t* ld,
            float* dst, const int64_t* stride, const float* alpha) {
  const int64_t M = *rows, K = *depth, LD = *ld, SA = *stride;
  if (M <= 0 || K <= 0) return;
  const int64_t kp = l3::round_up(K, Ku);
  const f32x4 ar = simd::broadcast<f32x4>(alpha[0]), ai = simd::broadcast<f32x4>(alpha[1]);
  const f32x4 zero = simd::zero<f32x4>();
  const int64_t full = M / 4;
  for (int64_t p = 0; p <= full; ++p) {
    const int64_t rows_here = p < full ? 4 : M - 4 * full;
    if (rows_here == 0) break;
    float* d = dst + 2 * p * SA;
    for (int64_t q = 0; q < K; ++q, d += 8) {
      f32x4 x0, x1;
      if (rows_here == 4) {
        if constexpr (Op == op::n) {
          x0 = simd::loadu<f32x4>(at<Op>(src, LD, 4 * p, q));
          x1 = simd::loadu<f32x4>(at<Op>(src, LD, 4 * p + 2, q));
        } else {
          x0 = simd::load_c2(at<Op>(src, LD, 4 * p, q), at<Op>(src, LD, 4 * p + 1, q));
          x1 = simd::load_c2(at<Op>(src, LD, 4 * p + 2, q), at<Op>(src, LD, 4 * p + 3, q));
        }
      } else {
        // 1 to 3 rows; the lanes of the missing ones are set to zero after
        // the product, since 0*alpha may be -0 (or NaN for an infinite alpha).
        x0 = rows_here > 1
                 ? simd::load_c2(at<Op>(src, LD, 4 * p, q), at<Op>(src, LD, 4 * p + 1, q))
                 : simd::load_c1(at<Op>(src, LD, 4 * p, q));
        x1 = rows_here > 2 ? simd::load_c1(at<Op>(src, LD, 4 * p + 2, q)) : zero;
      }
      if constexpr (Op == op::c) x0 = simd::flip_im(x0), x1 = simd::flip_im(x1);
      x0 = scale2(x0, ar, ai), x1 = scale2(x1, ar, ai);
      if (rows_here < 4) {
        alignas(16) float t[8];
        simd::store(t, x0), simd::store(t + 4, x1);
        for (int64_t r = rows_here; r < 4; ++r) t[2 * r] = t[2 * r + 1] = 0.0f;
        x0 = simd::load<f32x4>(t), x1 = simd::load<f32x4>(t + 4);
      }
      simd::storeu(d, x0), simd::storeu(d + 4, x1);
    }
    for (int64_t q = K; q < kp; ++q, d += 8) simd::storeu(d, zero), simd::storeu(d + 4, zero);
  }
}

// One element of op(B) as stored bits, imaginary sign flipped for op C.
template <op Op>
QVN_SIMD_INLINE void copy_b(float* d, const float* s) {
  uint32_t w[2];
  std::memcpy(w, s, 8);
  if constexpr (Op == op::c) w[1] ^= 0x80000000u;
  std::memcpy(d, w, 8);
}

template <op Op, int64_t Ku, bool OddTwoWide>
void pack_b(const int64_t* depth, const int64_t* cols, const float* src, const int64_t* ld,
            float* dst, const int64_t* stride, const float*) {
  const int64_t K = *depth, N = *cols, LD = *ld, SB = *stride;
  if (K <= 0 || N <= 0) return;
  const int64_t kp = l3::round_up(K, Ku);
  for (int64_t j = 0; 2 * j + 1 < N; ++j) {
    float* d = dst + 2 * j * SB;
    for (int64_t q = 0; q < K; ++q, d += 4) {
      if constexpr (Op == op::n) {
        simd::storeu(d, simd::load_c2(at<Op>(src, LD, q, 2 * j), at<Op>(src, LD, q, 2 * j + 1)));
      } else {
        // op(B)(q, 2j) and op(B)(q, 2j + 1) are neighbours in column q of B.
        f32x4 v = simd::loadu<f32x4>(at<Op>(src, LD, q, 2 * j));
        if constexpr (Op == op::c) v = simd::flip_im(v);
        simd::storeu(d, v);
      }
    }
    std::memset(d, 0, static_cast<size_t>(kp - K) * 16);
  }
  if (N % 2 == 1) {
    const int64_t jc = N - 1;
    float* d = dst + 2 * (N / 2) * SB;
    const int64_t w = OddTwoWide ? 2 : 1;
    for (int64_t q = 0; q < K; ++q, d += 2 * w) {
      copy_b<Op>(d, at<Op>(src, LD, q, jc));
      if (OddTwoWide) d[2] = d[3] = 0.0f;
    }
    std::memset(d, 0, static_cast<size_t>((kp - K) * w) * 8);
  }
}

}  // namespace

// Row 0: K unit 2, an odd last column one column wide.
void cl3_ko_pack_a_n_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::n, 2>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_t_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::t, 2>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_c_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::c, 2>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_n_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::n, 2, false>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_t_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::t, 2, false>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_c_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::c, 2, false>(rows, cols, src, ld, dst, stride, alpha); }
// Row 1: K unit 4, an odd last column two wide with zeros.
void cl3_ko_pack_a_n_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::n, 4>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_t_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::t, 4>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_a_c_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_a<op::c, 4>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_n_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::n, 4, true>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_t_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::t, 4, true>(rows, cols, src, ld, dst, stride, alpha); }
void cl3_ko_pack_b_c_sse41_mc(QVN_L3_PACK_PARAMS(float)) { pack_b<op::c, 4, true>(rows, cols, src, ld, dst, stride, alpha); }

QVN_TARGET_NS_END
