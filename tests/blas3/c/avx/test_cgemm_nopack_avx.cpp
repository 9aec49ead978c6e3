// The avx unpacked single-complex kernel against its reference program
// (cases in cnopack_cases.h).
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/cnopack_cases.h"
#include "support/targets.h"

namespace test_cgemm_nopack_avx {

namespace {
using qvn_test::target;
CKOBJ_NOPACK_TESTS(CgemmNopackAvx, target::avx, qvn::avx::cgemm_nopack_avx,
                   qvn::cref::nopack_ref<false>)
}  // namespace

}  // namespace test_cgemm_nopack_avx
