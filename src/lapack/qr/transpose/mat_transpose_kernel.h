// The scaled transpose and copy kernels, one template over the element type
// and the target's road (see dmat_transpose.h for the contract).
//
// Roads of the transpose kernel, by target kind:
//   basic (def, mc)  alpha != 1 (NaN included): the scaled recursion; else
//                    the unscaled recursion, whatever the strides.
//   paged (mc3)      after the common entry, blocks of source lines sized by
//                    4096-byte pages, each column of a block gathered into
//                    its destination line.
//   tiled (avx and up) after the common entry, strips of columns and blocks
//                    of 8 or 16 lines moved as 8 x 8 tiles when B is 32-byte
//                    aligned and m > 4; else a 2 x 2 loop nest.
// Common entry of paged and tiled: alpha != 1 -> scaled recursion; non-unit
// strides or lda = 0 -> unscaled recursion; one line; one column; blocked.
// Every road only moves elements (or multiplies each by alpha once), so all
// of them give the same bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "lapack/qr/transpose/mat_transpose.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

QVN_TARGET_NS_BEGIN
namespace mat_transpose {

enum class road { basic, paged, tiled };

// One element moved as its bit pattern (NaN payloads and -0 survive).
template <class T>
inline void move(T* dst, const T* src) {
  std::memcpy(dst, src, sizeof(T));
}

// The recursion: halve the larger side (columns first on a tie) until both
// are at most 4, first half before the second; leaves move each line's
// elements in pairs.
template <class T, bool Scaled>
inline void rec(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda, uint64_t inca, T* b,
                uint64_t ldb, uint64_t incb) {
  while (m > 4 || n > 4) {
    if (n < m) {
      const uint64_t p = m / 2;
      rec<T, Scaled>(p, n, alpha, a, lda, inca, b, ldb, incb);
      m -= p;
      a += p * lda;
      b += p * incb;
    } else {
      const uint64_t q = n / 2;
      rec<T, Scaled>(m, q, alpha, a, lda, inca, b, ldb, incb);
      n -= q;
      a += q * inca;
      b += q * ldb;
    }
  }
  for (uint64_t i = 0; i < m; ++i)
    for (uint64_t j = 0; j < n; ++j) {
      const T* s = a + i * lda + j * inca;
      T* d = b + j * ldb + i * incb;
      if constexpr (Scaled) {
        *d = alpha * *s;
      } else {
        move(d, s);
      }
    }
}

// The block copies, staged by the target's vector width: as many Big-byte
// blocks as fit (Big = 0: one plain copy of counts from 96 bytes, the
// short ones as 16-byte moves), then at most one block of each power of
// two from Big/2 down to Vec, then 16-byte moves, then single bytes. With a
// masked tail (AVX-512), whole 4-byte words of the last bytes go through
// one masked load and store; any byte past the last word is still copied.
template <unsigned N>
inline void move_bytes(char* d, const char* s) {
  std::memcpy(d, s, N);  // a fixed size: one vector move of the target's width
}

template <uint64_t Big, unsigned Vec, bool MaskedTail>
inline void block_copy(void* dst, uint64_t dst_size, const void* src, uint64_t count) {
  if (!dst || dst_size == 0 || count == 0 || count > dst_size || !src) return;
  char* d = static_cast<char*>(dst);
  const char* s = static_cast<const char*>(src);
  if constexpr (Big == 0) {
    if (count >= 96) {
      std::memcpy(d, s, count);
      return;
    }
  } else {
    for (; count >= Big; count -= Big, d += Big, s += Big) std::memcpy(d, s, Big);
    for (uint64_t blk = Big / 2; blk >= Vec; blk /= 2)
      if (count >= blk) {
        for (uint64_t k = 0; k < blk; k += Vec) move_bytes<Vec>(d + k, s + k);
        count -= blk, d += blk, s += blk;
      }
  }
#ifdef __AVX512F__
  if constexpr (MaskedTail) {
    const uint64_t words = count / 4;
    if (words) {
      const __mmask16 k = static_cast<__mmask16>((1u << words) - 1);
      _mm512_mask_storeu_epi32(d, k, _mm512_maskz_loadu_epi32(k, s));
      count -= 4 * words, d += 4 * words, s += 4 * words;
    }
  }
#endif
  for (; count >= 16; count -= 16, d += 16, s += 16) move_bytes<16>(d, s);
  for (uint64_t i = 0; i < count; ++i) d[i] = s[i];
}

template <class T, block_copy_fn* Block>
inline void copy(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda, uint64_t inca, T* b,
                 uint64_t ldb, uint64_t incb) {
  if (inca == 1 && incb == 1 && n == lda && n == ldb && alpha == T(1)) {
    Block(b, m * n * sizeof(T), a, m * n * sizeof(T));
    return;
  }
  for (uint64_t i = 0; i < m; ++i)
    for (uint64_t j = 0; j < n; ++j) b[i * ldb + j * incb] = alpha * a[i * lda + j * inca];
}

// mc3: blocks of h source lines, each column of a block gathered into the
// destination line of that column.
template <class T>
inline void paged(uint64_t m, uint64_t n, const T* a, uint64_t lda, T* b, uint64_t ldb) {
  const uint64_t h = mat_transpose_page_block_height(lda, ldb);
  for (uint64_t i0 = 0; i0 < m; i0 += h) {
    const uint64_t e = m - i0 < h ? m - i0 : h;
    for (uint64_t j = 0; j < n; ++j)
      for (uint64_t k = 0; k < e; ++k) move(b + j * ldb + i0 + k, a + (i0 + k) * lda + j);
  }
}

// One rectangle of the tiled road: lines i0 .. i0+e-1, columns j0 .. j0+c-1,
// as 8 x 8 tiles, an 8 x 4 tile for 4 to 7 remaining columns, the last
// columns and the lines below the full groups element by element.
template <class T>
inline void tile_block(uint64_t i0, uint64_t e, uint64_t j0, uint64_t c, const T* a, uint64_t lda,
                       T* b, uint64_t ldb) {
  const uint64_t full = e / 8 * 8;
  for (uint64_t jj = 0; jj < c; jj += 8) {
    const uint64_t w = c - jj < 8 ? c - jj : 8;
    for (uint64_t ii = 0; ii < full; ii += 8) {
#ifdef __AVX__
      if constexpr (sizeof(T) == 8) {
        if (w == 8) {  // four 4 x 4 transposes in registers
          const double* s = reinterpret_cast<const double*>(a) + (i0 + ii) * lda + j0 + jj;
          double* d = reinterpret_cast<double*>(b) + (j0 + jj) * ldb + i0 + ii;
          for (uint64_t r = 0; r < 8; r += 4)
            for (uint64_t q = 0; q < 8; q += 4) {
              simd::f64x4 v0 = simd::loadu<simd::f64x4>(s + r * lda + q);
              simd::f64x4 v1 = simd::loadu<simd::f64x4>(s + (r + 1) * lda + q);
              simd::f64x4 v2 = simd::loadu<simd::f64x4>(s + (r + 2) * lda + q);
              simd::f64x4 v3 = simd::loadu<simd::f64x4>(s + (r + 3) * lda + q);
              simd::transpose4(v0, v1, v2, v3);
              simd::storeu(d + q * ldb + r, v0);
              simd::storeu(d + (q + 1) * ldb + r, v1);
              simd::storeu(d + (q + 2) * ldb + r, v2);
              simd::storeu(d + (q + 3) * ldb + r, v3);
            }
          continue;
        }
      }
#endif
      for (uint64_t q = 0; q < w; ++q)
        for (uint64_t p = 0; p < 8; ++p)
          move(b + (j0 + jj + q) * ldb + i0 + ii + p, a + (i0 + ii + p) * lda + j0 + jj + q);
    }
  }
  for (uint64_t q = 0; q < c; ++q)
    for (uint64_t k = full; k < e; ++k)
      move(b + (j0 + q) * ldb + i0 + k, a + (i0 + k) * lda + j0 + q);
}

template <class T>
inline void tiled(uint64_t m, uint64_t n, const T* a, uint64_t lda, T* b, uint64_t ldb) {
  const uint64_t h = mat_transpose_tile_block_height(m, lda, ldb);
  const uint64_t s = mat_transpose_strip_width(lda);
  for (uint64_t j0 = 0; j0 < n; j0 += s) {
    const uint64_t c = n - j0 < s ? n - j0 : s;
    for (uint64_t i0 = 0; i0 < m; i0 += h) tile_block(i0, m - i0 < h ? m - i0 : h, j0, c, a, lda, b, ldb);
  }
}

// The 2 x 2 loop nest: pairs of lines outside when m >= n, pairs of columns
// outside otherwise; the odd line or column last.
template <class T>
inline void nest2(uint64_t m, uint64_t n, const T* a, uint64_t lda, T* b, uint64_t ldb) {
  auto mv = [&](uint64_t i, uint64_t j) { move(b + j * ldb + i, a + i * lda + j); };
  const uint64_t m2 = m / 2 * 2, n2 = n / 2 * 2;
  if (m >= n) {
    for (uint64_t i = 0; i < m2; i += 2) {
      for (uint64_t j = 0; j < n2; j += 2) {
        mv(i, j), mv(i + 1, j), mv(i, j + 1), mv(i + 1, j + 1);
      }
      if (n2 < n) mv(i, n - 1), mv(i + 1, n - 1);
    }
    if (m2 < m)
      for (uint64_t j = 0; j < n; ++j) mv(m - 1, j);
  } else {
    for (uint64_t j = 0; j < n2; j += 2) {
      for (uint64_t i = 0; i < m2; i += 2) {
        mv(i, j), mv(i + 1, j), mv(i, j + 1), mv(i + 1, j + 1);
      }
      if (m2 < m) mv(m - 1, j), mv(m - 1, j + 1);
    }
    if (n2 < n)
      for (uint64_t i = 0; i < m; ++i) mv(i, n - 1);
  }
}

// Single precision, unit steps. The blocks of a plan go through one of two
// bodies: straight (tiles or gathers into B) or, for line distances that
// alias in the cache, through a stack buffer of up to 16 rows.

// Lines i0 .. i0+nb-1, columns j0 .. j0+w-1 gathered column by column into
// B rows j0.. at positions i0...
inline void sgather(uint64_t i0, uint64_t nb, uint64_t j0, uint64_t w, const float* a,
                    uint64_t lda, float* b, uint64_t ldb) {
  for (uint64_t j = j0; j < j0 + w; ++j) {
    float* d = b + j * ldb + i0;
    const float* s = a + i0 * lda + j;
    for (uint64_t i = 0; i < nb; ++i) move(d + i, s + i * lda);
  }
}

// The buffered body: per group of up to 16 columns, each line's elements
// are spread over the buffer rows (row stride nb), then every buffer row is
// written to its B row as one contiguous run.
inline void sbuffered(uint64_t i0, uint64_t nb, uint64_t j0, uint64_t w, const float* a,
                      uint64_t lda, float* b, uint64_t ldb) {
  alignas(64) float buf[16 * smat_transpose_buffer_lines];
  for (uint64_t c = 0; c < w; c += 16) {
    const uint64_t g = w - c < 16 ? w - c : 16;
    for (uint64_t i = 0; i < nb; ++i) {
      const float* s = a + (i0 + i) * lda + j0 + c;
      if (g == 16) {
        float line[16];
        std::memcpy(line, s, sizeof line);
        for (uint64_t k = 0; k < 16; ++k) buf[k * nb + i] = line[k];
      } else {
        for (uint64_t k = 0; k < g; ++k) buf[k * nb + i] = s[k];
      }
    }
    for (uint64_t k = 0; k < g; ++k)
      std::memcpy(b + (j0 + c + k) * ldb + i0, buf + k * nb, nb * sizeof(float));
  }
}

#ifdef __AVX__
// One 8 x 8 tile: lines k and k+4 share a register (16-byte halves), two
// rounds of unpacks inside the halves leave one column per register.
inline void stile8(const float* s, uint64_t lda, float* d, uint64_t ldb) {
  __m256 x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    x[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + k * lda)),
                                _mm_loadu_ps(s + (k + 4) * lda), 1);
    y[k] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(s + k * lda + 4)),
                                _mm_loadu_ps(s + (k + 4) * lda + 4), 1);
  }
  const __m256 u0 = _mm256_unpacklo_ps(x[0], x[2]), u1 = _mm256_unpackhi_ps(x[0], x[2]);
  const __m256 u2 = _mm256_unpacklo_ps(x[1], x[3]), u3 = _mm256_unpackhi_ps(x[1], x[3]);
  const __m256 v0 = _mm256_unpacklo_ps(y[0], y[2]), v1 = _mm256_unpackhi_ps(y[0], y[2]);
  const __m256 v2 = _mm256_unpacklo_ps(y[1], y[3]), v3 = _mm256_unpackhi_ps(y[1], y[3]);
  _mm256_storeu_ps(d, _mm256_unpacklo_ps(u0, u2));
  _mm256_storeu_ps(d + ldb, _mm256_unpackhi_ps(u0, u2));
  _mm256_storeu_ps(d + 2 * ldb, _mm256_unpacklo_ps(u1, u3));
  _mm256_storeu_ps(d + 3 * ldb, _mm256_unpackhi_ps(u1, u3));
  _mm256_storeu_ps(d + 4 * ldb, _mm256_unpacklo_ps(v0, v2));
  _mm256_storeu_ps(d + 5 * ldb, _mm256_unpackhi_ps(v0, v2));
  _mm256_storeu_ps(d + 6 * ldb, _mm256_unpacklo_ps(v1, v3));
  _mm256_storeu_ps(d + 7 * ldb, _mm256_unpackhi_ps(v1, v3));
}

