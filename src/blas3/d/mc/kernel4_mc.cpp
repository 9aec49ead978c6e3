// The 4-row micro-kernels of the mc kernel object (both rows).
//
// Every element of C sums its products a(i, q)*b(q, j) over increasing q
// into a sum started at +0.0 (a rounded multiply, then a rounded add), then
// adds that sum to C once (or stores it, beta zero, C not read). The zero
// steps that pad K to a multiple of 4 add +0.0 products and change nothing.
// Mode, alignment of C and panel width never change this order, so every
// member agrees bit for bit with every other.
//
// Both rows keep one two-lane sum per column and row pair (eight for a
// 4 x 4 block) and multiply each A pair of a step by a B value present in
// both lanes. Row 0 copies each 4-column sliver of B into the kernel work
// area with every value doubled into a 16-byte pair (64 bytes per K index)
// and loads those pairs. Row 1 (processors with SSE4.1, where the broadcast
// load costs no shuffle unit) reads each B value straight from its packed
// sliver with a broadcast load; with B as stored (rawb) it copies one sliver
// at a time into the work area in the packed layout (32 bytes per K index).
// A swap-based schedule (each B pair and its swapped pair times the A
// pairs) gives the same bits but spends two shuffles per step on the ports
// the multiplies and adds need.
// Only the kpad steps of data are read: nothing past a panel or sliver.
#include <algorithm>
#include <type_traits>

#include "blas3/d/mc/dl3_kobj_mc.h"
#include "runtime/target_ns.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using v2 = simd::f64x2;

using l3::pad4;

template <bool Aligned>
QVN_SIMD_INLINE v2 ld_c(const double* p) {
  if constexpr (Aligned) return simd::load<v2>(p);
  else return simd::loadu<v2>(p);
}
template <bool Aligned>
QVN_SIMD_INLINE void st_c(double* p, v2 v) {
  if constexpr (Aligned) simd::store(p, v);
  else simd::storeu(p, v);
}

// Writes the column pairs of one 4-row block: col[c][h] holds rows 2h, 2h+1
// of column c. All pairs are summed before any is stored.
template <int W, bool Beta0, bool Aligned>
QVN_SIMD_INLINE void update_c(double* c, int64_t ldc, v2 (&col)[W][2]) {
  if constexpr (!Beta0) {
    for (int j = 0; j < W; ++j)
      for (int h = 0; h < 2; ++h) col[j][h] = simd::add(col[j][h], ld_c<Aligned>(c + j * ldc + 2 * h));
  }
  for (int j = 0; j < W; ++j)
    for (int h = 0; h < 2; ++h) st_c<Aligned>(c + j * ldc + 2 * h, col[j][h]);
}

// ---- row 0: doubled B ---------------------------------------------------------------------

// One sliver of W columns of B into the work area, each value doubled;
// get(q, c) gives B(q, j0 + c) for q < k; steps k..kp-1 are zero pairs.
template <int W, class Get>
void fill_doubled(double* work, int64_t k, int64_t kp, Get get) {
  for (int64_t q = 0; q < k; ++q)
    for (int c = 0; c < W; ++c) simd::store(work + 2 * (W * q + c), simd::broadcast<v2>(get(q, c)));
  for (int64_t q = k; q < kp; ++q)
    for (int c = 0; c < W; ++c) simd::store(work + 2 * (W * q + c), simd::zero<v2>());
}

// The 4-row blocks of one sliver; bval(q, j) gives B(q, j0 + j) in both lanes.
template <int W, bool Beta0, bool Aligned, class BVal>
QVN_SIMD_INLINE void blocks(int64_t m, int64_t kp, const double* a, int64_t as, double* c, int64_t ldc,
                            BVal bval) {
  for (int64_t i = 0; i + 4 <= m; i += 4) {
    const double* ap = a + (i / 4) * as;
    v2 acc[W][2];
    for (int j = 0; j < W; ++j) acc[j][0] = acc[j][1] = simd::zero<v2>();
    // The block's C columns come in while the products are formed.
    for (int j = 0; j < W; ++j) simd::prefetch(c + i + j * ldc, 0);
#pragma GCC unroll 4
    for (int64_t q = 0; q < kp; ++q) {
      const v2 a01 = simd::load<v2>(ap + 4 * q), a23 = simd::load<v2>(ap + 4 * q + 2);
      for (int j = 0; j < W; ++j) {
        const v2 bb = bval(q, j);
        acc[j][0] = simd::add(acc[j][0], simd::mul(a01, bb));
        acc[j][1] = simd::add(acc[j][1], simd::mul(a23, bb));
      }
    }
    update_c<W, Beta0, Aligned>(c + i, ldc, acc);
  }
}

