// The solve micro-kernels of the avx STRSM leaves over a packed diagonal
// block: per element b, minus c(s, t)*x(t) for t = 0 .. s-1 rising (each
// product rounded, then the difference), then one product with the stored
// reciprocal, one division by the stored diagonal, or nothing (unit).
// Side L works on 8 x 8 tiles transposed in registers (one vector per
// variable across 8 right-hand sides); side R on 4 columns by 8 or 16 rows.
// The solved values go to the work area (8 or 16 floats per variable) so
// later variables read them as whole vectors.
#include <immintrin.h>

#include <utility>

#include "blas3/s/avx/avx_transpose.h"
#include "blas3/s/avx/strsm_avx.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

enum class dg { inv, div, unit };

template <dg D>
inline __attribute__((always_inline)) __m256 finish(__m256 acc, const float*& pk) {
  if constexpr (D == dg::inv) return _mm256_mul_ps(acc, _mm256_broadcast_ss(pk++));
  else if constexpr (D == dg::div) return _mm256_div_ps(acc, _mm256_broadcast_ss(pk++));
  else return acc;
}

inline __attribute__((always_inline)) __m256 minus(__m256 acc, const float* c, __m256 x) {
  return _mm256_sub_ps(acc, _mm256_mul_ps(_mm256_broadcast_ss(c), x));
}

// Side L: m rows (a multiple of 8) in blocks of 8, walked from the top
// (forward) or from the bottom (backward, the block's rows reversed).
template <bool Fwd, dg D>
void solve_left(const int64_t* m, const int64_t* n, const float* packed, float* work, float* b,
                const int64_t* ldb) {
  const int64_t M = *m, N = *n, LDB = *ldb;
  for (int64_t j0 = 0; j0 < N; j0 += 8) {
    const float* pk = packed;
    for (int64_t I = 0; I < M / 8; ++I) {
      const int64_t row0 = Fwd ? 8 * I : M - 8 - 8 * I;
      __m256 acc[8];
      // r[c] = column j0+c of the 8 rows; transposed: r[i] = row i.
      for (int c = 0; c < 8; ++c) acc[c] = _mm256_loadu_ps(b + row0 + (j0 + c) * LDB);
      avx_tr::transpose8(acc);
      if constexpr (!Fwd) {
        // Solve index 8I + r sits at physical row row0 + 7 - r.
        for (int r = 0; r < 4; ++r) std::swap(acc[r], acc[7 - r]);
      }
      for (int64_t t = 0; t < 8 * I; ++t) {
        const __m256 x = _mm256_loadu_ps(work + 8 * t);
        for (int r = 0; r < 8; ++r) acc[r] = minus(acc[r], pk + r, x);
        pk += 8;
      }
      for (int r = 0; r < 8; ++r) {
        for (int u = 0; u < r; ++u) acc[r] = minus(acc[r], pk++, acc[u]);
        acc[r] = finish<D>(acc[r], pk);
        _mm256_storeu_ps(work + 8 * (8 * I + r), acc[r]);
      }
      if constexpr (!Fwd) {
        for (int r = 0; r < 4; ++r) std::swap(acc[r], acc[7 - r]);
      }
      avx_tr::transpose8(acc);
      for (int c = 0; c < 8; ++c) _mm256_storeu_ps(b + row0 + (j0 + c) * LDB, acc[c]);
    }
  }
}