// The straight body of the tiled targets: tiles over whole groups of 8
// columns (outer) and 8 lines (inner), the leftover columns of those lines
// singly, the leftover lines gathered.
inline void stiled_block(uint64_t i0, uint64_t nb, uint64_t j0, uint64_t w, const float* a,
                         uint64_t lda, float* b, uint64_t ldb) {
  const uint64_t full = nb / 8 * 8, wf = w / 8 * 8;
  if (full == 0 || wf == 0) {
    if (nb == 8) {
      for (uint64_t i = 0; i < 8; ++i)
        for (uint64_t j = j0; j < j0 + w; ++j)
          move(b + j * ldb + i0 + i, a + (i0 + i) * lda + j);
    } else {
      sgather(i0, nb, j0, w, a, lda, b, ldb);
    }
    return;
  }
  for (uint64_t c = 0; c < wf; c += 8)
    for (uint64_t r = 0; r < full; r += 8)
      stile8(a + (i0 + r) * lda + j0 + c, lda, b + (j0 + c) * ldb + i0 + r, ldb);
  for (uint64_t i = 0; i < full; ++i)
    for (uint64_t j = j0 + wf; j < j0 + w; ++j) move(b + j * ldb + i0 + i, a + (i0 + i) * lda + j);
  if (full < nb) sgather(i0 + full, nb - full, j0, w, a, lda, b, ldb);
}
#endif

