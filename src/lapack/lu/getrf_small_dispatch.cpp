// The small-matrix LU dispatchers (max(M, N) <= 16): on the first call each
// stores the kernel of this processor's CPU target in its slot, then passes
// the six arguments (M, N, A, LDA, IPIV, INFO) on unchanged. A kernel always
// writes INFO (0, or the first exactly zero pivot), including for M = 0 or
// N = 0, reports no progress and cannot be stopped.
//
// A CPU-type code without a kernel (1, or above 7) is fatal: catalog message
// 1214 with the code, then exit code 1.
#include <atomic>

#include "entry/diag.h"
#include "lapack/lu/cgetrf_small.h"
#include "lapack/lu/dgetrf_small.h"
#include "lapack/lu/lu.h"
#include "lapack/lu/sgetrf_small.h"
#include "runtime/core.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

template <class T>
using small_fn = void (*)(const int64_t*, const int64_t*, T*, const int64_t*, int64_t*,
                          int64_t*);

// The kernels by CPU-type code 0 .. 7 (null: no kernel for that code).
template <class T>
struct small_table {
  small_fn<T> by_code[8];
};

const small_table<double> g_d_kernels = {
    {def::dgetrf_small_def, nullptr, mc::dgetrf_small_mc, mc3::dgetrf_small_mc3,
     avx::dgetrf_small_avx, avx2::dgetrf_small_avx2, avx512_tkr::dgetrf_small_avx512_tkr,
     avx512::dgetrf_small_avx512}};
const small_table<float> g_s_kernels = {
    {def::sgetrf_small_def, nullptr, mc::sgetrf_small_mc, mc3::sgetrf_small_mc3,
     avx::sgetrf_small_avx, avx2::sgetrf_small_avx2, avx512_tkr::sgetrf_small_avx512_tkr,
     avx512::sgetrf_small_avx512}};
const small_table<float> g_c_kernels = {
    {def::cgetrf_small_def, nullptr, mc::cgetrf_small_mc, mc3::cgetrf_small_mc3,
     avx::cgetrf_small_avx, avx2::cgetrf_small_avx2, avx512_tkr::cgetrf_small_avx512_tkr,
     avx512::cgetrf_small_avx512}};

std::atomic<small_fn<double>> g_d_slot{nullptr};
std::atomic<small_fn<float>> g_s_slot{nullptr};
std::atomic<small_fn<float>> g_c_slot{nullptr};

template <class T>
small_fn<T> pick(std::atomic<small_fn<T>>* slot, const small_table<T>& table) {
  small_fn<T> f = slot->load(std::memory_order_acquire);
  if (f) return f;
  const int32_t code = cpu_type_get();
  if (code >= 0 && code < 8) f = table.by_code[code];
  if (!f) {
    msg_print(0, 1213, 1, code);
    fatal_exit(1);
  }
  slot->store(f, std::memory_order_release);
  return f;
}

}  // namespace

void dgetrf_small_dispatch(const int64_t* m, const int64_t* n, double* a, const int64_t* lda,
                           int64_t* ipiv, int64_t* info) {
  pick(&g_d_slot, g_d_kernels)(m, n, a, lda, ipiv, info);
}
void sgetrf_small_dispatch(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* ipiv, int64_t* info) {
  pick(&g_s_slot, g_s_kernels)(m, n, a, lda, ipiv, info);
}
void cgetrf_small_dispatch(const int64_t* m, const int64_t* n, float* a, const int64_t* lda,
                           int64_t* ipiv, int64_t* info) {
  pick(&g_c_slot, g_c_kernels)(m, n, a, lda, ipiv, info);
}

}  // namespace qvn
