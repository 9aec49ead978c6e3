// The SSYMV dispatcher. It bears the standard routine name, so it is
// written out here rather than through QVN_DISPATCHER (which names its
// dispatchers <family>_dispatch); the selection rule and the slot are the
// common ones.
#include "blas2/level2.h"
#include "blas2/ssymv.h"
#include "runtime/dispatch.h"

namespace qvn {

std::atomic<ssymv_fn> ssymv_slot{nullptr};

namespace {

constexpr ssymv_fn ssymv_variants[dt_count] = QVN_DISPATCH_VARIANTS(ssymv);

[[gnu::noinline, gnu::cold]] void ssymv_first(QVN_SSYMV_ARGS) {
  dispatch_fill(&ssymv_slot, ssymv_variants)(uplo, n, alpha, a, lda, x, incx, beta, y, incy,
                                             uplo_len);
}

}  // namespace

void SSYMV(QVN_SSYMV_ARGS) {
  const ssymv_fn f = ssymv_slot.load(std::memory_order_acquire);
  if (__builtin_expect(f == nullptr, 0))
    return ssymv_first(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
  return f(uplo, n, alpha, a, lda, x, incx, beta, y, incy, uplo_len);
}

}  // namespace qvn
