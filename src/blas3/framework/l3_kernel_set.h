// The parameter record and the kernel set of the avx2, avx512 and
// avx512_tkr level-3 paths, with the signatures of their slots and of the
// target kernels behind them.
//
// A variant initialises a parameter record with its target's initialiser,
// runs the target's set-up, which copies the record into the set, lets the
// blocking callback settle the register block and fills the slots for the
// operation; then it calls `scale`, `nopack` or `driver`. The drivers read
// only the set's own copy of the parameters.
//
// The set is one template over the element policy (l3_elem.h); the slots
// take scalars by address as the precision's real type (pairs for complex).
#pragma once

#include <cstdint>

#include "blas3/framework/kernel_table.h"
#include "blas3/framework/l3_elem.h"
#include "blas3/framework/l3_matrix.h"
#include "blas3/framework/l3_problem.h"
#include "blas3/framework/l3_work.h"
#include "blas3/framework/level3.h"

namespace qvn {

// ---- parameter record ------------------------------------------------------------------------
// `mode`: which driver runs.
enum : uint32_t {
  l3_mode_default = 0,   // the blocking callback makes it l3_mode_blocked
  l3_mode_blocked = 2,   // packs A and B into a work buffer
  l3_mode_packed_a = 4,  // takes an A the caller packed into the work record
  l3_mode_direct = 16,   // no packing pass (GEMM of the real precisions)
};
// `loop_order`: the loop nest of the blocked GEMM driver. Every set-up
// leaves 4; 32 and 128 are there for a caller that asks for them (any other
// value runs no block loop: C is only scaled by beta).
enum : uint32_t {
  l3_loop_rows_depth_cols = 4,     // row blocks, depth blocks, column blocks; A packed sliver by sliver
  l3_loop_depth_rows_cols = 32,    // the same nest with the depth blocks outermost
  l3_loop_depth_rows_whole = 128,  // depth blocks outermost, each row block packed whole at once
};
// `set_variant`: which of a target's kernel sets the set-up installs.
enum : uint32_t {
  l3_set_default = 0,  // the target's plain kernel set
  l3_set_second = 1,   // its second set (the many-core set built on four-step FMAs), where it has one
};
// Default depth unroll of the micro-kernels, and the direct mode's.
enum : uint32_t { l3_k_unroll_default = 2, l3_k_unroll_direct = 4 };

struct l3_params;
using l3_blocking_fn = int32_t (*)(l3_params* p, const l3_matrix* a, const l3_matrix* b,
                                   const l3_matrix* c);

struct l3_params {
  uint32_t k_unroll;     // depth unroll; 0: default
  uint32_t mode;         // l3_mode_*; 0: default
  uint32_t loop_order;   // 0: default (4)
  uint32_t work_kind;    // l3_work_plain or l3_work_header
  uint32_t set_variant;  // l3_set_*: 1 selects a target's second kernel set, where it has one
  int64_t m_r;           // register-block rows (sliver width of packed A)
  int64_t n_r;           // register-block columns (sliver width of packed B)
  int64_t k_r;           // depth unit of the packed panels (1)
  int64_t m_r_padded;    // m_r rounded up to a cache line of elements
  int64_t n_r_padded;
  int64_t k_r_padded;
  l3_blocking_fn blocking;
};

template <class E>
struct l3_kernel_set;

// ---- slot signatures ---------------------------------------------------------------------------
template <class E>
struct l3_slots {
  using R = typename E::real;
  using set = l3_kernel_set<E>;
  using problem = l3_problem<E>;
  // X := factor * X over its rows x cols.
  using scale_fn = void (*)(l3_matrix* x, const R* factor);
  // Packs the block `src` (times factor) into `dst`, setting dst's rows
  // (depth) and cols (width); offset: the block's diagonal offset, for the
  // triangular and symmetric packs.
  using pack_fn = void (*)(const l3_matrix* src, l3_matrix* dst, const R* factor,
                           const int64_t* offset);
  // Fixes the diagonal of a packed triangle.
  using diag_fix_fn = void (*)(l3_matrix* packed, const int64_t* offset);
  // One C block from a packed A and a packed B.
  using kernel_fn = void (*)(const R* alpha, const l3_matrix* a, const l3_matrix* b, const R* beta,
                             l3_matrix* c, const int64_t* offset);
  using driver_fn = int64_t (*)(problem* p, l3_matrix* a, l3_matrix* b, l3_matrix* c, l3_work* w,
                                const set* s);
  using nopack_fn = int64_t (*)(const problem* p, const l3_matrix* a, const l3_matrix* b,
                                const l3_matrix* c);
  using tri_scale_fn = void (*)(l3_matrix* c, const R* beta, const int64_t* offset);
  using syrk_driver_fn = int64_t (*)(problem* p, l3_matrix* a, l3_matrix* b, l3_matrix* c,
                                     const int64_t* offset, l3_work* w, const set* s);
};

template <class E>
struct l3_kernel_set {
  using slots = l3_slots<E>;
  int64_t min_m;       // smallest M for which the GEMM variant takes the packed road
  int64_t min_n;       // smallest N likewise
  int64_t size3;       // 4 in every set
  const char* name;    // routine name of the operation ("DGEMM", "DTRSM", ...)
  typename slots::scale_fn scale;
  typename slots::pack_fn pack_a;
  typename slots::pack_fn pack_b;
  typename slots::diag_fix_fn diag_fix;
  typename slots::kernel_fn kernel;
  typename slots::kernel_fn tri_kernel;
  typename slots::driver_fn driver;
  typename slots::nopack_fn nopack;
  typename slots::tri_scale_fn tri_scale;
  typename slots::syrk_driver_fn syrk_driver;
  l3_params params;    // the set's own copy: the record the drivers read
};

// The set-up of one target: (problem, A, B, C or null, template, set).
template <class E>
using l3_setup_fn = void (*)(const l3_problem<E>* p, const l3_matrix* a, const l3_matrix* b,
                             const l3_matrix* c, const l3_params* tmpl, l3_kernel_set<E>* set);

// ---- the target kernels behind the slots ---------------------------------------------------------
// Raw signatures of a kernel set's routines (scalars and most sizes by
// address, as the kernels take them).
template <class R>
struct l3_kernel_sigs {
  // (m, n, factor, base, ld): the m x n block := factor * block (0 stores zeros).
  using scale = void(const int64_t* m, const int64_t* n, const R* factor, R* base,
                     const int64_t* ld);
  // (depth K, lines n, source, ld, factor, destination) in the sliver layout.
  using pack = void(const int64_t* k, const int64_t* n, const R* src, const int64_t* ld,
                    const R* factor, R* dst);
  // (m, n, depth k, alpha, packed A, packed B, C, ldc): the general member adds,
  // the beta-zero member stores.
  using gemm_kernel = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* alpha,
                           const R* a, const R* b, R* c, int64_t ldc);
  // (m, n, k, alpha, packed A, packed B, C, ldc, offset s): solves the block and
  // writes the solution into C and into the packed operand on the far side.
  using trsm_kernel = int64_t(const int64_t* m, const int64_t* n, const int64_t* k,
                              const R* alpha, R* a, R* b, R* c, int64_t ldc, int64_t s);
  // (m, n, k, alpha, packed A, packed B, C, ldc, offset d): C := triangular product.
  using trmm_kernel = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* alpha,
                           const R* a, const R* b, R* c, int64_t ldc, int64_t d);
  // (m, n, k, packed A, packed B, C, ldc, block offset o): one triangle of a block.
  using syrk_diag = void(const int64_t* m, const int64_t* n, const int64_t* k, const R* a,
                         const R* b, R* c, const int64_t* ldc, const int64_t* o);
  // Direct kernels: (m, n, k by value, alpha, A block, lda, B block, ldb,
  // beta, C block, ldc).
  using direct = void(int64_t m, int64_t n, int64_t k, const R* alpha, const R* a, int64_t lda,
                      const R* b, int64_t ldb, const R* beta, R* c, int64_t ldc);
  // Unpacked operations, BLAS argument lists by address.
  using gemm = gemm_sig<R>;
  using symm = void(const char* side, const char* uplo, const int64_t* m, const int64_t* n,
                    const R* alpha, const R* a, const int64_t* lda, const R* b,
                    const int64_t* ldb, const R* beta, R* c, const int64_t* ldc);
  using syrk = void(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                    const R* alpha, const R* a, const int64_t* lda, const R* beta, R* c,
                    const int64_t* ldc);
  using syr2k = void(const char* uplo, const char* trans, const int64_t* n, const int64_t* k,
                     const R* alpha, const R* a, const int64_t* lda, const R* b,
                     const int64_t* ldb, const R* beta, R* c, const int64_t* ldc);
  using trxm = void(const char* side, const char* uplo, const char* transa, const char* diag,
                    const int64_t* m, const int64_t* n, const R* alpha, const R* a,
                    const int64_t* lda, R* b, const int64_t* ldb);
  using gemmt = void(const char* uplo, const char* transa, const char* transb, const int64_t* n,
                     const int64_t* k, const R* alpha, const R* a, const int64_t* lda, const R* b,
                     const int64_t* ldb, const R* beta, R* c, const int64_t* ldc);
};

