// CGETRF, DGETRF, SGETRF: recursive blocked LU factorisation with partial
// pivoting, A = P*L*U, of an M-by-N matrix (M >= 0, N >= 1).
//
// Arguments (by address): M, N; A (column-major, leading dimension
// LDA >= max(1, M)), overwritten by L (unit diagonal not stored) and U; IPIV,
// min(M, N) 64-bit row numbers counted from this call's first row; INFO,
// 0 on entry, on exit the first exactly zero pivot counted from this call's
// first column (the factorisation is completed anyway); THREAD, whose low 32
// bits are reported as the thread number; OFFSET, the columns of the whole
// matrix left of this call's first one.
// Result: 0 when finished, 1 when the progress hook asked to stop after a
// leaf. A stop skips everything left at every level (pivot offsets,
// interchanges, solves, products); finished panels keep their work.
//
// DGETRF is right-looking: panels of the tuning query's width, each
// followed by its interchanges on the right, the solve for its block row of U
// and one product updating the whole trailing matrix; the interchanges on the
// left come in one pass at the end.
// SGETRF and CGETRF are left-looking: the panel width is the first of
// 8192, 4096, 2048, 1024, 128, 64, 32, 16 below N, and leaves have at most 16
// columns. Each panel is first brought up to date with one product over
// everything on its left, factored, its interchanges applied on both sides,
// and its block row of U finished at once (a product, then a solve).
#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"

