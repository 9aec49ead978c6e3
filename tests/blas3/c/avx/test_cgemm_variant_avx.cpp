// cgemm_avx end to end (cases in cvariant_cases.h).
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/cvariant_cases.h"
#include "support/targets.h"

namespace {
using qvn_test::target;
CKOBJ_VARIANT_TESTS(CgemmAvx, target::avx, qvn::avx::cgemm_avx, qvn::cref::kobj_family::avx)
}  // namespace