// Pack options of the pack slots: the block as stored (N), transposed (T),
// conjugate-transposed (C), or conjugated as stored (R: the conjugate
// no-transpose form the Hermitian operations pack their mirrored operand
// in). On real data C packs as T and R as N.
enum : int32_t { l3_pack_n = 0, l3_pack_t = 1, l3_pack_c = 2, l3_pack_r = 3 };

// The conjugating packs of a complex kernel set (a complex target policy
// holds one table of this form as `conj_packs`; the real ones hold none).
template <class E>
struct l3_conj_packs {
  using sig = l3_kernel_sigs<typename E::real>;
  typename sig::pack* pack_a_c;  // A stored T, conjugated
  typename sig::pack* pack_a_r;  // A stored N, conjugated
  typename sig::pack* pack_b_c;  // B stored T, conjugated
  typename sig::pack* pack_b_r;  // B stored N, conjugated
};

// Triangle shapes of the TRSM/TRMM kernels, by the shape of op(A).
enum : int32_t { l3_tri_left_upper = 0, l3_tri_left_lower = 1, l3_tri_right_upper = 2,
                 l3_tri_right_lower = 3 };
// Direct-kernel table index: 4*code(op(A)) + code(op(B)) with N 0, T 1, C 3.
enum : int32_t { l3_direct_pairs = 16 };

