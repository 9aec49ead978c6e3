// SSYR2K of the avx target: the blocked road over sgemm_avx with its scratch
// square from the work-buffer cache (beta applied in the fold and the first
// panel product), and the unblocked loops it falls back on.
#include "blas3/s/sgemm.h"
#include "blas3/symmetric/syrk_body.h"

QVN_TARGET_NS_BEGIN

void ssyr2k_avx(QVN_SYR2K_ARGS) {
  const bool upper = LSAME(uplo, "U") != 0;
  const bool notrans = LSAME(trans, "N") != 0;
  const int64_t nn = *n;
  const float al = *alpha, be = *beta;
  if (nn <= 0) return;
  if ((al == 0.0f || *k == 0) && be == 1.0f) return;
  float *w = static_cast<float *>(mem_buffer_alloc(65536, 128));
  if (alloc_failed(w, "SSYR2K")) {
    ssyr2k_unblocked_avx(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc, 1, 1);
    return;
  }
  (void)luplo;
  (void)ltrans;
  if (al == 0.0f) {
    sym_body::real_tri_scale(upper, nn, be, c, *ldc);
  } else {
    static const int64_t zero_k = 0;
    const int64_t *kp = *k < 0 ? &zero_k : k;
    sym_body::ssyr2k_blocks<&sgemm_avx, false>(upper, notrans, nn, kp, alpha, a, lda, b, ldb, beta,
                                               c, ldc, w);
  }
  mem_buffer_free(w);
}

namespace {

// One 8-lane partial-sum vector reduced as ((x0 + x4) + (x2 + x6)) +
// ((x1 + x5) + (x3 + x7)).
inline float lanes_reduce(const float *x) {
  return ((x[0] + x[4]) + (x[2] + x[6])) + ((x[1] + x[5]) + (x[3] + x[7]));
}

}  // namespace

void ssyr2k_unblocked_avx(QVN_SYR2K_ARGS) {
  (void)luplo;
  (void)ltrans;
  const bool upper = LSAME(uplo, "U") != 0;
  const int64_t nn = *n, kk = *k < 0 ? 0 : *k;
  const float al = *alpha, be = *beta;
  if (nn <= 0) return;
  if ((al == 0.0f || kk == 0) && be == 1.0f) return;
  const int64_t ld_a = *lda, ld_b = *ldb, ld_c = *ldc;
  if (al == 0.0f) {
    sym_body::real_tri_scale(upper, nn, be, c, ld_c);
    return;
  }
  const bool notrans = LSAME(trans, "N") != 0;
  for (int64_t j = 0; j < nn; ++j) {
    float *col = c + j * ld_c;
    const int64_t i0 = sym_body::tri_first(upper, j), i1 = sym_body::tri_end(upper, j, nn);
    if (notrans) {
      if (be == 0.0f) {
        for (int64_t i = i0; i < i1; ++i) col[i] = 0.0f;
      } else if (be != 1.0f) {
        for (int64_t i = i0; i < i1; ++i) col[i] = col[i] * be;
      }
      for (int64_t l = 0; l < kk; ++l) {
        const float *al_col = a + l * ld_a, *bl_col = b + l * ld_b;
        if (al_col[j] == 0.0f && bl_col[j] == 0.0f) continue;
        const float t1 = al * bl_col[j], t2 = al * al_col[j];
        for (int64_t i = i0; i < i1; ++i) col[i] = (col[i] + t1 * al_col[i]) + t2 * bl_col[i];
      }
      continue;
    }
    const float *aj = a + j * ld_a, *bj = b + j * ld_b;
    const int64_t k16 = kk - kk % 16;
    for (int64_t i = i0; i < i1; ++i) {
      const float *ai = a + i * ld_a, *bi = b + i * ld_b;
      float s1 = 0.0f, s2 = 0.0f;
      if (k16 > 0) {
        float v1[8] = {}, v2[8] = {}, u[8] = {};
        for (int64_t g = 0; g < k16; g += 16) {
          for (int m = 0; m < 8; ++m) {
            v1[m] = v1[m] + ai[g + m] * bj[g + m];
            v2[m] = v2[m] + ai[g + 8 + m] * bj[g + 8 + m];
            u[m] = (u[m] + bi[g + m] * aj[g + m]) + bi[g + 8 + m] * aj[g + 8 + m];
          }
        }
        for (int m = 0; m < 8; ++m) v1[m] = v1[m] + v2[m];
        s1 = lanes_reduce(v1);
        s2 = lanes_reduce(u);
      }
      for (int64_t l = k16; l < kk; ++l) {
        s1 = s1 + ai[l] * bj[l];
        s2 = s2 + bi[l] * aj[l];
      }
      const float t = al * (s1 + s2);
      col[i] = be == 0.0f ? t : t + be * col[i];
    }
  }
}

QVN_TARGET_NS_END
