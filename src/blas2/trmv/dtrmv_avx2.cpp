// DTRMV of the avx2 target and its reproducible path. The ordinary kernel
// peels to 32-byte boundaries (of x in the column sweep, of A in the long
// grouped dots) and to 16-byte boundaries of A in the strided dots, and
// those peels decide which rows share a partial sum; the reproducible path
// never peels, so its bits depend on the arguments and values only.
#include "blas2/dgemv.h"
#include "blas2/trmv/trmv_driver.h"
#include "blas2/trmv/trmv_real_kernel.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

namespace {

struct dtrmv_pol_common {
  using T = double;
  using V = simd::f64x4;
  static constexpr bool has_fma = true, fused = true;
  static constexpr trmv::block_kind block = trmv::blk_fma;
  static constexpr trmv::form strided_form = trmv::form::split;
  static T rdot(T s, int nt, const T* x, const T* a) { return trmv::rdot_seq(s, nt, x, a); }
};

struct dtrmv_pol : dtrmv_pol_common {
  // Rows up to the 32-byte boundary of x and the last (m - h) mod 4 take the
  // split form, the rest the chain; short ranges and x not 8-byte aligned
  // start the chain at the first row.
  static trmv::plan plan_rows(int64_t m, const T* x) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(x);
    if (m >= 16 && at % 8 == 0) {
      const int64_t h = trmv::rows_to_boundary<T>(at, 32);
      if (m >= h + 16) return {h, m - (m - h) % 4, trmv::form::chain, trmv::form::split};
    }
    return {0, m - m % 4, trmv::form::chain, trmv::form::split};
  }
  // From 509 rows on, single fused rows up to the 32-byte boundary of the
  // reference entry first (every row singly when A is not 8-byte aligned).
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t ref, uintptr_t base) {
    int64_t h = 0;
    if (L <= 3) h = L;
    else if (L >= 509) h = base % 8 != 0 ? L : trmv::rows_to_boundary<T>(ref, 32);
    trmv::dot_lanes<V, true, simd::hs_halves, true>(s, L, h, x, a);
  }
  // One unfused row first when the column is 8 but not 16-byte aligned;
  // short columns, and columns not 8-byte aligned, add every row singly.
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    const uintptr_t c = reinterpret_cast<uintptr_t>(a);
    const int64_t h = (L <= 7 || c % 8 != 0) ? L : (c % 16 != 0 ? 1 : 0);
    return trmv::dot_strided<T, 8, true, trmv::trmv_hs_evenodd8, true, false, false>(s, L, h, x, inc, a);
  }
};

struct dtrmv_pol_cbwr : dtrmv_pol_common {
  static trmv::plan plan_rows(int64_t m, const T*) {
    return {0, m - m % 4, trmv::form::chain, trmv::form::split};
  }
  static void gdot(T* s, int64_t L, const T* x, const T* const* a, uintptr_t, uintptr_t) {
    trmv::dot_lanes<V, true, simd::hs_halves, true>(s, L, 0, x, a);
  }
  static T sdot(T s, int64_t L, const T* x, int64_t inc, const T* a) {
    return trmv::dot_strided<T, 8, true, trmv::trmv_hs_evenodd8, true, false, false>(s, L, 0, x, inc, a);
  }
};

}  // namespace

void dtrmv_unblocked_cbwr_path_avx2(QVN_TRMV_PARAMS(double)) {
  trmv::kernel<dtrmv_pol_cbwr>(uplo, trans, diag, n, a, lda, x, incx);
}

void dtrmv_unblocked_avx2(QVN_TRMV_PARAMS(double)) {
  if (cbwr_mode_get(1) != cbwr_off) return dtrmv_unblocked_cbwr_path_avx2(uplo, trans, diag, n, a, lda, x, incx, 1, 1, 1);
  trmv::kernel<dtrmv_pol>(uplo, trans, diag, n, a, lda, x, incx);
}

void dtrmv_avx2(QVN_TRMV_PARAMS(double)) {
  trmv::blocked<double, 1, 64, dtrmv_unblocked_avx2, dgemv_avx2>(uplo, trans, diag, n, a, lda, x, incx);
}

QVN_TARGET_NS_END
