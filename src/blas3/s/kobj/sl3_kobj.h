// The single-precision kernel objects of the avx, mc3 and mc targets: the
// slot forms, the shared slot routines (blocking, work sizing and placement,
// the split-complex packers), beta scaling, and the templates from which
// each target's variant file builds its blocked driver, its strategy
// function, its road and its small-shape selectors.
//
// The record is the framework's l3_kobj<float> (blas3/framework/l3_kobj.h);
// its slots, in the words of this precision:
//   blocking    (&m, &n, &k, obj)                    fills mb, nb, kb
//   work size   (request, clip, &m, &n, &k, obj)     the object's block_clip slot
//   work alloc  (request, &raw, obj)
//   pack A      (&m, &k, a, &lda, area, &a_stride, &alpha)
//   pack B      (&k, &n, b, &ldb, area, &b_stride, null)
//   kernel      (13 GEMM arguments, scratch area, mode 2 or 3)
//   op10, op11  (op, &letter, 3 unread pointers, &m or &k, &k or &n, source,
//                &ld, panel sets, &panel stride, &complex alpha) -> 0 or 1
//
// Every routine here is compiled for its target and lives in qvn::<target>;
// callers on other targets use them only where the processor has that
// target's instruction set.
#pragma once

#include <cstdint>

#include "blas3/framework/l3_kobj.h"
#include "blas3/framework/level3.h"

namespace qvn {

using skobj = l3_kobj<float>;
using skobj_row = l3_kobj_row<float>;

using sl3_blocking_sig = void(const int64_t* m, const int64_t* n, const int64_t* k, skobj* obj);
using sl3_work_size_sig = int32_t(int32_t request, int32_t clip, const int64_t* m,
                                  const int64_t* n, const int64_t* k, skobj* obj);
using sl3_work_alloc_sig = int32_t(int32_t request, void** raw, skobj* obj);
using sl3_pack_sig = l3_pack_sig<float>;
using sl3_kernel_sig = void(QVN_GEMM_PARAMS(float), float* scratch, int32_t mode);
// The typed form of the op-code slots (the object stores the variadic form
// with the same leading arguments).
using sl3_op_pack_sig = int32_t(int32_t op, const char* trans, const void* unused1,
                                const void* unused2, const void* unused3, const int64_t* size1,
                                const int64_t* size2, const float* src, const int64_t* ld,
                                float* const* sets, const int64_t* panel_ld, const float* alpha);

// A small-K kernel: the thirteen GEMM arguments and the two letter lengths.
using sgemm_small_k_sig = void(QVN_GEMM_PARAMS(float), int64_t transa_len, int64_t transb_len);

// The M blocks of the blocking rules that read the cache tables, apart so
// that every table can be tried: avx from the last level's size in bytes
// (mr * floor(floor(llc / 15360) / mr); 544 when no size is known, mr when
// the cache is smaller than 15360 * mr), mc3 from the table of
// cpu_cache_sizes_get (768 when it lists a level and its third entry is at
// most 4 MiB, else 1280), mc row 1 likewise (1024 when the second entry is
// at most 3 MiB, else 2000).
int64_t sl3_ko_mb_avx(int64_t last_level_bytes, int64_t mr);
int64_t sl3_ko_mb_mc3(const int64_t table[5]);
int64_t sl3_ko_mb_sse41_mc(const int64_t table[5]);

namespace avx {
sl3_blocking_sig sl3_ko_blocking_avx;
sl3_work_size_sig sl3_ko_work_size_avx;
sl3_work_alloc_sig sl3_ko_work_alloc_avx;
int32_t sl3_ko_op10_avx(int32_t op, const char* trans, ...);
int32_t sl3_ko_op11_avx(int32_t op, const char* trans, ...);
void sgemm_beta_avx(QVN_GEMM_BETA_PARAMS(float));
}  // namespace avx

namespace mc3 {
sl3_blocking_sig sl3_ko_blocking_mc3;
sl3_work_size_sig sl3_ko_work_size_mc3;
sl3_work_alloc_sig sl3_ko_work_alloc_mc3;
sl3_pack_sig sl3_ko_pack_a_n_mc3, sl3_ko_pack_a_t_mc3, sl3_ko_pack_b_n_mc3, sl3_ko_pack_b_t_mc3;
int32_t sl3_ko_op10_mc3(int32_t op, const char* trans, ...);
int32_t sl3_ko_op11_mc3(int32_t op, const char* trans, ...);
void sgemm_beta_mc3(QVN_GEMM_BETA_PARAMS(float));
// The unpacked kernel (SSE4.1: the dot-product form of both-transposed).
gemm_sig<float> sgemm_nopack_mc3;
}  // namespace mc3

namespace mc {
sl3_blocking_sig sl3_ko_blocking_mc, sl3_ko_blocking_sse41_mc;
sl3_work_size_sig sl3_ko_work_size_mc;
sl3_work_alloc_sig sl3_ko_work_alloc_mc;
void sgemm_beta_mc(QVN_GEMM_BETA_PARAMS(float));
}  // namespace mc

}  // namespace qvn
