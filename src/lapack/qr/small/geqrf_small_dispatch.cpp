// The small-matrix QR dispatchers (max(M, N) <= 20): on the first call each
// stores the member of this processor's CPU target in its slot, then passes
// the eight arguments on unchanged. The CPU-type code alone decides: there is
// no reproducible-mode member, so that mode runs the processor's own one.
//
// A code without a member (1, or outside 0 .. 7) is fatal before any
// argument is read: catalog message 1213 with the code, then exit code 1.
#include <atomic>

#include "entry/diag.h"
#include "lapack/qr/small/geqrf_small.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

// The members by CPU-type code 0 .. 7 (null: no member for that code).
dgeqrf_small_fn* const g_d_members[8] = {
    def::dgeqrf_small_def,   nullptr, mc::dgeqrf_small_mc, mc3::dgeqrf_small_mc3,
    avx::dgeqrf_small_avx,   avx2::dgeqrf_small_avx2,
    avx512_tkr::dgeqrf_small_avx512_tkr, avx512::dgeqrf_small_avx512};
sgeqrf_small_fn* const g_s_members[8] = {
    def::sgeqrf_small_def,   nullptr, mc::sgeqrf_small_mc, mc3::sgeqrf_small_mc3,
    avx::sgeqrf_small_avx,   avx2::sgeqrf_small_avx2,
    avx512_tkr::sgeqrf_small_avx512_tkr, avx512::sgeqrf_small_avx512};

std::atomic<dgeqrf_small_fn*> g_d_slot{nullptr};
std::atomic<sgeqrf_small_fn*> g_s_slot{nullptr};

// Several threads may fill an empty slot at once; each stores the same
// member, so no lock is needed.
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

void dgeqrf_small_dispatch(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                           double* tau, double* work, const int64_t* lwork, int64_t* info) {
  pick(&g_d_slot, g_d_members)(m, n, a, lda, tau, work, lwork, info);
}
void sgeqrf_small_dispatch(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                           float* tau, float* work, const int64_t* lwork, int64_t* info) {
  pick(&g_s_slot, g_s_members)(m, n, a, lda, tau, work, lwork, info);
}

}  // namespace qvn
