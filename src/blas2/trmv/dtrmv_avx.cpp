// DTRMV of the avx target and its reproducible path: four unfused lanes.
// The ordinary kernel peels to 32-byte boundaries of A in its dots; the
// reproducible path never peels and gathers sixteen strided rows a pass.
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

namespace {

struct dtrmv_pol_common {
  using T = double;
  using V = simd::f64x4;
  static constexpr bool has_fma = false, fused = false;
  static constexpr trmv::block_kind block = trmv::blk_seq;
  static constexpr trmv::form strided_form = trmv::form::plain;
  static trmv::plan plan_rows(int64_t m, const T*) { return {0, m, trmv::form::plain, trmv::form::plain}; }
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_seq(s, nt, x, a); }
};

struct dtrmv_pol : dtrmv_pol_common {
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t ref, uintptr_t base) {
    const int64_t h = (L <= 3 || base % 8 != 0) ? L : trmv::rows_to_boundary<T>(ref, 32);
    trmv::dot_lanes<V, false, simd::hs_halves, false>(s, L, h, x, a);
  }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::sdot_quads(s, L, x, inc, a);
  }
};

struct dtrmv_pol_cbwr : dtrmv_pol_common {
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_lanes<V, false, simd::hs_halves, false>(s, L, 0, x, a);
  }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 16, false, trmv::trmv_hs_quads16, true, false, false>(s, L, 0, x, inc, a);
  }
};

}  // namespace

void dtrmv_unblocked_cbwr_path_avx(QVN_TRMV_PARAMS(double)) {
  trmv::kernel<dtrmv_pol_cbwr>(uplo, trans, diag, n, a, lda, x, incx);
}

void dtrmv_unblocked_avx(QVN_TRMV_PARAMS(double)) {
  if (cbwr_mode_get(1) != cbwr_off) return dtrmv_unblocked_cbwr_path_avx(uplo, trans, diag, n, a, lda, x, incx, 1, 1, 1);
  trmv::kernel<dtrmv_pol>(uplo, trans, diag, n, a, lda, x, incx);
}

void dtrmv_avx(QVN_TRMV_PARAMS(double)) {
  trmv::blocked<double, 1, 64, dtrmv_unblocked_avx, dgemv_avx>(uplo, trans, diag, n, a, lda, x, incx);
}

QVN_TARGET_NS_END
