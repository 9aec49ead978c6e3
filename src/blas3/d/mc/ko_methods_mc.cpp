// Kernel-object methods of the mc target: the two parameter rows and their
// fill, the choice of cache blocks, the sizing and allocation of the work
// areas, and the two kernel entries.
#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/ko_block_clip.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/d/mc/ko_entry_mc.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
#include "runtime/target_ns.h"

QVN_TARGET_NS_BEGIN

namespace {

int64_t round_up(int64_t v, int64_t unit) {
  if (unit <= 1) return v;
  return (v + unit - 1) / unit * unit;
}

// K and N blocks, the same rules in both rows (row 1 then rounds nb).
void choose_kb_nb(const int64_t* n, const int64_t* k, dkobj* obj) {
  if (obj->kb == 0) {
    const int64_t kk = *k;
    int64_t kb;
    if (kk < 256) {
      kb = round_up(kk, obj->kr);
      if (kb < 128) kb = 128;
    } else if (kk >= 257 && kk <= 511) {
      kb = round_up(kk / 2, obj->kr);
    } else {
      kb = 256;
    }
    obj->kb = kb;
  }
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
  return dl3_ko_block_clip<4096>(request, clip, m, n, k, obj);
}

namespace {
char* align_up(char* p, int64_t log2) {
  const uintptr_t a = uintptr_t{1} << log2;
  return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + a - 1) & ~(a - 1));
}
}  // namespace

int32_t dl3_ko_work_alloc_mc(int32_t request, void** buffer, dkobj* obj) {
  *buffer = nullptr;
  bool want_a = false, want_b = false, want_k = false;
  switch (request) {
    case work_a_b_kern: want_a = want_b = want_k = true; break;
    case work_a: want_a = true; break;
    case work_b: want_b = true; break;
    case work_b_kern: want_b = want_k = true; break;
    case work_a_kern: want_a = want_k = true; break;
    case work_kern: want_k = true; break;
    default: return 1;  // 103 included: no caller asks this object for it
  }
  uint64_t size = 0;
  if (want_a) size += static_cast<uint64_t>(obj->a_bytes) + (uint64_t{2} << obj->a_align_log2);
  if (want_k) size += static_cast<uint64_t>(obj->kern_bytes) + (uint64_t{2} << obj->kern_align_log2);
  if (want_b) size += static_cast<uint64_t>(obj->b_bytes) + (uint64_t{2} << obj->b_align_log2);
  char* p = static_cast<char*>(mem_buffer_alloc(size, 128));
  *buffer = p;
  if (p == nullptr) return 0;  // the driver tests the buffer and takes its unpacked road
  // Areas in the order A, kernel, B, each start rounded up to its alignment.
  if (want_a) {
    p = align_up(p, obj->a_align_log2);
    obj->a_pack = reinterpret_cast<double*>(p);
    p += obj->a_bytes;
  }
  if (want_k) {
    p = align_up(p, obj->kern_align_log2);
    obj->kern_buf = reinterpret_cast<double*>(p);
    p += obj->kern_bytes;
    // Without A in front, B keeps a further 256 bytes (the kernel area's
    // own slack) after the kernel area before its alignment.
    if (request == work_b_kern) p += 256;
  }
  if (want_b) {
    p = align_up(p, obj->b_align_log2);
    obj->b_pack = reinterpret_cast<double*>(p);
  }
  return 0;
}

namespace {
struct row0_kernels {
  static constexpr bool row1 = false;
  // [B packed][beta zero][C aligned]: row 0's kernels test C themselves.
  static constexpr dkernel4_fn* four[2][2][2] = {
      {{dgemm_kernel_rawb_mc, dgemm_kernel_rawb_mc},
       {dgemm_kernel_rawb_beta0_mc, dgemm_kernel_rawb_beta0_mc}},
      {{dgemm_kernel_packb_mc, dgemm_kernel_packb_mc},
       {dgemm_kernel_packb_beta0_mc, dgemm_kernel_packb_beta0_mc}}};
  static constexpr dkernel_rest_fn* rest = dgemm_kernel_mc;
};
struct row1_kernels {
  static constexpr bool row1 = true;
  static constexpr dkernel4_fn* four[2][2][2] = {
      {{dgemm_kernel_rawb_ua_alt_mc, dgemm_kernel_rawb_alt_mc},
       {dgemm_kernel_rawb_beta0_ua_alt_mc, dgemm_kernel_rawb_beta0_alt_mc}},
      {{dgemm_kernel_packb_ua_alt_mc, dgemm_kernel_packb_alt_mc},
       {dgemm_kernel_packb_beta0_ua_alt_mc, dgemm_kernel_packb_beta0_alt_mc}}};
  static constexpr dkernel_rest_fn* rest = dgemm_kernel_alt_mc;
};
}  // namespace

void dl3_ko_kernel_mc(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
                      const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
                      const double* b, const int64_t* ldb, const double* beta, double* c,
                      const int64_t* ldc, double* work, int32_t mode) {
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

// Header cells: mr, nr, kr, kern_area_factor, min_m, min_n, min_k, strategy_mask.
// The _c slots hold the _t packers: a real matrix needs no conjugation.
const dkobj_row dl3_kobj_rows_mc[2] = {
    {4, 4, 4, 2, 2, 2, 2, 382,
     dl3_ko_blocking_mc, dl3_ko_block_clip_mc, dl3_ko_work_alloc_mc,
     dl3_ko_pack_a_n_mc, dl3_ko_pack_a_t_mc, dl3_ko_pack_a_t_mc,
     dl3_ko_pack_b_n_mc, dl3_ko_pack_b_t_mc, dl3_ko_pack_b_t_mc,
     dl3_ko_kernel_mc, dl3_ko_pack_a_split_mc, dl3_ko_pack_b_split_mc},
    {4, 4, 4, 1, 4, 4, 4, 126,
     dl3_ko_blocking_alt_mc, dl3_ko_block_clip_mc, dl3_ko_work_alloc_mc,
     dl3_ko_pack_a_n_alt_mc, dl3_ko_pack_a_t_alt_mc, dl3_ko_pack_a_t_alt_mc,
     dl3_ko_pack_b_n_alt_mc, dl3_ko_pack_b_t_alt_mc, dl3_ko_pack_b_t_alt_mc,
     dl3_ko_kernel_alt_mc, dl3_ko_pack_a_mixed_alt_mc, dl3_ko_pack_b_mixed_alt_mc},
};
const int32_t dl3_kobj_row_index_mc[2] = {0, 1};

void dl3_kobj_init_mc(dkobj* obj) {
  const int32_t idx = dl3_kobj_row_index_mc[cpu_sse41_path_allowed() != 0 ? 1 : 0];
  l3_kobj_fill(obj, dl3_kobj_rows_mc[idx], idx);
}

QVN_TARGET_NS_END
