// The mc3 unpacked single-complex kernel against its reference program
// (cases in cnopack_cases.h): its three schemes, the row forms of the dot
// products (pairs, odd last row) and every k remainder.
#include "blas3/c/avx/cnopack_cases.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "support/targets.h"

namespace test_cgemm_nopack_mc3 {

namespace {
using qvn_test::target;
CKOBJ_NOPACK_TESTS(CgemmNopackMc3, target::mc3, qvn::mc3::cgemm_nopack_mc3,
                   qvn::cref::nopack_ref<true>)
}  // namespace

}  // namespace test_cgemm_nopack_mc3
