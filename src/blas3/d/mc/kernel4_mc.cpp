// The 4-row micro-kernels of the mc kernel object (both rows).
//
// Every element of C sums its products a(i, q)*b(q, j) over increasing q
// into a sum started at +0.0 (a rounded multiply, then a rounded add), then
// adds that sum to C once (or stores it, beta zero, C not read). The zero
// steps that pad K to a multiple of 4 add +0.0 products and change nothing.
// Mode, alignment of C and panel width never change this order, so every
// member agrees bit for bit with every other.
//
// Row 0 copies each 4-column sliver of B into the kernel work area with
// every value doubled into a 16-byte pair (64 bytes per K index), then
// multiplies each pair by the two A pairs of a step: eight accumulators.
// Row 1 keeps B undoubled and multiplies each B pair and its swapped pair by
// the A pairs; the accumulators then hold the block on its diagonals, and
// they are sorted into column pairs once per block. With B as stored (rawb)
// row 1 still copies one sliver at a time into the work area, in its packed
// layout (32 bytes per K index).
// Only the kpad steps of data are read: nothing past a panel or sliver.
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

template <int W, bool Beta0, bool Aligned>
void blocks_doubled(int64_t m, int64_t kp, const double* a, int64_t as, const double* work,
                    double* c, int64_t ldc) {
  for (int64_t i = 0; i + 4 <= m; i += 4) {
    const double* ap = a + (i / 4) * as;
    v2 acc[W][2];
    for (int j = 0; j < W; ++j) acc[j][0] = acc[j][1] = simd::zero<v2>();
    for (int64_t q = 0; q < kp; ++q) {
      const v2 a01 = simd::load<v2>(ap + 4 * q), a23 = simd::load<v2>(ap + 4 * q + 2);
      for (int j = 0; j < W; ++j) {
        const v2 bb = simd::load<v2>(work + 2 * (W * q + j));
        acc[j][0] = simd::add(acc[j][0], simd::mul(a01, bb));
        acc[j][1] = simd::add(acc[j][1], simd::mul(a23, bb));
      }
    }
    update_c<W, Beta0, Aligned>(c + i, ldc, acc);
  }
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

// ---- row 1: B pairs and swapped pairs --------------------------------------------------------

// Lane 0 of lo, lane 1 of hi.
QVN_SIMD_INLINE v2 merge(v2 lo, v2 hi) { return {_mm_move_sd(hi.v, lo.v)}; }

// W columns (1..4) from a panel of S = 2 or 4 values per step.
template <int W, bool Beta0, bool Aligned>
void blocks_pairs(int64_t m, int64_t kp, const double* a, int64_t as, const double* bp,
                  double* c, int64_t ldc) {
  constexpr int S = W > 2 ? 4 : 2;
  constexpr int P = S / 2;  // B pairs per step
  for (int64_t i = 0; i + 4 <= m; i += 4) {
    const double* ap = a + (i / 4) * as;
    // acc[p][0..3]: (a01*b, a01*swap b, a23*b, a23*swap b) for B pair p.
    v2 acc[P][4];
    for (int p = 0; p < P; ++p)
      for (int t = 0; t < 4; ++t) acc[p][t] = simd::zero<v2>();
    for (int64_t q = 0; q < kp; ++q) {
      const v2 a01 = simd::load<v2>(ap + 4 * q), a23 = simd::load<v2>(ap + 4 * q + 2);
      for (int p = 0; p < P; ++p) {
        const v2 bb = simd::loadu<v2>(bp + S * q + 2 * p);
        const v2 bs = simd::swap_pairs(bb);
        acc[p][0] = simd::add(acc[p][0], simd::mul(a01, bb));
        acc[p][1] = simd::add(acc[p][1], simd::mul(a01, bs));
        acc[p][2] = simd::add(acc[p][2], simd::mul(a23, bb));
        acc[p][3] = simd::add(acc[p][3], simd::mul(a23, bs));
      }
    }
    // acc[p][0] = (C(0,2p), C(1,2p+1)), acc[p][1] = (C(0,2p+1), C(1,2p)), rows 2-3 alike.
    v2 col[W][2];
    for (int j = 0; j < W; ++j) {
      const int p = j / 2;
      if (j % 2 == 0) {
        col[j][0] = merge(acc[p][0], acc[p][1]);
        col[j][1] = merge(acc[p][2], acc[p][3]);
      } else {
        col[j][0] = merge(acc[p][1], acc[p][0]);
        col[j][1] = merge(acc[p][3], acc[p][2]);
      }
    }
    update_c<W, Beta0, Aligned>(c + i, ldc, col);
  }
}

template <bool Packed, bool Beta0, bool Aligned>
void kernel_row1(const char* transb, int64_t m, int64_t n, int64_t k, const double* a, int64_t as,
                 const double* b, int64_t ldb, double* c, int64_t ldc, double* work) {
  if (n <= 0) return;
  const int64_t kp = Packed ? k : pad4(k);
  const bool nt = Packed || l3::letter_is_n(transb);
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
    blocks_pairs<W, Beta0, Aligned>(m, kp, a, as, panel, c + j0 * ldc, ldc);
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
