// ZGEMM for AMD processors with FMA4: C scaled by beta once, then per K
// block the packed alpha*op(A) (panels of 6, 4, 2 and 1 rows) times the
// packed op(B) (one column after another) added to C; every accumulation
// step is one fused multiply-add, the packs and the final combination are
// not fused.
//
// Compiled with AVX and FMA (this file's name gives it the fma4 path flags):
// FMA4's and FMA3's fused multiply-add round alike, once, so the FMA3 form
// computes the same bits. Per element and K block: P1 = sum fma(xr, yr),
// P2 = sum fma(xi, yr), Q1 = sum fma(xr, yi), Q2 = sum fma(xi, yi) from +0
// in increasing k; then C += (P1 - Q2, P2 + Q1). The kernels read nothing
// past the packed data.
#include <immintrin.h>

#include <cstdint>

#include "blas3/framework/l3_util.h"
#include "blas3/z/zgemm.h"
#include "entry/diag.h"
#include "runtime/mem.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN
// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace zgemm_amd_impl {
namespace {

using namespace simd;

struct opx {
  const double* x;
  int64_t ld;
  bool as_stored, conj;
  QVN_SIMD_INLINE f64x2 at(int64_t r, int64_t q) const {
    const f64x2 v = loadu<f64x2>(x + 2 * (as_stored ? r + q * ld : q + r * ld));
    return conj ? flip_im(v) : v;
  }
};

// Panel heights from the top: 6 while six rows remain, then 4, 2, 1.
QVN_SIMD_INLINE int64_t panel_height(int64_t left) { return left >= 6 ? 6 : left >= 4 ? 4 : left >= 2 ? 2 : 1; }

void blocking(int64_t m, int64_t n, int64_t k, int64_t* mb, int64_t* nb, int64_t* kb) {
  const int64_t m6 = (m + 5) / 6 * 6;
  *mb = m6 < 2500 ? m6 : 2500;
  *nb = n < 2 ? 1 : (n < 128 ? n : 128);
  *kb = k <= 128 ? 128 : k < 256 ? k : k == 256 ? 256 : k < 512 ? k / 2 : 256;
}

// alpha*op(A), mm rows by kk positions, in panels (position k of a panel of
// height h: its h elements side by side), no padding.
void pack_a(const opx& A, int64_t mm, int64_t kk, f64x2 alpha, double* dst) {
  for (int64_t r0 = 0; r0 < mm;) {
    const int64_t h = panel_height(mm - r0);
    for (int64_t k = 0; k < kk; ++k)
      for (int64_t r = 0; r < h; ++r) storeu(dst + 2 * (k * h + r), cmul_sep(alpha, A.at(r0 + r, k)));
    dst += 2 * h * kk;
    r0 += h;
  }
}

// (1, 0)*op(B), column after column (the factor's products kept, so signs
// of zeros and non-finite parts follow the product formula).
void pack_b(const opx& B, int64_t kk, int64_t nn, double* dst) {
  const f64x2 one = f64x2{_mm_setr_pd(1.0, 0.0)};
  for (int64_t j = 0; j < nn; ++j)
    for (int64_t k = 0; k < kk; ++k) storeu(dst + 2 * (j * kk + k), cmul_sep(one, B.at(k, j)));
}

template <int H>
QVN_SIMD_INLINE void panel_column(const double* pa, const double* pb, int64_t kk, double* c) {
  f64x2 p[H], q[H];
  for (int r = 0; r < H; ++r) p[r] = zero<f64x2>(), q[r] = zero<f64x2>();
  for (int64_t k = 0; k < kk; ++k) {
    const f64x2 yr = broadcast<f64x2>(pb[2 * k]), yi = broadcast<f64x2>(pb[2 * k + 1]);
    for (int r = 0; r < H; ++r) {
      const f64x2 x = loadu<f64x2>(pa + 2 * (k * H + r));
      p[r] = fma(x, yr, p[r]);  // (P1, P2) = (xr*yr, xi*yr) + ...
      q[r] = fma(x, yi, q[r]);  // (Q1, Q2) = (xr*yi, xi*yi) + ...
    }
  }
  for (int r = 0; r < H; ++r) storeu(c + 2 * r, add(loadu<f64x2>(c + 2 * r), addsub(p[r], swap_pairs(q[r]))));
}

void kernel(int64_t mm, int64_t nn, int64_t kk, const double* pa, const double* pb, double* c, int64_t ldc) {
  for (int64_t r0 = 0; r0 < mm;) {
    const int64_t h = panel_height(mm - r0);
    for (int64_t j = 0; j < nn; ++j) {
      double* cj = c + 2 * (r0 + j * ldc);
      const double* bj = pb + 2 * j * kk;
      switch (h) {
        case 6: panel_column<6>(pa, bj, kk, cj); break;
        case 4: panel_column<4>(pa, bj, kk, cj); break;
        case 2: panel_column<2>(pa, bj, kk, cj); break;
        default: panel_column<1>(pa, bj, kk, cj); break;
      }
    }
    pa += 2 * h * kk;
    r0 += h;
  }
}

}  // namespace
}  // namespace zgemm_amd_impl

