// DTRMM triangle packing of the mc3 target: the order-n diagonal block as
// the panel-packed upper triangle W that the pack-and-multiply kernels
// read. W = op(A) when op(A) is upper; when op(A) is lower, W is op(A) with
// its rows and columns reversed (upper again), and the kernel walks B up.
//
// Panel q (rows 4q .. 4q+3 of W): the diagonal block as W00, 0, W01, W11,
// W02, W12, W22, 0, W03, W13, W23, W33, then for each later column c the
// four values W(4q .. 4q+3, c). n*(n+2)/2 doubles in all. Plain copies: the
// values reach the buffer bit for bit.
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

void dtrmm_pack_tri_mc3(const char* uplo, const char* trans, const char* diag, const int64_t* n,
                        const double* a, const int64_t* lda, double* buffer) {
  const bool lower = *uplo == 'L' || *uplo == 'l';
  const bool notrans = *trans == 'N' || *trans == 'n';
  const bool unit = *diag == 'U' || *diag == 'u';
  const int64_t N = *n, la = *lda;
  if (N < 4) return;
  // W(i, j), i <= j, from the triangle of A (never its other half).
  auto W = [&](int64_t i, int64_t j) {
    if (!lower && notrans) return a[i + j * la];
    if (lower && !notrans) return a[j + i * la];
    if (!lower) return a[(N - 1 - j) + (N - 1 - i) * la];
    return a[(N - 1 - i) + (N - 1 - j) * la];
  };
  auto Wd = [&](int64_t i) { return unit ? 1.0 : W(i, i); };
  double* out = buffer;
  for (int64_t q = 0; q < N / 4; ++q) {
    const int64_t r = 4 * q;
    out[0] = Wd(r);
    out[1] = 0.0;
    out[2] = W(r, r + 1);
    out[3] = Wd(r + 1);
    out[4] = W(r, r + 2);
    out[5] = W(r + 1, r + 2);
    out[6] = Wd(r + 2);
    out[7] = 0.0;
    out[8] = W(r, r + 3);
    out[9] = W(r + 1, r + 3);
    out[10] = W(r + 2, r + 3);
    out[11] = Wd(r + 3);
    out += 12;
    for (int64_t c = r + 4; c < N; ++c, out += 4)
      for (int64_t i = 0; i < 4; ++i) out[i] = W(r + i, c);
  }
}

QVN_TARGET_NS_END