template <int W, bool Beta0, bool Aligned>
void blocks_doubled(int64_t m, int64_t kp, const double* a, int64_t as, const double* work,
                    double* c, int64_t ldc) {
  blocks<W, Beta0, Aligned>(m, kp, a, as, c, ldc,
                            [&](int64_t q, int j) { return simd::load<v2>(work + 2 * (W * q + j)); });
}

template <bool Packed, bool Beta0, bool Aligned>
void kernel_row0(const char* transb, int64_t m, int64_t n, int64_t k, const double* a, int64_t as,
                 const double* b, int64_t ldb, double* c, int64_t ldc, double* work) {
  if (n <= 0) return;
  const int64_t kp = Packed ? k : pad4(k);
  const bool nt = Packed || l3::letter_is_n(transb);
  // B(q, j) of the sliver at column j0 of width W (the packed panel's own
  // width for the last one).
  auto run = [&](auto w_tag, int64_t j0) {
    constexpr int W = decltype(w_tag)::value;
    if constexpr (Packed) {
      const double* p = b + (j0 / 4) * ldb;
      fill_doubled<W>(work, kp, kp, [&](int64_t q, int c) { return p[W * q + c]; });
    } else if (nt) {
      fill_doubled<W>(work, k, kp, [&](int64_t q, int cc) { return b[q + (j0 + cc) * ldb]; });
    } else {
      fill_doubled<W>(work, k, kp, [&](int64_t q, int cc) { return b[(j0 + cc) + q * ldb]; });
    }
    blocks_doubled<W, Beta0, Aligned>(m, kp, a, as, work, c + j0 * ldc, ldc);
  };
  int64_t j0 = 0;
  for (; j0 + 4 <= n; j0 += 4) run(std::integral_constant<int, 4>{}, j0);
  switch (n - j0) {
    case 3: run(std::integral_constant<int, 3>{}, j0); break;
    case 2: run(std::integral_constant<int, 2>{}, j0); break;
    case 1: run(std::integral_constant<int, 1>{}, j0); break;
    default: break;
  }
}

// ---- row 1: B broadcast from the packed sliver ----------------------------------------------

constexpr int64_t row1_chunk_bytes = 256 * 1024;

// W columns (1..4) from a panel of S = 2 or 4 values per step.
template <int W, bool Beta0, bool Aligned>
void blocks_bcast(int64_t m, int64_t kp, const double* a, int64_t as, const double* bp,
                  double* c, int64_t ldc) {
  constexpr int S = W > 2 ? 4 : 2;
  blocks<W, Beta0, Aligned>(m, kp, a, as, c, ldc,
                            [&](int64_t q, int j) { return simd::broadcast<v2>(bp[S * q + j]); });
}