// The straight body of mc3: one gathered column of the block per B row; a
// non-temporal prefetch of the lines' next 128 bytes every 16 columns.
inline void spaged_block(uint64_t i0, uint64_t nb, uint64_t length, const float* a,
                         uint64_t lda, float* b, uint64_t ldb) {
  for (uint64_t j = 0; j < length; ++j) {
#ifdef __SSE__
    if ((length - j) % 16 == 0)
      for (uint64_t i = 0; i < nb; i += 4)
        _mm_prefetch(reinterpret_cast<const char*>(a + (i0 + i) * lda + j) + 128, _MM_HINT_NTA);
#endif
    float* d = b + j * ldb + i0;
    const float* s = a + i0 * lda + j;
    uint64_t i = 0;
#ifdef __SSE4_1__
    // Singles up to a 16-byte boundary of the B row, then 4 lines per store
    // (shuffles and inserts only, so every bit pattern survives).
    while (i < nb && reinterpret_cast<uintptr_t>(d + i) % 16 != 0) move(d + i, s + i * lda), ++i;
    for (; i + 4 <= nb; i += 4) {
      const float* q = s + i * lda;
      _mm_store_ps(d + i, _mm_set_ps(q[3 * lda], q[2 * lda], q[lda], q[0]));
    }
#endif
    for (; i < nb; ++i) move(d + i, s + i * lda);
  }
}

