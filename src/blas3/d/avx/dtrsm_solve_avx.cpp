// The avx target's DTRSM solve kernels over a packed diagonal block: four
// unknowns at a time against W = 8 or 4 right-hand sides held in registers,
// separate multiplies and subtracts.
//
// For every unknown u and right-hand side the arithmetic is exactly
//   acc = b(u); acc = acc - c(u, v)*x(v) for each earlier unknown v in solve
//   order; x(u) = g(u)*acc (reciprocals), acc/g(u) (diagonal) or acc (unit)
// so a solution's bits depend only on the packed triangle and its own
// right-hand side, not on W or the panel that solved it.
//
// Packed triangle, per block k of four positions in solve order: k update
// sections of 16 (entry 4s + t: target t against unknown s of the earlier
// block), then the diagonal section (t = 0..3: c(t, 0..t-1), then g(t)
// unless unit); on the right side, the positions past the last full block
// one by one (their p coefficients, then g). Work buffer: position p holds
// its W values at p*W.
#include <immintrin.h>

#include "blas3/d/avx/dgemm_small_blocks.h"
#include "blas3/d/avx/dtrsm_avx_kernels.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
namespace {

enum class dkind { recip, div, unit };

template <dkind D>
QVN_SIMD_INLINE __m256d dtrsm_finish(__m256d acc, double g) {
  if constexpr (D == dkind::recip) return _mm256_mul_pd(_mm256_set1_pd(g), acc);
  else if constexpr (D == dkind::div) return _mm256_div_pd(acc, _mm256_set1_pd(g));
  else return acc;
}

using small_blk::transpose4;

// Left: the four unknowns of a block are rows rb .. rb+3 of B (forward:
// target t is row rb + t; backward: row rb + 3 - t), each right-hand side a
// column; acc[t][h] holds columns 4h .. 4h+3 of the panel.
template <int W, bool Fwd>
QVN_SIMD_INLINE void load_left(const double* b, int64_t ldb, __m256d (&acc)[4][W / 4]) {
  for (int h = 0; h < W / 4; ++h) {
    __m256d r[4];
    for (int c = 0; c < 4; ++c) r[c] = _mm256_loadu_pd(b + (4 * h + c) * ldb);
    transpose4(r[0], r[1], r[2], r[3]);
    for (int t = 0; t < 4; ++t) acc[t][h] = r[Fwd ? t : 3 - t];
  }
}
template <int W, bool Fwd>
QVN_SIMD_INLINE void store_left(double* b, int64_t ldb, const __m256d (&x)[4][W / 4]) {
  for (int h = 0; h < W / 4; ++h) {
    __m256d r[4];
    for (int t = 0; t < 4; ++t) r[Fwd ? t : 3 - t] = x[t][h];
    transpose4(r[0], r[1], r[2], r[3]);
    for (int c = 0; c < 4; ++c) _mm256_storeu_pd(b + (4 * h + c) * ldb, r[c]);
  }
}

template <bool Left, bool Upper, dkind D, int W>
void solve(const int64_t* order_, const int64_t* count_, const double* packed, double* work,
           double* b, const int64_t* ldb_) {
  constexpr int H = W / 4;
  // Forward: position p is unknown p; backward: unknown order-1-p.
  constexpr bool Fwd = Left ? !Upper : Upper;
  constexpr int DiagLen = D == dkind::unit ? 6 : 10;
  const int64_t order = *order_, count = *count_, ldb = *ldb_;
  if (count <= 0) return;
  const int64_t nblk = order / 4;
  auto unknown = [&](int64_t p) { return Fwd ? p : order - 1 - p; };
  for (int64_t r0 = 0; r0 < count; r0 += W) {
    // Panel of right-hand sides: columns r0.. (left) or rows r0.. (right).
    double* bp = Left ? b + r0 * ldb : b + r0;
    const double* pk = packed;
    for (int64_t k = 0; k < nblk; ++k) {
      __m256d acc[4][H];
      // The block's unknowns: rows (left) or columns (right) u(4k + t).
      if constexpr (Left) {
        const int64_t rb = Fwd ? 4 * k : order - 4 * k - 4;
        load_left<W, Fwd>(bp + rb, ldb, acc);
      } else {
        for (int t = 0; t < 4; ++t)
          for (int h = 0; h < H; ++h)
            acc[t][h] = _mm256_loadu_pd(bp + unknown(4 * k + t) * ldb + 4 * h);
      }
      for (int64_t j = 0; j < k; ++j, pk += 16) {
        const double* xj = work + 4 * j * W;
        // One solved unknown at a time keeps the sums, its W values and one
        // broadcast coefficient in registers.
#pragma GCC unroll 1
        for (int s = 0; s < 4; ++s) {
          __m256d xs[H];
          for (int h = 0; h < H; ++h) xs[h] = _mm256_loadu_pd(xj + s * W + 4 * h);
          for (int t = 0; t < 4; ++t) {
            const __m256d cst = _mm256_broadcast_sd(pk + 4 * s + t);
            for (int h = 0; h < H; ++h)
              acc[t][h] = _mm256_sub_pd(acc[t][h], _mm256_mul_pd(cst, xs[h]));
          }
        }
      }
      // Diagonal section.
      __m256d x[4][H];
      const double* dg = pk;
      for (int t = 0; t < 4; ++t) {
        for (int s = 0; s < t; ++s, ++dg)
          for (int h = 0; h < H; ++h)
            acc[t][h] = _mm256_sub_pd(acc[t][h], _mm256_mul_pd(_mm256_set1_pd(*dg), x[s][h]));
        const double g = D == dkind::unit ? 1.0 : *dg;
        if constexpr (D != dkind::unit) ++dg;
        for (int h = 0; h < H; ++h) {
          x[t][h] = dtrsm_finish<D>(acc[t][h], g);
          _mm256_storeu_pd(work + (4 * k + t) * W + 4 * h, x[t][h]);
        }
      }
      pk += DiagLen;
      if constexpr (Left) {
        const int64_t rb = Fwd ? 4 * k : order - 4 * k - 4;
        store_left<W, Fwd>(bp + rb, ldb, x);
      } else {
        for (int t = 0; t < 4; ++t)
          for (int h = 0; h < H; ++h) _mm256_storeu_pd(bp + unknown(4 * k + t) * ldb + 4 * h, x[t][h]);
      }
    }
    if constexpr (!Left) {
      // The positions past the last full block, one at a time.
      for (int64_t p = 4 * nblk; p < order; ++p) {
        double* col = bp + unknown(p) * ldb;
        __m256d acc[H];
        for (int h = 0; h < H; ++h) acc[h] = _mm256_loadu_pd(col + 4 * h);
        for (int64_t q = 0; q < p; ++q, ++pk)
          for (int h = 0; h < H; ++h)
            acc[h] = _mm256_sub_pd(acc[h], _mm256_mul_pd(_mm256_set1_pd(*pk),
                                                         _mm256_loadu_pd(work + q * W + 4 * h)));
        const double g = D == dkind::unit ? 1.0 : *pk;
        if constexpr (D != dkind::unit) ++pk;
        for (int h = 0; h < H; ++h) {
          const __m256d xp = dtrsm_finish<D>(acc[h], g);
          _mm256_storeu_pd(work + p * W + 4 * h, xp);
          _mm256_storeu_pd(col + 4 * h, xp);
        }
      }
    }
  }
}

}  // namespace

