// DGETRI_SMALL, SGETRI_SMALL, CGETRI_SMALL dispatchers: forward the seven
// addresses of a small-matrix inversion (1 <= N <= 15, arguments already
// checked by the driver) to the kernel of this processor's CPU target.
//
// Arguments: as the kernels (getri_small.h), passed on unchanged.
// INFO: whatever the kernel leaves.
//
// The member is chosen on the first call and kept in the family's slot; racing
// first calls store the same pointer. There is no reproducible variant: the
// CPU-type code alone decides.
#include <atomic>

#include "lapack/inverse/getri_small.h"
#include "runtime/dispatch.h"

namespace qvn {

namespace {
#define QVN_GETRI_SMALL_VARIANTS(x)                                                       \
  {                                                                                       \
    avx512::x##getri_small_avx512, avx512_tkr::x##getri_small_avx512_tkr,                 \
        avx2::x##getri_small_avx2, avx::x##getri_small_avx, mc3::x##getri_small_mc3,      \
        mc::x##getri_small_mc, def::x##getri_small_def, nullptr /* no reproducible one */ \
  }
dgetri_small_fn* const k_dgetri_small[dt_count] = QVN_GETRI_SMALL_VARIANTS(d);
sgetri_small_fn* const k_sgetri_small[dt_count] = QVN_GETRI_SMALL_VARIANTS(s);
cgetri_small_fn* const k_cgetri_small[dt_count] = QVN_GETRI_SMALL_VARIANTS(c);
#undef QVN_GETRI_SMALL_VARIANTS

std::atomic<dgetri_small_fn*> g_dgetri_small_slot{nullptr};
std::atomic<sgetri_small_fn*> g_sgetri_small_slot{nullptr};
std::atomic<cgetri_small_fn*> g_cgetri_small_slot{nullptr};

template <class Fn>
inline Fn* pick(std::atomic<Fn*>* slot, Fn* const (&variants)[dt_count]) {
  Fn* f = slot->load(std::memory_order_acquire);
  if (__builtin_expect(f == nullptr, 0)) f = dispatch_fill(slot, variants);
  return f;
}
}  // namespace

void dgetri_small_dispatch(const int64_t* n, double* a, const int64_t* lda, const int64_t* ipiv,
                           double* work, const int64_t* lwork, int64_t* info) {
  pick(&g_dgetri_small_slot, k_dgetri_small)(n, a, lda, ipiv, work, lwork, info);
}

void sgetri_small_dispatch(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,
                           float* work, const int64_t* lwork, int64_t* info) {
  pick(&g_sgetri_small_slot, k_sgetri_small)(n, a, lda, ipiv, work, lwork, info);
}

void cgetri_small_dispatch(const int64_t* n, float* a, const int64_t* lda, const int64_t* ipiv,
                           float* work, const int64_t* lwork, int64_t* info) {
  pick(&g_cgetri_small_slot, k_cgetri_small)(n, a, lda, ipiv, work, lwork, info);
}

}  // namespace qvn
