// The blocked triangular solve shared by every STRSV and CTRSV variant.
//
// The order is cut into blocks of 32, aligned to the end at which the solve
// starts so that the short block (n mod 32 rows) is always solved last. The
// non-transposed solves are right-looking: each solved full block at once
// updates every row still to be solved through one GEMV on its 32 columns.
// The transposed solves are left-looking: before each block but the first,
// one GEMV subtracts everything solved so far. Every element of the
// triangle outside the diagonal blocks lies in exactly one GEMV panel.
//
// Addresses: GEMV gets the BLAS base address of each run (its lowest
// address); the kernels get the address of their block's first entry,
// except the transposed upper ones, which get the lowest address and apply
// the BLAS start index themselves.
#include "blas2/trsv/trsv.h"

namespace qvn {

namespace {

const int64_t block32 = 32;

}  // namespace

void trsv_blocked(const trsv_family& f, const char* uplo, const char* trans, const char* diag,
                  const int64_t* n, const float* a, const int64_t* lda, float* x,
                  const int64_t* incx) {
  const bool upper = *uplo == 'U' || *uplo == 'u';
  const int op = (*trans == 'N' || *trans == 'n') ? 0 : (*trans == 'T' || *trans == 't') ? 1 : 2;
  const bool unit = !(*diag == 'N' || *diag == 'n');
  const int64_t nn = *n;
  if (nn <= 0) return;
  const int64_t inc = *incx, ld = *lda, e = f.elem;
  const int64_t kx = inc > 0 ? 0 : (1 - nn) * inc;
  const int64_t nfull = nn / 32, r = nn - 32 * nfull;
  const trsv_diag_fn kern = f.k[op][upper][unit];

  // Elements numbered from 1, as in the BLAS reference.
  auto elem = [&](int64_t i) { return x + e * (kx + (i - 1) * inc); };
  auto std_addr = [&](int64_t p, int64_t q) { return inc > 0 ? elem(p) : elem(q); };
  auto at = [&](int64_t i, int64_t j) { return a + e * ((i - 1) + (j - 1) * ld); };

  // Frame copies of alpha = -1 and beta = 1 (complex: imaginary parts 0).
  const float alpha[2] = {-1.0f, 0.0f}, beta[2] = {1.0f, 0.0f};
  int64_t m = 0, cols = 0, nb = 0;

  if (op == 0 && upper) {
    for (int64_t k = 1; k <= nfull; ++k) {
      const int64_t s = nn - 32 * k + 1;
      kern(&block32, at(s, s), lda, elem(s), incx);
      m = s - 1;
      f.gemv(trans, &m, &block32, alpha, at(1, s), lda, std_addr(s, s + 31), incx, beta,
             std_addr(1, s - 1), incx);
    }
    if (r > 0) {
      nb = r;
      kern(&nb, at(1, 1), lda, elem(1), incx);
    }
  } else if (op == 0) {
    for (int64_t k = 1; k <= nfull; ++k) {
      const int64_t s = 32 * (k - 1) + 1;
      kern(&block32, at(s, s), lda, elem(s), incx);
      m = nn - 32 * k;
      f.gemv(trans, &m, &block32, alpha, at(s + 32, s), lda, std_addr(s, s + 31), incx, beta,
             std_addr(s + 32, nn), incx);
    }
    if (r > 0) {
      nb = r;
      const int64_t s = 32 * nfull + 1;
      kern(&nb, at(s, s), lda, elem(s), incx);
    }
  } else if (upper) {
    for (int64_t s = 1; s <= nn; s += 32) {
      const int64_t last = s + 31 < nn ? s + 31 : nn;
      nb = last - s + 1;
      if (s > 1) {
        m = s - 1;
        cols = nb;
        f.gemv(trans, &m, &cols, alpha, at(1, s), lda, std_addr(1, s - 1), incx, beta,
               std_addr(s, last), incx);
      }
      kern(&nb, at(s, s), lda, std_addr(s, last), incx);
    }
  } else {
    for (int64_t last = nn; last >= 1; last -= 32) {
      const int64_t s = last - 31 > 1 ? last - 31 : 1;
      nb = last - s + 1;
      if (last < nn) {
        m = nn - last;
        cols = nb;
        f.gemv(trans, &m, &cols, alpha, at(last + 1, s), lda, std_addr(last + 1, nn), incx,
               beta, std_addr(s, last), incx);
      }
      kern(&nb, at(s, s), lda, elem(s), incx);
    }
  }
}

}  // namespace qvn
