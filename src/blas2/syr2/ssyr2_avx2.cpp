// SSYR2 of the avx2 target: eight lanes, fused multiply-add. Here the
// grouping decides the rounding: vector steps of a pair pass or a strided
// column take the y-first form, single rows the x-first form. The normal
// road peels long pair passes (630 shared rows or more) and strided columns
// to an aligned address of A, so its bits can depend on where A lies; the
// reproducible road never peels, steps strided columns by 16 rows and
// rounds A(n,n) of an odd-order lower triangle in the doubled-x form.
#include "blas2/syr2/syr2_body.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ssyr2_avx2_impl {
namespace {

using namespace syr2;

struct avx2_road {
  using V = simd::f32x8;
  static constexpr bool masked = false;
  static constexpr uform pair_vec = y_first, pair_scalar = x_first;
  static constexpr uform sep_form = x_first, single_form = x_first;
  static constexpr uform strided_vec = y_first, strided_scalar = x_first;
  static constexpr strided_fetch fetch = fetch_lanes;
  static split single_split(int64_t r, const float*) { return steps<8>(r); }
};

// Pair passes peel from this many shared rows on.
constexpr int64_t pair_peel_rows = 630;

struct normal_road : avx2_road {
  static constexpr dform diag_form = dbl_alpha;
  static split pair_split(int64_t r, const float* stream) {
    if (r < 8) return {0, 0};
    if (r < pair_peel_rows) return steps<8>(r);
    const int64_t p = peel<32>(stream);
    if (p < 0) return {0, 0};
    return {p, (r - p) / 8 * 8};
  }
  static split strided_split(int64_t r, const float* first) {
    if (r < 8) return {0, 0};
    const int64_t p = peel<16>(first);
    if (p < 0 || r < p + 8) return {0, 0};
    return {p, (r - p) / 8 * 8};
  }
};

struct cbwr_road : avx2_road {
  static constexpr dform diag_form = dbl_x;
  static split pair_split(int64_t r, const float*) { return r < 8 ? split{0, 0} : steps<8>(r); }
  static split strided_split(int64_t r, const float*) { return r < 16 ? split{0, 0} : steps<16>(r); }
};

}  // namespace
}  // namespace ssyr2_avx2_impl

void ssyr2_cbwr_path_avx2(QVN_SSYR2_PARAMS) {
  syr2::run<ssyr2_avx2_impl::cbwr_road>(QVN_SSYR2_ARGS);
}

void ssyr2_avx2(QVN_SSYR2_PARAMS) {
  using namespace ssyr2_avx2_impl;
  if (*n <= 0 || *alpha == 0.0f) return;
  if (cbwr_mode_get(1) != 1) return ssyr2_cbwr_path_avx2(uplo, n, alpha, x, incx, y, incy, a, lda, 1);
  syr2::run<normal_road>(QVN_SSYR2_ARGS);
}

QVN_TARGET_NS_END
