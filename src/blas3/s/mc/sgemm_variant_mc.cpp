// What the mc target's single-precision GEMM uses, in one place:
//  - routing: sgemm_mc is the kernel-object road shared with mc3
//    (blas3/s/kobj/sgemm_kobj_road.h): the small-K road for m, n <= 10,
//    1 <= k <= 10 and beta exactly 1, else C scaled by any beta but 1, return
//    on alpha 0, the unpacked kernel below 8 rows, 4 columns or depth 4, the
//    blocked driver otherwise;
//  - small-K road: sgemm_small_k_select_mc over small_k_mc below, which the
//    unrolled K = 1 .. 10 kernels of the target take when they are built;
//    until then every entry is the unpacked kernel (same product);
//  - beta scaling: 128-bit, aligned after peeling each column to a 16-byte
//    boundary (sl3_ko_mc.cpp);
//  - the blocked driver: the shared template with the mc beta scaling and
//    unpacked kernel; sgemm_params_mc packs B (strategy 2) once one packed
//    B block would exceed 4 MiB and reads it in place (strategy 4) below;
//  - the kernel-object rows: row 0 for processors whose SSE4.1 path is not
//    allowed (A in natural order, B broadcast to four lanes), row 1 where it
//    is (A rows 0, 2, 1, 3, ..., B in duplicated pairs); slots in
//    sl3_ko_mc.cpp and sl3_pack_mc.cpp, kernels in sgemm_kernel8_mc.cpp and
//    sgemm_tail_mc.cpp.
#include "blas3/framework/kernel_table.h"
#include "blas3/s/kobj/sgemm_blocked.h"
#include "blas3/s/kobj/sgemm_kobj_road.h"
#include "blas3/s/mc/sl3_kobj_mc.h"
#include "runtime/cpu.h"

QVN_TARGET_NS_BEGIN

int32_t sgemm_params_mc(QVN_GEMM_STRATEGY_PARAMS(float)) {
  return sgemm_params<4194304>(QVN_GEMM_FWD, obj);
}

int32_t sgemm_blocked_mc(QVN_GEMM_BLOCKED_PARAMS(float)) {
  return sgemm_blocked<sgemm_beta_mc, sgemm_nopack_mc, sgemm_params_mc>(QVN_GEMM_BLOCKED_FWD);
}

// ---- kernel entries ------------------------------------------------------------------------------
namespace {

// [B packed][beta zero][C on a 16-byte boundary with ldc a multiple of 4]
using kernel8_table = kernel_table<skernel8_fn, 2, 2, 2>;
// Row 0's kernels test C themselves.
constexpr kernel8_table kernels_row0 = {{
    {{sgemm_kernel_nopackb_mc, sgemm_kernel_nopackb_mc},
     {sgemm_kernel_beta0_nopackb_mc, sgemm_kernel_beta0_nopackb_mc}},
    {{sgemm_kernel_packedb_mc, sgemm_kernel_packedb_mc},
     {sgemm_kernel_beta0_packedb_mc, sgemm_kernel_beta0_packedb_mc}},
}};
constexpr kernel8_table kernels_row1 = {{
    {{sgemm_kernel_nopackb_sse41_unaligned_mc, sgemm_kernel_nopackb_sse41_mc},
     {sgemm_kernel_beta0_nopackb_sse41_unaligned_mc, sgemm_kernel_beta0_nopackb_sse41_mc}},
    {{sgemm_kernel_packedb_sse41_unaligned_mc, sgemm_kernel_packedb_sse41_mc},
     {sgemm_kernel_beta0_packedb_sse41_unaligned_mc, sgemm_kernel_beta0_packedb_sse41_mc}},
}};

// Whole 8-row blocks to the main kernel, the 1 to 7 rows left (in the
// panel after the last whole one, and in C below the main rows) to the tail.
void kernel_entry(const kernel8_table& t, stail_fn* tail, QVN_GEMM_PARAMS(float), float* work,
                  int32_t mode) {
  const int64_t m8 = *m / 8 * 8, rest = *m - m8;
  const bool packed = mode == kernel_b_packed;
  const bool zero = *beta == 0.0f;  // -0.0 is zero, a NaN is not
  const bool aligned = (reinterpret_cast<uintptr_t>(c) & 15) == 0 && (*ldc & 3) == 0;
  if (m8 > 0)
    l3::kernel_at(t, packed ? 1 : 0, zero ? 1 : 0, aligned ? 1 : 0)(
        transa, transb, &m8, n, k, alpha, a, lda, b, ldb, beta, c, ldc, work);
  if (rest > 0)
    tail(transa, transb, &rest, n, k, alpha, a + (m8 / 8) * *lda, lda, b, ldb, beta, c + m8, ldc,
         mode);
}

}  // namespace

