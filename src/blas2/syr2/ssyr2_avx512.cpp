// SSYR2 of the avx512 target: sixteen lanes, fused multiply-add, the rows after
// the vector steps by masked steps; one road in every mode. Pair passes
// y-first, single columns and separate elements x-first, strided columns row by row (x-first), A(n,n) of an
// odd-order lower triangle doubled-x.
#include "blas2/syr2/syr2_body.h"

QVN_TARGET_NS_BEGIN

// This file's helpers, in a namespace of their own: a folder's files are
// compiled together in batches.
namespace ssyr2_avx512_impl {
namespace {

using namespace syr2;

struct road {
  using V = simd::f32x16;
  static constexpr bool masked = true;
  static constexpr uform pair_vec = y_first, pair_scalar = y_first;
  static constexpr uform sep_form = x_first, single_form = x_first;
  static constexpr uform strided_vec = x_first, strided_scalar = x_first;
  static constexpr strided_fetch fetch = fetch_none;
  static constexpr dform diag_form = dbl_x;
  static split pair_split(int64_t r, const float*) { return steps<16>(r); }
  static split single_split(int64_t r, const float*) { return steps<16>(r); }
  static split strided_split(int64_t r, const float*) { return steps<16>(r); }
};

}  // namespace
}  // namespace ssyr2_avx512_impl

void ssyr2_avx512(QVN_SSYR2_PARAMS) { syr2::run<ssyr2_avx512_impl::road>(QVN_SSYR2_ARGS); }

QVN_TARGET_NS_END
