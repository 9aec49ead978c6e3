// cgemm_mc3 end to end (cases in cvariant_cases.h).
#include "blas3/c/avx/cvariant_cases.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "support/targets.h"

namespace {
using qvn_test::target;
CKOBJ_VARIANT_TESTS(CgemmMc3, target::mc3, qvn::mc3::cgemm_mc3, qvn::cref::kobj_family::mc3)
}  // namespace
