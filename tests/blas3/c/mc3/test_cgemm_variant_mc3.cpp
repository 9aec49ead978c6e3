// cgemm_mc3 end to end (cases in cvariant_cases.h).
#include "blas3/c/avx/cvariant_cases.h"
#include "blas3/c/mc3/cgemm_mc3.h"
#include "support/targets.h"

namespace test_cgemm_variant_mc3 {

namespace {
using qvn_test::target;
// The K block the object's blocking picks for a shape.
int64_t kb_mc3(int64_t m, int64_t n, int64_t k) {
  qvn::ckobj o{};
  qvn::l3_kobj_clear(&o);
  qvn::mc3::cl3_kobj_init_mc3(&o);
  o.blocking(&m, &n, &k, &o);
  return o.kb;
}
CKOBJ_VARIANT_TESTS(CgemmMc3, target::mc3, qvn::mc3::cgemm_mc3, qvn::cref::kobj_family::mc3, kb_mc3)
}  // namespace

}  // namespace test_cgemm_variant_mc3
