// The dispatchers of the multishift sweep's reflector kernels: each picks
// its member from the CPU-type code on the first call and keeps it in a slot
// of its own (written without a lock: every writer stores the same value).
// Every target has its own member and none has a reproducible variant.
#include "lapack/eigen/kernels/laqr5_refl.h"
#include "runtime/dispatch.h"

namespace qvn {

std::atomic<crefl3_fn*> crefl3_apply_slot{nullptr};
std::atomic<crefl2_fn*> crefl2_apply_slot{nullptr};

namespace {
crefl3_fn* const refl3_members[dt_count] = {
    &avx512::claqr5_refl3_avx512, &avx512_tkr::claqr5_refl3_avx512_tkr, &avx2::claqr5_refl3_avx2,
    &avx::claqr5_refl3_avx,       &mc3::claqr5_refl3_mc3,               &mc::claqr5_refl3_mc,
    &def::claqr5_refl3_def,       nullptr};
crefl2_fn* const refl2_members[dt_count] = {
    &avx512::claqr5_refl2_avx512, &avx512_tkr::claqr5_refl2_avx512_tkr, &avx2::claqr5_refl2_avx2,
    &avx::claqr5_refl2_avx,       &mc3::claqr5_refl2_mc3,               &mc::claqr5_refl2_mc,
    &def::claqr5_refl2_def,       nullptr};
}  // namespace

void crefl3_apply_dispatch(QVN_CREFL3_ARGS) {
  dispatch_get(&crefl3_apply_slot, refl3_members)(n, x, incx, y, incy, z, incz, tau, w2, w3);
}
void crefl2_apply_dispatch(QVN_CREFL2_ARGS) {
  dispatch_get(&crefl2_apply_slot, refl2_members)(n, x, incx, y, incy, tau, w2);
}

}  // namespace qvn