void sl3_ko_kernel_mc(QVN_GEMM_PARAMS(float), float* work, int32_t mode) {
  kernel_entry(kernels_row0, sgemm_kernel_mc, QVN_GEMM_FWD, work, mode);
}

void sl3_ko_kernel_sse41_mc(QVN_GEMM_PARAMS(float), float* work, int32_t mode) {
  kernel_entry(kernels_row1, sgemm_kernel_sse41_mc, QVN_GEMM_FWD, work, mode);
}

// ---- the rows and their fill ---------------------------------------------------------------------
// Header cells: mr, nr, kr, scratch slivers, min_m, min_n, min_k, the loop
// strategies the row serves. The _c slots hold the _t packers: a real
// matrix needs no conjugation.
const skobj_row sl3_kobj_rows_mc[2] = {
    {8, 4, 4, 4, 8, 2, 2, l3::strategy_mask_with_slivers,
     sl3_ko_blocking_mc, sl3_ko_work_size_mc, sl3_ko_work_alloc_mc,
     sl3_ko_pack_a_n_mc, sl3_ko_pack_a_t_mc, sl3_ko_pack_a_t_mc,
     sl3_ko_pack_b_n_mc, sl3_ko_pack_b_t_mc, sl3_ko_pack_b_t_mc,
     sl3_ko_kernel_mc, sl3_ko_op10_mc, sl3_ko_op11_mc},
    {8, 4, 4, 2, 8, 4, 4, l3::strategy_mask_through_given,
     sl3_ko_blocking_sse41_mc, sl3_ko_work_size_mc, sl3_ko_work_alloc_mc,
     sl3_ko_pack_a_n_sse41_mc, sl3_ko_pack_a_t_sse41_mc, sl3_ko_pack_a_t_sse41_mc,
     sl3_ko_pack_b_n_sse41_mc, sl3_ko_pack_b_t_sse41_mc, sl3_ko_pack_b_t_sse41_mc,
     sl3_ko_kernel_sse41_mc, sl3_ko_op10_sse41_mc, sl3_ko_op11_sse41_mc},
};
const int32_t sl3_kobj_row_index_mc[2] = {0, 1};

void sl3_kobj_init_mc(skobj* obj) {
  const int32_t idx = sl3_kobj_row_index_mc[cpu_sse41_path_allowed() != 0 ? 1 : 0];
  l3_kobj_fill(obj, sl3_kobj_rows_mc[idx], idx);
}

// ---- the variant -------------------------------------------------------------------------------
namespace {

// The product of the small-K road (beta is exactly 1 there; alpha 0 leaves
// C as it is, as the unrolled kernels do).
void small_k_unpacked_mc(QVN_GEMM_PARAMS(float), int64_t, int64_t) {
  if (*alpha == 0.0f) return;
  sgemm_nopack_mc(QVN_GEMM_FWD);
}

// k = 1 .. 10 (index k - 1).
constexpr sgemm_small_k_sig* small_k_mc[10] = {
    small_k_unpacked_mc, small_k_unpacked_mc, small_k_unpacked_mc, small_k_unpacked_mc,
    small_k_unpacked_mc, small_k_unpacked_mc, small_k_unpacked_mc, small_k_unpacked_mc,
    small_k_unpacked_mc, small_k_unpacked_mc};

struct sgemm_road_mc {
  static constexpr sgemm_small_k_sig* const* small_k = small_k_mc;
  static void beta(QVN_GEMM_BETA_PARAMS(float)) { sgemm_beta_mc(m, n, beta, c, ldc); }
  static int32_t clear(skobj* obj) { return l3_kobj_clear(obj); }
  static void init(skobj* obj) { sl3_kobj_init_mc(obj); }
  static void nopack(QVN_GEMM_PARAMS(float)) { sgemm_nopack_mc(QVN_GEMM_FWD); }
  static int32_t strategy(QVN_GEMM_STRATEGY_PARAMS(float)) {
    return sgemm_params_mc(QVN_GEMM_FWD, obj);
  }
  static int32_t blocked(QVN_GEMM_BLOCKED_PARAMS(float)) {
    return sgemm_blocked_mc(QVN_GEMM_BLOCKED_FWD);
  }
};

}  // namespace

void sgemm_small_k_select_mc(QVN_GEMM_PARAMS(float)) {
  sgemm_small_k_select<sgemm_road_mc>(QVN_GEMM_FWD);
}

void sgemm_mc(QVN_GEMM_PARAMS(float)) { sgemm_kobj_road<sgemm_road_mc>(QVN_GEMM_FWD); }

QVN_TARGET_NS_END
