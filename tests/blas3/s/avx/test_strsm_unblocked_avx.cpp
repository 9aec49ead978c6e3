// The plain-loop STRSM solver of the avx target.
#include "blas3/s/avx/strsm_avx.h"
#include "../mc3/test_strsm_unblocked_check.h"

namespace test_strsm_unblocked_avx {

namespace {
using qvn_test::target;
auto* const f = &qvn::avx::strsm_unblocked_avx;

TEST(StrsmUnblockedAvx, MatchesReferenceAndSolves) {
  QVN_REQUIRE_TARGET(target::avx);
  strsm_unb_check::bitwise_and_residual<16>(f);
}
TEST(StrsmUnblockedAvx, AlphaAndSizes) {
  QVN_REQUIRE_TARGET(target::avx);
  strsm_unb_check::alpha_and_sizes(f);
}
TEST(StrsmUnblockedAvx, NoZeroSkipping) {
  QVN_REQUIRE_TARGET(target::avx);
  strsm_unb_check::no_zero_skip(f);
}
TEST(StrsmUnblockedAvx, StaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::avx);
  strsm_unb_check::bounds<16>(f);
}
}  // namespace

}  // namespace test_strsm_unblocked_avx