// The blocked transpose of a single-precision plan (chunk 0: one chunk).
template <bool Tiled>
inline void sblocked(const smat_transpose_plan& p, uint64_t m, uint64_t n, const float* a,
                     uint64_t lda, float* b, uint64_t ldb) {
  const uint64_t ch = p.chunk ? p.chunk : n;
  for (uint64_t j0 = 0; j0 < n; j0 += ch) {
    const uint64_t w = n - j0 < ch ? n - j0 : ch;
    for (uint64_t i0 = 0; i0 < m; i0 += p.nb) {
      const uint64_t nb = m - i0 < p.nb ? m - i0 : p.nb;
      if (p.buffered) {
        sbuffered(i0, nb, j0, w, a, lda, b, ldb);
      } else if constexpr (Tiled) {
#ifdef __AVX__
        stiled_block(i0, nb, j0, w, a, lda, b, ldb);
#endif
      } else {
        spaged_block(i0, nb, w, a + j0, lda, b + j0 * ldb, ldb);
      }
    }
  }
}

template <class T, road R, auto Rec, auto RecScaled>
inline void transpose(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda, uint64_t inca,
                      T* b, uint64_t ldb, uint64_t incb) {
  if (!(alpha == T(1))) {
    RecScaled(m, n, alpha, a, lda, inca, b, ldb, incb);
    return;
  }
  if (R == road::basic || inca != 1 || incb != 1 || lda == 0) {
    Rec(m, n, a, lda, inca, b, ldb, incb);
    return;
  }
  if (m == 1) {
    for (uint64_t j = 0; j < n; ++j) move(b + j * ldb, a + j);
    return;
  }
  if (n == 1) {
    for (uint64_t i = 0; i < m; ++i) move(b + i, a + i * lda);
    return;
  }
  if constexpr (sizeof(T) == 4 && R == road::paged) {
    sblocked<false>(smat_transpose_page_plan(lda, ldb), m, n, a, lda, b, ldb);
  } else if constexpr (R == road::paged) {
    paged(m, n, a, lda, b, ldb);
  } else {
    if (reinterpret_cast<uintptr_t>(b) % 32 != 0 || m <= 4) {
      nest2(m, n, a, lda, b, ldb);
      return;
    }
#ifdef __AVX__
    if constexpr (sizeof(T) == 4) {
      sblocked<true>(smat_transpose_tile_plan(lda, ldb), m, n, a, lda, b, ldb);
      return;
    }
#endif
    tiled(m, n, a, lda, b, ldb);
  }
}

}  // namespace mat_transpose
QVN_TARGET_NS_END

