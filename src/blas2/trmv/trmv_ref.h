// Reference programs of the TRMV kernels: plain scalar code that builds
// every result element on its own, from the entry values, in exactly the
// order of roundings its member fixes. The members sweep and vectorise;
// these never do, so agreement bit for bit checks both the loops and the
// orders. Baseline code (namespace qvn::ref), for the tests.
#pragma once

#include <cstdint>

namespace qvn {
namespace ref {

// The arithmetic forms of the real kernels: one per target, plus the two
// reproducible paths of the avx2 and avx DTRMV kernels.
enum class trmv_form { avx512, avx512_tkr, avx2, avx, mc3, cbwr, mc, def, cbwr_path_avx2, cbwr_path_avx };

// x := op(A)*x as the real kernel of `form` rounds it; the arguments as
// the kernels take them (only the first character of each option read).
void strmv_unblocked(trmv_form form, char uplo, char trans, char diag, int64_t n, const float* a,
                     int64_t lda, float* x, int64_t incx);
void dtrmv_unblocked(trmv_form form, char uplo, char trans, char diag, int64_t n, const double* a,
                     int64_t lda, double* x, int64_t incx);

// The forms of the CTRMV kernels, and the reproducible path of the avx one.
enum class ctrmv_form { avx512, avx512_tkr, avx2, avx, cbwr_path_avx, mc3, cbwr, mc, def };

// x := op(A)*x on single-complex data (pairs of floats, real part first) as
// the CTRMV kernel of `form` rounds it.
void ctrmv_unblocked(ctrmv_form form, char uplo, char trans, char diag, int64_t n, const float* a,
                     int64_t lda, float* x, int64_t incx);

}  // namespace ref
}  // namespace qvn
