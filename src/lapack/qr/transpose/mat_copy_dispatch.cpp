// The dispatchers of the scaled transpose-copy, per precision: the
// variant (small problems stay on the target's own front) and, for large
// problems, the front reached through dmat_copy_front_entry. Each chooses
// by the CPU-type code alone on its first call and keeps its choice; there
// is no reproducible-mode member.
#include <atomic>

#include "entry/diag.h"
#include "lapack/qr/transpose/mat_transpose.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

dmat_copy_fn* const g_variants[8] = {
    def::dmat_copy_def, nullptr, mc::dmat_copy_mc, mc3::dmat_copy_mc3, avx::dmat_copy_avx,
    avx2::dmat_copy_avx2, avx512_tkr::dmat_copy_avx512_tkr, avx512::dmat_copy_avx512};
dmat_copy_front_fn* const g_fronts[8] = {
    def::dmat_copy_front_def,   nullptr, mc::dmat_copy_front_mc, mc3::dmat_copy_front_mc3,
    avx::dmat_copy_front_avx,   avx2::dmat_copy_front_avx2,
    avx512_tkr::dmat_copy_front_avx512_tkr, avx512::dmat_copy_front_avx512};

smat_copy_fn* const g_s_variants[8] = {
    def::smat_copy_def, nullptr, mc::smat_copy_mc, mc3::smat_copy_mc3, avx::smat_copy_avx,
    avx2::smat_copy_avx2, avx512_tkr::smat_copy_avx512_tkr, avx512::smat_copy_avx512};
smat_copy_front_fn* const g_s_fronts[8] = {
    def::smat_copy_front_def,   nullptr, mc::smat_copy_front_mc, mc3::smat_copy_front_mc3,
    avx::smat_copy_front_avx,   avx2::smat_copy_front_avx2,
    avx512_tkr::smat_copy_front_avx512_tkr, avx512::smat_copy_front_avx512};

std::atomic<dmat_copy_fn*> g_variant_slot{nullptr};
std::atomic<dmat_copy_front_fn*> g_front_slot{nullptr};
std::atomic<smat_copy_fn*> g_s_variant_slot{nullptr};
std::atomic<smat_copy_front_fn*> g_s_front_slot{nullptr};

// Concurrent first calls each store the same member: no lock.
template <class F>
F* pick(std::atomic<F*>* slot, F* const* members) {
  F* f = slot->load(std::memory_order_acquire);
  if (f) return f;
  const int32_t code = cpu_type_get();
  if (code >= 0 && code < 8) f = members[code];
  if (!f) {
    msg_print(0, 1213, 1, code);
    fatal_exit(1);
  }
  slot->store(f, std::memory_order_release);
  return f;
}

}  // namespace

void dmat_copy_dispatch(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                        const double* a, uint64_t lda, double* b, uint64_t ldb,
                        int32_t ordering_len, int32_t trans_len) {
  pick(&g_variant_slot, g_variants)(ordering, trans, rows, cols, alpha, a, lda, b, ldb,
                                     ordering_len, trans_len);
}

void dmat_copy_front_dispatch(char ordering, char trans, uint64_t rows, uint64_t cols,
                              double alpha, const double* a, uint64_t lda, uint64_t inca,
                              double* b, uint64_t ldb, uint64_t incb) {
  pick(&g_front_slot, g_fronts)(ordering, trans, rows, cols, alpha, a, lda, inca, b, ldb, incb);
}

void dmat_copy_front_entry(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                           const double* a, uint64_t lda, uint64_t inca, double* b, uint64_t ldb,
                           uint64_t incb) {
  dmat_copy_front_dispatch(ordering, trans, rows, cols, alpha, a, lda, inca, b, ldb, incb);
}

void smat_copy_dispatch(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                        const float* a, uint64_t lda, float* b, uint64_t ldb, int32_t ordering_len,
                        int32_t trans_len) {
  pick(&g_s_variant_slot, g_s_variants)(ordering, trans, rows, cols, alpha, a, lda, b, ldb,
                                         ordering_len, trans_len);
}

void smat_copy_front_dispatch(char ordering, char trans, uint64_t rows, uint64_t cols,
                              float alpha, const float* a, uint64_t lda, uint64_t a_step,
                              float* b, uint64_t ldb, uint64_t b_step) {
  pick(&g_s_front_slot, g_s_fronts)(ordering, trans, rows, cols, alpha, a, lda, a_step, b, ldb,
                                     b_step);
}

void smat_copy_front_entry(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                           const float* a, uint64_t lda, uint64_t a_step, float* b, uint64_t ldb,
                           uint64_t b_step) {
  smat_copy_front_dispatch(ordering, trans, rows, cols, alpha, a, lda, a_step, b, ldb, b_step);
}

}  // namespace qvn
