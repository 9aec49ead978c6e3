// The vector-of-rotations dispatchers: on the first call each stores the
// member of this processor's CPU target in its slot (no reproducible member:
// codes 2 and 0 always take mc and def), then passes the eight arguments on
// unchanged. An unsupported CPU-type code prints catalog message 1214 and
// ends the process with exit code 1.
#include "lapack/svd/band.h"
#include "runtime/dispatch.h"

namespace qvn {
namespace {

dlartv_fn* const g_d_members[dt_count] = {
    avx512::dlartv_avx512, avx512_tkr::dlartv_avx512_tkr, avx2::dlartv_avx2, avx::dlartv_avx,
    mc3::dlartv_mc3,       mc::dlartv_mc,                 def::dlartv_def,   nullptr};
slartv_fn* const g_s_members[dt_count] = {
    avx512::slartv_avx512, avx512_tkr::slartv_avx512_tkr, avx2::slartv_avx2, avx::slartv_avx,
    mc3::slartv_mc3,       mc::slartv_mc,                 def::slartv_def,   nullptr};

std::atomic<dlartv_fn*> g_d_slot{nullptr};
std::atomic<slartv_fn*> g_s_slot{nullptr};

}  // namespace

void dlartv_dispatch(const int64_t* n, double* x, const int64_t* incx, double* y,
                     const int64_t* incy, const double* c, const double* s, const int64_t* incc) {
  dispatch_get(&g_d_slot, g_d_members)(n, x, incx, y, incy, c, s, incc);
}
void slartv_dispatch(const int64_t* n, float* x, const int64_t* incx, float* y,
                     const int64_t* incy, const float* c, const float* s, const int64_t* incc) {
  dispatch_get(&g_s_slot, g_s_members)(n, x, incx, y, incy, c, s, incc);
}

}  // namespace qvn
