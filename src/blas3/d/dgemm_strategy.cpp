// The strategy functions of the double-precision blocked drivers: which
// loop nest the avx and mc drivers run when the caller leaves the choice.
// Baseline code: nothing here depends on an instruction set.
#include "blas3/framework/l3_kobj.h"

namespace qvn {

// The avx row's M-K-N nest, packing A once per block sliver by sliver.
int32_t dgemm_strategy_avx(const char*, const char*, const int64_t*, const int64_t*,
                           const int64_t*, const double*, const double*, const int64_t*,
                           const double*, const int64_t*, const double*, double*, const int64_t*,
                           l3_kobj<double>*) {
  return strategy_mkn_pack_ab;
}

// While one packed K-block by N-block panel of B fits in 4 MiB the kernel
// reads B in place (strategy 4, packing only A); a larger panel is packed
// once per (N, K) block and reused for every M block (strategy 2).
int32_t dgemm_strategy_mc(const char*, const char*, const int64_t*, const int64_t* n,
                          const int64_t* k, const double*, const double*, const int64_t*,
                          const double*, const int64_t*, const double*, double*, const int64_t*,
                          l3_kobj<double>* obj) {
  const int64_t kk = obj->kb < *k ? obj->kb : *k;
  const int64_t nn = obj->nb < *n ? obj->nb : *n;
  const uint64_t bytes = static_cast<uint64_t>(kk) * 8u * static_cast<uint64_t>(nn);
  return bytes > 4194304u ? strategy_nkm_pack_ab : strategy_nkm_pack_a;
}

}  // namespace qvn
