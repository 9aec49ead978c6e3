// CGEMM for AMD family-10h processors: a 4 by 2 register block of complex
// elements over panels packed per (column block, K block, row block).
// Compiled with SSE3 (load-and-duplicate of the doubled B parts,
// add-subtract) and the prefetch for writing: the file's name gives it the
// fam10h path flags and namespace. The def and reproducible roads share every
// routine here and differ only in their scaling and unpacked routines.
//
// Per K block each element of C gets four running sums started at +0, one
// per pair of parts (Re a*Re b, Im a*Re b, Re a*Im b, Im a*Im b), each a
// rounded product and a rounded add per depth step in increasing order; they
// are combined once (real: the first minus the last; imaginary: the second
// plus the third) and added to C, C first.
#include <immintrin.h>

#include <cstring>

#include "blas3/c/amd/cgemm_amd.h"
#include "blas3/framework/amd_fam10h_driver.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_util.h"
#include "simd/ops_complex.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

inline uintptr_t up4096(uintptr_t p) { return l3::align_up(p, 12); }
inline uintptr_t up128(uintptr_t p) { return l3::align_up(p, 7); }

// The pair of floats at p in both halves (one 8-byte load-and-duplicate; p
// needs only a float's alignment).
QVN_SIMD_INLINE __m128 loaddup(const float* p) {
  double d;
  std::memcpy(&d, p, sizeof d);
  return _mm_castpd_ps(_mm_movedup_pd(_mm_load_sd(&d)));
}
// c + s with c as the first operand (a NaN in both keeps C's).
QVN_SIMD_INLINE __m128 add_c_first(__m128 c, __m128 s) {
  __asm__("addps %1, %0" : "+x"(c) : "x"(s));
  return c;
}
QVN_SIMD_INLINE void prefetch_w(const float* p, uintptr_t bytes) {
  // Formed as an integer: the line may lie outside the block.
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes), _MM_HINT_ET0);
}

// C rows [0, r) of one column of a group += the two combined registers.
QVN_SIMD_INLINE void add_rows(float* c, int64_t r, __m128 lo, __m128 hi) {
  if (r >= 2) {
    _mm_storeu_ps(c, add_c_first(_mm_loadu_ps(c), lo));
  } else {
    const __m128 v = add_c_first(simd::load_c1(c).v, lo);
    simd::store_c1(c, {v});
    return;
  }
  if (r >= 4) {
    _mm_storeu_ps(c + 4, add_c_first(_mm_loadu_ps(c + 4), hi));
  } else if (r == 3) {
    const __m128 v = add_c_first(simd::load_c1(c + 4).v, hi);
    simd::store_c1(c + 4, {v});
  }
}

// One group of four rows against one column pair over k steps.
QVN_SIMD_INLINE void group(const float* a, const float* b, int64_t k, float* c0, float* c1,
                           int64_t rows, bool two) {
  __m128 r00 = _mm_setzero_ps(), r01 = r00, i00 = r00, i01 = r00;  // column 0, rows 0-1 / 2-3
  __m128 r10 = r00, r11 = r00, i10 = r00, i11 = r00;               // column 1
  for (int64_t s = 0; s < k; ++s) {
    const __m128 a0 = _mm_load_ps(a + 8 * s), a1 = _mm_load_ps(a + 8 * s + 4);
    const float* bs = b + 8 * s;
    const __m128 br0 = loaddup(bs), bi0 = loaddup(bs + 2), br1 = loaddup(bs + 4),
                 bi1 = loaddup(bs + 6);
    r00 = _mm_add_ps(r00, _mm_mul_ps(a0, br0));
    r01 = _mm_add_ps(r01, _mm_mul_ps(a1, br0));
    i00 = _mm_add_ps(i00, _mm_mul_ps(a0, bi0));
    i01 = _mm_add_ps(i01, _mm_mul_ps(a1, bi0));
    r10 = _mm_add_ps(r10, _mm_mul_ps(a0, br1));
    r11 = _mm_add_ps(r11, _mm_mul_ps(a1, br1));
    i10 = _mm_add_ps(i10, _mm_mul_ps(a0, bi1));
    i11 = _mm_add_ps(i11, _mm_mul_ps(a1, bi1));
  }
  // (Σ re a·re b − Σ im a·im b, Σ im a·re b + Σ re a·im b) per row.
  const auto combine = [](__m128 re, __m128 im) {
    return _mm_addsub_ps(re, _mm_shuffle_ps(im, im, 0xB1));
  };
  add_rows(c0, rows, combine(r00, i00), combine(r01, i01));
  if (two) add_rows(c1, rows, combine(r10, i10), combine(r11, i11));
}

