// The kernel object: the record through which the level-3 paths of the avx,
// mc3 and mc targets reach their blocking rules, packing routines and
// micro-kernels, in every precision.
//
// A caller keeps one on its stack for one call: clear, fill from the
// read-only row of its precision and target, optionally preset the blocks,
// then hand it to the blocked driver, which calls the slot routines.
// The record is one layout for all precisions; the element type T (float or
// double; complex data as pairs of them) only types the slot arguments.
#pragma once

#include <cstdint>

#include "blas3/framework/level3.h"

namespace qvn {

template <class T>
struct l3_kobj;

// Loop strategies of the blocked drivers (a power of two; 0: the driver
// chooses with its strategy function).
enum loop_strategy : int32_t {
  strategy_choose = 0,
  strategy_nkm_pack_ab = 2,
  strategy_nkm_pack_a = 4,
  strategy_n_given_a = 8,
  strategy_n_given_a_raw_b = 16,
  strategy_m_given_b = 32,
  strategy_given_ab = 64,
  strategy_mkn_pack_ab = 128,
  strategy_nkm_slivers_b = 256,
};

// Which areas of one work buffer a loop nest needs, and the clip modes.
enum work_request : int32_t {
  work_a_b_kern = 100,
  work_a = 101,
  work_b = 102,
  work_a_b = 103,
  work_b_kern = 104,
  work_a_kern = 105,
  work_kern = 106,
  clip_to_problem = 107,
  clip_as_chosen = 108,
};

// Kernel modes (last argument of the kernel slot).
enum kernel_mode : int32_t {
  kernel_b_packed = 2,
  kernel_b_in_place = 3,
};

// The pack form of the slots. A: (m, k, source, ld, destination,
// &a_stride, alpha); B: (k, n, source, ld, destination, &b_stride, null).
#define QVN_L3_PACK_PARAMS(T)                                                       \
  const int64_t *rows, const int64_t *cols, const T *src, const int64_t *ld, T *dst, \
      const int64_t *stride, const T *alpha
template <class T>
using l3_pack_sig = void(QVN_L3_PACK_PARAMS(T));

template <class T>
struct l3_kobj_slots {
  using blocking_fn = void (*)(const int64_t* m, const int64_t* n, const int64_t* k,
                               l3_kobj<T>* obj);
  using block_clip_fn = int32_t (*)(int32_t request, int32_t clip, const int64_t* m,
                                    const int64_t* n, const int64_t* k, l3_kobj<T>* obj);
  using work_alloc_fn = int32_t (*)(int32_t request, void** buffer, l3_kobj<T>* obj);
  using pack_fn = l3_pack_sig<T>*;
  // The thirteen GEMM arguments (lda, ldb: the packed strides where packed),
  // the kernel work area and the kernel mode.
  using kernel_fn = void (*)(QVN_GEMM_PARAMS(T), T* work, int32_t mode);
  // (operation code, letter, ...): the remaining arguments belong to each
  // target's routine; 1 for an operation code it does not serve.
  using mixed_fn = int32_t (*)(int32_t op, const char* letter, ...);
};

template <class T>
struct l3_kobj {
  using slots = l3_kobj_slots<T>;
  uint32_t strategy_mask;
  int32_t strategy;
  int64_t mb, nb, kb;
  int64_t mr, nr, kr;
  int64_t min_m, min_n, min_k;
  T* a_pack;
  int64_t a_stride;
  int64_t a_bytes;
  int64_t a_align_log2;
  T* b_pack;
  int64_t b_stride;
  int64_t b_bytes;
  int64_t b_align_log2;
  typename slots::blocking_fn blocking;
  typename slots::block_clip_fn block_clip;
  typename slots::work_alloc_fn work_alloc;
  typename slots::pack_fn pack_a_n, pack_a_t, pack_a_c;
  typename slots::pack_fn pack_b_n, pack_b_t, pack_b_c;
  typename slots::mixed_fn pack_a_mixed, pack_b_mixed;
  int32_t kern_area_factor;
  typename slots::kernel_fn kernel;
  T* kern_buf;
  int64_t kern_bytes;
  int64_t kern_align_log2;
  // Which row of its target the object was filled from (0 or 1).
  int32_t row_index;
};

// The read-only parameter row (160 bytes): eight 64-bit header cells, then
// twelve routines, `kernel` at position 9 before the two mixed packers.
template <class T>
struct l3_kobj_row {
  using slots = l3_kobj_slots<T>;
  int64_t mr, nr, kr, kern_area_factor, min_m, min_n, min_k, strategy_mask;
  typename slots::blocking_fn blocking;
  typename slots::block_clip_fn block_clip;
  typename slots::work_alloc_fn work_alloc;
  typename slots::pack_fn pack_a_n, pack_a_t, pack_a_c;
  typename slots::pack_fn pack_b_n, pack_b_t, pack_b_c;
  typename slots::kernel_fn kernel;
  typename slots::mixed_fn pack_a_mixed, pack_b_mixed;
};
static_assert(sizeof(l3_kobj_row<double>) == 160, "a parameter row is 160 bytes");

// Every field zero except min_m, min_n, min_k and kern_area_factor, which
// every fill writes (they are neither read nor written, so a fresh object on
// the stack may hold anything there until the fill). Returns 0. (Defined for float and double in
// l3_kobj.cpp, baseline code: per-target code calls them, never inlines
// them.)
template <class T>
int32_t l3_kobj_clear(l3_kobj<T>* obj);

// Copy a row into the object: the header values, the routines and the row
// index; nothing else.
template <class T>
void l3_kobj_fill(l3_kobj<T>* obj, const l3_kobj_row<T>& row, int32_t row_index);

// Preset the cache blocks; a zero leaves that block to the blocking slot.
template <class T>
void l3_kobj_set_blocks(int64_t mb, int64_t nb, int64_t kb, l3_kobj<T>* obj);

extern template int32_t l3_kobj_clear(l3_kobj<float>*);
extern template int32_t l3_kobj_clear(l3_kobj<double>*);
extern template void l3_kobj_fill(l3_kobj<float>*, const l3_kobj_row<float>&, int32_t);
extern template void l3_kobj_fill(l3_kobj<double>*, const l3_kobj_row<double>&, int32_t);
extern template void l3_kobj_set_blocks(int64_t, int64_t, int64_t, l3_kobj<float>*);
extern template void l3_kobj_set_blocks(int64_t, int64_t, int64_t, l3_kobj<double>*);

// A strategy function of element type T: the thirteen GEMM arguments and
// the object; the blocked drivers over the object: the thirteen GEMM
// arguments, the loop strategy and the object (0, or 1 for a strategy the
// driver does not know). The _FWD forms pass the same names on, for the
// one-line definitions of the drivers over blas3/framework/blocked_driver.h.
#define QVN_GEMM_STRATEGY_PARAMS(T) QVN_GEMM_PARAMS(T), l3_kobj<T>* obj
#define QVN_GEMM_BLOCKED_PARAMS(T) QVN_GEMM_PARAMS(T), int32_t strategy, l3_kobj<T>* obj
#define QVN_GEMM_BLOCKED_FWD QVN_GEMM_FWD, strategy, obj

template <class T>
using gemm_strategy_sig = int32_t(QVN_GEMM_STRATEGY_PARAMS(T));
template <class T>
using gemm_blocked_sig = int32_t(QVN_GEMM_BLOCKED_PARAMS(T));

// Strategy functions of the double-precision drivers.
int32_t dgemm_strategy_avx(QVN_GEMM_STRATEGY_PARAMS(double));
int32_t dgemm_strategy_mc(QVN_GEMM_STRATEGY_PARAMS(double));
int32_t return_two();
using dgemm_strategy_sig = gemm_strategy_sig<double>;

// The double-precision spelling of the blocked drivers' list.
#define QVN_DGEMM_BLOCKED_ARGS QVN_GEMM_BLOCKED_PARAMS(double)
#define QVN_DGEMM_BLOCKED_FWD QVN_GEMM_BLOCKED_FWD
namespace avx { int32_t dgemm_blocked_avx(QVN_DGEMM_BLOCKED_ARGS); }
namespace mc3 { int32_t dgemm_blocked_mc3(QVN_DGEMM_BLOCKED_ARGS); }
namespace mc { int32_t dgemm_blocked_mc(QVN_DGEMM_BLOCKED_ARGS); }

// Fills of the double-precision rows (row chosen by the processor).
namespace avx {
void dl3_kobj_init_avx(l3_kobj<double>* obj);
// l3_kobj_clear in the avx target's instruction set, for the avx paths of
// every precision.
int32_t l3_kobj_clear_avx(l3_kobj<double>* obj);
int32_t l3_kobj_clear_avx(l3_kobj<float>* obj);
}  // namespace avx
namespace mc3 { void dl3_kobj_init_mc3(l3_kobj<double>* obj); }
namespace mc { void dl3_kobj_init_mc(l3_kobj<double>* obj); }

}  // namespace qvn
