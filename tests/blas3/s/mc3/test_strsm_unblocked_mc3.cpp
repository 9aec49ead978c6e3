// The plain-loop STRSM solver of the mc3 target.
#include "blas3/s/mc3/strsm_mc3.h"
#include "test_strsm_unblocked_check.h"

namespace test_strsm_unblocked_mc3 {

namespace {
using qvn_test::target;
auto* const f = &qvn::mc3::strsm_unblocked_mc3;

TEST(StrsmUnblockedMc3, MatchesReferenceAndSolves) {
  QVN_REQUIRE_TARGET(target::mc3);
  strsm_unb_check::bitwise_and_residual<8>(f);
}
TEST(StrsmUnblockedMc3, AlphaAndSizes) {
  QVN_REQUIRE_TARGET(target::mc3);
  strsm_unb_check::alpha_and_sizes(f);
}
TEST(StrsmUnblockedMc3, NoZeroSkipping) {
  QVN_REQUIRE_TARGET(target::mc3);
  strsm_unb_check::no_zero_skip(f);
}
TEST(StrsmUnblockedMc3, StaysInsideOperands) {
  QVN_REQUIRE_TARGET(target::mc3);
  strsm_unb_check::bounds<8>(f);
}
}  // namespace

}  // namespace test_strsm_unblocked_mc3