#define QVN_SOLVE(name, L, U, D, W)                                                            \
  void name(const int64_t* order, const int64_t* count, const double* packed, double* work,  \
            double* b, const int64_t* ldb) {                                                  \
    solve<L, U, dkind::D, W>(order, count, packed, work, b, ldb);                             \
  }
QVN_SOLVE(dtrsm_solve_left_upper_recip_8_avx, true, true, recip, 8)
QVN_SOLVE(dtrsm_solve_left_upper_recip_4_avx, true, true, recip, 4)
QVN_SOLVE(dtrsm_solve_left_upper_div_8_avx, true, true, div, 8)
QVN_SOLVE(dtrsm_solve_left_upper_div_4_avx, true, true, div, 4)
QVN_SOLVE(dtrsm_solve_left_upper_unit_8_avx, true, true, unit, 8)
QVN_SOLVE(dtrsm_solve_left_upper_unit_4_avx, true, true, unit, 4)
QVN_SOLVE(dtrsm_solve_left_lower_recip_8_avx, true, false, recip, 8)
QVN_SOLVE(dtrsm_solve_left_lower_recip_4_avx, true, false, recip, 4)
QVN_SOLVE(dtrsm_solve_left_lower_div_8_avx, true, false, div, 8)
QVN_SOLVE(dtrsm_solve_left_lower_div_4_avx, true, false, div, 4)
QVN_SOLVE(dtrsm_solve_left_lower_unit_8_avx, true, false, unit, 8)
QVN_SOLVE(dtrsm_solve_left_lower_unit_4_avx, true, false, unit, 4)
QVN_SOLVE(dtrsm_solve_right_upper_recip_8_avx, false, true, recip, 8)
QVN_SOLVE(dtrsm_solve_right_upper_recip_4_avx, false, true, recip, 4)
QVN_SOLVE(dtrsm_solve_right_upper_div_8_avx, false, true, div, 8)
QVN_SOLVE(dtrsm_solve_right_upper_div_4_avx, false, true, div, 4)
QVN_SOLVE(dtrsm_solve_right_upper_unit_8_avx, false, true, unit, 8)
QVN_SOLVE(dtrsm_solve_right_upper_unit_4_avx, false, true, unit, 4)
QVN_SOLVE(dtrsm_solve_right_lower_recip_8_avx, false, false, recip, 8)
QVN_SOLVE(dtrsm_solve_right_lower_recip_4_avx, false, false, recip, 4)
QVN_SOLVE(dtrsm_solve_right_lower_div_8_avx, false, false, div, 8)
QVN_SOLVE(dtrsm_solve_right_lower_div_4_avx, false, false, div, 4)
QVN_SOLVE(dtrsm_solve_right_lower_unit_8_avx, false, false, unit, 8)
QVN_SOLVE(dtrsm_solve_right_lower_unit_4_avx, false, false, unit, 4)
#undef QVN_SOLVE

QVN_TARGET_NS_END