// Side R: rows in tiles of R (8 or 16), the n columns in blocks of 4 and
// then one at a time, from the left (forward) or the right (backward).
template <bool Fwd, dg D, int R>
void solve_right(const int64_t* n, const int64_t* m, const float* packed, float* work, float* b,
                 const int64_t* ldb) {
  constexpr int H = R / 8;  // vectors per column
  const int64_t N = *n, M = *m, LDB = *ldb;
  auto col = [&](int64_t s) { return Fwd ? s : N - 1 - s; };
  for (int64_t i0 = 0; i0 < M; i0 += R) {
    const float* pk = packed;
    auto slot = [&](int64_t t, int h) { return work + t * R + 8 * h; };
    const int64_t q = N / 4;
    for (int64_t J = 0; J < q; ++J) {
      __m256 acc[4][H];
      for (int u = 0; u < 4; ++u)
        for (int h = 0; h < H; ++h)
          acc[u][h] = _mm256_loadu_ps(b + i0 + 8 * h + col(4 * J + u) * LDB);
      for (int64_t t = 0; t < 4 * J; ++t) {
        for (int h = 0; h < H; ++h) {
          const __m256 x = _mm256_loadu_ps(slot(t, h));
          for (int u = 0; u < 4; ++u) acc[u][h] = minus(acc[u][h], pk + u, x);
        }
        pk += 4;
      }
      for (int u = 0; u < 4; ++u) {
        for (int v = 0; v < u; ++v) {
          for (int h = 0; h < H; ++h) acc[u][h] = minus(acc[u][h], pk, acc[v][h]);
          ++pk;
        }
        for (int h = 0; h < H; ++h) {
          const float* keep = pk;
          acc[u][h] = finish<D>(acc[u][h], pk);
          if (h + 1 < H) pk = keep;
          _mm256_storeu_ps(slot(4 * J + u, h), acc[u][h]);
          _mm256_storeu_ps(b + i0 + 8 * h + col(4 * J + u) * LDB, acc[u][h]);
        }
      }
    }
    for (int64_t s = 4 * q; s < N; ++s) {
      __m256 acc[H];
      for (int h = 0; h < H; ++h) acc[h] = _mm256_loadu_ps(b + i0 + 8 * h + col(s) * LDB);
      for (int64_t t = 0; t < s; ++t) {
        for (int h = 0; h < H; ++h) acc[h] = minus(acc[h], pk, _mm256_loadu_ps(slot(t, h)));
        ++pk;
      }
      for (int h = 0; h < H; ++h) {
        const float* keep = pk;
        acc[h] = finish<D>(acc[h], pk);
        if (h + 1 < H) pk = keep;
        _mm256_storeu_ps(slot(s, h), acc[h]);
        _mm256_storeu_ps(b + i0 + 8 * h + col(s) * LDB, acc[h]);
      }
    }
  }
}

}  // namespace

#define QVN_LEFT(name, fwd, d)                                                          \
  void name(const int64_t* m, const int64_t* n, const float* packed, float* work, float* b, \
            const int64_t* ldb) {                                                        \
    solve_left<fwd, d>(m, n, packed, work, b, ldb);                                      \
  }
QVN_LEFT(strsm_solve_left_fwd_inv_avx, true, dg::inv)
QVN_LEFT(strsm_solve_left_fwd_div_avx, true, dg::div)
QVN_LEFT(strsm_solve_left_fwd_unit_avx, true, dg::unit)
QVN_LEFT(strsm_solve_left_bwd_inv_avx, false, dg::inv)
QVN_LEFT(strsm_solve_left_bwd_div_avx, false, dg::div)
QVN_LEFT(strsm_solve_left_bwd_unit_avx, false, dg::unit)
#undef QVN_LEFT

#define QVN_RIGHT(name, fwd, d, r)                                                      \
  void name(const int64_t* n, const int64_t* m, const float* packed, float* work, float* b, \
            const int64_t* ldb) {                                                        \
    solve_right<fwd, d, r>(n, m, packed, work, b, ldb);                                  \
  }
QVN_RIGHT(strsm_solve_right_fwd_inv_r16_avx, true, dg::inv, 16)
QVN_RIGHT(strsm_solve_right_fwd_inv_r8_avx, true, dg::inv, 8)
QVN_RIGHT(strsm_solve_right_fwd_div_r16_avx, true, dg::div, 16)
QVN_RIGHT(strsm_solve_right_fwd_div_r8_avx, true, dg::div, 8)
QVN_RIGHT(strsm_solve_right_fwd_unit_r16_avx, true, dg::unit, 16)
QVN_RIGHT(strsm_solve_right_fwd_unit_r8_avx, true, dg::unit, 8)
QVN_RIGHT(strsm_solve_right_bwd_inv_r16_avx, false, dg::inv, 16)
QVN_RIGHT(strsm_solve_right_bwd_inv_r8_avx, false, dg::inv, 8)
QVN_RIGHT(strsm_solve_right_bwd_div_r16_avx, false, dg::div, 16)
QVN_RIGHT(strsm_solve_right_bwd_div_r8_avx, false, dg::div, 8)
QVN_RIGHT(strsm_solve_right_bwd_unit_r16_avx, false, dg::unit, 16)
QVN_RIGHT(strsm_solve_right_bwd_unit_r8_avx, false, dg::unit, 8)
#undef QVN_RIGHT

QVN_TARGET_NS_END