namespace qvn {
namespace {

// Reports the end of a leaf whose last column is OFFSET + N in the whole
// matrix; true when the hook asks to stop.
bool leaf_done(const int64_t* n, const int64_t* thread, const int64_t* offset, const char* name) {
  const int32_t t = static_cast<int32_t>(*thread);
  const int32_t step = static_cast<int32_t>(static_cast<uint32_t>(*n) + static_cast<uint32_t>(*offset));
  return progress_notify(&t, &step, name, 6) != 0;
}

struct left_real_s {
  using T = float;
  static constexpr int64_t w = 1;
  static constexpr T one[1] = {1.0f};
  static constexpr T minus_one[1] = {-1.0f};
  static constexpr const char* name = "SGETRF";
  static void leaf(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, int64_t* ipiv,
                   int64_t* info) {
    SGETF2(m, n, a, lda, ipiv, info);
  }
  static int64_t recurse(const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
                         int64_t* ipiv, int64_t* info, const int64_t* thread,
                         const int64_t* offset) {
    return SGETRF(m, n, a, lda, ipiv, info, thread, offset);
  }
  static void laswp(const int64_t* n, T* a, const int64_t* lda, const int64_t* k1,
                    const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
    slaswp_entry(n, a, lda, k1, k2, ipiv, incx);
  }
  static void gemm(QVN_GEMM_PARAMS(float)) { SGEMM(QVN_GEMM_FWD); }
  static void trsm(const char* side, const char* uplo, const char* transa, const char* diag,
                   const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, T* b, const int64_t* ldb) {
    strsm_entry(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
  }
};

struct left_cplx_s {
  using T = float;
  static constexpr int64_t w = 2;
  static constexpr T one[2] = {1.0f, 0.0f};
  static constexpr T minus_one[2] = {-1.0f, 0.0f};
  static constexpr const char* name = "CGETRF";
  static void leaf(const int64_t* m, const int64_t* n, T* a, const int64_t* lda, int64_t* ipiv,
                   int64_t* info) {
    CGETF2(m, n, a, lda, ipiv, info);
  }
  static int64_t recurse(const int64_t* m, const int64_t* n, T* a, const int64_t* lda,
                         int64_t* ipiv, int64_t* info, const int64_t* thread,
                         const int64_t* offset) {
    return CGETRF(m, n, a, lda, ipiv, info, thread, offset);
  }
  static void laswp(const int64_t* n, T* a, const int64_t* lda, const int64_t* k1,
                    const int64_t* k2, const int64_t* ipiv, const int64_t* incx) {
    claswp_entry(n, a, lda, k1, k2, ipiv, incx);
  }
  static void gemm(QVN_GEMM_PARAMS(float)) { CGEMM(QVN_GEMM_FWD); }
  static void trsm(const char* side, const char* uplo, const char* transa, const char* diag,
                   const int64_t* m, const int64_t* n, const T* alpha, const T* a,
                   const int64_t* lda, T* b, const int64_t* ldb) {
    ctrsm_entry(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
  }
};

// The left-looking scheme of the single and single-complex precisions.
template <class P>
int64_t getrf_left(const int64_t* m_, const int64_t* n_, typename P::T* a, const int64_t* lda_,
                   int64_t* ipiv, int64_t* info, const int64_t* thread, const int64_t* offset) {
  using T = typename P::T;
  const int64_t m = *m_, n = *n_, lda = *lda_;
  static constexpr int64_t ladder[] = {8192, 4096, 2048, 1024, 128, 64, 32, 16};
  int64_t c = 0;
  for (int64_t w : ladder) {
    if (w < n) {
      c = w;
      break;
    }
  }
  if (c == 0) {
    P::leaf(m_, n_, a, lda_, ipiv, info);
    return leaf_done(n_, thread, offset, P::name) ? 1 : 0;
  }
  const int64_t mn = m < n ? m : n;
  if (mn <= 0) return 0;
  auto at = [&](int64_t i, int64_t j) -> T* { return a + P::w * ((i - 1) + (j - 1) * lda); };
  const int64_t unit = 1;
  for (int64_t j = 1; j <= mn; j += c) {
    const int64_t jb = c < mn - j + 1 ? c : mn - j + 1;
    const int64_t rows = m - j + 1, left = j - 1;
    if (j > 1)
      P::gemm("N", "N", &rows, &jb, &left, P::minus_one, at(j, 1), lda_, at(1, j), lda_, P::one,
              at(j, j), lda_);
    int64_t sub_info = 0;
    const int64_t sub_offset = *offset + j - 1;
    if (P::recurse(&rows, &jb, at(j, j), lda_, ipiv + (j - 1), &sub_info, thread, &sub_offset))
      return 1;
    if (*info == 0 && sub_info > 0) *info = sub_info + j - 1;
    for (int64_t i = j; i <= j + jb - 1; ++i) ipiv[i - 1] += j - 1;
    const int64_t last = j + jb - 1;
    if (j > 1) P::laswp(&left, a, lda_, &j, &last, ipiv, &unit);
    const int64_t l = n - j - jb + 1;
    if (l > 0) {
      P::laswp(&l, at(1, j + jb), lda_, &j, &last, ipiv, &unit);
      if (j > 1)
        P::gemm("N", "N", &jb, &l, &left, P::minus_one, at(j, 1), lda_, at(1, j + jb), lda_,
                P::one, at(j, j + jb), lda_);
      P::trsm("L", "L", "N", "U", &jb, &l, P::one, at(j, j), lda_, at(j, j + jb), lda_);
    }
  }
  return 0;
}

}  // namespace

int64_t SGETRF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
               int64_t* info, const int64_t* thread, const int64_t* offset) {
  return getrf_left<left_real_s>(m, n, a, lda, ipiv, info, thread, offset);
}

int64_t CGETRF(const int64_t* m, const int64_t* n, float* a, const int64_t* lda, int64_t* ipiv,
               int64_t* info, const int64_t* thread, const int64_t* offset) {
  return getrf_left<left_cplx_s>(m, n, a, lda, ipiv, info, thread, offset);
}

int64_t DGETRF(const int64_t* m_, const int64_t* n_, double* a, const int64_t* lda_,
               int64_t* ipiv, int64_t* info, const int64_t* thread, const int64_t* offset) {
  const int64_t m = *m_, n = *n_, lda = *lda_;
  const int64_t mn = m < n ? m : n;
  const int64_t ispec = 1, minus = -1;
  const int64_t nb = ILAENV(&ispec, "DGETRF", "S", m_, n_, &minus, &minus, 6, 1);
  if (nb <= 1 || nb >= mn) {
    DGETF2(m_, n_, a, lda_, ipiv, info);
    return leaf_done(n_, thread, offset, "DGETRF") ? 1 : 0;
  }
  auto at = [&](int64_t i, int64_t j) -> double* { return a + (i - 1) + (j - 1) * lda; };
  const double one = 1.0, minus_one = -1.0;
  const int64_t unit = 1;
  for (int64_t j = 1; j <= mn; j += nb) {
    const int64_t jb = nb < mn - j + 1 ? nb : mn - j + 1;
    const int64_t rows = m - j + 1;
    int64_t sub_info = 0;
    const int64_t sub_offset = *offset + j - 1;
    if (DGETRF(&rows, &jb, at(j, j), lda_, ipiv + (j - 1), &sub_info, thread, &sub_offset))
      return 1;
    if (*info == 0 && sub_info > 0) *info = sub_info + j - 1;
    const int64_t top = m < j + jb - 1 ? m : j + jb - 1;
    for (int64_t i = j; i <= top; ++i) ipiv[i - 1] += j - 1;
    if (j + jb <= n) {
      const int64_t right = n - j - jb + 1, last = j + jb - 1;
      dlaswp_entry(&right, at(1, j + jb), lda_, &j, &last, ipiv, &unit);
      dtrsm_entry("Left", "Lower", "No transpose", "Unit", &jb, &right, &one, at(j, j), lda_,
                  at(j, j + jb), lda_);
      if (j + jb <= m) {
        const int64_t below = m - j - jb + 1;
        DGEMM("No transpose", "No transpose", &below, &right, &jb, &minus_one, at(j + jb, j),
              lda_, at(j, j + jb), lda_, &one, at(j + jb, j + jb), lda_);
      }
    }
  }
  for (int64_t k = 0; k <= (mn - 1) / nb - 1; ++k) {
    const int64_t j = 1 + k * nb, from = j + nb;
    dlaswp_entry(&nb, at(1, j), lda_, &from, &mn, ipiv, &unit);
  }
  return 0;
}

}  // namespace qvn
