// Triangular solve with one right-hand side, op(A)*x = b in place: the
// blocked STRSV and CTRSV drivers of every CPU target, their diagonal-block
// kernels, and the scalar reference programs of those kernels.
//
// Drivers take the TRSV argument list: uplo, trans, diag (option characters
// by address, only the first character read), n, a, lda, x, incx (64-bit
// integers by address; A column-major; x the BLAS base address, i.e. the
// lowest-addressed element), then the three option lengths by value, which
// nothing reads. Decoding: uplo U/u upper, anything else lower; trans N/n
// no transpose, T/t the transpose, anything else the conjugate transpose
// (the transpose again for real data); diag N/n non-unit, anything else
// unit (the diagonal is then never read). n <= 0 touches nothing; nothing
// is checked.
//
// The drivers cut the order into blocks of 32, solve each diagonal block
// with their own target's kernel and couple the blocks through GEMV with
// alpha -1 and beta 1; they do no arithmetic of their own.
//
// Diagonal-block kernels: (nb, a, lda, x, incx), all by address. They
// overwrite the nb entries of x with inv(op(T))*x, T the upper or lower
// triangle of the nb-by-nb block at a. Entry i (from 0) of x is at
// x + i*incx for either sign of incx, except in the transposed (and
// conjugate-transposed) upper kernels, which get the block's lowest-addressed
// entry and, for incx < 0, find entry i at x + (i - nb + 1)*incx. nb <= 0
// does nothing. Real kernels divide in single precision; complex kernels
// form the quotient in double precision and round it once.
#pragma once

#include <cstdint>

#define QVN_TRSV_PARAMS(T)                                                                      \
  const char *uplo, const char *trans, const char *diag, const int64_t *n, const T *a,         \
      const int64_t *lda, T *x, const int64_t *incx, [[maybe_unused]] int64_t uplo_len,        \
      [[maybe_unused]] int64_t trans_len, [[maybe_unused]] int64_t diag_len

#define QVN_TRSV_DIAG_PARAMS(T) \
  const int64_t *nb, const T *a, const int64_t *lda, T *x, const int64_t *incx

namespace qvn {

using strsv_fn = void (*)(QVN_TRSV_PARAMS(float));
using ctrsv_fn = void (*)(QVN_TRSV_PARAMS(float));
using trsv_diag_fn = void (*)(QVN_TRSV_DIAG_PARAMS(float));
using trsv_gemv_fn = void (*)(const char* trans, const int64_t* m, const int64_t* n,
                              const float* alpha, const float* a, const int64_t* lda,
                              const float* x, const int64_t* incx, const float* beta, float* y,
                              const int64_t* incy);

// One target's kernels for the blocked driver: k[op][upper][unit], op 0 for
// N, 1 for T, 2 for C (the real families repeat T there), and the GEMV the
// driver couples the blocks with. elem is 1 for real, 2 for complex data
// (floats per element).
struct trsv_family {
  trsv_diag_fn k[3][2][2];
  trsv_gemv_fn gemv;
  int elem;
};

// The blocked driver shared by every STRSV and CTRSV variant (baseline code:
// it only counts and forms addresses).
void trsv_blocked(const trsv_family& f, const char* uplo, const char* trans, const char* diag,
                  const int64_t* n, const float* a, const int64_t* lda, float* x,
                  const int64_t* incx);

#define QVN_STRSV_DECLARE_KERNELS(t)                                 \
  void strsv_diag_n_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void strsv_diag_n_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void strsv_diag_n_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void strsv_diag_n_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void strsv_diag_t_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void strsv_diag_t_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void strsv_diag_t_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void strsv_diag_t_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void strsv_##t(QVN_TRSV_PARAMS(float));

namespace avx512 { QVN_STRSV_DECLARE_KERNELS(avx512) }
namespace avx512_tkr { QVN_STRSV_DECLARE_KERNELS(avx512_tkr) }
namespace avx2 { QVN_STRSV_DECLARE_KERNELS(avx2) }
namespace avx { QVN_STRSV_DECLARE_KERNELS(avx) }
namespace mc3 { QVN_STRSV_DECLARE_KERNELS(mc3) }
namespace mc { QVN_STRSV_DECLARE_KERNELS(mc) }
namespace def { QVN_STRSV_DECLARE_KERNELS(def) }
namespace cbwr { QVN_STRSV_DECLARE_KERNELS(cbwr) }

#undef QVN_STRSV_DECLARE_KERNELS

#define QVN_CTRSV_DECLARE_KERNELS(t)                                 \
  void ctrsv_diag_n_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_n_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_diag_n_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_n_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_diag_t_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_t_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_diag_t_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_t_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_diag_c_upper_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_c_upper_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_diag_c_lower_nonunit_##t(QVN_TRSV_DIAG_PARAMS(float));  \
  void ctrsv_diag_c_lower_unit_##t(QVN_TRSV_DIAG_PARAMS(float));     \
  void ctrsv_##t(QVN_TRSV_PARAMS(float));

namespace avx512 { QVN_CTRSV_DECLARE_KERNELS(avx512) }
namespace avx512_tkr { QVN_CTRSV_DECLARE_KERNELS(avx512_tkr) }
namespace avx2 { QVN_CTRSV_DECLARE_KERNELS(avx2) }
namespace avx { QVN_CTRSV_DECLARE_KERNELS(avx) }
namespace mc3 { QVN_CTRSV_DECLARE_KERNELS(mc3) }
namespace mc { QVN_CTRSV_DECLARE_KERNELS(mc) }
namespace def { QVN_CTRSV_DECLARE_KERNELS(def) }
namespace cbwr { QVN_CTRSV_DECLARE_KERNELS(cbwr) }

#undef QVN_CTRSV_DECLARE_KERNELS

namespace ref {

// The arithmetic forms of the STRSV diagonal-block kernels. Each target's
// kernels follow one form; the reference program below performs the form's
// exact sequence of roundings element by element.
enum class strsv_form {
  def_mc,  // SSE, op T stride one peeled to 16 bytes, 4-lane dots
  cbwr,    // SSE, 4-lane dots from the first row, no address test
  mc3,     // as cbwr, with a gathered 4-lane dot on the general path
  avx,     // plain; 8-lane dots, gathered on the general path
  avx2,    // fused; 8-lane dots and an eight-row step in pairs
  avx512,  // fused; 16-lane accumulators added to x(j), order A
  avx512_tkr,  // fused; 16-lane accumulators, order B, gathered general path
};

// The arithmetic forms of the CTRSV diagonal-block kernels; the mc3 kernels
// compute exactly what the reproducible ones do.
enum class ctrsv_form {
  def_mc,      // plain products; two-lane sums peeled to 16 bytes
  cbwr,        // plain products; two-lane sums from the first row (also mc3)
  avx,         // plain products; four-lane sums of 8-row steps
  avx2,        // fused products in two roundings of the imaginary part
  avx512,      // fused products around a lead factor; 8-lane sums
  avx512_tkr,  // as avx512 with two accumulators per column, gathered strides
};
void ctrsv_diag_ref(ctrsv_form form, int op, bool upper, bool unit, int64_t nb, const float* a,
                    int64_t lda, float* x, int64_t incx);

// Solves one diagonal block as the kernels of `form` do (arguments as the
// kernels take them, by value; op 0 N, 1 T, 2 C for the complex ones).
void strsv_diag_ref(strsv_form form, bool trans, bool upper, bool unit, int64_t nb,
                    const float* a, int64_t lda, float* x, int64_t incx);

}  // namespace ref

}  // namespace qvn
