// cgemm_avx end to end (cases in cvariant_cases.h).
#include "blas3/c/avx/cgemm_avx.h"
#include "blas3/c/avx/cvariant_cases.h"
#include "support/targets.h"

namespace test_cgemm_variant_avx {

namespace {
using qvn_test::target;
// The K block the object's blocking picks for a shape.
int64_t kb_avx(int64_t m, int64_t n, int64_t k) {
  qvn::ckobj o{};
  qvn::avx::l3_kobj_clear_avx(&o);
  qvn::avx::cl3_kobj_init_avx(&o);
  o.blocking(&m, &n, &k, &o);
  return o.kb;
}
CKOBJ_VARIANT_TESTS(CgemmAvx, target::avx, qvn::avx::cgemm_avx, qvn::cref::kobj_family::avx, kb_avx)
}  // namespace

}  // namespace test_cgemm_variant_avx