// A target's double-precision set: the recursions, the block copy (its
// stages: Big, Vec, MaskedTail as the trailing arguments), the copy kernel
// and the transpose kernel of road R (whose scaled recursion is RecScaled,
// normally the target's own).
#define QVN_DMAT_KERNELS(t, R, RecScaled, ...)                                                   \
  void dmat_transpose_rec_##t(uint64_t m, uint64_t n, const double* a, uint64_t lda,             \
                              uint64_t inca, double* b, uint64_t ldb, uint64_t incb) {           \
    mat_transpose::rec<double, false>(m, n, 1.0, a, lda, inca, b, ldb, incb);                    \
  }                                                                                              \
  void dmat_transpose_rec_scaled_##t(uint64_t m, uint64_t n, double alpha, const double* a,      \
                                     uint64_t lda, uint64_t inca, double* b, uint64_t ldb,       \
                                     uint64_t incb) {                                            \
    mat_transpose::rec<double, true>(m, n, alpha, a, lda, inca, b, ldb, incb);                   \
  }                                                                                              \
  void block_copy_##t(void* dst, uint64_t dst_size, const void* src, uint64_t count) {     \
    mat_transpose::block_copy<__VA_ARGS__>(dst, dst_size, src, count);                           \
  }                                                                                              \
  void dmat_copy_kernel_##t(uint64_t m, uint64_t n, double alpha, const double* a, uint64_t lda, \
                            uint64_t inca, double* b, uint64_t ldb, uint64_t incb) {             \
    mat_transpose::copy<double, block_copy_##t>(m, n, alpha, a, lda, inca, b, ldb, incb);  \
  }                                                                                              \
  void dmat_transpose_kernel_##t(uint64_t m, uint64_t n, double alpha, const double* a,          \
                                 uint64_t lda, uint64_t inca, double* b, uint64_t ldb,           \
                                 uint64_t incb) {                                                \
    mat_transpose::transpose<double, mat_transpose::road::R, dmat_transpose_rec_##t, RecScaled>( \
        m, n, alpha, a, lda, inca, b, ldb, incb);                                                \
  }

