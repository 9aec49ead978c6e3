// Blocking, work sizing and work placement of the mc3 row, and the mc3
// beta scaling (128-bit, unaligned).
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sl3_ko_slots.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void sl3_ko_blocking_mc3(const int64_t*, const int64_t* n, const int64_t* k, skobj* obj) {
  sl3_slots::choose_kb(k, obj);
  if (obj->nb == 0) obj->nb = sl3_slots::n_block(*n, obj->nr, true);
  if (obj->mb == 0) {
    int64_t table[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(table);
    obj->mb = sl3_ko_mb_mc3(table);
  }
}

int32_t sl3_ko_work_size_mc3(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                             const int64_t* k, skobj* obj) {
  return ko_block_clip<s_elem, 512>(request, clip, m, n, k, obj);
}

int32_t sl3_ko_work_alloc_mc3(int32_t request, void** raw, skobj* obj) {
  return sl3_slots::place(request, raw, obj);
}

void sgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(float)) {
  sgemm_beta_body<simd::f32x4, false>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
