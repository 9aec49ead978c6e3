// CTRTRI, DTRTRI, STRTRI: inversion of an upper or lower triangular matrix,
// in place, blocked.
//
// After the argument checks and, for a non-unit diagonal, the test for an
// exactly zero diagonal element, orders up to the block size go whole to the
// unblocked routine (xTRTI2). Larger ones run over block columns: each is
// multiplied by the part already inverted (triangular matrix product), then
// by minus the inverse of its own diagonal block (triangular solve), and the
// diagonal block is inverted last by the unblocked routine. Upper runs from
// the left, lower from the bottom right (its first block may be narrower).
//
// Arguments (by address): UPLO ("U" or "L"), DIAG ("N" or "U"), N >= 0,
// A (column-major, leading dimension LDA >= max(1, N)), INFO; the two option
// lengths (not read). Only the UPLO triangle (with the diagonal unless DIAG
// is "U") is read and written.
// INFO: 0; -1, -2, -3, -5 for the first bad argument (reported through
// XERBLA, A untouched); k > 0 when DIAG is "N" and A(k,k) is the first
// exactly zero diagonal element (ordered comparison: -0 is zero, NaN is not;
// complex: both parts zero). A is untouched then and nothing is reported.
#include "blas3/c/ctrmm.h"
#include "entry/diag.h"
#include "lapack/inverse/inverse.h"
#include "lapack/lapack.h"
#include "lapack/lu/lu.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

struct trtri_d {
  using T = double;
  static constexpr int64_t w = 1;
  static constexpr const char* name = "DTRTRI";
  static constexpr T one[1] = {1.0};
  static constexpr T minus_one[1] = {-1.0};
  static bool is_zero(const T* p) { return p[0] == 0.0; }
  static void trmm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    dtrmm_entry("Left", uplo, "No transpose", diag, m, n, one, a, lda, b, lda);
  }
  static void trsm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    dtrsm_entry("Right", uplo, "No transpose", diag, m, n, minus_one, a, lda, b, lda);
  }
  static void unblocked(const char* uplo, const char* diag, const int64_t* n, T* a,
                        const int64_t* lda, int64_t* info) {
    DTRTI2(uplo, diag, n, a, lda, info, 1, 1);
  }
};

struct trtri_s {
  using T = float;
  static constexpr int64_t w = 1;
  static constexpr const char* name = "STRTRI";
  static constexpr T one[1] = {1.0f};
  static constexpr T minus_one[1] = {-1.0f};
  static bool is_zero(const T* p) { return p[0] == 0.0f; }
  static void trmm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    strmm_entry("Left", uplo, "No transpose", diag, m, n, one, a, lda, b, lda);
  }
  static void trsm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    strsm_entry("Right", uplo, "No transpose", diag, m, n, minus_one, a, lda, b, lda);
  }
  static void unblocked(const char* uplo, const char* diag, const int64_t* n, T* a,
                        const int64_t* lda, int64_t* info) {
    STRTI2(uplo, diag, n, a, lda, info, 1, 1);
  }
};

struct trtri_c {
  using T = float;
  static constexpr int64_t w = 2;
  static constexpr const char* name = "CTRTRI";
  static constexpr T one[2] = {1.0f, 0.0f};
  static constexpr T minus_one[2] = {-1.0f, -0.0f};
  static bool is_zero(const T* p) { return p[0] == 0.0f && p[1] == 0.0f; }
  static void trmm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    ctrmm_entry("Left", uplo, "No transpose", diag, m, n, one, a, lda, b, lda);
  }
  static void trsm(const char* uplo, const char* diag, const int64_t* m, const int64_t* n,
                   const T* a, const int64_t* lda, T* b) {
    ctrsm_entry("Right", uplo, "No transpose", diag, m, n, minus_one, a, lda, b, lda);
  }
  static void unblocked(const char* uplo, const char* diag, const int64_t* n, T* a,
                        const int64_t* lda, int64_t* info) {
    CTRTI2(uplo, diag, n, a, lda, info, 1, 1);
  }
};

template <class P>
void trtri(const char* uplo, const char* diag, const int64_t* n_, typename P::T* a,
           const int64_t* lda_, int64_t* info) {
  *info = 0;
  const bool upper = LSAME(uplo, "U") != 0;
  const bool nounit = LSAME(diag, "N") != 0;
  const int64_t n = *n_, lda = *lda_;
  int64_t bad = 0;
  if (!upper && !LSAME(uplo, "L"))
    bad = 1;
  else if (!nounit && !LSAME(diag, "U"))
    bad = 2;
  else if (n < 0)
    bad = 3;
  else if (lda < (n > 1 ? n : 1))
    bad = 5;
  if (bad != 0) {
    *info = -bad;
    XERBLA(P::name, &bad, 6);
    return;
  }
  if (n == 0) return;
  auto at = [&](int64_t i, int64_t j) { return a + ((i - 1) + (j - 1) * lda) * P::w; };
  if (nounit) {
    for (int64_t i = 1; i <= n; ++i) {
      if (P::is_zero(at(i, i))) {
        *info = i;
        return;
      }
    }
  }

  char opts[2];
  fortran_str_concat(opts, uplo, diag, 2, 1, 1);
  const int64_t threads = thread_count_get();
  const int64_t ispec = 1, none = -1;
  const int64_t nb =
      trtri_block_size_query(&ispec, P::name, opts, n_, &threads, &none, &none, 6, 2);
  if (nb <= 1 || nb >= n) {
    P::unblocked(uplo, diag, n_, a, lda_, info);
    return;
  }

  if (upper) {
    for (int64_t j = 1; j <= n; j += nb) {
      const int64_t jb = nb < n - j + 1 ? nb : n - j + 1;
      const int64_t left = j - 1;
      // inv(A11) * A12, then times -inv(A22) on the right.
      P::trmm("Upper", diag, &left, &jb, a, lda_, at(1, j));
      P::trsm("Upper", diag, &left, &jb, at(j, j), lda_, at(1, j));
      P::unblocked("Upper", diag, &jb, at(j, j), lda_, info);
    }
  } else {
    const int64_t nn = ((n - 1) / nb) * nb + 1;
    for (int64_t j = nn; j >= 1; j -= nb) {
      const int64_t jb = nb < n - j + 1 ? nb : n - j + 1;
      if (j + jb <= n) {
        const int64_t below = n - j - jb + 1;
        P::trmm("Lower", diag, &below, &jb, at(j + jb, j + jb), lda_, at(j + jb, j));
        P::trsm("Lower", diag, &below, &jb, at(j, j), lda_, at(j + jb, j));
      }
      P::unblocked("Lower", diag, &jb, at(j, j), lda_, info);
    }
  }
}

}  // namespace

void CTRTRI(const char* uplo, const char* diag, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trtri<trtri_c>(uplo, diag, n, a, lda, info);
}

void DTRTRI(const char* uplo, const char* diag, const int64_t* n, double* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trtri<trtri_d>(uplo, diag, n, a, lda, info);
}

void STRTRI(const char* uplo, const char* diag, const int64_t* n, float* a, const int64_t* lda,
            int64_t* info, int64_t, int64_t) {
  trtri<trtri_s>(uplo, diag, n, a, lda, info);
}

}  // namespace qvn