void zgemm_amd_fma4_def(QVN_GEMM_PARAMS(double)) {
  using namespace zgemm_amd_impl;
  const int64_t M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  static const double one[2] = {1.0, 0.0};
  if (!(beta[0] == 1.0 && beta[1] == 0.0)) def::zgemm_amd_beta_def(m, n, beta, c, ldc);
  if (alpha[0] == 0.0 && alpha[1] == 0.0) return;
  if (M < 12 || N < 4 || K < 2) return def::zgemm_nopack_def(transa, transb, m, n, k, alpha, a, lda, b, ldb, one, c, ldc);
  int64_t mb, nb, kb;
  blocking(M, N, K, &mb, &nb, &kb);
  void* raw = mem_buffer_alloc(static_cast<uint64_t>((mb + nb) * kb * 16 + 0x4200), 128);
  // A refused work area is an internal error of this road: reported once,
  // then the unpacked routine computes the product.
  if (alloc_failed_report(raw, "xdgemm"))
    return def::zgemm_nopack_def(transa, transb, m, n, k, alpha, a, lda, b, ldb, one, c, ldc);
  double* const pa = reinterpret_cast<double*>(l3::align_up(reinterpret_cast<uintptr_t>(raw), 12));
  double* const pb = reinterpret_cast<double*>(l3::align_up(reinterpret_cast<uintptr_t>(pa + 2 * mb * kb), 12));
  const char la = static_cast<char>(*transa & ~0x20), lb = static_cast<char>(*transb & ~0x20);
  const opx A{a, *lda, la == 'N', la != 'N' && la != 'T'}, B{b, *ldb, lb == 'N', lb != 'N' && lb != 'T'};
  const f64x2 al = loadu<f64x2>(alpha);
  for (int64_t k0 = 0; k0 < K; k0 += kb) {
    const int64_t kk = K - k0 < kb ? K - k0 : kb;
    for (int64_t i0 = 0; i0 < M; i0 += mb) {
      const int64_t mm = M - i0 < mb ? M - i0 : mb;
      const opx Ab{A.x + 2 * (A.as_stored ? i0 + k0 * A.ld : k0 + i0 * A.ld), A.ld, A.as_stored, A.conj};
      pack_a(Ab, mm, kk, al, pa);
      for (int64_t j0 = 0; j0 < N; j0 += nb) {
        const int64_t nn = N - j0 < nb ? N - j0 : nb;
        const opx Bb{B.x + 2 * (B.as_stored ? k0 + j0 * B.ld : j0 + k0 * B.ld), B.ld, B.as_stored, B.conj};
        pack_b(Bb, kk, nn, pb);
        kernel(mm, nn, kk, pa, pb, c + 2 * (i0 + j0 * *ldc), *ldc);
      }
    }
  }
  mem_buffer_free(raw);
}

QVN_TARGET_NS_END
