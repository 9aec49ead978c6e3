// CGETRI, DGETRI, SGETRI: the inverse of a general square matrix from the LU
// factorisation with partial pivoting that xGETRF left in it.
//
// Orders 1 to 15 go whole (workspace answer included) to the small-matrix
// kernel of this processor. Larger orders invert U in place (xTRTRI), then
// solve inv(A)*L = inv(U) from the right: column by column with a
// matrix-vector product, or block column by block column with a matrix
// product and a unit lower triangular solve, each block column of L first
// moved to WORK and cleared in A. The pivots are applied last as column
// interchanges, J = N-1 down to 1.
//
// Arguments (by address): N >= 0; A (column-major, leading dimension
// LDA >= max(1, N)), the factors on entry and inv(A) on exit; IPIV, the
// 1-based 64-bit row interchanges of the factorisation (entries 1..N-1 read,
// not validated); WORK, LWORK elements; LWORK >= max(1, N), or -1 for a
// workspace query (WORK(1) = the optimal size max(1, N*NB), IPIV not read).
// INFO: 0; -1, -3 or -6 for the first bad argument (reported through XERBLA
// under the routine's name, nothing written); k > 0 when U(k,k) is the first
// exactly zero diagonal element (A left as the factors; on the large-order
// road WORK(1) is not written then).
//
// A workspace below N*NB (but at least N) is not an error: the block shrinks
// to LWORK/N and below 2 the column-by-column solve runs; WORK(1) still
// reports the optimal size.
#include "blas1/level1_entry.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas3/c/cgemm.h"
#include "blas3/framework/gemm_front.h"
#include "blas3/s/sgemm.h"
#include "entry/diag.h"
#include "lapack/inverse/getri_small.h"
#include "lapack/inverse/inverse.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "runtime/cpu.h"