template <l3::op_code Op>
void pack_a(QVN_CGEMM_AMD_PACK_A_PARAMS) {
  const int64_t R = *rows, D = *depth, Dr = l3::round_up(D, 4), G = (R + 3) / 4, LDA = *lda,
                GS = *gs;
  const float xr = alpha[0], xi = alpha[1];
  for (int64_t g = 0; g < G; ++g)
    for (int64_t s = 0; s < Dr; ++s)
      for (int64_t l = 0; l < 4; ++l) {
        float* o = dest + 2 * (g * GS + 4 * s + l);
        const int64_t r = 4 * g + l;
        if (r >= R || s >= D) {
          o[0] = o[1] = 0.0f;
          continue;
        }
        const float* e = src + 2 * (Op == l3::op_n ? r + s * LDA : s + r * LDA);
        const float ar = e[0], ai = e[1];
        if (Op == l3::op_c) {
          o[0] = xr * ar + xi * ai;
          o[1] = xi * ar - xr * ai;
        } else {
          o[0] = xr * ar - xi * ai;
          o[1] = xi * ar + xr * ai;
        }
      }
}

template <l3::op_code Op>
void pack_b(QVN_CGEMM_AMD_PACK_B_PARAMS) {
  const int64_t D = *depth, Dr = l3::round_up(D, 4), C = *cols, P = (C + 1) / 2, LDB = *ldb,
                PS = *ps;
  for (int64_t p = 0; p < P; ++p)
    for (int64_t s = 0; s < Dr; ++s)
      for (int64_t h = 0; h < 2; ++h) {
        float* o = dest + 2 * p * PS + 8 * s + 4 * h;
        const int64_t j = 2 * p + h;
        float re = 0.0f, im = 0.0f;
        if (j < C && s < D) {
          const float* e = src + 2 * (Op == l3::op_n ? s + j * LDB : j + s * LDB);
          re = e[0];
          im = Op == l3::op_c ? -e[1] : e[1];
        }
        o[0] = o[1] = re;
        o[2] = o[3] = im;
      }
}

// The driver template's forms of the packs of B and of the work area.
void pack_b_n7(const int64_t* d, const int64_t* c, const float* s, const int64_t* l, float* o,
               const int64_t* ps, const void*) {
  cgemm_amd_pack_b_n(d, c, s, l, o, ps);
}
void pack_b_t7(const int64_t* d, const int64_t* c, const float* s, const int64_t* l, float* o,
               const int64_t* ps, const void*) {
  cgemm_amd_pack_b_t(d, c, s, l, o, ps);
}
void pack_b_c7(const int64_t* d, const int64_t* c, const float* s, const int64_t* l, float* o,
               const int64_t* ps, const void*) {
  cgemm_amd_pack_b_c(d, c, s, l, o, ps);
}
// The kernel's scratch area lies 256 bytes past the end of packed A rounded
// up to 128 (the kernel does not read it).
void work_with_scratch(const int64_t* mb, const int64_t* nb, const int64_t* kb, void** start,
                       float** pa, float** pb, float** scratch) {
  cgemm_amd_work_alloc(mb, nb, kb, start, pa, pb);
  *scratch = *start == nullptr
                 ? nullptr
                 : reinterpret_cast<float*>(
                       up128(reinterpret_cast<uintptr_t>(*pa) + uintptr_t(8 * *mb * *kb)) + 256);
}

struct shape {
  static void blocking(const int64_t* m, const int64_t*, const int64_t* k, int64_t* mb, int64_t* nb,
                       int64_t* kb, int64_t* mr, int64_t* nr, int64_t* ku) {
    cgemm_amd_blocking(m, k, mb, nb, kb, mr, nr, ku);
  }
  static bool unpacked(int64_t m, int64_t n, int64_t k) { return m <= 4 || n <= 2 || k <= 4; }
  // Column pairs nr * 2 * min(K rounded, kb) elements apart, the same for
  // every K block of the call.
  static int64_t b_stride(int64_t nr, int64_t k_rounded, int64_t kb) {
    return nr * 2 * l3::min64(k_rounded, kb);
  }
};

}  // namespace