// Everything one target's kernel set calls: the set-up and the slot
// functions are instantiated over one constant table of this form per
// target and precision (tests instantiate them over tables of stand-ins).
// A target with a second kernel set gives its policy a nested policy
// `set1` (its constants and a second table of this form), which the set-up
// and the blocking callback take when the record's set_variant asks for it.
template <class E>
struct l3_target_kernels {
  using R = typename E::real;
  using sig = l3_kernel_sigs<R>;
  typename sig::scale* scale;
  typename sig::pack* pack_a_n;
  typename sig::pack* pack_a_t;
  typename sig::pack* pack_b_n;
  typename sig::pack* pack_b_t;
  typename sig::gemm_kernel* kernel;
  typename sig::gemm_kernel* kernel_beta0;
  typename sig::trsm_kernel* trsm_kernel[4];   // l3_tri_* order
  typename sig::trmm_kernel* trmm_kernel[4];
  typename sig::syrk_diag* syrk_diag[2];       // upper, lower (adding)
  typename sig::syrk_diag* syrk_diag_beta0[2]; // upper, lower (storing)
  typename sig::gemm* gemm_nopack;
  typename sig::symm* symm_nopack;
  typename sig::syrk* syrk_nopack;
  typename sig::syr2k* syr2k_nopack;
  typename sig::trxm* trmm_nopack;
  typename sig::trxm* trsm_nopack;
  typename sig::gemmt* gemmt_nopack;
  typename sig::trxm* trsm_safe;               // the DTRSM drivers' subnormal-diagonal path
  // The direct driver's three tables, [pair][l3::beta_*].
  kernel_table<typename sig::direct, l3_direct_pairs, 3> direct;
};

}  // namespace qvn
