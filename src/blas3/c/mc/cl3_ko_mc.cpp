// Blocking, work sizing, work placement, op check and kernel entries of the
// two single-complex mc rows.
#include <cstdarg>
#include <cstring>

#include "blas3/c/mc/cl3_kobj_mc.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/framework/l3_util.h"
#include "runtime/cpu.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

using l3::max64;
using l3::min64;
using l3::round_up;

// Row 0: a K that is a multiple of 256 or 128 in blocks of that size, 257
// to 511 in two halves, anything else in blocks of 256; the M block keeps
// a packed A block within 112640 complex elements (880 KiB) for the depth
// actually run; the N block is not rounded, the row-0 kernels take any
// column count.
void cl3_ko_blocking_mc(const int64_t* m, const int64_t* n, const int64_t* k, ckobj* obj) {
  const int64_t K = *k, ku = obj->kr > 0 ? obj->kr : 1;
  int64_t kr = round_up(K, ku);
  if (obj->kb == 0) {
    if (K % 256 == 0) obj->kb = 256;
    else if (K % 128 == 0) obj->kb = 128;
    else if (K >= 257 && K <= 511) obj->kb = round_up(K / 2, ku);
    else obj->kb = 256;
    kr = min64(kr, obj->kb);
  }
  if (obj->mb == 0) {
    // K <= 0 leaves no depth; size for one K unit so the block stays positive.
    const int64_t mr = obj->mr > 0 ? obj->mr : 1;
    const int64_t q = 112640 / (kr > 0 ? kr : ku) / mr * mr;
    obj->mb = min64(q, max64(*m, mr));
  }
  if (obj->nb == 0) obj->nb = min64(max64(*n, obj->nr), 5000);
}

// Row 1: K blocks of 128 up to K = 1024, 256 beyond, one block of at least
// 128 below 256; the M block from the second cache level (448 rows for one
// of at most 3 MiB, else 1000); the N block rounded to the column pair.
void cl3_ko_blocking_sse41_mc(const int64_t*, const int64_t* n, const int64_t* k, ckobj* obj) {
  const int64_t K = *k;
  if (obj->kb == 0) {
    if (K >= 256) obj->kb = K <= 1024 ? 128 : 256;
    else obj->kb = max64(round_up(K, obj->kr), 128);
  }
  if (obj->mb == 0) {
    int64_t table[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(table);
    obj->mb = table[0] != 0 && table[2] <= 3145728 ? 448 : 1000;
  }
  if (obj->nb == 0) obj->nb = round_up(min64(max64(*n, obj->nr), 5000), obj->nr);
}

int32_t cl3_ko_work_size_mc(int32_t request, int32_t sizing, const int64_t* m, const int64_t* n,
                            const int64_t* k, ckobj* obj) {
  return ko_block_clip<c_elem, 4096>(request, sizing, m, n, k, obj);
}

int32_t cl3_ko_work_alloc_mc(int32_t request, void** raw, ckobj* obj) {
  return l3::work_place(request, raw, obj, false);
}

int32_t l3_ko_op_check_mc(int32_t op, const char*, ...) { return op == 256 || op == 4096 ? 0 : 1; }

void cl3_ko_kernel_entry_mc(const cgemm_mc_kernel_set& set, QVN_GEMM_PARAMS(float), float* third,
                            int32_t mode) {
  const int64_t M = *m, N = *n, LDC = *ldc;
  if (M <= 0 || N <= 0) return;
  // The kernels add into C; a zero beta asks for the product alone, so the
  // block starts from zeros (stale values, NaNs included, must not survive).
  if (beta && beta[0] == 0.0f && beta[1] == 0.0f)
    for (int64_t j = 0; j < N; ++j) std::memset(c + 2 * j * LDC, 0, static_cast<size_t>(M) * 8);
  // Row-split record: whole 4-row slivers, then the rows left.
  const int64_t split[2] = {M / 4 * 4, M % 4};
  if (split[0] > 0) {
    cgemm_mc_main_fn* main;
    if (set.main_unaligned)
      main = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (LDC & 1) == 0 ? set.main
                                                                          : set.main_unaligned;
    else
      main = *k == 128 && set.main128 ? set.main128 : set.main;
    main(transa, transb, &split[0], n, k, alpha, a, lda, b, ldb, beta, c, ldc, third);
  }
  if (split[1] > 0)
    set.tail(transa, transb, &split[1], n, k, alpha, a + 2 * (split[0] / 4) * *lda, lda, b, ldb,
             beta, c + 2 * split[0], ldc, mode);
}

void cl3_ko_kernel_mc(QVN_GEMM_PARAMS(float), float* third, int32_t mode) {
  cl3_ko_kernel_entry_mc(cgemm_kernels_row0_mc, QVN_GEMM_FWD, third, mode);
}

void cl3_ko_kernel_sse41_mc(QVN_GEMM_PARAMS(float), float* third, int32_t mode) {
  cl3_ko_kernel_entry_mc(cgemm_kernels_sse41_mc, QVN_GEMM_FWD, third, mode);
}

QVN_TARGET_NS_END
