// Blocking, work sizing and work placement of the two mc rows, and the mc
// beta scaling (128-bit, aligned after peeling each column to a 16-byte
// boundary).
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sl3_ko_slots.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

void sl3_ko_blocking_mc(const int64_t*, const int64_t* n, const int64_t* k, skobj* obj) {
  sl3_slots::choose_kb(k, obj);
  // Row 0's kernels take any column count: its N block is not rounded.
  if (obj->nb == 0) obj->nb = sl3_slots::n_block(*n, obj->nr, false);
  if (obj->mb == 0) obj->mb = 1024;
}

void sl3_ko_blocking_sse41_mc(const int64_t*, const int64_t* n, const int64_t* k, skobj* obj) {
  sl3_slots::choose_kb(k, obj);
  if (obj->nb == 0) obj->nb = sl3_slots::n_block(*n, obj->nr, true);
  if (obj->mb == 0) {
    int64_t table[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(table);
    obj->mb = sl3_ko_mb_sse41_mc(table);
  }
}

int32_t sl3_ko_work_size_mc(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                            const int64_t* k, skobj* obj) {
  return ko_block_clip<s_elem, 4096>(request, clip, m, n, k, obj);
}

int32_t sl3_ko_work_alloc_mc(int32_t request, void** raw, skobj* obj) {
  return sl3_slots::place(request, raw, obj);
}

void sgemm_beta_mc(QVN_GEMM_BETA_PARAMS(float)) {
  sgemm_beta_body<simd::f32x4, true>(m, n, beta, c, ldc);
}

QVN_TARGET_NS_END
