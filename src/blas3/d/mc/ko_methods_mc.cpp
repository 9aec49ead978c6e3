// Kernel-object methods of the mc target: the choice of cache blocks, the
// sizing and allocation of the work areas, and the two kernel entries. The
// two rows that hold them are in dgemm_variant_mc.cpp.
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/ko_entry_mc.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

using l3::round_up;

// K and N blocks, the same rules in both rows (row 1 then rounds nb).
void choose_kb_nb(const int64_t* n, const int64_t* k, dkobj* obj) {
  if (obj->kb == 0) obj->kb = l3::k_block(*k, obj->kr);
  if (obj->nb == 0) {
    int64_t nb = *n > obj->nr ? *n : obj->nr;
    if (nb > 10000) nb = 10000;
    // A row without a register block (never ours) would otherwise give 0
    // for a non-positive N.
    obj->nb = nb > 0 ? nb : 4;
  }
}

}  // namespace

int64_t dl3_ko_mb_alt_mc(const int64_t table[5]) {
  // A second level of at most 3 MiB holds fewer rows of A comfortably; with
  // no cache parameters reported the larger block is taken.
  return (table[0] != 0 && table[2] <= 3145728) ? 448 : 1000;
}

void dl3_ko_blocking_mc(const int64_t*, const int64_t* n, const int64_t* k, dkobj* obj) {
  choose_kb_nb(n, k, obj);
  if (obj->mb == 0) obj->mb = 512;
}

void dl3_ko_blocking_alt_mc(const int64_t*, const int64_t* n, const int64_t* k, dkobj* obj) {
  const bool nb_chosen = obj->nb == 0;
  choose_kb_nb(n, k, obj);
  if (nb_chosen) obj->nb = round_up(obj->nb, obj->nr);
  if (obj->mb == 0) {
    int64_t table[5] = {0, 0, 0, 0, 0};
    cpu_cache_sizes_get(table);
    obj->mb = dl3_ko_mb_alt_mc(table);
  }
}

int32_t dl3_ko_block_clip_mc(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                             const int64_t* k, dkobj* obj) {
  return ko_block_clip<d_elem, 4096>(request, clip, m, n, k, obj);
}

int32_t dl3_ko_work_alloc_mc(int32_t request, void** buffer, dkobj* obj) {
  // Request 103 (A and B alone) is not served: no caller asks this object for it.
  return l3::work_place(request, buffer, obj, false);
}

namespace {
struct row0_kernels {
  static constexpr bool row1 = false;
  // [B packed][beta zero][C aligned]: row 0's kernels test C themselves.
  static constexpr dkernel4_table four = {{
      {{dgemm_kernel_rawb_mc, dgemm_kernel_rawb_mc},
       {dgemm_kernel_rawb_beta0_mc, dgemm_kernel_rawb_beta0_mc}},
      {{dgemm_kernel_packb_mc, dgemm_kernel_packb_mc},
       {dgemm_kernel_packb_beta0_mc, dgemm_kernel_packb_beta0_mc}}}};
  static constexpr dkernel_rest_fn* rest = dgemm_kernel_mc;
};
struct row1_kernels {
  static constexpr bool row1 = true;
  static constexpr dkernel4_table four = {{
      {{dgemm_kernel_rawb_ua_alt_mc, dgemm_kernel_rawb_alt_mc},
       {dgemm_kernel_rawb_beta0_ua_alt_mc, dgemm_kernel_rawb_beta0_alt_mc}},
      {{dgemm_kernel_packb_ua_alt_mc, dgemm_kernel_packb_alt_mc},
       {dgemm_kernel_packb_beta0_ua_alt_mc, dgemm_kernel_packb_beta0_alt_mc}}}};
  static constexpr dkernel_rest_fn* rest = dgemm_kernel_alt_mc;
};
}  // namespace

void dl3_ko_kernel_mc(QVN_GEMM_PARAMS(double), double* work, int32_t mode) {
  ko_kernel_entry<row0_kernels>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work,
                                mode);
}

void dl3_ko_kernel_alt_mc(const char* transa, const char* transb, const int64_t* m,
                          const int64_t* n, const int64_t* k, const double* alpha, const double* a,
                          const int64_t* lda, const double* b, const int64_t* ldb,
                          const double* beta, double* c, const int64_t* ldc, double* work,
                          int32_t mode) {
  ko_kernel_entry<row1_kernels>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work,
                                mode);
}

QVN_TARGET_NS_END
