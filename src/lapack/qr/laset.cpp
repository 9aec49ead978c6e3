// DLASET, SLASET, CLASET: set the off-diagonal elements of a matrix, or of
// its upper or lower triangle, to ALPHA and the diagonal to BETA. DLACPY,
// SLACPY, CLACPY: copy a matrix or one of its triangles. Their forwarding
// entries (dlaset_entry, ...) pass every argument on unchanged.
//
// Arguments (by address): set: UPLO ("U", "L", any other letter the whole
// matrix), M, N, ALPHA, BETA, A, LDA; copy: UPLO, M, N, A, LDA, B, LDB; then
// the length of UPLO (not read). Single-complex values are float pairs.
// INFO: none; nothing is checked. M <= 0 or N <= 0 writes nothing, and no
// element outside the selected part is read or written.
//
// In the whole-matrix set the diagonal is not written again when BETA
// compares equal to ALPHA (both parts for complex), so a BETA of -0 with an
// ALPHA of +0 leaves +0 there. Values move as bit patterns.
#include <cstring>

#include "lapack/qr/qr.h"
#include "runtime/core.h"

namespace qvn {
namespace {

struct cpair {
  float re, im;
};
inline bool same_value(double a, double b) { return a == b; }
inline bool same_value(float a, float b) { return a == b; }
inline bool same_value(cpair a, cpair b) { return a.re == b.re && a.im == b.im; }

template <class E>
void laset(const char* uplo, const int64_t* m_, const int64_t* n_, const E* alpha, const E* beta,
           E* a, const int64_t* lda) {
  const int64_t m = *m_, n = *n_, ld = *lda;
  if (m <= 0 || n <= 0) return;
  const int64_t d = m < n ? m : n;
  const E al = *alpha, be = *beta;
  if (LSAME(uplo, "U")) {
    for (int64_t j = 1; j < n; ++j) {
      const int64_t top = j < m ? j : m;
      for (int64_t i = 0; i < top; ++i) a[i + j * ld] = al;
    }
  } else if (LSAME(uplo, "L")) {
    for (int64_t j = 0; j < d; ++j)
      for (int64_t i = j + 1; i < m; ++i) a[i + j * ld] = al;
  } else {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) a[i + j * ld] = al;
    if (same_value(al, be)) return;
  }
  for (int64_t i = 0; i < d; ++i) a[i * (ld + 1)] = be;
}

template <class E>
void lacpy(const char* uplo, const int64_t* m_, const int64_t* n_, const E* a,
           const int64_t* lda, E* b, const int64_t* ldb) {
  const int64_t m = *m_, n = *n_, la = *lda, lb = *ldb;
  if (m <= 0 || n <= 0) return;
  const bool up = LSAME(uplo, "U") != 0;
  const bool lo = !up && LSAME(uplo, "L") != 0;
  for (int64_t j = 0; j < n; ++j) {
    const int64_t from = lo ? j : 0;
    const int64_t to = up ? (j + 1 < m ? j + 1 : m) : m;
    if (to > from)
      std::memcpy(b + from + j * lb, a + from + j * la, static_cast<size_t>(to - from) * sizeof(E));
  }
}

}  // namespace

#define QVN_SET_COPY(set, copy, set_entry, copy_entry, E, R)                                  \
  void set(const char* uplo, const int64_t* m, const int64_t* n, const R* alpha, const R* beta,  \
           R* a, const int64_t* lda, int64_t) {                                               \
    laset<E>(uplo, m, n, reinterpret_cast<const E*>(alpha), reinterpret_cast<const E*>(beta),  \
             reinterpret_cast<E*>(a), lda);                                                   \
  }                                                                                           \
  void copy(const char* uplo, const int64_t* m, const int64_t* n, const R* a,                  \
            const int64_t* lda, R* b, const int64_t* ldb, int64_t) {                          \
    lacpy<E>(uplo, m, n, reinterpret_cast<const E*>(a), lda, reinterpret_cast<E*>(b), ldb);   \
  }                                                                                           \
  void set_entry(const char* uplo, const int64_t* m, const int64_t* n, const R* alpha,         \
                 const R* beta, R* a, const int64_t* lda, int64_t len) {                      \
    set(uplo, m, n, alpha, beta, a, lda, len);                                                \
  }                                                                                           \
  void copy_entry(const char* uplo, const int64_t* m, const int64_t* n, const R* a,            \
                  const int64_t* lda, R* b, const int64_t* ldb, int64_t len) {                \
    copy(uplo, m, n, a, lda, b, ldb, len);                                                    \
  }
QVN_SET_COPY(DLASET, DLACPY, dlaset_entry, dlacpy_entry, double, double)
QVN_SET_COPY(SLASET, SLACPY, slaset_entry, slacpy_entry, float, float)
QVN_SET_COPY(CLASET, CLACPY, claset_entry, clacpy_entry, cpair, float)
#undef QVN_SET_COPY

}  // namespace qvn
