// Blocking, work sizing and work placement of the avx row, and the avx
// beta scaling (256-bit, unaligned).
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sl3_ko_slots.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void sl3_ko_blocking_avx(const int64_t*, const int64_t* n, const int64_t* k, skobj* obj) {
  sl3_slots::choose_kb(k, obj);
  // The N block follows every problem, also when preset.
  obj->nb = sl3_slots::n_block(*n, obj->nr, true);
  if (obj->mb == 0) obj->mb = sl3_ko_mb_avx(cpu_cache_size_get(0), obj->mr);
}

int32_t sl3_ko_work_size_avx(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                             const int64_t* k, skobj* obj) {
  return ko_block_clip<s_elem, 512>(request, clip, m, n, k, obj);
}

int32_t sl3_ko_work_alloc_avx(int32_t request, void** raw, skobj* obj) {
  return sl3_slots::place(request, raw, obj);
}

void sgemm_beta_avx(QVN_GEMM_BETA_PARAMS(float)) {
  sgemm_beta_body<simd::f32x8, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