namespace qvn {

namespace {

struct getri_d {
  using T = double;
  static constexpr int64_t w = 1;
  static constexpr const char* name = "DGETRI";
  static constexpr T one[1] = {1.0};
  static constexpr T minus_one[1] = {-1.0};
  static void small(const int64_t* n, T* a, const int64_t* lda, const int64_t* ipiv, T* work,
                    const int64_t* lwork, int64_t* info) {
    dgetri_small_dispatch(n, a, lda, ipiv, work, lwork, info);
  }
  static void trtri(const int64_t* n, T* a, const int64_t* lda, int64_t* info) {
    DTRTRI("Upper", "Non-unit", n, a, lda, info, 5, 8);
  }
  static void gemv(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda,
                   const T* x, T* y) {
    const int64_t inc = 1;
    dgemv_dispatch("No transpose", m, n, minus_one, a, lda, x, &inc, one, y, &inc);
  }
  static void gemm(QVN_GEMM_PARAMS(T)) { DGEMM(QVN_GEMM_FWD); }
  static void trsm(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda, T* b,
                   const int64_t* ldb) {
    dtrsm_entry("Right", "Lower", "No transpose", "Unit", m, n, one, a, lda, b, ldb);
  }
  static void swap(const int64_t* n, T* x, T* y) {
    const int64_t inc = 1;
    dswap_dispatch(n, x, &inc, y, &inc);
  }
  static void set_work(T* work, int64_t size) { work[0] = lwork_to_double(&size); }
};

struct getri_s {
  using T = float;
  static constexpr int64_t w = 1;
  static constexpr const char* name = "SGETRI";
  static constexpr T one[1] = {1.0f};
  static constexpr T minus_one[1] = {-1.0f};
  static void small(const int64_t* n, T* a, const int64_t* lda, const int64_t* ipiv, T* work,
                    const int64_t* lwork, int64_t* info) {
    sgetri_small_dispatch(n, a, lda, ipiv, work, lwork, info);
  }
  static void trtri(const int64_t* n, T* a, const int64_t* lda, int64_t* info) {
    STRTRI("Upper", "Non-unit", n, a, lda, info, 5, 8);
  }
  static void gemv(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda,
                   const T* x, T* y) {
    const int64_t inc = 1;
    sgemv_dispatch("No transpose", m, n, minus_one, a, lda, x, &inc, one, y, &inc);
  }
  static void gemm(QVN_GEMM_PARAMS(T)) { SGEMM(QVN_GEMM_FWD); }
  static void trsm(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda, T* b,
                   const int64_t* ldb) {
    strsm_entry("Right", "Lower", "No transpose", "Unit", m, n, one, a, lda, b, ldb);
  }
  static void swap(const int64_t* n, T* x, T* y) {
    const int64_t inc = 1;
    sswap_dispatch(n, x, &inc, y, &inc);
  }
  static void set_work(T* work, int64_t size) { work[0] = lwork_to_float(&size); }
};

struct getri_c {
  using T = float;
  static constexpr int64_t w = 2;
  static constexpr const char* name = "CGETRI";
  static constexpr T one[2] = {1.0f, 0.0f};
  static constexpr T minus_one[2] = {-1.0f, -0.0f};
  static void small(const int64_t* n, T* a, const int64_t* lda, const int64_t* ipiv, T* work,
                    const int64_t* lwork, int64_t* info) {
    cgetri_small_dispatch(n, a, lda, ipiv, work, lwork, info);
  }
  static void trtri(const int64_t* n, T* a, const int64_t* lda, int64_t* info) {
    CTRTRI("Upper", "Non-unit", n, a, lda, info, 5, 8);
  }
  static void gemv(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda,
                   const T* x, T* y) {
    const int64_t inc = 1;
    cgemv_dispatch("No transpose", m, n, minus_one, a, lda, x, &inc, one, y, &inc);
  }
  static void gemm(QVN_GEMM_PARAMS(T)) { CGEMM(QVN_GEMM_FWD); }
  static void trsm(const int64_t* m, const int64_t* n, const T* a, const int64_t* lda, T* b,
                   const int64_t* ldb) {
    ctrsm_entry("Right", "Lower", "No transpose", "Unit", m, n, one, a, lda, b, ldb);
  }
  static void swap(const int64_t* n, T* x, T* y) {
    const int64_t inc = 1;
    cswap_dispatch(n, x, &inc, y, &inc);
  }
  static void set_work(T* work, int64_t size) {
    work[0] = lwork_to_float(&size);
    work[1] = 0.0f;
  }
};

// Moves rows first..n (1-based) of one column of L into w and clears them in
// the column.
template <class T, int64_t W>
void move_below(T* col, T* w, int64_t first, int64_t n) {
  for (int64_t i = (first - 1) * W; i < n * W; ++i) {
    w[i] = col[i];
    col[i] = T(0);
  }
}

template <class P>
void getri(const int64_t* n_, typename P::T* a, const int64_t* lda_, const int64_t* ipiv,
           typename P::T* work, const int64_t* lwork_, int64_t* info) {
  using T = typename P::T;
  constexpr int64_t w = P::w;
  const int64_t n = *n_, lda = *lda_, lwork = *lwork_;
  const bool lquery = lwork == -1;
  const int64_t floor = n > 1 ? n : 1;
  int64_t bad = 0;
  if (n < 0)
    bad = 1;
  else if (lda < floor)
    bad = 3;
  else if (lwork < floor && !lquery)
    bad = 6;
  if (bad != 0) {
    *info = -bad;
    XERBLA(P::name, &bad, 6);
    return;
  }
  *info = 0;
  if (n >= 1 && n <= 15) {
    P::small(n_, a, lda_, ipiv, work, lwork_, info);
    return;
  }

  const int64_t threads = thread_count_get();
  const int64_t one_spec = 1, two_spec = 2, none = -1;
  int64_t nb = getri_block_size_query(&one_spec, P::name, " ", n_, &threads, &none, &none, 6, 1);
  if (lquery) {
    const int64_t best = n * nb;
    P::set_work(work, best > 1 ? best : 1);
    return;
  }
  if (n == 0) return;

  P::trtri(n_, a, lda_, info);
  if (*info > 0) return;

  auto at = [&](int64_t i, int64_t j) { return a + ((i - 1) + (j - 1) * lda) * w; };
  int64_t nbmin = 2;
  const int64_t ldwork = n;
  int64_t iws;
  if (nb > 1 && nb < n) {
    iws = ldwork * nb > 1 ? ldwork * nb : 1;
    if (lwork < iws) {
      nb = lwork / ldwork;
      const int64_t q =
          getri_block_size_query(&two_spec, P::name, " ", n_, &threads, &none, &none, 6, 1);
      nbmin = q > 2 ? q : 2;
    }
  } else {
    iws = n;
  }

  if (nb < nbmin || nb >= n) {
    // One column of inv(A) per step, from the right.
    for (int64_t j = n - 1; j >= 1; --j) {
      move_below<T, w>(at(1, j), work, j + 1, n);
      const int64_t right = n - j;
      P::gemv(n_, &right, at(1, j + 1), lda_, work + j * w, at(1, j));
    }
  } else {
    // One block column per step, from the right; the first may be narrower.
    const int64_t nn = ((n - 1) / nb) * nb + 1;
    for (int64_t j = nn; j >= 1; j -= nb) {
      const int64_t jb = nb < n - j + 1 ? nb : n - j + 1;
      for (int64_t jj = j; jj < j + jb; ++jj)
        move_below<T, w>(at(1, jj), work + (jj - j) * ldwork * w, jj + 1, n);
      if (j + jb <= n) {
        const int64_t k = n - j - jb + 1;
        P::gemm("No transpose", "No transpose", n_, &jb, &k, P::minus_one, at(1, j + jb), lda_,
                work + (j + jb - 1) * w, &ldwork, P::one, at(1, j), lda_);
      }
      P::trsm(n_, &jb, work + (j - 1) * w, &ldwork, at(1, j), lda_);
    }
  }

  for (int64_t j = n - 1; j >= 1; --j) {
    const int64_t jp = ipiv[j - 1];
    if (jp != j) P::swap(n_, at(1, j), at(1, jp));
  }
  P::set_work(work, iws);
}

}  // namespace

void CGETRI(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv, float* work,
            const int64_t* lwork, int64_t* info) {
  getri<getri_c>(n, a, lda, ipiv, work, lwork, info);
}

void DGETRI(const int64_t* n, double* a, const int64_t* lda, const int64_t* ipiv, double* work,
            const int64_t* lwork, int64_t* info) {
  getri<getri_d>(n, a, lda, ipiv, work, lwork, info);
}

void SGETRI(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv, float* work,
            const int64_t* lwork, int64_t* info) {
  getri<getri_s>(n, a, lda, ipiv, work, lwork, info);
}

}  // namespace qvn