template <bool Packed, bool Beta0, bool Aligned>
void kernel_row1(const char* transb, int64_t m, int64_t n, int64_t k, const double* a, int64_t as,
                 const double* b, int64_t ldb, double* c, int64_t ldc, double* work) {
  if (n <= 0) return;
  const int64_t kp = Packed ? k : pad4(k);
  const bool nt = Packed || l3::letter_is_n(transb);
  // Packed B: the rows go in chunks whose A slivers stay in the L2 cache
  // while every sliver of B passes over them (the order of one element's
  // sums does not depend on it). With B as stored, one pass: each sliver is
  // copied once.
  const int64_t chunk = Packed ? std::max<int64_t>(4, row1_chunk_bytes / (8 * std::max<int64_t>(kp, 1)) / 4 * 4) : m;
  for (int64_t i0 = 0; i0 < m; i0 += chunk) {
    const int64_t mi = std::min(chunk, m - i0);
    const double* ai = a + (i0 / 4) * as;
    double* ci = c + i0;
    auto run = [&](auto w_tag, int64_t j0) {
      constexpr int W = decltype(w_tag)::value;
      constexpr int S = W > 2 ? 4 : 2;
      const double* panel;
      if constexpr (Packed) {
        panel = b + (j0 / 4) * ldb;
      } else {
        for (int64_t q = 0; q < k; ++q)
          for (int cc = 0; cc < S; ++cc)
            work[S * q + cc] = cc >= W ? 0.0 : nt ? b[q + (j0 + cc) * ldb] : b[(j0 + cc) + q * ldb];
        for (int64_t q = S * k; q < S * kp; ++q) work[q] = 0.0;
        panel = work;
      }
      blocks_bcast<W, Beta0, Aligned>(mi, kp, ai, as, panel, ci + j0 * ldc, ldc);
    };
    int64_t j0 = 0;
    for (; j0 + 4 <= n; j0 += 4) run(std::integral_constant<int, 4>{}, j0);
    switch (n - j0) {
      case 3: run(std::integral_constant<int, 3>{}, j0); break;
      case 2: run(std::integral_constant<int, 2>{}, j0); break;
      case 1: run(std::integral_constant<int, 1>{}, j0); break;
      default: break;
    }
  }
}

inline bool c_aligned(const double* c, int64_t ldc) {
  return (reinterpret_cast<uintptr_t>(c) & 15u) == 0 && (ldc & 1) == 0;
}

}  // namespace

// lda is packed A's sliver stride, ldb packed B's panel stride or B's own.
#define QVN_K4_PARAMS QVN_GEMM_PARAMS(double), double *work
#define QVN_K4_PASS transb, *m, *n, *k, a, *lda, b, *ldb, c, *ldc, work

// Row 0 tests the alignment of C itself.
#define QVN_K4_ROW0(name, packed, beta0)                                        \
  void name(QVN_K4_PARAMS) {                                                    \
    (void)transa, (void)alpha, (void)beta;                                      \
    if (c_aligned(c, *ldc)) kernel_row0<packed, beta0, true>(QVN_K4_PASS);      \
    else kernel_row0<packed, beta0, false>(QVN_K4_PASS);                        \
  }
QVN_K4_ROW0(dgemm_kernel_packb_mc, true, false)
QVN_K4_ROW0(dgemm_kernel_packb_beta0_mc, true, true)
QVN_K4_ROW0(dgemm_kernel_rawb_mc, false, false)
QVN_K4_ROW0(dgemm_kernel_rawb_beta0_mc, false, true)
#undef QVN_K4_ROW0

#define QVN_K4_ROW1(name, packed, beta0, aligned) \
  void name(QVN_K4_PARAMS) {                      \
    (void)transa, (void)alpha, (void)beta;        \
    kernel_row1<packed, beta0, aligned>(QVN_K4_PASS); \
  }
QVN_K4_ROW1(dgemm_kernel_packb_alt_mc, true, false, true)
QVN_K4_ROW1(dgemm_kernel_packb_ua_alt_mc, true, false, false)
QVN_K4_ROW1(dgemm_kernel_packb_beta0_alt_mc, true, true, true)
QVN_K4_ROW1(dgemm_kernel_packb_beta0_ua_alt_mc, true, true, false)
QVN_K4_ROW1(dgemm_kernel_rawb_alt_mc, false, false, true)
QVN_K4_ROW1(dgemm_kernel_rawb_ua_alt_mc, false, false, false)
QVN_K4_ROW1(dgemm_kernel_rawb_beta0_alt_mc, false, true, true)
QVN_K4_ROW1(dgemm_kernel_rawb_beta0_ua_alt_mc, false, true, false)
#undef QVN_K4_ROW1
#undef QVN_K4_PASS
#undef QVN_K4_PARAMS

QVN_TARGET_NS_END