void cgemm_amd_blocking(const int64_t* m, const int64_t* k, int64_t* mb, int64_t* nb,
                        int64_t* kb, int64_t* mr, int64_t* nr, int64_t* ku) {
  const int64_t K = *k;
  *mb = l3::min64(l3::round_up(*m, 4), 128);
  *nb = 192;
  *kb = K >= 256 ? 256 : l3::max64(l3::round_up(K, 4), 128);
  *mr = 4;
  *nr = 2;
  *ku = 4;
}

void cgemm_amd_work_alloc(const int64_t* mb, const int64_t* nb, const int64_t* kb, void** start,
                          float** pa, float** pb) {
  const int64_t MB = *mb, NB = *nb, KB = *kb;
  void* s = mem_buffer_alloc(uint64_t((16 * NB + 8 * MB + 64) * KB + 21760), 128);
  *start = s;
  if (s == nullptr) {
    *pa = *pb = nullptr;
    return;
  }
  const uintptr_t a = up4096(reinterpret_cast<uintptr_t>(s));
  const uintptr_t b = up4096(up128(a + uintptr_t(8 * MB * KB)) + uintptr_t(64 * KB + 768));
  *pa = reinterpret_cast<float*>(a);
  *pb = reinterpret_cast<float*>(b);
}

void cgemm_amd_pack_a_n(QVN_CGEMM_AMD_PACK_A_PARAMS) {
  pack_a<l3::op_n>(rows, depth, src, lda, dest, gs, alpha);
}
void cgemm_amd_pack_a_t(QVN_CGEMM_AMD_PACK_A_PARAMS) {
  pack_a<l3::op_t>(rows, depth, src, lda, dest, gs, alpha);
}
void cgemm_amd_pack_a_c(QVN_CGEMM_AMD_PACK_A_PARAMS) {
  pack_a<l3::op_c>(rows, depth, src, lda, dest, gs, alpha);
}
void cgemm_amd_pack_b_n(QVN_CGEMM_AMD_PACK_B_PARAMS) { pack_b<l3::op_n>(depth, cols, src, ldb, dest, ps); }
void cgemm_amd_pack_b_t(QVN_CGEMM_AMD_PACK_B_PARAMS) { pack_b<l3::op_t>(depth, cols, src, ldb, dest, ps); }
void cgemm_amd_pack_b_c(QVN_CGEMM_AMD_PACK_B_PARAMS) { pack_b<l3::op_c>(depth, cols, src, ldb, dest, ps); }

void cgemm_amd_kernel(QVN_CGEMM_AMD_KERNEL_PARAMS) {
  (void)scratch;
  const int64_t M = *m, N = *n, K = *k, SA = *sa, SB = *sb, LDC = *ldc;
  if (M <= 0 || N <= 0) return;
  for (int64_t q = 0; 2 * q < N; ++q) {
    const bool two = 2 * q + 1 < N;
    float* c0 = c + 2 * (2 * q) * LDC;
    float* c1 = c0 + 2 * LDC;
    const float* bq = b + 2 * q * SB;
    for (int64_t g = 0; 4 * g < M; ++g) {
      prefetch_w(c0 + 8 * g, 40);
      prefetch_w(c1 + 8 * g, 40);
      group(a + 2 * g * SA, bq, K, c0 + 8 * g, c1 + 8 * g, l3::min64(4, M - 4 * g), two);
    }
  }
}

void cgemm_amd_fam10h_run(gemm_beta_sig<float>* scale, gemm_sig<float>* unpacked,
                          QVN_GEMM_PARAMS(float)) {
  amd_fam10h_twin<float> tw{};
  tw.beta = scale;
  tw.unpacked = unpacked;
  tw.work = &work_with_scratch;
  tw.pack_a_n = &cgemm_amd_pack_a_n;
  tw.pack_a_t = &cgemm_amd_pack_a_t;
  tw.pack_a_c = &cgemm_amd_pack_a_c;
  tw.pack_b_n = &pack_b_n7;
  tw.pack_b_t = &pack_b_t7;
  tw.pack_b_c = &pack_b_c7;
  tw.kernel = &cgemm_amd_kernel;
  amd_fam10h_driver<c_elem, shape>(tw, QVN_GEMM_FWD);
}

QVN_TARGET_NS_END