// A target's single-precision set over the same template: the recursions
// (general strided moves: element (i, j) from i*src_step_m + j*src_step_n to
// j*dst_step_n + i*dst_step_m), the scale-copy kernel (on the target's block
// copy of the double set) and the transpose kernel.
#define QVN_SMAT_KERNELS(t, R, RecScaled)                                                          \
  void smat_transpose_rec_##t(uint64_t m, uint64_t n, const float* a, uint64_t src_step_m,         \
                              uint64_t src_step_n, float* b, uint64_t dst_step_n,                  \
                              uint64_t dst_step_m) {                                               \
    mat_transpose::rec<float, false>(m, n, 1.0f, a, src_step_m, src_step_n, b, dst_step_n,        \
                                     dst_step_m);                                                  \
  }                                                                                                \
  void smat_transpose_rec_scaled_##t(uint64_t m, uint64_t n, float alpha, const float* a,          \
                                     uint64_t src_step_m, uint64_t src_step_n, float* b,           \
                                     uint64_t dst_step_n, uint64_t dst_step_m) {                   \
    mat_transpose::rec<float, true>(m, n, alpha, a, src_step_m, src_step_n, b, dst_step_n,        \
                                    dst_step_m);                                                   \
  }                                                                                                \
  void smat_scale_copy_##t(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda,      \
                           uint64_t a_step, float* b, uint64_t ldb, uint64_t b_step) {             \
    mat_transpose::copy<float, block_copy_##t>(m, n, alpha, a, lda, a_step, b, ldb, b_step);      \
  }                                                                                                \
  void smat_transpose_##t(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda,       \
                          uint64_t a_step, float* b, uint64_t ldb, uint64_t b_step) {              \
    mat_transpose::transpose<float, mat_transpose::road::R, smat_transpose_rec_##t, RecScaled>(    \
        m, n, alpha, a, lda, a_step, b, ldb, b_step);                                              \
  }
